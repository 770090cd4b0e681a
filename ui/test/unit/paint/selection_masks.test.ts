import { describe, expect, it } from "vitest";
import { mirrorMaps } from "../../../src/paint/brush";
import { cellsMask, mirroredMask, morphMask, polygonMask, rectMask, shiftMask } from "../../../src/paint/selection_masks";
import { coveredArea, type Point } from "./covered_area";

const ones = (m: Uint8Array) => m.reduce((n, v) => n + v, 0);

function onePixel(w: number, h: number, x: number, y: number): Uint8Array {
  const m = new Uint8Array(w * h);
  m[y * w + x] = 1;
  return m;
}

/** Each row's selected pixels as a string. */
function picture(m: Uint8Array, w: number): string[] {
  return Array.from({ length: m.length / w }, (_, y) => Array.from(m.subarray(y * w, (y + 1) * w)).join(""));
}

describe("selection shapes", () => {
  it("a rectangle takes both corners and stays in the picture", () => {
    expect(picture(rectMask(5, 3, [3, 2], [1, 0]), 5)).toEqual(["01110", "01110", "01110"]);
    expect(picture(rectMask(4, 2, [-3, 1], [9, 5]), 4)).toEqual(["0000", "1111"]);
  });

  it.each<[string, Point[]]>([
    ["a triangle", [[1.3, 0.7], [17.9, 4.2], [6.1, 13.6]]],
    ["a turned square", [[9, 0.5], [17.5, 7], [11, 15.5], [2.5, 9]]],
    ["a concave arrow", [[0.5, 0.5], [18, 3.3], [9.4, 7.1], [15.2, 15.8], [3.7, 12.4]]],
    ["thin slivers", [[0.2, 0.1], [19.7, 1.05], [0.4, 1.9], [19.1, 13.3], [0.1, 15.9]]],
  ])("%s is selected where it covers at least half a pixel, as its exact area says", (_, points) => {
    const [w, h] = [20, 16];
    const mask = polygonMask(w, h, points);
    let compared = 0;
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const area = coveredArea(points, x, y);
        // A pixel within 1/255 of the threshold may go either way.
        if (Math.abs(area - 128 / 255) <= 1 / 255) continue;
        expect([x, y, mask[y * w + x]]).toEqual([x, y, area >= 128 / 255 ? 1 : 0]);
        compared++;
      }
    }
    expect(compared).toBeGreaterThan(w * h - 8);
  });

  it("fills a self-crossing polygon by the even-odd rule, and selects nothing with fewer than three points", () => {
    // A five-pointed star: its inner pentagon is crossed twice and stays out.
    const star: Point[] = Array.from({ length: 5 }, (_, k) => {
      const a = -Math.PI / 2 + (k * 4 * Math.PI) / 5;
      return [20 + 19 * Math.cos(a), 20 + 19 * Math.sin(a)];
    });
    const mask = polygonMask(40, 40, star);
    expect(mask[20 * 40 + 20]).toBe(0);
    expect(mask[4 * 40 + 20]).toBe(1);
    expect(ones(polygonMask(8, 8, [[0, 0], [8, 8]]))).toBe(0);
  });
});

describe("growing and shrinking", () => {
  it("grows one pixel by 2: round is 13 pixels (rows of 1, 3, 5, 3, 1), square the 5 × 5 block", () => {
    const round = morphMask(onePixel(9, 9, 4, 4), 9, 9, 2, "round", true);
    expect(picture(round, 9).slice(2, 7)).toEqual(["000010000", "000111000", "001111100", "000111000", "000010000"]);
    expect(ones(round)).toBe(13);
    const square = morphMask(onePixel(9, 9, 4, 4), 9, 9, 2, "square", true);
    expect(ones(square)).toBe(25);
    expect(picture(square, 9)[2]).toBe("001111100");
  });

  it("shrinks a full selection only from the picture's edge when asked to", () => {
    const full = new Uint8Array(6 * 5).fill(1);
    expect(morphMask(full, 6, 5, 1, "square", false)).toEqual(full);
    expect(picture(morphMask(full, 6, 5, 1, "square", false, true), 6)).toEqual(["000000", "011110", "011110", "011110", "000000"]);
  });

  it("shrinks a block away from its unselected side", () => {
    const block = rectMask(8, 6, [1, 1], [6, 4]);
    expect(picture(morphMask(block, 8, 6, 1, "square", false), 8)).toEqual(["00000000", "00000000", "00111100", "00111100", "00000000", "00000000"]);
    expect(ones(morphMask(block, 8, 6, 3, "round", false))).toBe(0);
  });
});

describe("cells, moves and mirrors", () => {
  it("takes every 4 × 8 cell a pixel touches, whole", () => {
    const m = onePixel(12, 16, 5, 9);
    m[0] = 1;
    const cells = cellsMask(m, 12, 16, 4, 8);
    expect(ones(cells)).toBe(64);
    expect(cells[8 * 12 + 4]).toBe(1);
    expect(cells[15 * 12 + 7]).toBe(1);
    expect(cells[15 * 12 + 8]).toBe(0);
  });

  it("moves a mask and loses what leaves the picture", () => {
    const m = rectMask(6, 2, [0, 0], [2, 1]);
    expect(picture(shiftMask(m, 6, 2, 4, 1), 6)).toEqual(["000000", "000011"]);
  });

  it("mirrors a shape about the picture's middle", () => {
    const shape = onePixel(8, 4, 1, 0);
    const maps = mirrorMaps("hv", 4, 2, [1, 1]);
    expect(picture(mirroredMask(shape, 8, 4, maps, [1, 1]), 8)).toEqual(["01000010", "00000000", "00000000", "01000010"]);
  });
});
