import { describe, expect, it } from "vitest";
import { rgbaOf, shownIndices, uneditedMask, visibleSpan } from "../../../src/canvas/color_pixels";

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
