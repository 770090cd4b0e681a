import { describe, expect, it } from "vitest";
import { handleAt, resizePlace, snapTargets, type Framing, type MoveRules, type Place } from "../../../src/canvas/placement";
import { freeBadge, keepInView, scaleValue } from "../../../src/tools/frame";

// A 320 × 200 screen shown at 2 CSS pixels a picture pixel: 6 CSS pixels are 3 picture pixels.
const framing: Framing = { screen: [320, 200], band: 0, place: [0, 0, 1, 1], fill: [0, 0, 1, 1], fit: [0.125, 0, 0.875, 1] };
const rules = (alt = false): MoveRules => ({
  targets: alt ? null : snapTargets(framing),
  tolerance: [6 / 640, 6 / 400],
  grid: [1 / 320, 1 / 200],
});
const px = (v: number, n: number) => Math.round(v * n * 1e6) / 1e6;
const inPixels = (p: Place) => [px(p[0], 320), px(p[1], 200), px(p[2], 320), px(p[3], 200)];

describe("the Frame tool's handles", () => {
  it("finds the corner, the edge or the inside under a point, within 7 CSS pixels", () => {
    const rect: [number, number, number, number] = [100, 100, 200, 100];
    expect(handleAt(rect, 95, 96)).toBe("nw");
    expect(handleAt(rect, 306, 204)).toBe("se");
    expect(handleAt(rect, 200, 94)).toBe("n");
    expect(handleAt(rect, 307, 150)).toBe("e");
    expect(handleAt(rect, 200, 150)).toBe("move");
    // Beside an edge but past the rectangle's grown height: not the edge.
    expect(handleAt(rect, 300, 220)).toBe("move");
    // A rectangle narrower than two reaches: the nearer half.
    expect(handleAt([100, 100, 8, 100], 103, 150)).toBe("w");
    expect(handleAt([100, 100, 8, 100], 105, 150)).toBe("e");
  });

  it("an edge snaps to a target, else to the whole pixel, and dragged past its opposite stops a pixel short", () => {
    const start: Place = [0.25, 0.25, 0.5, 0.5];
    // 39.7 pixels right lands 2 pixels from the fit rectangle's right edge (280): it snaps there.
    const near = resizePlace(start, "e", [(280 - 160 - 2) / 320, 0], false, rules(), [640, 400]);
    expect(inPixels(near.place)).toEqual([80, 50, 280, 100]);
    expect(near.snapped.x).toBe(0.875);
    const grid = resizePlace(start, "e", [10.4 / 320, 0], false, rules(), [640, 400]);
    expect(inPixels(grid.place)).toEqual([80, 50, 170, 100]);
    const past = resizePlace(start, "w", [200 / 320, 0], false, rules(), [640, 400]);
    expect(inPixels(past.place)).toEqual([159, 50, 160, 100]);
    expect(past.snapped.x).toBeNull();
    // Alt: neither targets nor the grid.
    const free = resizePlace(start, "e", [10.4 / 320, 0], false, rules(true), [640, 400]);
    expect(px(free.place[2], 320)).toBeCloseTo(170.4, 6);
  });

  it("with Shift a corner keeps the shape about the opposite corner", () => {
    const start: Place = [0.25, 0.25, 0.5, 0.5];
    const { place } = resizePlace(start, "se", [80 / 320, 50 / 200], true, rules(), [640, 400]);
    expect(inPixels(place)).toEqual([80, 50, 240, 150]);
    // An edge keeps the other axis centred.
    const edge = resizePlace(start, "e", [80 / 320, 0], true, rules(), [640, 400]);
    expect(inPixels(edge.place)).toEqual([80, 25, 240, 125]);
  });
});

describe("the Frame tool's bar and view", () => {
  it("the badge counts from the picture's left edge, negative behind the FLI bug; Scale keeps to 0.05..64", () => {
    const afli = freeBadge([0, 0, 0.5, 1], 296, 200, 24, [1, 1]);
    expect(afli.text).toBe("Free 160 × 200 px at -24, 0");
    expect(afli.title).toContain("(negative x: behind the FLI bug)");
    expect(freeBadge([0.25, 0, 0.75, 0.5], 160, 200, 0, [2, 1]).title).toContain("pixels (each 2 hires pixels wide)");
    expect([scaleValue(100), scaleValue(0.01), scaleValue(1.5)]).toEqual([64, 0.05, 1.5]);
  });

  it("a placement whose handles leave the canvas zooms out to hold it, and the view comes back when they fit again", () => {
    const geom = { ox: 100, oy: 100, sw: 2, sh: 2, W: 640, H: 400, };
    const view = { zoom: 2, pan: [0, 0] as [number, number], fit: false };
    const base = { view, size: [840, 600] as [number, number], ratio: 1, w: 320, h: 200, shape: [1, 1] as [number, number], geom, framing, saved: null, placeChanged: false };
    expect(keepInView({ ...base, place: [0.1, 0.1, 0.9, 0.9] })).toBeNull();
    const out = keepInView({ ...base, place: [-0.5, 0, 1, 1] })!;
    expect(out.view.zoom).toBe(1);
    expect(out.save).toEqual({ view, zoom: 1 });
    // Back inside at the zoom it set: the saved view returns.
    const geom1 = { ox: 340, oy: 200, sw: 1, sh: 1, W: 320, H: 200 };
    expect(keepInView({ ...base, view: out.view, geom: geom1, place: [0.1, 0.1, 0.9, 0.9], saved: out.save, placeChanged: true })).toEqual({ view, save: null });
  });
});
