import { describe, expect, it } from "vitest";
import { rectMask } from "../../../src/paint/selection_masks";
import { factorSize, scaleBy, selectionHint, shadowOffset, shrinkBlocks } from "../../../src/tools/transform_options";
import { drawn } from "../paint/pictures";
import { painting } from "./painting";

describe("scaling by a factor", () => {
  it("½ of 7 × 7 lifted pixels gives 4 × 4 by blocks of 2", async () => {
    // A checkerboard of 2 × 2 blocks: each block keeps its colour.
    const rows = Array.from({ length: 8 }, (_, y) => Array.from({ length: 8 }, (_, x) => ((x >> 1) + (y >> 1)) % 2 ? "1" : "0").join(""));
    const { tools, ctx } = await painting(drawn(rows));
    tools.setSel({ mask: rectMask(8, 8, [0, 0], [6, 6]) });
    expect(scaleBy(ctx.pieces, 1 / 2)).toBe(true);
    const piece = ctx.pieces.current()!;
    expect([piece.w, piece.h]).toEqual([4, 4]);
    expect(Array.from(piece.pix)).toEqual([0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0]);
    expect(shrinkBlocks(7, 7, 4, 4)).toEqual([2, 2]);
  });

  it("⅓ of a piece the handles scaled to a size that is no whole multiple takes the nearest pixels", () => {
    // Lifted at 5, scaled to 12: a third is 4, and 5 pixels make no whole blocks of 4.
    expect(factorSize(12, 12, 1 / 3)).toEqual([4, 4]);
    expect(shrinkBlocks(5, 5, 4, 4)).toBeNull();
    // A third of 9 is 3 exactly, not rounded up past it.
    expect(factorSize(9, 7, 1 / 3)).toEqual([3, 3]);
    expect(factorSize(3, 5, 4)).toEqual([12, 20]);
  });
});

describe("the shadow's offsets", () => {
  it.each([
    [12, 8],
    [-2.6, -3],
    [-9, -8],
    [0.4, 0],
    [-0.2, 0],
    [Number.NaN, 0],
  ])("typing %s stores %s", (typed, stored) => {
    expect(shadowOffset(typed)).toBe(stored);
  });
});

describe("the selection hint", () => {
  const summary = { angle: 0, w: 5, h: 3, srcW: 5, srcH: 3, body: { x: 0, y: 0, w: 5, h: 3 }, cx: 0, cy: 0, method: null };
  it.each<[string, Parameters<typeof selectionHint>, string]>([
    ["a piece as lifted", [{ x: 4, y: 7, w: 5, h: 3 }, summary, 0], "Floating 5 × 3 at 4, 7 · Enter places it, Esc puts it back"],
    ["a scaled piece", [{ x: 4, y: 7, w: 10, h: 6 }, { ...summary, w: 10, h: 6 }, 0], "Floating 10 × 6 (5 × 3 scaled to 10 × 6) at 4, 7 · Enter places it, Esc puts it back"],
    ["a turned piece", [{ x: -1, y: 2, w: 6, h: 6 }, { ...summary, angle: -22.5 }, 0], "Floating 6 × 6 (5 × 3 turned -22.5°) at -1, 2 · Enter places it, Esc puts it back"],
    ["a selection", [null, null, 1234], "1,234 pixels selected"],
    ["one pixel", [null, null, 1], "1 pixel selected"],
    ["nothing", [null, null, 0], "Nothing selected"],
  ])("%s", (_, args, text) => {
    expect(selectionHint(...args)).toBe(text);
  });
});
