import { describe, expect, it } from "vitest";
import type { FrameSettings } from "../../../src/engine/settings";
import { offsetsMovable, placeFields, placeUnit, placeWithField, quarterTurn, showsFillColor } from "../../../src/panels/frame_rules";
import { settings } from "../../fixtures/records";

const frame = (f: Partial<FrameSettings> = {}): FrameSettings => ({ ...settings().frame, ...f });
const koala = { w: 160, h: 200, px: [2, 1] as [number, number] };

describe("whether an offset can move", () => {
  it("follows the shapes of the source and the frame", () => {
    const cases: [Partial<FrameSettings>, [number, number] | null, { x: boolean; y: boolean }][] = [
      // The source exactly the frame's shape: nothing to move.
      [{}, [320, 200], { x: false, y: false }],
      [{ rotate: -90 }, [320, 200], { x: false, y: false }],
      // Wider: fill crops across, fit leaves room down.
      [{}, [640, 200], { x: true, y: false }],
      [{ mode: "fit" }, [640, 200], { x: false, y: true }],
      [{}, [200, 400], { x: false, y: true }],
      // Scale, a free turn, a free placement or no size from the render: both move.
      [{ zoom: 1.5 }, [320, 200], { x: true, y: true }],
      [{ rotate: 0.5 }, [320, 200], { x: true, y: true }],
      [{ place: [0, 0, 1, 1] }, [320, 200], { x: true, y: true }],
      [{}, null, { x: true, y: true }],
      // PAL pixels are narrower: the same source is now wider than the frame.
      [{ aspect: "pal" }, [320, 200], { x: true, y: false }],
    ];
    for (const [f, src, want] of cases) expect(offsetsMovable(frame(f), src, koala), JSON.stringify(f)).toEqual(want);
    expect(quarterTurn(-270) && quarterTurn(180) && !quarterTurn(45)).toBe(true);
  });
});

describe("free placement fields", () => {
  it("count pixels from the picture's left, the FLI bug band behind it", () => {
    expect(placeFields([0.25, 0.5, 0.75, 1], 160, 200, 0)).toEqual({ x: 40, y: 100, w: 80, h: 100 });
    expect(placeFields([0, 0, 1, 1], 296, 200, 24)).toEqual({ x: -24, y: 0, w: 320, h: 200 });
  });

  it("W of 0 is one pixel, and X far away is held to eight screens", () => {
    const place: [number, number, number, number] = [0.25, 0, 0.75, 1];
    const thin = placeWithField(place, "w", 0, 160, 200, 0);
    expect((thin[2] - thin[0]) * 160).toBeCloseTo(1, 9);
    const far = placeWithField(place, "x", 1e6, 160, 200, 0);
    expect(far[0]).toBe(8);
    expect(far[2] - far[0]).toBeCloseTo(0.5, 9);
    expect(placeWithField(place, "y", -5000, 160, 200, 0)[1]).toBe(-8);
    expect(placeWithField(place, "h", 50, 160, 200, 0)).toEqual([0.25, 0, 0.75, 0.25]);
    expect(placeWithField([0, 0, 1, 1], "x", -24, 296, 200, 24)[0]).toBe(0);
  });

  it("names its unit by the pixel's shape", () => {
    expect(placeUnit(1, 1)).toBe("pixels (hires pixels across, lines down)");
    expect(placeUnit(2, 1)).toBe("pixels (each 2 hires pixels wide)");
    expect(placeUnit(4, 4)).toBe("pixels (each 4 hires pixels wide, 4 lines tall)");
  });

  it("shows the fill colour only where something lies outside the source", () => {
    expect(showsFillColor(frame(), false)).toBe(false);
    expect(showsFillColor(frame(), true)).toBe(true);
    expect(showsFillColor(frame({ mode: "fit" }), false)).toBe(true);
    expect(showsFillColor(frame({ zoom: 0.9 }), false)).toBe(true);
    expect(showsFillColor(frame({ rotate: 90 }), false)).toBe(false);
    expect(showsFillColor(frame({ rotate: 10 }), false)).toBe(true);
  });
});

describe("a frame without a free placement, as the engine writes it (no place key)", () => {
  const written = (): FrameSettings => {
    const { place: _, ...rest } = frame();
    return rest;
  };

  it("counts as no placement for the offsets and the fill colour", () => {
    expect("place" in written()).toBe(false);
    expect(offsetsMovable(written(), [320, 200], koala)).toEqual({ x: false, y: false });
    expect(showsFillColor(written(), false)).toBe(false);
  });
});
