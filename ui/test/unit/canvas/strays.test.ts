import { describe, expect, it } from "vitest";
import { findStrays, fixColor, type CheckPicture } from "../../../src/canvas/strays";

/** A picture from rows of colour digits ("0" black, "1" white, "c" grey 12 ...). */
function picture(...rows: string[]): CheckPicture {
  const h = rows.length;
  const w = rows[0]!.length;
  const shown = new Uint8Array(w * h);
  rows.forEach((row, y) => [...row].forEach((c, x) => (shown[y * w + x] = parseInt(c, 16))));
  return { w, h, shown };
}

// Black, white and a middle grey, as L*; the rest in between.
const LSTAR = Array.from({ length: 16 }, (_, c) => (c === 0 ? 0 : c === 1 ? 100 : c === 12 ? 50 : 20 + c));
const at = (p: CheckPicture, x: number, y: number) => y * p.w + x;

describe("strays", () => {
  it("a white pixel on black is a stray; in a white and black checkerboard it is not", () => {
    const lone = picture("00000", "00000", "00100", "00000", "00000");
    expect(findStrays(lone, { specks: false, lstar: LSTAR }).strays).toEqual([at(lone, 2, 2)]);
    const checker = picture("01010", "10101", "01010", "10101", "01010");
    expect(findStrays(checker, { specks: false, lstar: LSTAR }).strays).toEqual([]);
  });

  it("a middle grey between black and white is a shading step, not a stray; without lightness it is one", () => {
    const p = picture("00011", "00011", "00c11", "00011", "00011");
    // Black holds 5 of its 8 neighbours: the majority test passes, only the shading test spares it.
    expect(findStrays(p, { specks: false, lstar: LSTAR }).strays).toEqual([]);
    expect(findStrays(p, { specks: false, lstar: null }).strays).toEqual([at(p, 2, 2)]);
  });

  it("a pixel at the left edge with its colour two columns to the right is part of a pattern", () => {
    const edge = picture("00000", "00000", "10100", "00000", "00000");
    expect(findStrays(edge, { specks: false, lstar: LSTAR }).strays).toEqual([at(edge, 2, 2)]);
    const alone = picture("00000", "00000", "10000", "00000", "00000");
    expect(findStrays(alone, { specks: false, lstar: LSTAR }).strays).toEqual([at(alone, 0, 2)]);
    // Four apart on both sides is a pattern too.
    const row = picture("000000000", "000000000", "000010000", "000000000", "000000000");
    expect(findStrays(row, { specks: false, lstar: LSTAR }).strays).toEqual([at(row, 4, 2)]);
    const spaced = picture("000000000", "000000000", "100010001", "000000000", "000000000");
    expect(findStrays(spaced, { specks: false, lstar: LSTAR }).strays).toEqual([]);
  });

  it("two touching lone pixels are a speck only with specks on; a third touching one makes none", () => {
    const pair = picture("000000", "000000", "001100", "000000", "000000");
    expect(findStrays(pair, { specks: false, lstar: LSTAR })).toEqual({ strays: [], specks: [] });
    expect(findStrays(pair, { specks: true, lstar: LSTAR }).specks).toEqual([[at(pair, 2, 2), at(pair, 3, 2)]]);
    const diagonal = picture("000000", "001000", "000100", "000000", "000000");
    expect(findStrays(diagonal, { specks: true, lstar: LSTAR }).specks).toEqual([[at(diagonal, 2, 1), at(diagonal, 3, 2)]]);
    const three = picture("000000", "001000", "001100", "000000", "000000");
    expect(findStrays(three, { specks: true, lstar: LSTAR })).toEqual({ strays: [], specks: [] });
  });

  it("grain in a crowd is not marked; the mask limits what is judged", () => {
    const grain = picture("0000000", "0100010", "0000000", "0010100", "0000000");
    expect(findStrays(grain, { specks: false, lstar: LSTAR }).strays).toEqual([]);
    const rows = ["0000000000000000", "0000000000000000", "0010000000000100", "0000000000000000", "0000000000000000"];
    const two = picture(...rows);
    expect(findStrays(two, { specks: false, lstar: LSTAR }).strays).toEqual([at(two, 2, 2), at(two, 13, 2)]);
    const mask = new Uint8Array(two.w * two.h);
    mask[at(two, 13, 2)] = 1;
    expect(findStrays(two, { specks: false, lstar: LSTAR, mask }).strays).toEqual([at(two, 13, 2)]);
  });
});

describe("the fix colour", () => {
  it.each([
    // The colour most of the 8 neighbours have.
    ["most neighbours", ["222", "212", "330"], 2, LSTAR],
    // 3 and 4 hold three each: 4 holds more of the orthogonal ones.
    ["ties to more orthogonal neighbours", ["343", "414", "325"], 4, LSTAR],
    // 5 and 9 tie on both counts: 9's lightness (29) is nearer white's (100) than 5's (25).
    ["then the nearer lightness", ["559", "519", "995"], 9, LSTAR],
    // 6 and 5 tie everywhere but the index (no lightness to tell them apart).
    ["then the lower index", ["665", "615", "556"], 5, null],
  ])("%s", (_name, rows, want, lstar) => {
    const p = picture(...rows);
    expect(fixColor(p, at(p, 1, 1), lstar)).toBe(want);
  });

  it("a pixel with no other colour around keeps its own; a speck's partner is left out of the count", () => {
    expect(fixColor(picture("1"), 0, LSTAR)).toBe(1);
    const p = picture("0000", "0110", "2222");
    // Without the partner, 0 holds four neighbours of (1, 1) and 2 three.
    expect(fixColor(p, at(p, 1, 1), LSTAR, at(p, 2, 1))).toBe(0);
  });
});
