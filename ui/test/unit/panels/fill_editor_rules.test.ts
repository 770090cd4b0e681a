import { describe, expect, it } from "vitest";
import {
  charsetBudget, charsetCountLine, flipCell, gridNote, mixLevel, mixLevelButtons, patternCell, resizedPattern, tileCell, tileHeading, thumbCell,
} from "../../../src/panels/fill_editor_rules";
import { defaultFillStyle, EMPTY_TILE } from "../../../src/paint/fills/fill_style";

describe("the editors' rules", () => {
  it("size the pattern's and the tile's cells within their limits", () => {
    expect([patternCell(2, 2), patternCell(16, 16), patternCell(64, 8), patternCell(200, 1)]).toEqual([24, 12, 4, 3]);
    expect([tileCell({ w: 4, h: 2 }, 1), tileCell({ w: 4, h: 2 }, 2), tileCell({ w: 64, h: 64 }, 2), tileCell({ w: 20, h: 4 }, 2)]).toEqual([16, 16, 1, 7]);
    expect(thumbCell({ w: 64, h: 3 }, 2)).toBe(1);
  });

  it("flip a cell and retile into a new size, naming the pattern yours", () => {
    const p = defaultFillStyle().pattern;
    expect(flipCell(p, 1, 0)).toMatchObject({ rows: ["##", ".#"], name: "yours" });
    expect(resizedPattern({ ...p, rows: ["#..", ".#."] }, 4, 3).rows).toEqual(["#..#", ".#..", "#..#"]);
  });

  it("snap the dither mix's level to the method's levels, with a button for each of at most 16", () => {
    expect(mixLevel("bayer2", 0.4)).toBe(0.5);
    expect(mixLevel("bayer2", 0.3)).toBe(0.25);
    expect(mixLevel("bayer2", 7)).toBe(1);
    expect(mixLevelButtons("bayer2")).toEqual([0, 0.25, 0.5, 0.75, 1]);
    expect(mixLevelButtons("bayer8")).toHaveLength(17);
    // "none" counts as Bayer 4 × 4.
    expect(mixLevelButtons("none")).toHaveLength(17);
  });

  it("tell a tile picked up on another grid", () => {
    const tile = { ...EMPTY_TILE, w: 2, h: 1, pix: "12", from: [0, 0] as [number, number], name: "" };
    expect(tileHeading(tile)).toBe("Pattern in its own colors: picked up (2 × 1, 2 colors)");
    expect(tileHeading(EMPTY_TILE)).toBe("Pattern in its own colors");
    const narrow = { wide: false, tie: false, band: null };
    expect(gridNote(tile, narrow)).toBe(null);
    expect(gridNote({ ...tile, wide: true }, narrow)).toMatch(/^Picked up in multicolor's wide pixels/);
    expect(gridNote(tile, { ...narrow, tie: true })).toMatch(/^Picked up in pixels all one width/);
    expect(gridNote(tile, { ...narrow, band: [40, 80] })).toBe(
      "In the hires band (lines 40 to 79) every 4 columns are 3 pixels (1, 1, 2 wide): there every third of its pixels shows twice as wide.",
    );
    expect(gridNote({ ...tile, tied: true }, narrow)).toMatch(/^Picked up in Hires 240's tied pixels/);
    expect(gridNote({ ...tile, from: null, wide: true }, narrow)).toBe(null);
  });

  it("count the charset logo's characters against its limit: at the limit plain, one over says how many too many", () => {
    expect(charsetCountLine(64, 64)).toEqual({ text: "64 of 64 characters over the whole picture", over: false });
    expect(charsetCountLine(65, 64)).toEqual({ text: "65 of 64 characters over the whole picture: 1 too many", over: true });
  });

  it("count only with the report's limit and reserved ones, on a picture whole characters fill", () => {
    const report = { limit: 64, reserved: 2, glyphs: 3, lone: [] };
    const cases: [unknown, number, number, { limit: number; reserved: number } | null][] = [
      [report, 320, 64, { limit: 64, reserved: 2 }],
      [report, 8, 8, { limit: 64, reserved: 2 }],
      [report, 324, 64, null],
      [report, 320, 60, null],
      [report, 0, 0, null],
      [{ ...report, reserved: undefined }, 320, 64, null],
      [{ ...report, limit: "64" }, 320, 64, null],
      [null, 320, 64, null],
    ];
    for (const [r, w, h, want] of cases) expect(charsetBudget(r, w, h), `${JSON.stringify(r)} ${w} × ${h}`).toEqual(want);
  });
});
