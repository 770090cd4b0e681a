import { describe, expect, it } from "vitest";
import { deriveCharset } from "../../../src/paint/charset_model";
import {
  budgetOf, countLine, countState, countTitle, editorHint, fits, fixedRefusal, headerText, headerTitle, mergeNotice, nearHint,
  sameNotice, strokeCode, strokeLine, type Budget,
} from "../../../src/panels/characters_rules";

const budget = (limit: number, max = 256, over: Partial<Budget> = {}): Budget => ({ reserved: 0, limit, max, ecm: false, logo: false, ...over });

describe("the Characters panel's count", () => {
  it.each([
    // limit, max, total, state, header, count line
    [200, 256, 210, "warn", "210 / 200", "210 characters: 10 over your limit of 200"],
    [256, 256, 300, "error", "300 / 256", "300 characters: 44 over the 256 a charset holds"],
    [200, 256, 300, "error", "300 / 200", "300 characters: 100 over your limit of 200; 44 over the 256 a charset holds"],
    [200, 256, 200, null, "200 / 200", "200 of your limit of 200 characters (a charset holds 256)"],
    [256, 256, 256, null, "256 / 256", "256 of 256 characters"],
    [256, 256, 257, "error", "257 / 256", "257 characters: 1 over the 256 a charset holds"],
  ] as const)("limit %i of %i, total %i: %s", (limit, max, total, state, header, line) => {
    const b = budget(limit, max);
    expect(countState(b, total)).toBe(state);
    expect(headerText(b, total)).toBe(header);
    expect(countLine(b, total)).toBe(line);
  });

  it("names an ECM charset, the reserved characters and the logo's fixed ones", () => {
    const ecm = budget(40, 64, { ecm: true, reserved: 2, logo: true });
    expect(headerTitle(ecm)).toBe("Characters / your limit (an ECM charset holds 64)");
    expect(headerTitle(budget(256))).toBe("Characters / what the charset holds");
    expect(countTitle(ecm)).toBe("The characters the logo needs (2 reserved for the program, the blank and full ones included) and what an ECM charset holds");
    expect(countTitle(budget(256))).toBe("The characters the picture needs (the blank one included) and what a charset holds");
    expect(budgetOf({ reserved: 1, limit: 50, max: 64, mode: "ecm" }, true)).toEqual({ reserved: 1, limit: 50, max: 64, ecm: true, logo: true });
  });

  it("fits only what brings a total over the limit within it", () => {
    const b = budget(200);
    expect(fits(b, 210, 10)).toBe(true);
    expect(fits(b, 210, 9)).toBe(false);
    expect(fits(b, 200, 5)).toBe(false);
    expect(nearHint(b, 210, 12, 10)).toBe("12 characters have near-duplicates (1–2 pixels apart, marked ≈): merging them could save up to 10, enough to fit.");
    expect(nearHint(b, 210, 0, 0)).toBe("No two characters are within 2 pixels of each other.");
  });
});

describe("the charset editor", () => {
  const multi = { mode: "multi" as const, shared: [0, 1, 2], perChar: false, rgb: [], fallback: 1 };
  const mc = deriveCharset({ w: 4, h: 8, shown: new Uint8Array(32) }, multi);

  it("a multicolour stroke starting on a pixel of the chosen code paints %00 all along", () => {
    const glyph = [0b11111111, 0, 0, 0, 0, 0, 0, 0];
    const code = strokeCode(mc, glyph, 0, 0, 3);
    expect(code).toBe(0);
    expect(strokeLine(glyph, 4, [0, 0], [3, 0], code)).toEqual([0, 0, 0, 0, 0, 0, 0, 0]);
    // Elsewhere the chosen code.
    expect(strokeCode(mc, glyph, 0, 1, 3)).toBe(3);
    expect(strokeLine(glyph, 4, [0, 1], [1, 3], 2)).toEqual([0xff, 0b10000000, 0b00100000, 0b00100000, 0, 0, 0, 0]);
  });

  it("hires and the logo paint the opposite of the pressed bit; the line's points are rounded", () => {
    const logo = deriveCharset({ w: 8, h: 8, shown: new Uint8Array(64).fill(1) }, null);
    expect(strokeCode(logo, [0x80, 0, 0, 0, 0, 0, 0, 0], 0, 0, 3)).toBe(0);
    expect(strokeCode(logo, [0x80, 0, 0, 0, 0, 0, 0, 0], 1, 0, 3)).toBe(1);
    expect(strokeLine([0, 0, 0, 0, 0, 0, 0, 0], 8, [0, 0], [7, 2], 1)).toEqual([0b11000000, 0b00111100, 0b00000011, 0, 0, 0, 0, 0]);
  });

  it("an ecm edit that equals the full character names it; others by their glyph number", () => {
    const shown = new Uint8Array(16 * 8).fill(1);
    shown[0] = 0;
    const logo = deriveCharset({ w: 16, h: 8, shown }, null);
    const b = budget(64, 64, { logo: true, ecm: true });
    expect(sameNotice(b, logo, 2, 1)).toBe("It is now the same as the full character: one character fewer.");
    expect(sameNotice(b, logo, 2, null)).toBeNull();
    const glyphs = deriveCharset({ w: 24, h: 8, shown: Uint8Array.from({ length: 192 }, (_, i) => (i === 0 || i === 9 ? 0 : 1)) }, null);
    // The edited character 2 comes before 3, which moves down a place once 2 is gone.
    expect(sameNotice({ ...b, reserved: 5 }, glyphs, 2, 3)).toBe("It is now the same as glyph 7: one character fewer.");
    expect(sameNotice({ ...b, reserved: 5 }, glyphs, 3, 2)).toBe("It is now the same as glyph 7: one character fewer.");
    expect(sameNotice({ ...b, reserved: 62 }, glyphs, 3, 2)).toBe("It is now the same as another character: one character fewer.");
  });

  it("says what a stroke changes and refuses the fixed characters", () => {
    const hires = deriveCharset({ w: 16, h: 8, shown: new Uint8Array(128) }, { mode: "hires", shared: [0], perChar: false, rgb: [], fallback: 1 });
    const two = { key: "x", bytes: [1, 0, 0, 0, 0, 0, 0, 0], cells: [0, 1], fixed: null };
    expect(editorHint(hires, two, false)).toBe("A stroke here changes all 2 cells that use it, each in its own colors (one undo step).");
    expect(editorHint(mc, { ...two, cells: [0] }, false)).toBe("A stroke here changes the 1 cell that uses it (one undo step). Starting on a pixel already the chosen code paints %00.");
    expect(editorHint(hires, hires.chars[0]!, false)).toBe("The blank character is always in the charset: it isn't edited here.");
    expect(fixedRefusal("full", true)).toBe("The full character is always in the charset and fills most of a logo: paint a cell with the Pencil to make a new character.");
    expect(fixedRefusal("blank", false)).toBe("The blank character is always in the charset: paint a cell with the Pencil to make a new character.");
  });

  it("a merge's notice counts the characters, cells and pixels and says when it fits", () => {
    const shown = Uint8Array.from({ length: 24 * 8 }, (_, i) => (i === 0 || i === 9 || i === 17 ? 0 : 1));
    const logo = deriveCharset({ w: 24, h: 8, shown }, null);
    const b = budget(4, 64, { logo: true, ecm: true });
    expect(mergeNotice(b, logo, 3, [2], 1, 2, 5)).toBe("1 character merged into glyph 2: 1 cell repainted (2 pixels). 4 / 4 characters: it fits now.");
    expect(mergeNotice(b, logo, 0, [2, 3], 2, 2, 4)).toBe("2 characters merged into the blank character: 2 cells repainted (2 pixels). 2 / 4 characters.");
  });
});
