import { describe, expect, it } from "vitest";
import { brushFromMask, customStamp, transformBrush, biggerBrush, footprint, linePixels, mirrored, mirrorMaps, PixelPerfect, smallerBrush } from "../../../src/paint/brush";

describe("brush", () => {
  it("steps through the sizes", () => {
    expect([biggerBrush(8), smallerBrush(10), biggerBrush(64), smallerBrush(1), biggerBrush(16), smallerBrush(40)]).toEqual([
      10, 8, 64, 1, 20, 32,
    ]);
  });

  it("a size-4 square on wide pixels covers 4 pixels across and 8 lines; a size-3 round one is a plus", () => {
    const square = footprint(10, 10, 4, false, [2, 1]);
    expect(square).toHaveLength(32);
    expect(Math.min(...square.map(([x]) => x))).toBe(9);
    expect(Math.min(...square.map(([, y]) => y))).toBe(7);
    expect(footprint(5, 5, 3, true, [1, 1]).sort()).toEqual([[4, 5], [5, 4], [5, 5], [5, 6], [6, 5]].sort());
  });

  it("lines include both ends", () => {
    expect(linePixels(0, 0, 3, 1)).toEqual([[0, 0], [1, 0], [2, 1], [3, 1]]);
    expect(linePixels(2, 2, 2, 2)).toEqual([[2, 2]]);
  });

  it("mirror h about the middle of 160 maps column 0 to 159; r4 on wide pixels turns 4 wide pixels into 8 lines", () => {
    expect(mirrored(0, 5, mirrorMaps("h", 80, 100, [2, 1]), [2, 1])).toEqual([[0, 5], [159, 5]]);
    const maps = mirrorMaps("r4", 80, 100, [2, 1]);
    const quarter = [maps[0]!];
    const images = new Set<string>();
    for (let x = 80; x < 84; x++) for (const [, [mx, my]] of mirrored(x, 100, quarter, [2, 1]).entries()) if (mx !== x || my !== 100) images.add(`${mx},${my}`);
    const ys = [...images].map((k) => Number(k.split(",")[1]));
    const xs = [...images].map((k) => Number(k.split(",")[0]));
    expect(new Set(xs).size).toBe(1);
    expect(Math.max(...ys) - Math.min(...ys) + 1).toBe(8);
  });

  it("pixel-perfect drops the corner of an L", () => {
    const painted: string[] = [];
    const pp = new PixelPerfect((x, y) => painted.push(`${x},${y}`));
    for (const [x, y] of [[0, 0], [1, 0], [1, 1], [2, 1]]) pp.push(x!, y!);
    pp.finish();
    expect(painted).toEqual(["0,0", "1,1", "2,1"]);
  });

  it("a picked-up brush: cropped from the mask, flipped and turned, stamped about its centre without its clear colour", () => {
    const shown = Uint8Array.from([1, 2, 3, 4, 5, 6, 7, 8, 9]);
    const mask = Uint8Array.from([0, 1, 1, 0, 1, 0, 0, 0, 0]);
    const brush = brushFromMask(shown, 3, 3, mask)!;
    expect([brush.w, brush.h, [...brush.pix]]).toEqual([2, 2, [2, 3, 5, 255]]);
    expect([...transformBrush(brush, "flipH").pix]).toEqual([3, 2, 255, 5]);
    expect([...transformBrush(brush, "flipV").pix]).toEqual([5, 255, 2, 3]);
    const turned = transformBrush({ w: 3, h: 1, pix: Uint8Array.from([1, 2, 3]) }, "rotate");
    expect([turned.w, turned.h, [...turned.pix]]).toEqual([1, 3, [1, 2, 3]]);
    expect(customStamp(brush, 10, 10, 3, null)).toEqual([[10, 10, 2], [10, 11, 5]]);
    expect(customStamp(brush, 10, 10, null, 0)).toEqual([[10, 10, 0], [11, 10, 0], [10, 11, 0]]);
    expect(brushFromMask(shown, 3, 3, new Uint8Array(9))).toBeNull();
  });
});
