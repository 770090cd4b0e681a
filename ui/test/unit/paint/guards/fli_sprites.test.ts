import { describe, expect, it } from "vitest";
import { fliBandMap, fliSpriteMasks, bandAt, spriteColorsAt } from "../../../../src/paint/cell_rules";
import { FliSpriteGuard } from "../../../../src/paint/guards/fli_sprites";
import { picture, withReport } from "../pictures";

// hiresfli 320 × 4: sprite 0's band shows 3, 5, 6; sprite 1's 4, 5, 6 (lines 0-41); sprite 6's band
// starts at line -40, so lines 0 and 1 are its last two, where its own colour stops at x 304.
const report = { kind: "hires", bands: [[0, 0], [1, 0], [6, -40]], owns: [3, 4, 7], shared: [5, 6], bg: 0, bgs: [] };
const hires = (color: (x: number, y: number) => number) => withReport(picture(320, 4, color), report);

describe("the FLI sprite masks and bands", () => {
  it("sprite 0's colours per line pair, each 4-pixel column's behind, and sprite 6's carry zone", () => {
    const pic = hires(() => 1);
    const fs = fliSpriteMasks(pic)!;
    expect(fs.s0[0]).toBe((1 << 3) | (1 << 5) | (1 << 6));
    expect(fs.blk[0]).toBe((1 << 4) | (1 << 5) | (1 << 6));
    // Sprite 6 covers columns 60-71 (x 264-311): its own colour, except columns 70 and 71 on its last pair.
    expect(fs.blk[60]).toBe((1 << 7) | (1 << 5) | (1 << 6));
    expect(fs.blk[70]).toBe((1 << 5) | (1 << 6));
    expect(fs.blk[72 + 30]).toBe(0);
    const map = fliBandMap(pic)!;
    expect(map.list.map((b) => [b.sprite, b.y0, b.y1])).toEqual([[0, 0, 4], [1, 0, 4], [6, 0, 2]]);
    expect(bandAt(pic, 30, 0)?.own).toBe(4);
    expect(spriteColorsAt(pic, 306, 1)).toBe((1 << 5) | (1 << 6));
    expect(spriteColorsAt(pic, 300, 1) & (1 << 7)).not.toBe(0);
    expect(bandAt(pic, 315, 0)).toBeNull();
  });
});

describe("the FLI-with-sprites guard", () => {
  it("sprite 0's pixel takes the sprite colour cheapest over its pixels, the lower one on a tie", () => {
    const pic = hires((x) => (x < 24 ? 3 : 1));
    const g = new FliSpriteGuard(pic, fliSpriteMasks(pic)!);
    const u = g.unitOf(0);
    expect(g.pixels(u)).toEqual([0, 1, 320, 321]);
    // Two pixels want 5, two want 6: a tie goes to 5.
    const want = new Map([[0, 5], [1, 5], [320, 6], [321, 6]]);
    expect(g.solve(u, (i, c) => (c === want.get(i) ? 0 : 1))).toEqual([5, 5, 5, 5]);
    want.set(1, 6);
    expect(g.solve(u, (i, c) => (c === want.get(i) ? 0 : 1))).toEqual([6, 6, 6, 6]);
  });

  it("a hires cell is solved as its first colour plus, per block, its second colour or a sprite colour behind", () => {
    // Cell x 24-31, lines 0-1: the left block 1 and 2, the right block 1 and 9 asked (9 can't show beside 2).
    const pic = hires((x) => (x >= 24 && x < 28 ? 1 + (x % 2) : x < 24 ? 3 : 1));
    const g = new FliSpriteGuard(pic, fliSpriteMasks(pic)!);
    const u = g.unitOf(24);
    expect(g.badness(u)).toBe(0);
    expect(g.places(u)).toBe(2);
    g.force(29, 9);
    expect(g.badness(u)).toBe(1);
    expect(g.misshown(u)).toBe(1);
    // With 9 fixed and the rest cheap to change, 9 becomes the first colour or the second.
    const solved = g.solve(u, (i, c) => (i === 29 ? (c === 9 ? 0 : 1e9) : c === g.colors[i] ? 0 : 1));
    expect(solved[g.pixels(u).indexOf(29)]).toBe(9);
    g.force(29, 4);
    expect(g.badness(u)).toBe(0);
    // A band colour behind the block costs no place.
    expect(g.places(u)).toBe(2);
  });

  it("cost: never where sprite 0 can't show it, free for a colour shown or behind, room for a new one, full when it can't show", () => {
    const pic = hires((x) => (x >= 24 && x < 28 ? 1 + (x % 2) : x < 24 ? 3 : 1));
    const g = new FliSpriteGuard(pic, fliSpriteMasks(pic)!);
    expect(g.cost([0], 9)).toBe("never");
    expect(g.cost([0, 1, 320, 321], 5)).toBe("free");
    // Cell x 32-39 holds colour 1 alone: a second colour takes a place.
    expect(g.cost([33], 9)).toBe("room");
    expect(g.cost([28], 2)).toBe("free");
    expect(g.cost([28], 4)).toBe("free");
    expect(g.cost([29], 9)).toBe("full");
    expect(g.colors[29]).toBe(1);
  });
});
