import { describe, expect, it } from "vitest";
import { blueRanks } from "../../../src/patterns/blue_noise";
import { ditherLevels, fillDitherMethod, FillDithers, snapLevel } from "../../../src/patterns/fill_dithers";
import { START_GRID, type PatternGrid } from "../../../src/patterns/pattern_grid";
import { bayerRanks, ditherThreshold, pictureThreshold, thresholdAt, whiteNoise } from "../../../src/patterns/thresholds";
import { python } from "../../fixtures/python";

const square: PatternGrid = { ...START_GRID };
const wide = (pattern: PatternGrid["pattern"]): PatternGrid => ({ ...START_GRID, wide: true, gx: 1, ax: 2, pattern });

/** The ranks a method's table holds, read back from its thresholds. */
function ranks(grid: PatternGrid, method: string, w: number, h: number, levels: number): number[][] {
  return Array.from({ length: h }, (_, r) => Array.from({ length: w }, (_, c) => thresholdAt(grid, method, c, r) * levels - 0.5)).map((row) =>
    row.map((v) => Math.round(v * 1e6) / 1e6),
  );
}

describe("the threshold tables", () => {
  it("the Bayer matrices come from the doubling rule", () => {
    expect(bayerRanks(2)).toEqual([
      [0, 2],
      [3, 1],
    ]);
    expect(bayerRanks(4)).toEqual([
      [0, 8, 2, 10],
      [12, 4, 14, 6],
      [3, 11, 1, 9],
      [15, 7, 13, 5],
    ]);
    expect(ranks(square, "bayer4", 4, 4, 16)).toEqual(bayerRanks(4));
    const b8 = bayerRanks(8).flat();
    expect([...b8].sort((a, b) => a - b)).toEqual(Array.from({ length: 64 }, (_, i) => i));
    expect(bayerRanks(8)[0]).toEqual([0, 32, 8, 40, 2, 34, 10, 42]);
  });

  it.each([
    ["cluster4", square, 4, [12, 5, 6, 13], [15, 10, 9, 14]],
    ["cluster8", square, 8, [24, 10, 12, 26, 35, 47, 49, 37], [32, 40, 54, 38, 31, 21, 19, 29]],
    ["hlines", square, 4, [0, 2, 1, 3], [12, 14, 13, 15]],
    ["vlines", square, 4, [0, 8, 4, 12], [3, 11, 7, 15]],
    ["diag", square, 4, [0, 8, 4, 12], [15, 3, 11, 7]],
    ["bayer2", wide("diagonal"), 4, [0, 2, 1, 3], [3, 1, 2, 0]],
    ["bayer4", wide("diagonal"), 4, [0, 8, 6, 12], [15, 5, 11, 3]],
    ["bayer8", wide("diagonal"), 8, [0, 32, 16, 50, 6, 36, 20, 54], [40, 15, 60, 31, 47, 11, 58, 26]],
    ["bayer4", wide("rows"), 4, [0, 2, 1, 3], [12, 14, 13, 15]],
    ["bayer8", wide("rows"), 8, [0, 4, 2, 6, 1, 5, 3, 7], [56, 60, 58, 62, 57, 61, 59, 63]],
    ["bayer4", wide("classic"), 4, [0, 8, 2, 10], [15, 7, 13, 5]],
    // With wide pixels the clustered dots keep their square table.
    ["cluster4", wide("diagonal"), 4, [12, 5, 6, 13], [15, 10, 9, 14]],
  ] as const)("%s: first and last row", (method, grid, n, first, last) => {
    const levels = method === "bayer2" ? 4 : n * n;
    const table = ranks(grid, method, n, n, levels);
    expect(table[0]).toEqual(first);
    expect(table[n - 1]).toEqual(last);
    expect(table.flat().sort((a, b) => a - b)).toEqual(Array.from({ length: levels === 4 ? 16 : levels }, (_, i) => (levels === 4 ? i % 4 : i)).sort((a, b) => a - b));
  });

  it("the wide rows of bayer2 are one column of four rows", () => {
    expect([0, 1, 2, 3].map((r) => thresholdAt(wide("rows"), "bayer2", 5, r))).toEqual([0.125, 0.625, 0.375, 0.875]);
  });

  it("checker, hand and hand4 give their values directly; hand-shaded thresholds are squeezed", () => {
    expect([thresholdAt(square, "checker", 0, 0), thresholdAt(square, "checker", 1, 0), thresholdAt(square, "checker", 0, 1)]).toEqual([0.25, 0.75, 0.75]);
    expect(thresholdAt(square, "hand", 0, 0)).toBe(0.25);
    expect([0, 1, 2, 3].map((s) => thresholdAt(square, "hand4", s, 1))).toEqual([0.625, 0.375, 0.875, 0.125]);
    expect(ditherThreshold(square, "hand", 0, 0)).toBe(0.375);
    expect(ditherThreshold(square, "hand", 1, 0)).toBe(0.625);
    expect(ditherThreshold(square, "hand4", 0, 0)).toBeCloseTo(0.15 + 0.7 * 0.125, 12);
    expect(ditherThreshold(square, "bayer4", 1, 0)).toBe(thresholdAt(square, "bayer4", 1, 0));
  });

  it("negative coordinates wrap to the table's far side", () => {
    for (const method of ["bayer4", "cluster8", "hlines", "blue", "hand4"]) {
      expect(thresholdAt(square, method, -1, -1)).toBe(thresholdAt(square, method, method === "blue" ? 63 : method === "cluster8" ? 7 : 3, method === "blue" ? 63 : method === "cluster8" ? 7 : 3));
      expect(thresholdAt(square, method, -9, -66)).toBeGreaterThan(0);
    }
    expect(thresholdAt(wide("rows"), "bayer2", -1, -1)).toBe(0.875);
  });

  it("none is 0.5 alone; a fill dithers it as bayer4 at 16 levels; an unknown method is bayer4", () => {
    expect(thresholdAt(square, "none", 3, 7)).toBe(0.5);
    expect(fillDitherMethod("none")).toBe("bayer4");
    expect(fillDitherMethod("cluster8")).toBe("cluster8");
    expect(ditherLevels("none")).toBe(16);
    expect(ditherLevels("cluster8")).toBe(64);
    expect(ditherLevels("floyd")).toBe(16);
    expect(thresholdAt(square, "floyd", 1, 2)).toBe(thresholdAt(square, "bayer4", 1, 2));
    expect(FillDithers.map((d) => d.value)).toEqual(["bayer2", "bayer4", "bayer8", "checker", "hand", "hand4", "cluster4", "cluster8", "hlines", "vlines", "diag", "blue", "noise"]);
  });

  it("snapLevel keeps a level on the method's steps", () => {
    expect(snapLevel("bayer2", 0.3)).toBe(0.25);
    expect(snapLevel("bayer2", 0.4)).toBe(0.5);
    expect(snapLevel("checker", 0.2)).toBe(0);
    expect(snapLevel("bayer4", 2)).toBe(1);
    expect(snapLevel("bayer4", -1)).toBe(0);
    expect(snapLevel("none", 3 / 16 + 0.01)).toBe(3 / 16);
    expect(snapLevel("bayer4", Number.NaN)).toBe(0);
  });

  it("the picture threshold reads the pattern column; on hires240 the fourth pixel repeats the third", () => {
    const tied: PatternGrid = { ...START_GRID, tie: true };
    const row = [0, 1, 2, 3, 4, 5, 6, 7].map((x) => pictureThreshold(tied, "bayer8", x, 0));
    expect(row[3]).toBe(row[2]);
    expect(row[7]).toBe(row[6]);
    expect(row[4]).toBe(thresholdAt(tied, "bayer8", 3, 0));
    expect(pictureThreshold(square, "hand", 0, 0)).toBe(0.375);
    expect(pictureThreshold(square, "hand", 0, 0, false)).toBe(0.25);
  });
});

describe("the noise tables", () => {
  it("the white-noise hash equals an independent Python implementation of its constants", () => {
    const points = [[0, 0], [1, 0], [0, 1], [17, 300], [319, 199], [-1, -1], [-64, 5], [100000, -7], [4095, 4095]];
    const script = `
import json, sys
M = 0xFFFFFFFF
def h(x, y):
    a = ((x * 668265261) & M) ^ ((y * 374761393) & M)
    a = ((a ^ (a >> 15)) * 2246822507) & M
    a = ((a ^ (a >> 13)) * 3266489909) & M
    a = a ^ (a >> 16)
    return (a + 0.5) / 4294967297
print(json.dumps([h(x, y) for x, y in json.loads(sys.stdin.read())]))
`;
    const expected = python<number[]>(script, JSON.stringify(points));
    expect(points.map(([x, y]) => whiteNoise(x!, y!))).toEqual(expected);
    expect(thresholdAt(square, "noise", 17, 300)).toBe(expected[3]);
  });

  it.each(["square", "wide"] as const)("the %s blue ranking holds every rank 0-4095 once", (which) => {
    const r = blueRanks(which);
    expect(r).toHaveLength(4096);
    expect([...r].sort((a, b) => a - b)).toEqual(Array.from({ length: 4096 }, (_, i) => i));
    // A pixel's entry is r[(row mod 64) × 64 + (column mod 64)], as a threshold of 4096 levels.
    const grid = which === "wide" ? wide("diagonal") : square;
    expect(thresholdAt(grid, "blue", 5, 2)).toBe((r[2 * 64 + 5]! + 0.5) / 4096);
    expect(thresholdAt(grid, "blue", 5 + 64, 2 - 128)).toBe(thresholdAt(grid, "blue", 5, 2));
  });

  it("blue noise is blue: neighbouring ranks lie apart", () => {
    // Ranks below 64 are the first 1/64 of the pixels: in blue noise no two of them touch.
    const r = blueRanks("square");
    const low: [number, number][] = [];
    r.forEach((rank, i) => rank < 64 && low.push([i % 64, Math.floor(i / 64)]));
    let nearest = Infinity;
    for (const [ax, ay] of low) {
      for (const [bx, by] of low) {
        if (ax === bx && ay === by) continue;
        const dx = Math.min(Math.abs(ax - bx), 64 - Math.abs(ax - bx));
        const dy = Math.min(Math.abs(ay - by), 64 - Math.abs(ay - by));
        nearest = Math.min(nearest, Math.hypot(dx, dy));
      }
    }
    expect(nearest).toBeGreaterThan(3);
  });
});
