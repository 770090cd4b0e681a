import { describe, expect, it } from "vitest";
import { boxOf, cornerRadii, ellipsePixels, radiusAfter, rectPixels, roundedPixels, shownRadius, usefulRadii } from "../../../../src/tools/shapes/boxes";
import { controlPoints, curvePixels } from "../../../../src/tools/shapes/curves";
import { linePixels, slopeText, type Pixel } from "../../../../src/tools/shapes/lines";
import { pixelSteps, slopeSet, snapLineEnd } from "../../../../src/tools/shapes/slopes";

const key = (pixels: Pixel[]) => pixels.map(([x, y]) => `${x},${y}`).sort();

/** The rows of a pixel set as text, "#" set, over its box. */
function drawing(pixels: Pixel[]): string[] {
  const xs = pixels.map((p) => p[0]);
  const ys = pixels.map((p) => p[1]);
  const [x0, y0] = [Math.min(...xs), Math.min(...ys)];
  const rows = Array.from({ length: Math.max(...ys) - y0 + 1 }, () => Array(Math.max(...xs) - x0 + 1).fill("."));
  for (const [x, y] of pixels) rows[y - y0]![x - x0] = "#";
  return rows.map((r) => r.join(""));
}

describe("lines", () => {
  it("6 pixels across and 2 rows down is two runs of 3", () => {
    expect(drawing(linePixels(0, 0, 5, 1))).toEqual(["###...", "...###"]);
    expect(slopeText(0, 0, 5, 1, [1, 1])).toBe(" · 3:1");
    // On wide pixels a run of 3 looks 6:1.
    expect(slopeText(0, 0, 5, 1, [2, 1])).toBe(" · 6:1");
  });

  it("4 across and 2 down has no even runs: rounded, halves toward the middle, the same from either end", () => {
    expect(drawing(linePixels(0, 0, 4, 2))).toEqual(["#....", ".###.", "....#"]);
    expect(key(linePixels(4, 2, 0, 0))).toEqual(key(linePixels(0, 0, 4, 2)));
    expect(slopeText(0, 0, 4, 2, [1, 1])).toBe("");
  });

  it.each<[string, [number, number, number, number]]>([
    ["shallow, down", [0, 0, 6, 1]],
    ["shallow, up", [0, 1, 6, 0]],
    ["steep, right", [0, 0, 1, 6]],
    ["steep, left", [1, 0, 0, 6]],
    ["long", [3, 9, 40, 2]],
    ["even runs", [0, 0, 8, 2]],
  ])("a line (%s) is the same whichever end it starts from, and a step a pixel", (_, [x0, y0, x1, y1]) => {
    const there = linePixels(x0, y0, x1, y1);
    expect(key(linePixels(x1, y1, x0, y0))).toEqual(key(there));
    for (let k = 1; k < there.length; k++) {
      expect(Math.max(Math.abs(there[k]![0] - there[k - 1]![0]), Math.abs(there[k]![1] - there[k - 1]![1]))).toBe(1);
    }
  });

  it("a value at the very middle takes the row (or column) of the end higher on the picture", () => {
    // 7 pixels across, 1 down: the middle pixel stays on the upper row, from either end.
    expect(drawing(linePixels(0, 0, 6, 1))).toEqual(["####...", "....###"]);
    expect(drawing(linePixels(0, 1, 6, 0))).toEqual(["...####", "###...."]);
    // Steep: the middle pixel takes the upper end's column.
    expect(drawing(linePixels(0, 0, 1, 6))).toEqual(["#.", "#.", "#.", "#.", ".#", ".#", ".#"]);
    expect(drawing(linePixels(1, 0, 0, 6))).toEqual([".#", ".#", ".#", ".#", "#.", "#.", "#."]);
  });
});

describe("slope sets", () => {
  it("on multicolour the clean 1:1 is 1 across for 2 down, and the fine set lacks 3:1", () => {
    expect(pixelSteps(slopeSet("clean"), [2, 1])).toEqual([[1, 0], [0, 1], [1, 2], [1, 1], [1, 4]]);
    const fine = pixelSteps(slopeSet("fine"), [2, 1]);
    expect(fine).not.toContainEqual([3, 2]);
    expect(fine).toEqual([[1, 0], [0, 1], [1, 2], [1, 1], [1, 4], [1, 6], [2, 1], [1, 8]]);
    expect(pixelSteps(slopeSet("fine"), [1, 1])).toContainEqual([3, 1]);
  });

  it("snaps a line's end to whole runs of the nearest step, level and upright keeping the start's row or column", () => {
    // 1:1 as seen on wide pixels: 1 across, 2 down, whole runs.
    const { end } = snapLineEnd([0, 0], [5, 8], slopeSet("clean"), [2, 1]);
    expect(end).toEqual([4, 9]);
    expect(drawing(linePixels(0, 0, ...end)).every((row) => row.split("#").length - 1 === 1)).toBe(true);
    expect(snapLineEnd([3, 4], [20, 5], slopeSet("clean"), [1, 1]).end).toEqual([20, 4]);
    expect(snapLineEnd([3, 4], [4, 30], slopeSet("clean"), [1, 1]).end).toEqual([3, 30]);
    // Up and to the left keeps the signs.
    expect(snapLineEnd([10, 10], [2, 6], slopeSet("clean"), [1, 1]).end).toEqual([1, 6]);
    // A short drag fits too few steps of a slope: level instead.
    expect(snapLineEnd([0, 0], [1, 1], slopeSet("iso"), [1, 1]).end).toEqual([1, 0]);
  });
});

describe("curves", () => {
  const thin = (pixels: Pixel[]) => {
    for (let k = 1; k + 1 < pixels.length; k++) {
      const [a, c] = [pixels[k - 1]!, pixels[k + 1]!];
      if (Math.abs(a[0] - c[0]) <= 1 && Math.abs(a[1] - c[1]) <= 1) return false;
    }
    return true;
  };

  it.each<[string, [number, number][]]>([
    ["one bend", [[12, 2]]],
    ["a shallow bend", [[10, 9]]],
    ["two bends (an S)", [[6, -4], [16, 14]]],
  ])("a curve with %s runs from end to end, each pixel touching the next, one pixel thin", (_, through) => {
    const pixels = curvePixels(controlPoints([0, 0], [22, 8], through));
    expect(pixels[0]).toEqual([0, 0]);
    expect(pixels.at(-1)).toEqual([22, 8]);
    for (let k = 1; k < pixels.length; k++) expect(Math.max(Math.abs(pixels[k]![0] - pixels[k - 1]![0]), Math.abs(pixels[k]![1] - pixels[k - 1]![1]))).toBe(1);
    expect(thin(pixels)).toBe(true);
  });

  it("one bend passes through the pointer at its middle; two through both points", () => {
    const [, c] = controlPoints([0, 0], [20, 0], [[10, 10]]);
    expect(c).toEqual([10, 20]);
    const pixels = curvePixels(controlPoints([0, 0], [20, 0], [[10, 10]]));
    expect(pixels).toContainEqual([10, 10]);
    const s = curvePixels(controlPoints([0, 0], [30, 0], [[20, -8], [10, 8]]));
    expect(s).toContainEqual([10, 8]);
    expect(s).toContainEqual([20, -8]);
  });
});

describe("boxes", () => {
  it("rectangles and ellipses: outlines across and down, fills whole", () => {
    expect(drawing(rectPixels(boxOf([3, 2], [0, 0]), false))).toEqual(["####", "#..#", "####"]);
    expect(rectPixels(boxOf([0, 0], [3, 2]), true)).toHaveLength(12);
    // A pixel is inside when its centre is.
    expect(drawing(ellipsePixels(boxOf([0, 0], [6, 4]), true))).toEqual([".#####.", "#######", "#######", "#######", ".#####."]);
    expect(drawing(ellipsePixels(boxOf([0, 0], [6, 4]), false))).toEqual([".#####.", "#.....#", "#.....#", "#.....#", ".#####."]);
  });

  it("a rounded box narrower than twice its radius gets round ends", () => {
    expect(cornerRadii(6, 20, 8, 1)).toEqual([3, 3]);
    const rows = drawing(roundedPixels(boxOf([0, 0], [5, 19]), 8, [1, 1], true));
    expect(rows[0]).toBe("..##..");
    expect(rows[19]).toBe("..##..");
    expect(rows[10]).toBe("######");
    // On wide pixels the radius across is whole pixels: 4 down is 2 across.
    expect(cornerRadii(20, 20, 4, 2)).toEqual([2, 4]);
    expect(cornerRadii(20, 20, 1, 2)).toEqual([0, 0]);
  });

  it("a rounded outline has no doubled steps in its corners", () => {
    const rows = drawing(roundedPixels(boxOf([0, 0], [15, 11]), 6, [1, 1], false));
    expect(rows.slice(0, 6)).toEqual(["....########....", "..##........##..", ".#............#.", ".#............#.", "#..............#", "#..............#"]);
    // The step at (1, 1) of a radius 4 would be doubled: it goes.
    expect(drawing(roundedPixels(boxOf([0, 0], [11, 11]), 4, [1, 1], false)).slice(0, 4)).toEqual(["...######...", "..#......#..", ".#........#.", "#..........#"]);
  });

  it("the useful radii skip radii that draw the same corners: on wide pixels they step by two", () => {
    const wide = usefulRadii([2, 1]);
    expect(wide.slice(0, 5)).toEqual([0, 2, 4, 6, 8]);
    // On square pixels 2 cuts the same single corner pixel 1 does.
    const square = usefulRadii([1, 1]);
    expect(square.slice(0, 4)).toEqual([0, 1, 3, 4]);
    expect(shownRadius(5, wide)).toBe(4);
    expect(radiusAfter(4, wide, 1)).toBe(6);
    expect(radiusAfter(4, wide, -1)).toBe(2);
    // Typed: the nearest, the lower on a tie.
    expect(radiusAfter(4, wide, null, 7)).toBe(6);
    expect(radiusAfter(4, wide, null, 5)).toBe(4);
  });
});
