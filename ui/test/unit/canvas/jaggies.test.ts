import { describe, expect, it } from "vitest";
import { findJaggies } from "../../../src/canvas/jaggies";
import type { CheckPicture } from "../../../src/canvas/strays";

/**
 * An edge between colour 1 above and 0 below, going down one row per step, the steps as long as
 * the lengths given, on a picture with rows to spare above and below.
 */
function staircase(lengths: number[], top = 2): { pic: CheckPicture; rows: number[] } {
  const w = lengths.reduce((a, b) => a + b, 0);
  const h = top + lengths.length + 3;
  const shown = new Uint8Array(w * h);
  const rows: number[] = [];
  let x = 0;
  lengths.forEach((n, k) => {
    for (let i = 0; i < n; i++, x++) {
      rows.push(top + k);
      for (let y = 0; y < top + k; y++) shown[y * w + x] = 1;
    }
  });
  return { pic: { w, h, shown }, rows };
}

describe("jaggies", () => {
  it.each([
    ["3-3-1-3-3", [3, 3, 1, 3, 3], [6]],
    ["1-2-1-3", [1, 2, 1, 3], [3]],
  ])("the staircase %s marks the 1", (_name, lengths, columns) => {
    const { pic, rows } = staircase(lengths);
    const found = findJaggies(pic);
    // Solid on both sides, the step's lower row is marked.
    expect(found.map((j) => j.idx)).toEqual([columns.map((x) => rows[x]! * pic.w + x)]);
    expect(found[0]!.runs).toEqual(lengths);
  });

  it.each([
    ["a steady curve 1-1-2-3-5", [1, 1, 2, 3, 5]],
    ["a straight line of two lengths 2-2-3-2-2-3", [2, 2, 3, 2, 2, 3]],
    ["an even line 4-4-4-4", [4, 4, 4, 4]],
  ])("%s marks nothing", (_name, lengths) => {
    expect(findJaggies(staircase(lengths).pic)).toEqual([]);
  });

  it("a bump: 2-2-5-2-2 marks the 5; next to a single step at the end it does not count", () => {
    const { pic, rows } = staircase([2, 2, 5, 2, 2]);
    expect(findJaggies(pic).map((j) => j.idx)).toEqual([[4, 5, 6, 7, 8].map((x) => rows[x]! * pic.w + x)]);
    expect(findJaggies(staircase([1, 5, 2, 2]).pic)).toEqual([]);
  });

  it("the same staircase turned a quarter is found by the column pass", () => {
    const { pic } = staircase([3, 3, 1, 3, 3]);
    const turned = new Uint8Array(pic.w * pic.h);
    for (let y = 0; y < pic.h; y++) for (let x = 0; x < pic.w; x++) turned[x * pic.h + y] = pic.shown[y * pic.w + x]!;
    const found = findJaggies({ w: pic.h, h: pic.w, shown: turned });
    expect(found).toHaveLength(1);
    // Column 6 of the rows becomes row 6: its pixel lies at x = the step's row.
    expect(found[0]!.idx.map((i) => Math.floor(i / pic.h))).toEqual([6]);
  });

  it("a dithered area is not judged: the steps are not plain", () => {
    const { pic } = staircase([3, 3, 1, 3, 3]);
    // A checkerboard of two other colours over the lower part breaks every window.
    for (let y = 5; y < pic.h; y++) for (let x = 0; x < pic.w; x++) if ((x + y) % 2 && pic.shown[y * pic.w + x] === 0) pic.shown[y * pic.w + x] = 5;
    expect(findJaggies(pic)).toEqual([]);
  });
});
