import { describe, expect, it } from "vitest";
import {
  asEdits, BLANK_KEY, charColorModel, charDistance, createCharSelection, deriveCharset, encodeCell, FULL_KEY, glyphKey,
  glyphLabel, mergeSaving, nearCells, nearDuplicates, nearestChar, nearGroups, replacementPixels, resolveSelection,
  sameAs, type CharColorModel, type ShownPicture,
} from "../../../src/paint/charset_model";
import type { Rgb } from "../../../src/engine/settings";

// Colour c is grey c × 16: the nearer colour is the nearer number.
const GREYS: Rgb[] = Array.from({ length: 16 }, (_, c) => [c * 16, c * 16, c * 16]);

const colorModel = (mode: CharColorModel["mode"], shared: number[], perChar = false, fallback = 1): CharColorModel =>
  ({ mode, shared, perChar, rgb: GREYS, fallback });

/** A picture of cells placed side by side, each cell given as 8 rows of hexadecimal digits. */
function cells(...grid: string[][]): ShownPicture {
  const cw = grid[0]![0]!.length;
  const w = cw * grid.length;
  const shown = new Uint8Array(w * 8);
  grid.forEach((rows, c) => rows.forEach((row, y) => [...row].forEach((d, x) => (shown[y * w + c * cw + x] = parseInt(d, 16)))));
  return { w, h: 8, shown };
}

const fill = (cw: number, color: number): string[] => Array(8).fill(color.toString(16).repeat(cw));
/** A cell of `back` with the pixels of `dots` ([x, y]) in `ink`. */
function dotted(cw: number, back: number, ink: number, dots: [number, number][]): string[] {
  const rows = fill(cw, back).map((r) => [...r]);
  for (const [x, y] of dots) rows[y]![x] = ink.toString(16);
  return rows.map((r) => r.join(""));
}

describe("glyph keys", () => {
  it("read the rows from the last to the first, two lower-case digits each; the blank is sixteen 0s", () => {
    expect(glyphKey([0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xab])).toBe("ab07060504030201");
    expect(glyphKey([0, 0, 0, 0, 0, 0, 0, 0])).toBe(BLANK_KEY);
    expect(BLANK_KEY).toBe("0000000000000000");
    expect(FULL_KEY).toBe("ffffffffffffffff");
  });
});

describe("the charset logo's model", () => {
  it("a blank logo lists the blank and the full character, the full one used by no cell", () => {
    const m = deriveCharset(cells(fill(8, 1), fill(8, 1)), null);
    expect(m.chars.map((c) => [c.key, c.fixed, c.cells])).toEqual([[BLANK_KEY, "blank", [0, 1]], [FULL_KEY, "full", []]]);
    expect(m.byCell).toEqual([0, 0]);
  });

  it("colour 0 is a set bit; the other glyphs follow blank and full sorted by key", () => {
    const a = dotted(8, 1, 0, [[0, 7]]); // key "80" then zeros
    const b = dotted(8, 1, 0, [[7, 0]]); // key ending "01"
    const m = deriveCharset(cells(a, b, fill(8, 0), a), null);
    expect(m.chars.map((c) => c.key)).toEqual([BLANK_KEY, FULL_KEY, "0000000000000001", "8000000000000000"]);
    expect(m.byCell).toEqual([3, 2, 1, 3]);
    expect(m.chars[3]!.cells).toEqual([0, 3]);
  });

  it("the cells are whole 8 × 8 ones: a partial column or row is left out", () => {
    const m = deriveCharset({ w: 20, h: 12, shown: new Uint8Array(240).fill(1) }, null);
    expect([m.cols, m.rows, m.byCell.length]).toEqual([2, 1, 2]);
  });

  it("replacing a glyph sets or clears the bits that differ in each of its cells, and edits fall back to none", () => {
    const a = dotted(8, 1, 0, [[0, 0]]);
    const pic = cells(a, fill(8, 1), a);
    const m = deriveCharset(pic, null);
    const index = m.byCell[0]!;
    const bytes = [0x40, 0, 0, 0, 0, 0, 0, 0];
    const px = replacementPixels(m, pic, [{ index, bytes }]);
    expect([...px].sort((p, q) => p[0] - q[0])).toEqual([[0, 1], [1, 0], [16, 1], [17, 0]]);
    // Against a conversion with pixels 0 and 1 set: pixel 1 set again is no edit.
    const base = new Uint8Array(24 * 8).fill(1);
    base[0] = 0;
    base[1] = 0;
    expect(asEdits(m, base, px).get(1)).toBe(255);
    expect(asEdits(m, base, px).get(0)).toBe(1);
    expect(asEdits(m, base, px).get(17)).toBe(0);
  });

  it("the distance counts differing bits; near-duplicates, groups and the saving", () => {
    const one = dotted(8, 1, 0, [[0, 0]]);
    const two = dotted(8, 1, 0, [[0, 0], [1, 0]]);
    const far = dotted(8, 1, 0, [[0, 0], [1, 0], [2, 0], [3, 0], [4, 0], [5, 0]]);
    const m = deriveCharset(cells(one, two, two, far, fill(8, 0)), null);
    const [blank, full] = [0, 1];
    const iOne = m.byCell[0]!;
    const iTwo = m.byCell[1]!;
    const iFar = m.byCell[3]!;
    expect(charDistance(m, m.chars[iOne]!, m.chars[blank]!)).toBe(1);
    expect(charDistance(m, m.chars[iTwo]!, m.chars[blank]!)).toBe(2);
    expect(charDistance(m, m.chars[full]!, m.chars[blank]!)).toBe(64);
    const near = nearDuplicates(m);
    // Sorted by distance, then fewer cells.
    expect(near[blank]).toEqual([{ index: iOne, d: 1 }, { index: iTwo, d: 2 }]);
    expect(near[iFar]).toEqual([]);
    const groups = nearGroups(near);
    expect(groups).toEqual([[blank, iOne, iTwo].sort((a, b) => a - b)]);
    // Blank stays; the other two can go.
    expect(mergeSaving(m, groups)).toBe(2);
    // The outline leaves fixed near-duplicates out.
    expect(nearCells(m, near, iOne)).toEqual([1, 2]);
  });

  it("the near-duplicate cells of a character stop at 96: whole characters, or the first one's first 96", () => {
    const a = dotted(8, 1, 0, [[0, 0]]);
    const b = dotted(8, 1, 0, [[0, 0], [1, 1]]);
    const c = dotted(8, 1, 0, [[0, 0], [2, 2]]);
    const many = (n: number, cell: string[]) => Array(n).fill(cell);
    const m1 = deriveCharset(cells(a, ...many(90, b), ...many(10, c)), null);
    const near1 = nearDuplicates(m1);
    expect(nearCells(m1, near1, m1.byCell[0]!)).toHaveLength(10);
    const m2 = deriveCharset(cells(a, ...many(100, b)), null);
    const got = nearCells(m2, nearDuplicates(m2), m2.byCell[0]!);
    expect(got).toEqual(m2.chars[m2.byCell[1]!]!.cells.slice(0, 96));
  });
});

describe("encoding character cells", () => {
  const hires = colorModel("hires", [6]);
  const multi = colorModel("multi", [0, 11, 12]);
  const ecm = colorModel("ecm", [0, 2, 4, 6]);

  it("hires: the colour besides the background is the ink; a third colour is a clash mapped to the nearer", () => {
    const px = [...dotted(8, 6, 1, [[0, 0]]).join("")].map((d) => parseInt(d, 16));
    expect(encodeCell(px, hires)).toEqual({ bytes: [0x80, 0, 0, 0, 0, 0, 0, 0], color: 1, bank: 0, clash: false });
    const three = [...dotted(8, 6, 1, [[0, 0], [1, 0], [2, 0]]).join("")].map((d) => parseInt(d, 16));
    three[2] = 5; // nearer the background 6 than the ink 1
    expect(encodeCell(three, hires)).toEqual({ bytes: [0xc0, 0, 0, 0, 0, 0, 0, 0], color: 1, bank: 0, clash: true });
    expect(encodeCell(Array(64).fill(6), hires).color).toBeNull();
  });

  it("multicolour: the shared colours are %00-%10, one further colour 0-7 is %11", () => {
    const px = [...dotted(4, 0, 11, [[1, 0]]).join("")].map((d) => parseInt(d, 16));
    px[2] = 12;
    px[3] = 5;
    expect(encodeCell(px, multi)).toEqual({ bytes: [0b00011011, 0, 0, 0, 0, 0, 0, 0], color: 5, bank: 0, clash: false });
    // A further colour above 7 can't be a cell's own.
    const high = Array(32).fill(0);
    high[0] = 9;
    expect(encodeCell(high, multi).clash).toBe(true);
  });

  it("multicolour: two colours outside the shared ones are a clash shown as the nearest encodable cell", () => {
    const px = Array(32).fill(0);
    px[0] = 5;
    px[1] = 5;
    px[2] = 6; // the rarer one goes to the nearest of 0, 11, 12 and 5: 5
    px[3] = 10; // nearer 11
    const code = encodeCell(px, multi);
    expect(code.clash).toBe(true);
    expect(code.color).toBe(5);
    expect(code.bytes[0]).toBe(0b11111101);
    const m = deriveCharset({ w: 4, h: 8, shown: Uint8Array.from(px) }, multi);
    expect(m.codes![0]!.clash).toBe(true);
    expect(m.chars[m.byCell[0]!]!.bytes).toEqual(code.bytes);
  });

  it("ECM: one colour is blank on its background or full in it; two share a background and an ink", () => {
    const enc = (rows: string[]) => encodeCell([...rows.join("")].map((d) => parseInt(d, 16)), ecm);
    expect(enc(fill(8, 4))).toMatchObject({ bytes: [0, 0, 0, 0, 0, 0, 0, 0], color: null, bank: 2 });
    expect(enc(fill(8, 9))).toMatchObject({ bytes: Array(8).fill(255), color: 9, bank: 0 });
    // Both backgrounds: the more frequent is the bank.
    expect(enc(dotted(8, 6, 2, [[0, 0]]))).toMatchObject({ bytes: [0x80, 0, 0, 0, 0, 0, 0, 0], color: 2, bank: 3 });
    // A tie goes to the lower background number.
    const half = Array(8).fill("22224444");
    expect(enc(half)).toMatchObject({ bytes: Array(8).fill(0x0f), color: 4, bank: 1 });
    // Only one a background: it is the bank.
    expect(enc(dotted(8, 9, 4, [[0, 0]]))).toMatchObject({ bytes: Array(8).fill(255).map((b, r) => (r === 0 ? 0x7f : b)), color: 9, bank: 2, clash: false });
    // Two colours neither a background: the clash repair picks a background and an ink.
    expect(enc(dotted(8, 9, 11, [[0, 0]])).clash).toBe(true);
  });

  it("ECM: a cell drawn as the inverse of a character on another background joins it when that form is the commoner", () => {
    // 63 pixels of background 4 and one of background 2: bank 2, ink 2, one set bit. Inverted: bank 1, ink 4, 63 set bits.
    const cell = dotted(8, 4, 2, [[0, 0]]);
    // Ink 9 (no background, so it can't be inverted) on background 2: the inverted form's glyph.
    const b = dotted(8, 9, 2, [[0, 0]]);
    // Ink 9 on background 2 in one dot: the cell's own glyph.
    const a = dotted(8, 2, 9, [[0, 0]]);
    const m = deriveCharset(cells(b, b, cell), ecm);
    expect(m.byCell[2]).toBe(m.byCell[0]);
    expect(m.codes![2]).toMatchObject({ color: 4, bank: 1 });
    // Beside its own form, the cell keeps it.
    const alone = deriveCharset(cells(cell, a), ecm);
    expect(alone.codes![0]).toMatchObject({ bytes: [0x80, 0, 0, 0, 0, 0, 0, 0], color: 2, bank: 2 });
  });
});

describe("the character formats' model", () => {
  const hires = colorModel("hires", [6]);

  it("two hires cells of one pattern in two colours: one character with colours per cell, two with per-character colours", () => {
    const pic = cells(dotted(8, 6, 1, [[3, 3]]), dotted(8, 6, 2, [[3, 3]]));
    const perCell = deriveCharset(pic, hires);
    expect(perCell.chars.map((c) => c.key)).toEqual([BLANK_KEY, "0000000010000000"]);
    expect(perCell.chars[1]!.cells).toEqual([0, 1]);
    const perChar = deriveCharset(pic, { ...hires, perChar: true });
    expect(perChar.chars.map((c) => c.key)).toEqual([BLANK_KEY, "0000000010000000:1", "0000000010000000:2"]);
    // One pixel apart in pattern's colour: the conflict counts each pixel both show.
    expect(charDistance(perChar, perChar.chars[1]!, perChar.chars[2]!)).toBe(1);
  });

  it("the blank comes first, always, with the bank of its first cell; the others by first cell", () => {
    const ecm = colorModel("ecm", [0, 2, 4, 6]);
    const m = deriveCharset(cells(dotted(8, 4, 9, [[0, 0]]), fill(8, 6), fill(8, 2)), ecm);
    expect(m.chars.map((c) => [c.key, c.fixed ?? null, c.cells, c.bank])).toEqual([
      [BLANK_KEY, "blank", [1, 2], 3],
      ["0000000000000080", null, [0], 2],
    ]);
    const none = deriveCharset(cells(dotted(8, 6, 1, [[0, 0]])), hires);
    expect(none.chars[0]).toMatchObject({ key: BLANK_KEY, fixed: "blank", cells: [] });
  });

  it("ECM with per-character colours numbers a glyph's colours per background", () => {
    const ecm = colorModel("ecm", [0, 2, 4, 6], true);
    // One glyph: ink 9 and 10 on background 2 (bank 1), ink 9 on background 4 (bank 2).
    const m = deriveCharset(cells(dotted(8, 2, 9, [[0, 0]]), dotted(8, 2, 10, [[0, 0]]), dotted(8, 4, 9, [[0, 0]])), ecm);
    const g = "0000000000000080";
    expect(m.chars.map((c) => c.key)).toEqual([BLANK_KEY, `${g}#0`, `${g}#1`]);
    expect(m.chars[1]!.colors).toEqual([null, 9, 9, null]);
    expect(m.chars[2]!.colors).toEqual([null, 10, null, null]);
    expect(m.chars[1]!.cells).toEqual([0, 2]);
  });

  it("multicolour cells are 4 wide and a glyph row holds four 2-bit codes", () => {
    const multi = colorModel("multi", [0, 11, 12], true);
    const m = deriveCharset({ w: 10, h: 8, shown: new Uint8Array(80) }, multi);
    expect([m.cw, m.cols]).toEqual([4, 2]);
    // %01 everywhere shows no colour code: no colour in its key even per character.
    const pic = cells(fill(4, 11), dotted(4, 0, 5, [[0, 0]]));
    const keys = deriveCharset(pic, multi).chars.map((c) => c.key);
    expect(keys).toEqual([BLANK_KEY, "5555555555555555", "00000000000000c0:5"]);
  });

  it("the pixel changes redraw every cell of the character in its own bank and colour", () => {
    const pic = cells(dotted(8, 6, 1, [[0, 0]]), dotted(8, 6, 2, [[0, 0]]));
    const m = deriveCharset(pic, hires);
    const px = replacementPixels(m, pic, [{ index: 1, bytes: [0x40, 0, 0, 0, 0, 0, 0, 0] }]);
    expect([...px].sort((a, b) => a[0] - b[0])).toEqual([[0, 6], [1, 1], [8, 6], [9, 2]]);
    // A pixel back to the conversion's value loses its edit.
    const base = Uint8Array.from(pic.shown);
    base[1] = 1;
    const edits = asEdits(m, base, px);
    expect(edits.get(1)).toBe(255);
    expect(edits.get(0)).toBe(6);
  });

  it("the changes take the given colour per character, and a character without one the fallback", () => {
    const pic = cells(fill(8, 6));
    const m = deriveCharset(pic, { ...hires, perChar: true, fallback: 14 });
    const blank = [{ index: 0, bytes: [0x80, 0, 0, 0, 0, 0, 0, 0] }];
    expect([...replacementPixels(m, pic, blank)]).toEqual([[0, 14]]);
    expect([...replacementPixels(m, pic, [{ ...blank[0]!, colors: [3] }])]).toEqual([[0, 3]]);
  });

  it("an edited glyph equals another character only when its colour agrees too, with colours per character", () => {
    const pic = cells(dotted(8, 6, 1, [[0, 0]]), dotted(8, 6, 2, [[1, 1]]), dotted(8, 6, 1, [[2, 2]]));
    const perChar = deriveCharset(pic, { ...hires, perChar: true });
    const glyphOf1 = perChar.chars[1]!.bytes;
    // Character 2 (colour 2) drawn like character 1 (colour 1): different colours, not the same.
    expect(sameAs(perChar, 2, glyphOf1)).toBeNull();
    // Character 3 (colour 1) drawn like character 1: the same.
    expect(sameAs(perChar, 3, glyphOf1)).toBe(1);
    const perCell = deriveCharset(pic, hires);
    expect(sameAs(perCell, 2, glyphOf1)).toBe(1);
    expect(sameAs(perCell, 1, [0, 0, 0, 0, 0, 0, 0, 0])).toBe(0);
  });
});

describe("the nearest character of a lone cell", () => {
  const hires = colorModel("hires", [6]);
  const one = dotted(8, 6, 1, [[0, 0]]);
  const two = dotted(8, 6, 1, [[0, 0], [1, 0]]);
  const three = dotted(8, 6, 1, [[0, 0], [1, 0], [2, 0]]);

  it("is the least distant other character, the blank included; none for shared or blank cells", () => {
    const m = deriveCharset(cells(two, three, three, fill(8, 6)), hires);
    expect(nearestChar(m, 0)).toBe(m.byCell[1]);
    expect(nearestChar(m, 1)).toBeNull();
    expect(nearestChar(m, 3)).toBeNull();
    const lone = deriveCharset(cells(one, fill(8, 6), fill(8, 6)), hires);
    expect(nearestChar(lone, 0)).toBe(0);
  });

  it("ties go to the character more cells use; preferring established ones skips the lone", () => {
    const a = dotted(8, 6, 1, [[0, 0], [1, 0], [2, 0], [3, 0]]);
    const b = dotted(8, 6, 1, [[0, 0], [1, 0], [4, 0], [5, 0]]);
    const lone = dotted(8, 6, 1, [[0, 0], [1, 0], [2, 0], [4, 0]]);
    const m = deriveCharset(cells(lone, a, b, b), hires);
    expect(nearestChar(m, 0)).toBe(m.byCell[2]);
    const m2 = deriveCharset(cells(lone, a, three), hires);
    expect(nearestChar(m2, 0)).toBe(m2.byCell[2]);
    // Established only: a and three are used by one cell each; the blank remains.
    expect(nearestChar(m2, 0, true)).toBe(0);
  });
});

describe("glyph numbering and the selection", () => {
  it("numbers glyphs after the reserved ones, below the charset's size", () => {
    expect(glyphLabel(0, 2, 256)).toBe("Glyph 2");
    expect(glyphLabel(253, 2, 256)).toBe("Glyph 255");
    expect(glyphLabel(254, 2, 256)).toBe("Over the charset");
  });

  it("resolves the selected cell's character, or the key's, and a # key only while its glyph matches", () => {
    const ecm = colorModel("ecm", [0, 2, 4, 6], true);
    const g = "0000000000000080";
    const m = deriveCharset(cells(dotted(8, 2, 9, [[0, 0]]), dotted(8, 2, 10, [[0, 0]]), fill(8, 2)), ecm);
    expect(resolveSelection(m, null)).toBeNull();
    expect(resolveSelection(m, { key: `${g}#0`, cell: 1 })).toBe(2);
    expect(resolveSelection(m, { key: `${g}#1`, cell: 2 })).toBe(2);
    expect(resolveSelection(m, { key: BLANK_KEY, cell: -1 })).toBe(0);
    expect(resolveSelection(m, { key: "nothing", cell: 99 })).toBeNull();
    expect(resolveSelection(m, { key: BLANK_KEY, cell: 0 })).toBe(1);
  });

  it("the store holds the selected and hovered character and the reveal counter", () => {
    const store = createCharSelection();
    expect(store.get()).toEqual({ sel: null, hover: null, reveal: 0 });
    store.set({ sel: { key: BLANK_KEY, cell: 3 }, hover: FULL_KEY });
    expect(store.get().sel).toEqual({ key: BLANK_KEY, cell: 3 });
  });

  it("reads the colour model from a character report only", () => {
    const report = { kind: "chars", mode: "multi", shared: [0, 11, 12], per_char: true, fallback: 5 };
    expect(charColorModel(report, GREYS)).toEqual({ mode: "multi", shared: [0, 11, 12], perChar: true, rgb: GREYS, fallback: 5 });
    expect(charColorModel({ mode: "ecm", glyphs: 3, lone: [] }, GREYS)).toBeNull();
  });
});
