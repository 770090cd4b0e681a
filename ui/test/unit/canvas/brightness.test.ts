import { describe, expect, it } from "vitest";
import { brightnessPalette, greyOf, lightness, LUMA_LEVELS } from "../../../src/canvas/brightness";
import type { Rgb } from "../../../src/engine/settings";

// A Colodore-like palette: what matters is that the colours differ in lightness.
const PALETTE: Rgb[] = [
  [0, 0, 0], [255, 255, 255], [129, 51, 56], [117, 206, 200], [142, 60, 151], [86, 172, 77], [46, 44, 155],
  [237, 241, 113], [142, 80, 41], [85, 56, 0], [196, 108, 113], [74, 74, 74], [123, 123, 123], [169, 255, 159],
  [112, 109, 235], [178, 178, 178],
];

describe("lightness and greys", () => {
  it.each([
    [[0, 0, 0], 0],
    [[255, 255, 255], 100],
    [[119, 119, 119], 50.03],
    [[1, 1, 1], 0.27],
  ] as [Rgb, number][])("L* of %j is %s", (rgb, l) => {
    expect(lightness(rgb)).toBeCloseTo(l, 1);
  });

  it("a grey of a grey's own lightness is that grey", () => {
    for (let v = 0; v <= 255; v += 5) expect(greyOf(lightness([v, v, v]))).toBe(v);
    expect(greyOf(-20)).toBe(0);
    expect(greyOf(140)).toBe(255);
  });
});

describe("brightness palettes", () => {
  it("off leaves the colours; lstar makes each colour the grey of its own L*", () => {
    expect(brightnessPalette(PALETTE, "off")).toEqual(PALETTE);
    const grey = brightnessPalette(PALETTE, "lstar");
    PALETTE.forEach((c, i) => {
      const g = greyOf(lightness(c));
      expect(grey[i]).toEqual([g, g, g]);
    });
  });

  it("levels: 6 and 9 share the grey of their mean lightness, 1 keeps its own", () => {
    const levels = brightnessPalette(PALETTE, "levels");
    const mean = (lightness(PALETTE[6]!) + lightness(PALETTE[9]!)) / 2;
    expect(levels[6]).toEqual(levels[9]);
    expect(levels[6]![0]).toBe(greyOf(mean));
    expect(levels[1]).toEqual([255, 255, 255]);
    expect(levels[0]).toEqual([0, 0, 0]);
    // Every group is one grey, and the nine groups hold the sixteen colours once each.
    for (const group of LUMA_LEVELS) for (const c of group) expect(levels[c]).toEqual(levels[group[0]!]);
    expect(new Set(LUMA_LEVELS.flat())).toEqual(new Set(Array.from({ length: 16 }, (_, i) => i)));
  });

  it("a short palette reads its missing colours as black", () => {
    expect(brightnessPalette(PALETTE.slice(0, 2), "lstar")[5]).toEqual([0, 0, 0]);
  });
});
