import { describe, expect, it } from "vitest";
import type { Guide } from "../../../src/engine/document";
import { createGuideList, endGuideDrag, moveGuideDrag, startGuideDrag } from "../../../src/canvas/guide_drag";
import { guideSnap, menuGuideAt, readout, snapPiece, snapSpan, spanOf, TOO_MANY_GUIDES } from "../../../src/canvas/guides";
import { createViewOptions } from "../../../src/canvas/view_options";
import type { CanvasGeometry } from "../../../src/canvas/geometry";

const frame = { screen: [320, 200] as [number, number], band: 0, place: null, fill: [0, 0, 1, 1] as [number, number, number, number], fit: [0, 0, 1, 1] as [number, number, number, number] };
const hires = { w: 320, h: 200, px: [1, 1] as [number, number], screen: { video: "pal", top: 51, left: 0, top_pal: 51 } as { video: string; top: number; left: number; top_pal: number; frame_lines?: number }, frame };
const koala = { ...hires, w: 160, px: [2, 1] as [number, number] };

/** The picture at the canvas's top left, a screen pixel `zoom` CSS pixels wide. */
function at(zoom: number, pic = hires): CanvasGeometry {
  return { ox: 0, oy: 0, sw: zoom * pic.px[0], sh: zoom * pic.px[1], W: pic.w * zoom * pic.px[0], H: pic.h * zoom };
}

/** A new vertical guide pulled to the CSS x given; where it lands. */
function dropped(zoom: number, x: number, shift = false, pic = hires): number {
  const geom = at(zoom, pic);
  const drag = startGuideDrag(geom, pic, [], null, "x", [x, -10]);
  moveGuideDrag(drag, geom, pic, [x, 50], shift, false);
  return drag.at;
}

describe("dropping a guide", () => {
  it("one screen pixel beside a character edge snaps to it at zoom 6, stays beside it at 12; with Shift it snaps at any zoom", () => {
    expect(dropped(6, 41 * 6)).toBe(40);
    expect(dropped(6, 39 * 6)).toBe(40);
    expect(dropped(12, 41 * 12)).toBe(41);
    expect(dropped(12, 41 * 12, true)).toBe(40);
    // Two pixels beside never snaps without Shift.
    expect(dropped(3, 42 * 3)).toBe(42);
    expect(dropped(3, 42 * 3, true)).toBe(40);
  });

  it("on multicolour vertical guides keep 2-pixel steps from the picture's left edge", () => {
    for (const x of [7, 13, 29, 61]) expect(dropped(4, x, false, koala) % 2).toBe(0);
    expect(dropped(4, 17 * 4 + 1, false, koala)).toBe(16);
  });

  it("outside the picture it would be removed; a new one back on the ruler adds nothing; a click reaches the tool", () => {
    const geom = at(2);
    const guides: Guide[] = [{ axis: "x", at: 80 }];
    const off = startGuideDrag(geom, hires, guides, 0, "x", [160, 50]);
    moveGuideDrag(off, geom, hires, [700, 50], false, false);
    expect(off.remove).toBe(true);
    expect(endGuideDrag(off, guides)).toEqual({ kind: "send", guides: [], label: "Delete guide" });
    const back = startGuideDrag(geom, hires, guides, null, "y", [100, -9]);
    moveGuideDrag(back, geom, hires, [100, -4], false, true);
    expect(endGuideDrag(back, guides)).toEqual({ kind: "none" });
    const click = startGuideDrag(geom, hires, guides, 0, "x", [160, 50]);
    moveGuideDrag(click, geom, hires, [161, 51], false, false);
    expect(endGuideDrag(click, guides)).toEqual({ kind: "click" });
  });

  it("a new guide onto another is refused; a moved one onto another joins it", () => {
    const geom = at(2);
    const guides: Guide[] = [{ axis: "x", at: 80 }, { axis: "x", at: 120 }];
    const pulled = startGuideDrag(geom, hires, guides, null, "x", [160, -9]);
    moveGuideDrag(pulled, geom, hires, [160, 60], false, false);
    expect(endGuideDrag(pulled, guides)).toEqual({ kind: "none", say: "There’s a guide there already." });
    const moved = startGuideDrag(geom, hires, guides, 1, "x", [240, 60]);
    moveGuideDrag(moved, geom, hires, [161, 60], false, false);
    expect(endGuideDrag(moved, guides)).toEqual({
      kind: "send", guides: [{ axis: "x", at: 80 }], label: "Delete guide", say: "Put onto another guide: the two are one now.",
    });
    const plain = startGuideDrag(geom, hires, guides, 1, "x", [241, 60]);
    moveGuideDrag(plain, geom, hires, [201, 60], false, false);
    expect(endGuideDrag(plain, guides)).toEqual({ kind: "send", guides: [{ axis: "x", at: 80 }, { axis: "x", at: 100 }], label: "Move guide" });
  });
});

describe("guides from the menu", () => {
  it("vertical guides on a 320-wide picture come at 160, 168, then 152", () => {
    const span = spanOf(hires, "x");
    const taken: number[] = [];
    for (let k = 0; k < 3; k++) taken.push(menuGuideAt(span, "x", taken)!);
    expect(taken).toEqual([160, 168, 152]);
    // Horizontal ones lie on character row edges, 51 + 8r.
    expect(menuGuideAt(spanOf(hires, "y"), "y", [])).toBe(155);
    const every = Array.from({ length: 41 }, (_, i) => i * 8);
    expect(menuGuideAt(span, "x", every)).toBeNull();
  });

  it("the 101st is refused with its message; a full edge list says so", async () => {
    const said: string[] = [];
    const sent: unknown[] = [];
    const doc = { guides: Array.from({ length: 100 }, (_, i): Guide => ({ axis: "y", at: i })) };
    const store = {
      get: () => ({ doc, pic: hires }),
      say: (text: string) => said.push(text),
      apply: async (...args: unknown[]) => (sent.push(args), true),
    };
    const views = createViewOptions(null);
    const list = createGuideList(store as never, views);
    await list.addFromMenu("x");
    expect(said).toEqual([TOO_MANY_GUIDES]);
    expect(TOO_MANY_GUIDES).toBe("A picture keeps at most 100 guides: remove one first (drag it off the picture).");
    doc.guides = [];
    views.set({ guides: false });
    await list.addFromMenu("x");
    expect(sent).toEqual([["set_guides", { guides: [{ axis: "x", at: 160 }], label: "Add guide" }]]);
    expect(views.get().guides).toBe(true);
    expect(said[1]).toBe(
      "Added a guide (vertical). Drag it with the Move tool, or Ctrl+drag it with a paint or selection tool; drag it off the picture to remove it.",
    );
  });
});

describe("readouts", () => {
  it.each([
    ["x", 40, hires, "x 40 · column 5"],
    ["x", 41, hires, "x 41"],
    ["x", 41, koala, "x 20.5"],
    ["y", 59, hires, "y 8 · line 59 · row 1"],
    ["y", 60, hires, "y 9 · line 60"],
    ["y", 91, { ...hires, screen: { ...hires.screen, frame_lines: 8 } }, "y 40 · line 83 · row 5"],
  ] as const)("%s %d", (axis, position, pic, text) => {
    expect(readout(pic, axis, position)).toBe(text);
  });
});

describe("snapping for tools", () => {
  // Guides at pixel 10 (between pixels 9 and 10) and 20, reach 1.
  const gs = [10, 20];
  it.each([
    ["forwards: start and end onto the guides", [9, 9.4, 19, 19.6], [10, 19]],
    ["forwards: only the end within reach", [5, 5.5, 19, 19.6], [5, 19]],
    ["backwards: the end pixel takes the guide, the start the pixel before", [19, 19.7, 10, 10.3], [19, 10]],
    ["backwards: nothing within reach", [17, 17.5, 13, 13.5], [17, 13]],
    // Both ends onto guide 10 would give (10, 9): the start's snap is left out.
    ["a snap that would turn it round is left out", [9, 9.6, 9, 9.8], [9, 9]],
  ] as const)("%s", (_name, [a, fa, b, fb], want) => {
    expect(snapSpan(a, fa, b, fb, gs, 1)).toEqual(want);
  });

  it("a placed piece puts its nearer edge on a guide, an outline or a shadow counted", () => {
    expect(snapPiece(11, 5, 0, gs, 1.5)).toBe(10);
    expect(snapPiece(14, 5, 0.4, gs, 1.5)).toBe(15);
    expect(snapPiece(14, 5, 0, gs, 0.5)).toBe(14);
    expect(snapPiece(11, 5, 0, gs, 1.5, true)).toBe(11);
    expect(snapPiece(14, 5, 0, gs, 1.5, false, true)).toBe(14);
  });

  it("the pointer's snap record holds whole picture pixels and a 6-pixel reach", () => {
    const snap = guideSnap(koala, at(3, koala), [{ axis: "x", at: 40 }, { axis: "x", at: 41 }, { axis: "y", at: 59 }]);
    expect(snap).toEqual({ xs: [20], ys: [8], tx: 1, ty: 2 });
    expect(guideSnap(koala, at(3, koala), [])).toBeUndefined();
  });
});
