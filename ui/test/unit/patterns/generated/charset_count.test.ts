import { describe, expect, it } from "vitest";
import { fillGlyphs, generatedPainter } from "../../../../src/patterns/generated/sampling";
import type { FillStyle } from "../../../../src/paint/fills/fill_style";
import { generatedStyle, pageGrid } from "./grids";

/** The distinct 8 × 8 cells of the fill over a w × h picture, the ink being `first`, with blank and full: an independent count. */
function cellsCounted(style: FillStyle, w: number, h: number, first: number, second: number): number {
  const grid = pageGrid("ecm", w, h);
  const paint = generatedPainter(style, grid, style.ramp);
  const seen = new Set(["0".repeat(64), "1".repeat(64)]);
  for (let y0 = 0; y0 < h; y0 += 8) {
    for (let x0 = 0; x0 < w; x0 += 8) {
      let bits = "";
      for (let y = y0; y < y0 + 8; y++) for (let x = x0; x < x0 + 8; x++) bits += paint(x, y, first, second) === first ? "1" : "0";
      seen.add(bits);
    }
  }
  return seen.size;
}

describe("the characters a generated fill needs on the charset logo", () => {
  it("counts the glyphs over the whole picture, the blank and full ones always among them", () => {
    const cases: [string, FillStyle, number, number, number][] = [
      // Bricks fit the character: one glyph repeats in every cell.
      ["bricks", generatedStyle({ id: "bricks" }), 1, 2, 3],
      ["bricks inverted", generatedStyle({ id: "bricks", invert: true }), 1, 2, 3],
      // Both colours the ink: every cell is the full glyph.
      ["one colour", generatedStyle({ id: "bricks" }), 1, 1, 2],
      // See-through paper paints nothing, so it is no ink either.
      ["see-through, one colour", generatedStyle({ id: "bricks", clear: true }), 1, 1, 3],
      // Through a ramp without the primary colour nothing is ink.
      ["ramp without the ink", generatedStyle({ id: "plasma", ramp: true, keep: false }, { ramp: [0, 11, 12] }), 1, 2, 2],
    ];
    for (const [what, style, first, second, n] of cases) {
      expect(fillGlyphs(style, pageGrid("ecm", 320, 64), 320, 64, first, second, style.ramp), what).toBe(n);
    }
    for (const id of ["voronoi", "hex", "tartan"]) {
      const style = generatedStyle({ id, seed: 11 });
      expect(fillGlyphs(style, pageGrid("ecm", 320, 64), 320, 64, 1, 2), id).toBe(cellsCounted(style, 320, 64, 1, 2));
    }
    const ramped = generatedStyle({ id: "plasma", ramp: true, keep: false }, { ramp: [0, 1, 11, 12, 15] });
    const n = fillGlyphs(ramped, pageGrid("ecm", 320, 64), 320, 64, 1, 2, ramped.ramp);
    expect(n).toBeGreaterThan(2);
    expect(n).toBe(cellsCounted(ramped, 320, 64, 1, 2));
  });

  it("measures the picture it is given, not the one counted before", () => {
    const style = generatedStyle({ id: "voronoi", seed: 11 });
    const big = fillGlyphs(style, pageGrid("ecm", 320, 64), 320, 64, 1, 2);
    const small = fillGlyphs(style, pageGrid("ecm", 16, 8), 16, 8, 1, 2);
    expect(small).toBe(cellsCounted(style, 16, 8, 1, 2));
    expect(small).toBeLessThan(big);
  });
});
