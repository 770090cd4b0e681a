import { describe, expect, it } from "vitest";
import { EMPTY_TILE, type PatternTile } from "../../../../src/paint/fills/fill_style";
import {
  addMyPattern, createPatternStores, gridSignature, isLinedUp, linedUp, MY_PATTERNS_KEY, MY_PATTERNS_MAX, newPatternId, PATTERNS_KEY, readMyPatterns,
  readSavedPatterns, tileFromPixels, twoColorTest, type MyPattern,
} from "../../../../src/paint/fills/my_patterns";
import { memoryPatterns } from "../../tools/tool_context";

const NARROW = { gx: 1, tie: false, band: null, wide: false } as const;

const tile = (pix: string, w: number, over: Partial<PatternTile> = {}): PatternTile => ({ ...EMPTY_TILE, w, h: pix.length / w, pix, ...over });

/** A block of w × h pixels at (x, y), every one `c`. */
const block = (x: number, y: number, w: number, h: number, c = 1) => ({ x, y, w, h, pix: new Uint8Array(w * h).fill(c) });

describe("picking a tile up", () => {
  it("takes up to 64 × 64 of the format's pixels, refusing 65 with the selection's size", () => {
    expect(tileFromPixels(block(0, 0, 64, 3), NARROW)).toMatchObject({ tile: { w: 64, h: 3 } });
    expect(tileFromPixels(block(0, 0, 65, 3), NARROW)).toEqual({
      refusal: "A fill pattern is up to 64 × 64 of the format's pixels; the selection is 65 × 3.",
    });
    expect(tileFromPixels(block(0, 0, 2, 65), NARROW)).toEqual({
      refusal: "A fill pattern is up to 64 × 64 of the format's pixels; the selection is 2 × 65.",
    });
    // Counted in pattern columns: 128 hires-stored pixels at two a column are 64.
    expect(tileFromPixels(block(0, 0, 128, 1), { ...NARROW, gx: 2, wide: true })).toMatchObject({ tile: { w: 64 } });
    expect(tileFromPixels({ x: 0, y: 0, w: 2, h: 1, pix: Uint8Array.from([255, 255]) }, NARROW)).toEqual({ refusal: "Nothing is selected." });
  });

  it("is the pattern positions' box, clear where none landed, lined up with where it lies", () => {
    const picked = { x: 5, y: 7, w: 3, h: 2, pix: Uint8Array.from([255, 2, 255, 3, 255, 4]) };
    const made = tileFromPixels(picked, NARROW);
    expect(made).toEqual({
      tile: { name: "", w: 3, h: 2, pix: ".2.3.4", scale: 1, ox: 5, oy: 7, from: [5, 7], wide: false, tied: false, grid: "narrow" },
    });
  });

  it("keeps the first pixel of a tied run and marks tiles that meet a band as tied", () => {
    // Columns 0..3 of a tied grid are pattern columns 0, 1, 2, 2: the third pixel's colour stays.
    const made = tileFromPixels({ x: 0, y: 0, w: 4, h: 1, pix: Uint8Array.from([1, 2, 3, 4]) }, { ...NARROW, tie: true });
    expect(made).toMatchObject({ tile: { w: 3, pix: "123", tied: true, grid: "narrow tied" } });
    const band = { ...NARROW, band: [10, 20] as [number, number] };
    expect(tileFromPixels(block(0, 9, 2, 1), band)).toMatchObject({ tile: { tied: false, grid: "narrow band 10-20" } });
    expect(tileFromPixels(block(0, 9, 2, 2), band)).toMatchObject({ tile: { tied: true } });
  });
});

describe("the two-colour test", () => {
  it("qualifies two colours without clear pixels, or one with clear pixels", () => {
    expect(twoColorTest(tile("1221", 2), 7, 0)).toMatchObject({ ink: 1, paper: 2 });
    expect(twoColorTest(tile("12.1", 2), 7, 0)).toBe(null);
    expect(twoColorTest(tile("1231", 2), 7, 0)).toBe(null);
    expect(twoColorTest(tile("1111", 2), 7, 0)).toBe(null);
    // One colour and clear pixels: a see-through pattern with no paper.
    expect(twoColorTest(tile("5..5", 2), 7, 0)).toEqual({
      ink: 5, paper: null,
      pattern: { rows: ["#.", ".#"], name: "", scale: 1, ox: 0, oy: 0, from: null, grid: "", clear: true, invert: false },
    });
  });

  it("picks the primary as ink, else the colour that isn't the secondary, else the rarer, the first on a tie", () => {
    expect(twoColorTest(tile("1222", 2), 2, 0)!.ink).toBe(2);
    expect(twoColorTest(tile("1222", 2), 9, 1)!.ink).toBe(2);
    expect(twoColorTest(tile("1222", 2), 9, 0)!.ink).toBe(1);
    expect(twoColorTest(tile("2211", 2), 9, 0)!.ink).toBe(2);
    expect(twoColorTest(tile("2211", 2), 9, 0)!.pattern.rows).toEqual(["##", ".."]);
  });
});

describe("lining up", () => {
  const picked = tile("12", 2, { from: [5, 3], ox: 5, oy: 3, grid: "narrow", scale: 2 });

  it("is lined up while its offset is where it was picked up, modulo its size, on a grid of the same signature", () => {
    expect(isLinedUp(picked, NARROW)).toBe(true);
    expect(isLinedUp({ ...picked, ox: 9, oy: 5 }, NARROW)).toBe(true);
    expect(isLinedUp({ ...picked, ox: 0 }, NARROW)).toBe(false);
    expect(isLinedUp(picked, { ...NARROW, wide: true })).toBe(false);
    expect(gridSignature({ wide: true, tie: true, band: [3, 9] })).toBe("wide tied band 3-9");
  });

  it("put to use, goes where it was picked up, or to 0, 0 on another grid", () => {
    expect(linedUp({ ...picked, ox: 0, oy: 0 }, NARROW)).toMatchObject({ ox: 5, oy: 3 });
    expect(linedUp(picked, { ...NARROW, wide: true })).toMatchObject({ ox: 0, oy: 0 });
  });
});

describe("My patterns", () => {
  const entries = (n: number, named: (k: number) => string = (k) => `Pattern ${k + 1}`): MyPattern[] =>
    Array.from({ length: n }, (_, k) => ({ id: `e${k}`, tile: tile(`${(k % 16).toString(16)}${Math.floor(k / 16).toString(16)}`, 2, { name: named(k) }) }));

  it("keeps one entry for the same pixels, moved to the front with its name and the new tile's other fields", () => {
    const first = addMyPattern([], tile("12", 2, { ox: 1 }), "a");
    const second = addMyPattern(first.list, tile("34", 2), "b");
    const again = addMyPattern(second.list, tile("12", 2, { ox: 7 }), "c");
    expect(again.list.map((e) => [e.id, e.tile.name, e.tile.ox])).toEqual([["a", "Pattern 1", 7], ["b", "Pattern 2", 0]]);
    // Numbers are raised until free.
    expect(addMyPattern([{ id: "x", tile: tile("9", 1, { name: "Pattern 2" }) }], tile("8", 1), "y").entry.tile.name).toBe("Pattern 3");
  });

  it("past 48 drops the oldest still named Pattern {n}, or the last when every one is the user's", () => {
    const list = entries(MY_PATTERNS_MAX, (k) => (k === MY_PATTERNS_MAX - 1 ? "Mine" : `Pattern ${MY_PATTERNS_MAX - k}`));
    const added = addMyPattern(list, tile("ff", 2), "new");
    expect(added.list).toHaveLength(MY_PATTERNS_MAX);
    expect(added.list[0]!.id).toBe("new");
    expect(added.list.map((e) => e.id)).toContain("e47");
    expect(added.list.map((e) => e.id)).not.toContain("e46");
    const allMine = addMyPattern(entries(MY_PATTERNS_MAX, (k) => `Mine ${k}`), tile("ff", 2), "new").list;
    expect(allMine.map((e) => e.id)).not.toContain("e47");
    expect(allMine).toHaveLength(MY_PATTERNS_MAX);
  });

  it("reads only entries with a text id and a tile that passes the tile check", () => {
    const text = JSON.stringify([
      { id: "ok", tile: tile("12", 2) },
      { id: 5, tile: tile("12", 2) },
      { id: "short", tile: { ...tile("12", 2), pix: "1" } },
      { id: "colour", tile: { ...tile("12", 2), pix: "1g" } },
      { id: "big", tile: { ...tile("1", 1), w: 65, pix: "1".repeat(65) } },
    ]);
    expect(readMyPatterns(text).map((e) => e.id)).toEqual(["ok"]);
    expect(readMyPatterns("{nope")).toEqual([]);
    expect(readMyPatterns(null)).toEqual([]);
  });

  it("renaming trims to 40 characters, and spaces keep the old name", () => {
    const stores = memoryPatterns({}, () => "id1");
    stores.add(tile("12", 2));
    expect(stores.rename("id1", "   ")).toBe(null);
    expect(stores.mine()[0]!.tile.name).toBe("Pattern 1");
    expect(stores.rename("id1", `  ${"x".repeat(50)} `)).toBe("x".repeat(40));
    expect(stores.mine()[0]!.tile.name).toBe("x".repeat(40));
  });

  it("stores both lists, dropping saved patterns that aren't rows of # and .", () => {
    const stores = memoryPatterns({ [PATTERNS_KEY]: JSON.stringify({ good: ["#.", ".#"], ragged: ["#.", "#"], odd: ["#x"] }) });
    expect(stores.get().saved).toEqual({ good: ["#.", ".#"] });
    expect(readSavedPatterns("[]")).toEqual({});
    stores.savePattern(" Stripes ", ["#", "."]);
    expect(Object.keys(stores.get().saved)).toEqual(["good", "Stripes"]);
    stores.forgetPattern("good");
    expect(Object.keys(stores.get().saved)).toEqual(["Stripes"]);
    expect(MY_PATTERNS_KEY).toBe("kelvorin.mypatterns");
  });

  it("keeps working in memory when the storage refuses the writes", () => {
    const stores = createPatternStores({ read: () => null, write: () => false }, () => "id");
    stores.add(tile("12", 2));
    stores.savePattern("Mine", ["#."]);
    expect(stores.mine()).toHaveLength(1);
    expect(stores.get()).toMatchObject({ saved: { Mine: ["#."] }, refused: true });
  });

  it("makes ids of the time in base 36 and five random base-36 characters", () => {
    expect(newPatternId(36 * 36, () => 0.5)).toBe("100-iiiii");
  });
});
