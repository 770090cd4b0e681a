import { describe, expect, it } from "vitest";
import {
  cappedSize, cutOut, edgeColor, halvingSteps, hasOwnAlpha, oneToOne, screenAspect, sharpScale, sizeFromHeight, sizeFromWidth, wheelStamp, type Rgba,
} from "../../../../src/tools/image/stamp_picture";

/** A picture from rows of characters, each a colour of the key (RGBA). */
function rgba(rows: string[], key: Record<string, [number, number, number, number]>): Rgba {
  const w = rows[0]!.length;
  const data = new Uint8ClampedArray(4 * w * rows.length);
  rows.forEach((row, y) => [...row].forEach((ch, x) => data.set(key[ch]!, 4 * (y * w + x))));
  return { w, h: rows.length, data };
}

const KEY: Record<string, [number, number, number, number]> = {
  ".": [255, 255, 255, 255], "#": [200, 0, 0, 255], "o": [0, 0, 255, 255], "-": [255, 255, 255, 249],
};

describe("the stamp's picture", () => {
  it("is capped at 4096 on its longer side", () => {
    expect(cappedSize(8192, 100)).toEqual([4096, 50]);
    expect(cappedSize(300, 200)).toEqual([300, 200]);
    expect(cappedSize(100000, 1)).toEqual([4096, 1]);
  });

  it("has transparency of its own only with an alpha below 250, and is cut out from its edge colour otherwise", () => {
    const opaque = rgba(["....", ".##.", ".o#.", "...."], { ...KEY, ".": [255, 255, 255, 250] });
    expect(hasOwnAlpha(opaque)).toBe(false);
    expect(hasOwnAlpha(rgba(["-#"], KEY))).toBe(true);
    // The edge colour at 5 bits a channel: 255 → 31 → 252.
    expect(edgeColor(opaque)).toEqual([252, 252, 252]);
    const cut = cutOut(opaque, edgeColor(opaque));
    expect([cut.w, cut.h]).toEqual([2, 2]);
    // The red pixels are the 95th percentile's strength; the blue one, a little nearer white, a little less.
    expect([...cut.data.filter((_, i) => i % 4 === 3)]).toEqual([255, 255, 252, 255]);
    expect([...cut.data.slice(0, 3)]).toEqual([200, 0, 0]);
  });

  it("halves the 1:1 width of a logo drawn with doubled pixels on wide pixels", () => {
    const doubled = rgba(["##oo", "oo##"], KEY);
    expect(oneToOne(doubled, [2, 1])).toEqual([2, 2]);
    expect(oneToOne(doubled, [1, 1])).toEqual([4, 2]);
    expect(oneToOne(rgba(["#oo#"], KEY), [2, 1])).toEqual([4, 1]);
    expect(oneToOne(rgba(["#o", "#o"], KEY), [1, 2])).toEqual([2, 1]);
  });

  it("sizes by W or H with the other following the aspect, within 1..1024", () => {
    const aspect = screenAspect([2, 1], "pal");
    expect(aspect).toBeCloseTo(2 * 0.9365, 6);
    expect(sizeFromWidth(100, 0.5, 1)).toEqual([100, 50]);
    expect(sizeFromHeight(50, 0.5, 2)).toEqual([50, 50]);
    expect(sizeFromWidth(5000, 1, 1)).toEqual([1024, 1024]);
    expect(sizeFromWidth(0, 1, 1)).toEqual([1, 1]);
  });

  it("Alt+wheel from width 10 with a 1:1 width of 16 goes 11, 12 … and lands on 16", () => {
    const widths: number[] = [];
    let size: [number, number] = [10, 10];
    for (let k = 0; k < 6; k++) {
      size = wheelStamp(size, [16, 8], 1, 1, 1)!;
      widths.push(size[0]);
    }
    expect(widths).toEqual([11, 12, 13, 14, 15, 16]);
    expect(size).toEqual([16, 8]);
    expect(wheelStamp([1, 1], [16, 8], -1, 1, 1)).toBe(null);
    expect(wheelStamp([32, 16], [16, 8], -1, 1, 1)).toEqual([29, 29]);
  });

  it("halves while more than twice the target, then draws sharp at whole multiples or the 1:1 size", () => {
    expect(halvingSteps([1000, 400], [100, 100])).toEqual([[500, 200], [250, 100], [125, 100]]);
    expect(halvingSteps([150, 150], [100, 100])).toEqual([]);
    expect(sharpScale([10, 5], [30, 10], [99, 99])).toBe(true);
    expect(sharpScale([10, 5], [15, 10], [15, 10])).toBe(true);
    expect(sharpScale([10, 5], [15, 10], [10, 5])).toBe(false);
  });
});
