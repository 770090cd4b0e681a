import { describe, expect, it } from "vitest";
import { autoCells, clashCellSize, showsPixelGrid } from "../../../src/canvas/overlays";
import { uneditedMask, rgbaOf, shownIndices, visibleSpan } from "../../../src/canvas/color_pixels";
import { sourceBox } from "../../../src/canvas/source_view";
import { createCanvasState } from "../../../src/canvas/canvas_state";

const geom = (s: number) => ({ ox: 0, oy: 0, sw: s, sh: s, W: 10 * s, H: 10 * s });

describe("overlay rules", () => {
  it("the pixel grid shows from 5 CSS pixels a pixel", () => {
    expect(showsPixelGrid(geom(4.9))).toBe(false);
    expect(showsPixelGrid(geom(5))).toBe(true);
    expect(showsPixelGrid({ ...geom(6), sh: 4.9 })).toBe(false);
  });

  it("clash cells: the format's cell, else 12 × 21 on the sprite sheet and 8 × 8 elsewhere", () => {
    expect(clashCellSize({ cw: 4, ch: 8 }, "koala")).toEqual([4, 8]);
    expect(clashCellSize(null, "sprites")).toEqual([12, 21]);
    expect(clashCellSize(null, "mixed")).toEqual([8, 8]);
  });

  it("format guides come on with the sprite sheet and go again with koala, unless switched meanwhile", () => {
    let s = autoCells("sprites", "koala", false, false);
    expect(s).toEqual({ cells: true, auto: true });
    expect(autoCells("koala", "sprites", s.cells, s.auto)).toEqual({ cells: false, auto: false });
    // Switched off and on again by the user: koala leaves them on.
    s = { cells: true, auto: false };
    expect(autoCells("koala", "sprites", s.cells, s.auto)).toEqual({ cells: true, auto: false });
    // Already on when the sheet came: not the automatic switch.
    expect(autoCells("ecm", "koala", true, false)).toEqual({ cells: true, auto: false });
    // From one such format to another keeps the automatic switch.
    expect(autoCells("mcchars", "sprites", true, true)).toEqual({ cells: true, auto: true });
    expect(autoCells("koala", "koala", true, true)).toEqual({ cells: true, auto: true });
  });
});

describe("the colour pixels", () => {
  it("overlays go over the plane in order; 255 takes the conversion's pixel", () => {
    const plane = Uint8Array.from([1, 2, 3, 4]);
    const base = Uint8Array.from([9, 9, 9, 9]);
    const float = new Map([[0, 5], [1, 6]]);
    const stroke = new Map([[1, 255], [3, 7], [99, 1]]);
    expect(Array.from(shownIndices({ plane, base, over: [float, stroke] }))).toEqual([5, 9, 3, 7]);
    expect(shownIndices({ plane, base, over: [null, new Map()] })).toBe(plane);
  });

  it("each index becomes its palette colour, index & 15, opaque", () => {
    const palette = Array.from({ length: 16 }, (_, i) => [i, 2 * i, 3 * i] as [number, number, number]);
    expect(Array.from(rgbaOf(Uint8Array.from([0, 5, 0x1f]), palette))).toEqual([0, 0, 0, 255, 5, 10, 15, 255, 15, 30, 45, 255]);
  });

  it("the trace mask is opaque where no edit shows, a stroke's pixels counted at once", () => {
    const layer = Uint8Array.from([255, 3, 255, 255]);
    const stroke = new Map([[1, 255], [2, 4]]);
    const alpha = (m: Uint8ClampedArray) => Array.from(m.filter((_, i) => i % 4 === 3));
    expect(alpha(uneditedMask(layer, []))).toEqual([255, 0, 255, 255]);
    expect(alpha(uneditedMask(layer, [stroke]))).toEqual([255, 255, 0, 255]);
  });

  it("the fallback copies the visible columns and one more each side", () => {
    expect(visibleSpan(0, 1.5, 100, 60)).toEqual([0, 41]);
    expect(visibleSpan(-30, 1.5, 100, 60)).toEqual([19, 61]);
    expect(visibleSpan(-300, 1.5, 100, 60)).toEqual([199, 100]);
    expect(visibleSpan(10, 0.5, 100, 1000)).toEqual([0, 100]);
  });
});

describe("the source view's box", () => {
  it("shows the source and the crop, centred with 32 pixels a side", () => {
    const box = sourceBox([400, 200], [0, 0, 400, 200], 0, [464, 464]);
    expect(box.k).toBe(1);
    expect(box.at).toEqual([32, 132]);
  });

  it("joins a crop that reaches past the source, clamped to −1 and 2 source sizes, and the band left of it", () => {
    const box = sourceBox([100, 100], [-500, 0, 100, 100], 0, [464, 264]);
    expect(box.crop).toEqual([-100, 0, 100, 100]);
    expect(box.k).toBe(2);
    const band = sourceBox([100, 100], [0, 0, 100, 100], 0.25, [264, 264]);
    expect(band.bandLeft).toBe(-25);
    expect(band.k).toBeCloseTo(200 / 125, 9);
    expect(sourceBox([100, 50], [null, null, null, null], 0, [164, 164]).crop).toEqual([0, 0, 100, 50]);
  });
});

describe("the canvas state", () => {
  it("stores a preview only when it holds pixels, raises the version and redraws each time", () => {
    const state = createCanvasState(() => 0);
    let redraws = 0;
    state.redraw = () => void redraws++;
    state.setPreview(new Map([[3, 1]]), true);
    expect([state.preview?.size, state.sketch, state.version, redraws]).toEqual([1, true, 1, 1]);
    state.setPreview(new Map());
    expect([state.preview, state.sketch, state.version, redraws]).toEqual([null, true, 2, 2]);
  });
});
