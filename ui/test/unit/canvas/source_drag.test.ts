import { describe, expect, it } from "vitest";
import { createSourcePlacer, MOVE_LABEL, SCALE_LABEL, STRETCH_LABEL } from "../../../src/canvas/source_drag";
import type { Settings } from "../../../src/engine/settings";
import { renderJson, settings } from "../../fixtures/records";

interface Sent {
  label: string;
  merge: boolean;
  settle: boolean;
  mode: string;
  place: number[] | null;
  zoom: number;
}

/** A store holding a 320 × 200 screen whose source fills it; it records every settings edit. */
function fakeStore(place: Settings["frame"]["place"] = null) {
  const pic = renderJson(320, 200, { frame: { screen: [320, 200], band: 0, place: null, fill: [0, 0, 1, 1], fit: [0.1, 0, 0.9, 1] } });
  let s = settings();
  s = { ...s, frame: { ...s.frame, place } };
  const sent: Sent[] = [];
  const store = {
    get: () => ({ pic, doc: { settings: s } }) as never,
    updateSettings(edit: (s: Settings) => void, label: string, merge = false, settle = false) {
      const next = structuredClone(s);
      edit(next);
      s = next;
      sent.push({ label, merge, settle, mode: next.frame.mode, place: next.frame.place ?? null, zoom: next.frame.zoom });
    },
  };
  return { store, sent };
}

// The screen shown 640 × 400 CSS pixels: one picture pixel is 2 CSS pixels.
const RECT: [number, number, number, number] = [100, 50, 640, 400];

describe("dragging the source in the source view", () => {
  it("waits for 3 pixels of movement, then sends one undo step of free placements", () => {
    const { store, sent } = fakeStore();
    const placer = createSourcePlacer(store);
    placer.press(1, [300, 300], RECT);
    placer.move(1, [302, 301], false);
    expect(sent).toEqual([]);
    placer.move(1, [300 + 64, 300], false);
    placer.move(1, [300 + 128, 300 + 40], false);
    expect(sent.map((e) => [e.label, e.merge, e.settle])).toEqual([[MOVE_LABEL, false, false], [MOVE_LABEL, true, false]]);
    expect(sent[0]!.place).toEqual([0.1, 0, 1.1, 1]);
    expect(sent[1]!.place![0]).toBeCloseTo(0.2, 12);
    expect(sent[1]!.place![1]).toBeCloseTo(0.1, 12);
    expect(placer.running()).toBe(true);
    placer.release(1);
    expect(placer.running()).toBe(false);
    expect(sent).toHaveLength(2);
  });

  it("a move of the same placement sends nothing more; other pointers are not the drag's", () => {
    const { store, sent } = fakeStore();
    const placer = createSourcePlacer(store);
    placer.press(1, [300, 300], RECT);
    placer.move(1, [364, 300], false);
    placer.move(1, [364.4, 300], false);
    expect(placer.move(2, [500, 300], false)).toBe(false);
    expect(sent).toHaveLength(1);
  });

  it.each<[string, [number, number, number, number], [number, number], Partial<Sent>]>([
    ["onto the fit rectangle turns back into Fit inside", [0.15, 0.05, 0.95, 1.05], [300 - 32, 300 - 20], { mode: "fit", place: null, zoom: 1 }],
    ["back to where it began closes the step with an empty edit", [0.2, 0.2, 0.7, 0.7], [300, 300], { mode: "fill", place: [0.2, 0.2, 0.7, 0.7] }],
  ])("released %s", (_, start, end, expected) => {
    const { store, sent } = fakeStore(start);
    const placer = createSourcePlacer(store);
    placer.press(1, [300, 300], RECT);
    placer.move(1, [400, 300], false);
    placer.move(1, end, false);
    placer.release(1);
    const last = sent.at(-1)!;
    expect(last).toMatchObject({ label: MOVE_LABEL, merge: true, settle: true, ...expected });
  });

  it("Escape puts back the placement of the press, even when there was none", () => {
    const { store, sent } = fakeStore(null);
    const placer = createSourcePlacer(store);
    placer.press(1, [300, 300], RECT);
    placer.move(1, [333, 300], false);
    expect(placer.cancel()).toBe(true);
    expect(sent.at(-1)).toMatchObject({ label: MOVE_LABEL, merge: true, settle: true, place: null });
    expect(placer.running()).toBe(false);
  });

  it("Alt moves it off the grid; pressing Alt mid-drag works it out again", () => {
    const { store, sent } = fakeStore();
    const placer = createSourcePlacer(store);
    placer.press(1, [300, 300], RECT);
    placer.move(1, [300 + 100.6, 300], false);
    expect(sent.at(-1)!.place![0]).toBeCloseTo(50 / 320, 12);
    placer.refresh(true);
    expect(sent.at(-1)!.place![0]).toBeCloseTo(100.6 / 640, 12);
  });
});

describe("the wheel in the source view", () => {
  it("scales about the pointer, merging edits less than 800 ms apart", () => {
    const { store, sent } = fakeStore([0, 0, 1, 1]);
    const placer = createSourcePlacer(store);
    // The pointer at the screen's centre.
    placer.wheel(-100, false, [420, 250], RECT, 1000);
    placer.wheel(-100, false, [420, 250], RECT, 1500);
    placer.wheel(-100, false, [420, 250], RECT, 2400);
    expect(sent.map((e) => [e.label, e.merge])).toEqual([[SCALE_LABEL, false], [SCALE_LABEL, true], [SCALE_LABEL, false]]);
    const f = Math.pow(1.0015, 100);
    expect(sent[0]!.place![0]).toBeCloseTo(0.5 - 0.5 * f, 12);
    expect(sent[0]!.place![2]).toBeCloseTo(0.5 + 0.5 * f, 12);
    expect(sent[1]!.place![2]).toBeCloseTo(0.5 + 0.5 * f * f, 12);
    expect(placer.lastWheel()).toBe(2400);
  });
});

describe("stretching the placement by a handle (the Frame tool)", () => {
  it("a corner dragged onto the fit rectangle and let go leaves Fit inside, no placement, zoom 1, as one step", () => {
    const { store, sent } = fakeStore([0.1, 0, 1, 1]);
    const placer = createSourcePlacer(store);
    placer.press(1, [740, 450], RECT, "se");
    placer.move(1, [700, 448], false);
    placer.move(1, [677, 452], false);
    placer.release(1);
    expect(sent.map((e) => [e.label, e.merge])).toEqual([[STRETCH_LABEL, false], [STRETCH_LABEL, true], [STRETCH_LABEL, true]]);
    expect(sent.at(-1)).toMatchObject({ mode: "fit", place: null, zoom: 1, settle: true });
  });

  it("Escape puts back the placement of the press, or its absence", () => {
    const { store, sent } = fakeStore();
    const placer = createSourcePlacer(store);
    placer.press(1, [400, 250], RECT, "e");
    placer.move(1, [460, 250], false);
    expect(sent.at(-1)!.place![2]).toBeCloseTo(1 + 30 / 320, 9);
    expect(placer.cancel()).toBe(true);
    expect(sent.at(-1)).toMatchObject({ place: null, merge: true, settle: true });
  });
});
