import { describe, expect, it } from "vitest";
import type { Pic } from "../../../src/client/picture";
import type { Settings } from "../../../src/engine/settings";
import type { FormatInfo } from "../../../src/engine/shell";
import { CellGuard } from "../../../src/paint/cell_guard";
import type { Cost } from "../../../src/paint/guard";
import { cellLimitNote, cellRule, lineValues } from "../../../src/paint/cell_rules";
import { AFLI, HIRES, KOALA, SPECIAL, drawn, info, koalaspr, picture, settingsFor, withReport } from "./pictures";

// A koala cell: background 0 and three more colours.
const koalaFull = () => picture(4, 8, (x) => [0, 1, 2, 3][x]!);
// An afli picture whose merged last row (lines 196-199) holds colours 1 and 2.
const afli = () => picture(8, 200, (_x, y) => (y === 196 ? 1 : y === 197 ? 2 : y === 195 ? (_x < 4 ? 1 : 2) : 1));
// An over-full hires cell: three colours.
const hiresOver = () => picture(8, 8, (x) => (x < 3 ? 1 : x < 6 ? 2 : 3));
// Line 0 sets background 5; the other lines have the picture's background 0.
const koalaLines = () => picture(4, 8, (x, y) => [y === 0 ? 5 : 0, 1, 2, 3][x]!);
const mcchars = () => withReport(picture(4, 8, () => 0), { kind: "chars", mode: "multi", shared: [0, 1, 2] });
const ecmchars = (rows: string[]) => withReport(drawn(Array.from({ length: 8 }, () => rows[0]!)), { kind: "chars", mode: "ecm", shared: [0, 1, 2, 3] });
// Two 4 × 1 columns of a SuperCPU character row: the badline holds 1, 2, 3 and 4, the other lines 1, 2, 3 and 6.
const scpu = (w: number) => picture(w, 8, (x, y) => (y === 0 ? [1, 2, 3, 4] : [1, 2, 3, 6])[x % 4]!);
const SCPU = SPECIAL("koalascpu");
const scpuGroup = () => picture(4, 8, (x, y) => (y === 0 ? [1, 2, 3, 4] : y === 1 ? [1, 2, 3, 6] : [1, 2, 3, 7])[x]!);

const hiresspr = () =>
  withReport(picture(16, 8, (x) => (x < 4 ? 1 : 2)), {
    sprites: [{ x: 0, y: 0, kind: "hires", own: 7, pin: null, slot: 0 }],
    dropped: [],
    shared: [null, null],
  });
// hiresfli: sprite 1's band (own 4, shared 5 and 6) covers columns 24-71 of lines 0-41.
const hiresfli = () =>
  withReport(picture(320, 2, (x) => (x % 8 < 4 ? 1 : 2)), { kind: "hires", bands: [[1, 0]], owns: [4], shared: [5, 6], bg: 0, bgs: [] });

// hiresfli, cell x 24-31 under sprite 1's band: its left 4 × 2 block holds 1 and 2, its right one 1 alone.
const hiresfliBlocks = () =>
  withReport(picture(320, 2, (x) => (x >= 24 && x < 28 ? 1 + (x % 2) : 1)), {
    kind: "hires", bands: [[0, 0], [1, 0]], owns: [3, 4], shared: [5, 6], bg: 0, bgs: [],
  });
// koalafli, character x 12-15: lines 196-197 hold 1, 2 and 3, lines 198-199 colour 1; lines 188-191 the same.
const koalafliLast = () =>
  withReport(
    picture(160, 200, (x, y) => {
      if (x < 12 || x > 15) return 0;
      const top = y === 196 || y === 197 || y === 188 || y === 189;
      const low = y === 198 || y === 199 || y === 190 || y === 191;
      return top ? [1, 2, 3, 3][x - 12]! : low ? 1 : 0;
    }),
    { kind: "mc", bands: [], owns: [], shared: [5, 6], bg: 0, bgs: [] },
  );
// hiresspr with the side borders open: the bitmap is x 8-15 (1 at 8-11, 2 at 12-15), the borders
// beside it show the last column's 0-bits colour, 2: the right border on its own line, the left
// border one line lower (so its line 0 shows black).
const hiressprSides = () =>
  withReport(picture(24, 16, (x, y) => (x >= 8 && x < 12 ? 1 : x >= 12 && x < 16 ? 2 : x < 8 && y === 0 ? 0 : 2)), {
    sprites: [], dropped: [], shared: [null, null], window: [0, 16], columns: [8, 16],
  });
// hiresspr: a multicolour sprite (shared 5 and 6, own 7) over an 8 × 8 cell of 1 and 2.
const hiressprMc = () =>
  withReport(picture(8, 8, (x) => (x < 4 ? 1 : 2)), {
    sprites: [{ x: 0, y: 0, kind: "mc", own: 7, pin: null, slot: 0 }], dropped: [], shared: [5, 6],
  });
const hiressprMcHalf = () => {
  const p = hiressprMc();
  p.base[0] = 5;
  return p;
};

// fli: one column of 4 × 1 cells in a 4 × 8 group; every line holds the background 0, the shared 5
// and two colours of its own, different on every line.
const FLI_OWN = [[1, 2], [3, 4], [6, 7], [8, 9], [10, 11], [10, 11], [10, 11], [10, 11]];
const fliGroup = () => picture(4, 8, (x, y) => [0, 5, FLI_OWN[y]![0]!, FLI_OWN[y]![1]!][x]!);
const FLI = SPECIAL("fli");
const hireschars = () => withReport(picture(8, 8, (x) => (x < 4 ? 0 : 3)), { kind: "chars", mode: "hires", shared: [0] });
// A plain bitmap the table doesn't name, of catalogue kind "background": the generic rule from its entry.
const GENERIC = info("mystery", { kind: "background", cw: 4, ch: 4, colors: 2 }, { family: "bitmap" });

interface Case {
  name: string;
  pic: () => Pic;
  settings: Settings;
  info: FormatInfo;
  x: number;
  y: number;
  to: number;
  strict?: boolean;
  takes: boolean;
  cost?: Cost;
}

const lineBg5 = settingsFor("koala", { lines: { bg: [5], border: [] } });

const CASES: Case[] = [
  { name: "koala: the background takes no place", pic: koalaFull, settings: settingsFor("koala"), info: KOALA, x: 1, y: 0, to: 0, takes: true, cost: "free" },
  { name: "koala: a fourth colour is refused", pic: koalaFull, settings: settingsFor("koala"), info: KOALA, x: 1, y: 0, to: 4, takes: false, cost: "full" },
  { name: "koala: a colour the cell holds goes in", pic: koalaFull, settings: settingsFor("koala"), info: KOALA, x: 1, y: 0, to: 3, takes: true, cost: "free" },
  { name: "koala: room for a third colour", pic: () => picture(4, 8, (x) => [0, 1, 2, 2][x]!), settings: settingsFor("koala"), info: KOALA, x: 0, y: 1, to: 4, takes: true, cost: "room" },
  { name: "koala: a fixed colour is free and leaves two more", pic: () => picture(4, 8, (x) => [0, 1, 2, 2][x]!), settings: settingsFor("koala", { cells: { bg: null, reserve: 9 } }), info: KOALA, x: 0, y: 1, to: 4, takes: false },
  { name: "koala: a line background is free on its own line", pic: koalaLines, settings: lineBg5, info: KOALA, x: 1, y: 0, to: 5, takes: true, cost: "free" },
  { name: "koala: a line background takes a place on other lines", pic: koalaLines, settings: lineBg5, info: KOALA, x: 1, y: 1, to: 5, takes: false },
  { name: "koala: the picture's background takes a place on a line with its own", pic: koalaLines, settings: lineBg5, info: KOALA, x: 1, y: 0, to: 0, takes: false },
  { name: "afli: line 199 counts in the merged row 196-199", pic: afli, settings: settingsFor("afli"), info: AFLI, x: 0, y: 199, to: 3, takes: false },
  { name: "afli: a line before the merged row is a cell of its own", pic: afli, settings: settingsFor("afli"), info: AFLI, x: 0, y: 194, to: 3, takes: true },
  { name: "hires: an over-full cell takes a colour it holds", pic: hiresOver, settings: settingsFor("hires"), info: HIRES, x: 3, y: 0, to: 1, takes: true, cost: "free" },
  { name: "hires: an over-full cell's strict change is refused", pic: hiresOver, settings: settingsFor("hires"), info: HIRES, x: 3, y: 0, to: 1, strict: true, takes: false },
  { name: "hires: an over-full cell refuses a new colour", pic: hiresOver, settings: settingsFor("hires"), info: HIRES, x: 3, y: 0, to: 4, takes: false, cost: "full" },
  { name: "mcchars: colour 9 as the cell's own is never allowed", pic: mcchars, settings: settingsFor("mcchars"), info: SPECIAL("mcchars"), x: 0, y: 0, to: 9, takes: false, cost: "never" },
  { name: "mcchars: colour 5 as the cell's own goes in", pic: mcchars, settings: settingsFor("mcchars"), info: SPECIAL("mcchars"), x: 0, y: 0, to: 5, takes: true, cost: "room" },
  { name: "ecmchars: one background and one colour", pic: () => ecmchars(["00004444"]), settings: settingsFor("ecmchars"), info: SPECIAL("ecmchars"), x: 0, y: 0, to: 4, takes: true },
  { name: "ecmchars: two colours, neither a background", pic: () => ecmchars(["00004444"]), settings: settingsFor("ecmchars"), info: SPECIAL("ecmchars"), x: 0, y: 0, to: 5, takes: false },
  { name: "koalascpu: one column alone may change its badline background", pic: () => scpu(4), settings: settingsFor("koalascpu"), info: SCPU, x: 3, y: 0, to: 5, takes: true },
  { name: "koalascpu: a badline background another column can't have is refused", pic: () => scpu(8), settings: settingsFor("koalascpu"), info: SCPU, x: 7, y: 0, to: 5, takes: false },
  { name: "koalascpu: a line needing a second colour outside the shared three is refused", pic: scpuGroup, settings: settingsFor("koalascpu"), info: SCPU, x: 0, y: 1, to: 8, takes: false },
  { name: "koalaspr: the background in the border", pic: koalaspr, settings: settingsFor("koalaspr"), info: SPECIAL("koalaspr"), x: 3, y: 2, to: 0, takes: true, cost: "free" },
  { name: "koalaspr: the sprite's own colour in the border", pic: koalaspr, settings: settingsFor("koalaspr"), info: SPECIAL("koalaspr"), x: 3, y: 2, to: 7, takes: true, cost: "free" },
  { name: "koalaspr: any other colour in the border", pic: koalaspr, settings: settingsFor("koalaspr"), info: SPECIAL("koalaspr"), x: 3, y: 2, to: 9, takes: false, cost: "never" },
  { name: "koalaspr: the border below the sprite shows the background alone", pic: koalaspr, settings: settingsFor("koalaspr"), info: SPECIAL("koalaspr"), x: 3, y: 22, to: 7, takes: false },
  { name: "koalaspr: a sprite colour in a full cell is free", pic: koalaspr, settings: settingsFor("koalaspr"), info: SPECIAL("koalaspr"), x: 2, y: 9, to: 5, takes: true, cost: "free" },
  { name: "koalaspr: a fourth bitmap colour in a full cell", pic: koalaspr, settings: settingsFor("koalaspr"), info: SPECIAL("koalaspr"), x: 2, y: 9, to: 9, takes: false },
  { name: "hiresspr: the sprite's colour is free over it", pic: hiresspr, settings: settingsFor("hiresspr"), info: SPECIAL("hiresspr"), x: 0, y: 0, to: 7, takes: true },
  { name: "hiresspr: a third colour beside the sprite's", pic: hiresspr, settings: settingsFor("hiresspr"), info: SPECIAL("hiresspr"), x: 0, y: 0, to: 9, takes: false },
  { name: "hiresfli: the band's own colour is free under its sprite", pic: hiresfli, settings: settingsFor("hiresfli"), info: SPECIAL("hiresfli"), x: 25, y: 0, to: 4, takes: true, cost: "free" },
  { name: "hiresfli: the same colour beyond the band takes a place", pic: hiresfli, settings: settingsFor("hiresfli"), info: SPECIAL("hiresfli"), x: 81, y: 0, to: 4, takes: false },
  { name: "fli: a line takes another colour of its own", pic: fliGroup, settings: settingsFor("fli"), info: FLI, x: 2, y: 0, to: 12, takes: true },
  { name: "fli: a fourth colour on a line is refused", pic: fliGroup, settings: settingsFor("fli"), info: FLI, x: 0, y: 0, to: 12, takes: false, cost: "full" },
  { name: "fli: a line that fits but leaves its group no shared colour is refused", pic: fliGroup, settings: settingsFor("fli"), info: FLI, x: 1, y: 0, to: 12, takes: false },
  { name: "hireschars: the background is free", pic: hireschars, settings: settingsFor("hireschars"), info: SPECIAL("hireschars"), x: 5, y: 0, to: 0, takes: true, cost: "free" },
  { name: "hireschars: a second colour of its own is refused", pic: hireschars, settings: settingsFor("hireschars"), info: SPECIAL("hireschars"), x: 5, y: 0, to: 4, takes: false, cost: "full" },
  { name: "generic background kind: the catalogue's cell and colours", pic: () => picture(4, 4, (x) => [0, 1, 2, 2][x]!), settings: settingsFor("mystery"), info: GENERIC, x: 3, y: 0, to: 3, takes: false, cost: "full" },
  { name: "hiresfli: x 0-23 in a colour sprite 0 can't show is never", pic: hiresfliBlocks, settings: settingsFor("hiresfli"), info: SPECIAL("hiresfli"), x: 4, y: 1, to: 9, takes: false, cost: "never" },
  { name: "hiresfli: a 4 × 2 block shows the cell's colour and a sprite colour behind it", pic: hiresfliBlocks, settings: settingsFor("hiresfli"), info: SPECIAL("hiresfli"), x: 29, y: 0, to: 4, strict: true, takes: true, cost: "free" },
  { name: "hiresfli: a third colour in a block, neither the cell's nor a sprite's", pic: hiresfliBlocks, settings: settingsFor("hiresfli"), info: SPECIAL("hiresfli"), x: 29, y: 0, to: 9, takes: false, cost: "full" },
  { name: "hiresfli: column 39 lies beyond the sprites", pic: () => withReport(picture(320, 2, (x) => (x >= 316 ? 2 : 1)), { kind: "hires", bands: [[6, 0]], owns: [4], shared: [5, 6], bg: 0, bgs: [] }), settings: settingsFor("hiresfli"), info: SPECIAL("hiresfli"), x: 313, y: 0, to: 5, takes: false },
  { name: "koalafli: lines 196-199 are one group of their character", pic: koalafliLast, settings: settingsFor("koalafli"), info: SPECIAL("koalafli"), x: 13, y: 198, to: 4, takes: false, cost: "full" },
  { name: "koalafli: lines 190-191 are a group of their own", pic: koalafliLast, settings: settingsFor("koalafli"), info: SPECIAL("koalafli"), x: 13, y: 190, to: 4, takes: true, cost: "room" },
  { name: "hiresspr, sides open: the right border shows its line's last cell's 0-bits colour", pic: hiressprSides, settings: settingsFor("hiresspr"), info: SPECIAL("hiresspr"), x: 20, y: 3, to: 1, takes: false, cost: "never" },
  { name: "hiresspr, sides open: the left border shows the line above's", pic: hiressprSides, settings: settingsFor("hiresspr"), info: SPECIAL("hiresspr"), x: 3, y: 8, to: 0, takes: false, cost: "never" },
  { name: "hiresspr, sides open: the left border's first line shows black", pic: hiressprSides, settings: settingsFor("hiresspr"), info: SPECIAL("hiresspr"), x: 3, y: 0, to: 2, takes: false, cost: "never" },
  { name: "hiresspr, sides open: a bitmap pixel that changes the colour leaking out", pic: hiressprSides, settings: settingsFor("hiresspr"), info: SPECIAL("hiresspr"), x: 12, y: 3, to: 9, takes: false },
  { name: "hiresspr: a wide sprite pixel beside the foreground shows the sprite's colour", pic: hiressprMc, settings: settingsFor("hiresspr"), info: SPECIAL("hiresspr"), x: 0, y: 0, to: 5, strict: true, takes: true, cost: "free" },
  { name: "hiresspr: a wide sprite pixel can't show two sprite colours", pic: hiressprMcHalf, settings: settingsFor("hiresspr"), info: SPECIAL("hiresspr"), x: 1, y: 0, to: 6, takes: false, cost: "full" },
];

describe("cell rules and the guard", () => {
  it.each(CASES)("$name", ({ pic, settings, info: format, x, y, to, strict, takes, cost }) => {
    const p = pic();
    const rule = cellRule(p, settings, format);
    expect(rule).not.toBeNull();
    const guard = new CellGuard(p, rule!);
    const from = p.base[y * p.w + x]!;
    if (cost) expect(guard.cost(x, y, from, to)).toBe(cost);
    expect(guard.take(x, y, from, to, strict)).toBe(takes);
  });

  it("a refused change books nothing, an accepted one is counted", () => {
    const p = koalaFull();
    const guard = new CellGuard(p, cellRule(p, settingsFor("koala"), KOALA)!);
    expect(guard.take(1, 0, 1, 4)).toBe(false);
    expect(guard.byCount(0, 0).slice(0, 5)).toEqual([8, 8, 8, 8, 0]);
    expect(guard.take(1, 0, 1, 2)).toBe(true);
    expect(guard.byCount(0, 0).slice(0, 5)).toEqual([8, 7, 9, 8, 0]);
  });

  it("afli's merged row: the grid ends in one cell row of four lines", () => {
    const p = afli();
    const guard = new CellGuard(p, cellRule(p, settingsFor("afli"), AFLI)!);
    expect(guard.ncy).toBe(197);
    expect(guard.cellAt(5, 199)).toEqual([0, 196]);
    expect(guard.cellH(196)).toBe(4);
  });

  it("ecmchars: a cell of two colours without a background is over its limit", () => {
    const p = ecmchars(["44445555"]);
    const guard = new CellGuard(p, cellRule(p, settingsFor("ecmchars"), SPECIAL("ecmchars"))!);
    expect(guard.overLimit(0, 0)).toBe(true);
  });

  it("takeMany accepts or refuses a change of many pixels as a whole", () => {
    const p = koalaFull();
    const guard = new CellGuard(p, cellRule(p, settingsFor("koala"), KOALA)!);
    const colorOf = (x: number, y: number) => p.base[y * p.w + x]!;
    const column = (x: number) => Array.from({ length: 8 }, (_, y) => [x, y] as [number, number]);
    expect(guard.takeMany(column(1).slice(0, 4), [4, 4, 4, 4], colorOf)).toBe(false);
    expect(guard.byCount(0, 0)[4]).toBe(0);
    expect(guard.takeMany(column(1), new Array(8).fill(4), colorOf)).toBe(true);
    expect(guard.byCount(0, 0)[4]).toBe(8);
  });

  it("the formats without cell limits have no rule, and say why", () => {
    for (const id of ["mixed", "hires240", "ecm", "sprites", "chunky80"]) {
      expect(cellRule(picture(8, 8, () => 0), settingsFor(id), SPECIAL(id))).toBeNull();
    }
    expect(cellLimitNote(settingsFor("ecm"), SPECIAL("ecm"))).toBe(
      "Charset logo: two colors everywhere (letter and ink), no cell limits; the glyph count is the limit.",
    );
    expect(cellLimitNote(settingsFor("hires16"), info("hires16", { kind: "none" }, { name: "Hires 16" }))).toBe(
      "No cell limits in Hires 16: every pixel can be any color.",
    );
    expect(cellLimitNote(settingsFor("koalaspr"), info("koalaspr", { kind: "special" }, { name: "Koala + sprites" }))).toBe(
      "Koala + sprites: converting…",
    );
    // Without its report a sprite format has no rule yet.
    expect(cellRule(picture(16, 8, () => 0), settingsFor("koalaspr"), SPECIAL("koalaspr"))).toBeNull();
  });

  it("the descriptions name the background and the fixed colour", () => {
    const p = koalaFull();
    expect(cellRule(p, settingsFor("koala"), KOALA)!.what).toBe("a 4 × 8 cell (the background and 3 more)");
    expect(cellRule(p, settingsFor("koala", { cells: { bg: null, reserve: 3 } }), KOALA)!.what).toBe(
      "a 4 × 8 cell (the background, the fixed color and 2 more)",
    );
    expect(cellRule(p, lineBg5, KOALA)!.what).toBe("a 4 × 8 cell (each line’s background and 3 more)");
  });

  it("hiresfli: at x 0-23 only sprite 0's colours can show", () => {
    const p = withReport(picture(320, 2, () => 3), { kind: "hires", bands: [[0, 0], [1, 0]], owns: [3, 4], shared: [5, 6], bg: 0, bgs: [] });
    const guard = new CellGuard(p, cellRule(p, settingsFor("hiresfli"), SPECIAL("hiresfli"))!);
    expect(guard.cost(2, 0, 3, 9)).toBe("never");
    expect(guard.cost(2, 0, 3, 5)).not.toBe("never");
    // A sprite-0 pixel is one colour: half of it in another sprite colour doesn't show.
    expect(guard.take(2, 0, 3, 5, true)).toBe(false);
    expect(guard.takeBlock([[2, 0], [3, 0], [2, 1], [3, 1]], 5, () => 3, true)).toBe(true);
  });

  it("koalafli: a 2 × 2 block all one sprite colour costs its group no colour", () => {
    // Character x 12-15 under sprite 1's band: lines 0-1 hold 1, 2 and 8, lines 2-3 hold 10, 11 and 8.
    const p = withReport(
      picture(160, 8, (x, y) => (x < 12 || x > 15 ? 0 : x >= 14 ? 8 : y < 2 ? [1, 2][x - 12]! : y < 4 ? [10, 11][x - 12]! : 0)),
      { kind: "mc", bands: [[1, 0]], owns: [4], shared: [5, 6], bg: 0, bgs: [] },
    );
    const rule = cellRule(p, settingsFor("koalafli"), SPECIAL("koalafli"))!;
    const block: [number, number][] = [[14, 0], [15, 0], [14, 1], [15, 1]];
    const colorOf = (x: number, y: number) => p.base[y * 160 + x]!;
    expect(new CellGuard(p, rule).takeBlock(block, 9, colorOf)).toBe(false);
    expect(new CellGuard(p, rule).takeBlock(block, 5, colorOf)).toBe(true);
  });

  it("koalafli's line backgrounds come in pairs of lines", () => {
    const s = settingsFor("koalafli", { lines: { bg: [1, null, 3, 4, null, 6], border: [] } });
    expect(lineValues(s, "bg", 6)).toEqual([1, 3, 3, 4, 4, 6]);
  });
});
