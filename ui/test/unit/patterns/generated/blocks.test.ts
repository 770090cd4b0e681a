import { describe, expect, it } from "vitest";
import { dropSpecks, normalise, regionEdges, thicken, thinCorners } from "../../../../src/patterns/generated/bits";
import { cellHash, seededRandom } from "../../../../src/patterns/generated/hash";
import { contourHit, lineHit, wrapLine } from "../../../../src/patterns/generated/lines";
import { gradientNoise, latticeGradients } from "../../../../src/patterns/generated/noise";
import { tileSize } from "../../../../src/patterns/generated/pattern";
import { brickLabel, mortarLines } from "../../../../src/patterns/generated/units";
import { python } from "../../../fixtures/python";

/** Rows of "#" and "." as bits, and back. */
const bitsOf = (rows: string[]) => Uint8Array.from(rows.join(""), (c) => (c === "#" ? 1 : 0));
const rowsOf = (bits: Uint8Array, w: number) =>
  Array.from({ length: bits.length / w }, (_, y) => Array.from(bits.subarray(y * w, y * w + w), (b) => (b ? "#" : ".")).join(""));

describe("the generators' sources of chance against an independent implementation", () => {
  it("cellHash at seeds 1, 1982 and 99999, a few points and salts", () => {
    const cases = [1, 1982, 99999].flatMap((seed) =>
      [[0, 0, 0], [1, 0, 0], [0, 1, 0], [7, 13, 1], [319, 199, 2], [-1, -5, 3], [12, 34, 30]].map(([x, y, salt]) => [seed, x, y, salt]),
    );
    const expected = python<number[]>(
      `
import json, sys
M = 0xFFFFFFFF
def h(seed, x, y, salt):
    a = ((x * 668265261) ^ (y * 374761393) ^ (seed * 2654435761) ^ (salt * 1640531527)) & M
    a = ((a ^ (a >> 15)) * 2246822507) & M
    a = ((a ^ (a >> 13)) * 3266489909) & M
    a = a ^ (a >> 16)
    return a / 4294967296
print(json.dumps([h(*c) for c in json.load(sys.stdin)]))
`,
      JSON.stringify(cases),
    );
    expect(cases.map(([seed, x, y, salt]) => cellHash(seed!, x!, y!, salt!))).toEqual(expected);
    expect(cellHash(1982, 3, 4)).toBe(cellHash(1982, 3, 4, 0));
  });

  it("seededRandom is Mulberry32: the first draws for the salts the generators use", () => {
    const cases = [1, 1982, 99999].flatMap((seed) => [1, 7, 11, 13, 17].map((salt) => [seed, salt]));
    const expected = python<number[][]>(
      `
import json, sys
M = 0xFFFFFFFF
def imul(a, b):
    return (a * b) & M
def draws(seed, salt, n):
    state = ((seed * 2654435761) ^ (salt * 2246822507)) & M
    out = []
    for _ in range(n):
        state = (state + 0x6D2B79F5) & M
        t = state
        t = imul(t ^ (t >> 15), t | 1)
        t = (t ^ ((t + imul(t ^ (t >> 7), t | 61)) & M)) & M
        out.append(((t ^ (t >> 14)) & M) / 4294967296)
    return out
print(json.dumps([draws(seed, salt, 6) for seed, salt in json.load(sys.stdin)]))
`,
      JSON.stringify(cases),
    );
    expect(cases.map(([seed, salt]) => {
      const draw = seededRandom(seed!, salt!);
      return Array.from({ length: 6 }, draw);
    })).toEqual(expected);
  });
});

describe("the building blocks", () => {
  it("lineHit: the curve passes within half a pixel's change; contourHit at every whole number", () => {
    expect([lineHit(0.4, 1, 0), lineHit(0.5, 1, 0), lineHit(-0.4, 0, 1), lineHit(0.9, 0.5, 2)]).toEqual([true, false, true, true]);
    expect([contourHit(3.2, 1, 0), contourHit(2.6, 1, 0), contourHit(2.5, 1, 0), contourHit(-1.1, 0.5, 0)]).toEqual([true, true, false, true]);
  });

  it("tileSize: the period's common multiple with the tile cell; a pattern for the picture covers it", () => {
    const ctx = { ax: 1, pw: 160, ph: 200, cell: null, n: 2 };
    expect(tileSize(6, 4, false, ctx)).toEqual([6, 4]);
    expect(tileSize(6, 4, false, { ...ctx, cell: [4, 8] })).toEqual([12, 8]);
    expect(tileSize(6, 4, true, { ...ctx, cell: [4, 8] })).toEqual([168, 200]);
    expect(tileSize(500, 300, true, ctx)).toEqual([500, 300]);
  });

  it("regionEdges: an edge where a neighbour's label is smaller, wrapping or not", () => {
    const labels = [0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 2, 2];
    expect(rowsOf(regionEdges(labels, 4, 3, false), 4)).toEqual(["..#.", "..#.", "####"]);
    // Wrapping, the last column borders the first: two columns of edge, thinned where they meet the row.
    expect(rowsOf(regionEdges(labels, 4, 3, true), 4)).toEqual(["...#", "...#", "####"]);
    expect(rowsOf(regionEdges([1, 0, 0, 0], 4, 1, true), 4)).toEqual(["#..."]);
  });

  it("thinCorners: a corner two pixels thick becomes one thick without breaking the line", () => {
    // The square's top left has no other set neighbour: it goes, and the line still runs through.
    const corner = ["......", ".####.", ".##...", ".#....", ".#....", "......"];
    expect(rowsOf(thinCorners(bitsOf(corner), 6, 6), 6)).toEqual(["......", "..###.", ".##...", ".#....", ".#....", "......"]);
    // Here the top left holds the line coming in from the upper left: the top right goes instead.
    const held = [".#....", "..##..", "..##..", "......"];
    expect(rowsOf(thinCorners(bitsOf(held), 6, 4), 6)).toEqual([".#....", "..#...", "..##..", "......"]);
    // A solid block keeps all but one pixel of each square it can spare.
    const block = thinCorners(bitsOf(["....", ".##.", ".##.", "...."]), 4, 4);
    expect(rowsOf(block, 4)).toEqual(["....", "..#.", ".##.", "...."]);
  });

  it("thicken by 2 sets the square to the right and below, wrapping; dropSpecks removes small groups", () => {
    expect(rowsOf(thicken(bitsOf(["...#", "....", "...."]), 4, 3, 2), 4)).toEqual(["#..#", "#..#", "...."]);
    expect(rowsOf(thicken(bitsOf(["#..."]), 4, 1, 1), 4)).toEqual(["#..."]);
    const specks = bitsOf(["#.....", "......", "..###.", "...#..", "......", ".....#"]);
    // The corners touch across the wrap: one group of two.
    expect(rowsOf(dropSpecks(specks.slice(), 6, 6, 3), 6)).toEqual(["......", "......", "..###.", "...#..", "......", "......"]);
    expect(rowsOf(dropSpecks(specks.slice(), 6, 6, 2), 6)).toEqual(rowsOf(specks, 6));
  });

  it("normalise maps the lowest to 0 and the highest to 1; equal values to 0", () => {
    expect([...normalise(Float64Array.from([2, 4, 3]))]).toEqual([0, 1, 0.5]);
    expect([...normalise(Float64Array.from([5, 5]))]).toEqual([0, 0]);
  });

  it("wrapLine draws Bresenham's line modulo the tile", () => {
    const bits = new Uint8Array(16);
    wrapLine(bits, 4, 4, 2, 3, 5, 3);
    wrapLine(bits, 4, 4, 0, 0, 2, 1);
    expect(rowsOf(bits, 4)).toEqual(["#...", ".##.", "....", "####"]);
  });

  it("mortarLines: unit edges where labels differ, the corner also against the upper left; brickLabel wraps", () => {
    // Two units across, two down; the right column's units one brick upright.
    const labels = [[0, 2], [1, 2]];
    const tile = mortarLines(4, 4, 2, 2, (c, r) => labels[r]![c]!);
    expect(rowsOf(tile.bits!, 4)).toEqual(["###.", "#.#.", "###.", "#.#."]);
    expect(brickLabel(4, 2, -1, 1, 1)).toBe(brickLabel(4, 2, 3, 1, 1));
    expect(brickLabel(4, 2, 1, 0, 1)).toBe(3);
  });

  it("gradientNoise wraps after its lattice's periods and is 0 at the lattice points", () => {
    const lattice = latticeGradients(4, 3, 1982, 0);
    expect(gradientNoise(3, 2, lattice)).toBe(0);
    expect(gradientNoise(0.3, 0.7, lattice)).toBeCloseTo(gradientNoise(4.3, 3.7, lattice), 12);
    expect(gradientNoise(0.3, 0.7, latticeGradients(4, 3, 1982, 1))).not.toBeCloseTo(gradientNoise(0.3, 0.7, lattice), 6);
    // Each point's gradient is the unit vector at its hash's angle.
    const angle = cellHash(1982, 2, 1, 0) * 2 * Math.PI;
    expect([lattice.g[2 * (4 + 2)], lattice.g[2 * (4 + 2) + 1]]).toEqual([Math.cos(angle), Math.sin(angle)]);
  });
});
