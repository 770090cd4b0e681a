import { describe, expect, it } from "vitest";
import { initialInterfaceState, type InterfaceState } from "../../../src/client/interface_store";
import { createStore } from "../../../src/client/store";
import type { FormatInfo } from "../../../src/engine/shell";
import { createPatternGrid, formatFacts, patternColumn, START_GRID, type PatternGrid } from "../../../src/patterns/pattern_grid";
import { BuiltInPatterns, patternBit, patternColor } from "../../../src/patterns/two_color_patterns";
import { formatRow } from "../../fixtures/formats";
import { stateReply } from "../../fixtures/records";
import { picture, settingsFor } from "../paint/pictures";

const ROWS: Record<string, Partial<FormatInfo>> = {
  koala: { px: [2, 1], cells: { kind: "background", cw: 4, ch: 8, colors: 3 } },
  koalaspr: { px: [1, 1], cells: { kind: "special" } },
  hiresspr: { px: [1, 1], cells: { kind: "special" } },
  hires240: { px: [1, 1], cells: { kind: "special" } },
  mixed: { px: [1, 1], cells: { kind: "special" } },
  mcchars: { px: [2, 1], cells: { kind: "special" } },
  chunky80: { px: [4, 4], cells: { kind: "none" } },
  hires: { px: [1, 1], cells: { kind: "free", cw: 8, ch: 8, colors: 2 } },
};
const row = (id: string) => formatRow(id, ROWS[id] ?? {});
const vertical = { ...BuiltInPatterns.find((p) => p.name === "Vertical lines")!, rows: ["#."], scale: 1, ox: 0, oy: 0, invert: false, clear: false };

function grid(id: string, over: Partial<PatternGrid> = {}): PatternGrid {
  return { ...START_GRID, ...formatFacts(row(id)), ...over };
}

describe("the pattern grid's column mapping", () => {
  it("hires240 maps pixels 0-7 to columns 0, 1, 2, 2, 3, 4, 5, 5; Vertical lines paints 0, 2, 3 and 5", () => {
    const g = grid("hires240");
    expect(g.tie).toBe(true);
    expect([0, 1, 2, 3, 4, 5, 6, 7].map((x) => patternColumn(g, x))).toEqual([0, 1, 2, 2, 3, 4, 5, 5]);
    const painted = [0, 1, 2, 3, 4, 5, 6, 7].filter((x) => patternColor(vertical, patternColumn(g, x, 0), 0, 7, 0) === 7);
    expect(painted).toEqual([0, 2, 3, 5]);
    expect([-1, -4, -5].map((x) => patternColumn(g, x))).toEqual([-1, -3, -4]);
  });

  it("koalaspr's hires pixels 2k and 2k + 1 share column k; hiresspr's don't", () => {
    const g = grid("koalaspr");
    expect([g.gx, g.wide, g.ax]).toEqual([2, true, 2]);
    for (const k of [0, 1, 7, 159]) {
      expect(patternColumn(g, 2 * k)).toBe(k);
      expect(patternColumn(g, 2 * k + 1)).toBe(k);
    }
    expect(formatFacts(row("hiresspr"))).toEqual({ gx: 1, tie: false, wide: false, ax: 1 });
    expect(formatFacts(row("koala"))).toEqual({ gx: 1, tie: false, wide: true, ax: 2 });
    expect(formatFacts(row("chunky80"))).toEqual({ gx: 1, tie: false, wide: false, ax: 1 });
  });

  it("the mixed format's band maps only its own rows", () => {
    const g = grid("mixed", { band: [64, 128] });
    expect(patternColumn(g, 7, 10)).toBe(7);
    expect(patternColumn(g, 7, 64)).toBe(5);
    expect(patternColumn(g, 7, 128)).toBe(7);
    expect(patternColumn(g, 7)).toBe(7);
  });
});

describe("two-colour patterns", () => {
  const checker = { rows: ["#.", ".#"], scale: 1, ox: 0, oy: 0, invert: false, clear: false };

  it("scale 2 doubles every cell in pattern coordinates; offsets move it, wrapping both ways", () => {
    const big = { ...checker, scale: 2 };
    expect([0, 1, 2, 3, 4].map((c) => patternBit(big, c, 0))).toEqual([true, true, false, false, true]);
    expect([0, 1, 2, 3].map((r) => patternBit(big, 0, r))).toEqual([true, true, false, false]);
    const moved = { ...checker, ox: 1 };
    expect(patternBit(moved, 1, 0)).toBe(true);
    expect(patternBit({ ...checker, ox: 5, oy: 3 }, 0, 0)).toBe(true);
    expect(patternBit(checker, -1, 0)).toBe(false);
    expect(patternBit(big, -1, -1)).toBe(true);
  });

  it("invert turns the bit over; clear leaves the second colour unpainted", () => {
    expect(patternBit({ ...checker, invert: true }, 0, 0)).toBe(false);
    expect(patternColor(checker, 1, 0, 5, 6)).toBe(6);
    expect(patternColor({ ...checker, clear: true }, 1, 0, 5, 6)).toBe(-1);
    expect(patternColor({ ...checker, clear: true }, 0, 0, 5, 6)).toBe(5);
    expect(patternBit({ ...checker, rows: [] }, 0, 0)).toBe(false);
  });

  it("the built-in patterns are whole: equal rows of # and .", () => {
    expect(BuiltInPatterns).toHaveLength(26);
    for (const p of BuiltInPatterns) {
      expect(p.rows.every((r) => r.length === p.rows[0]!.length && /^[#.]+$/.test(r)), p.name).toBe(true);
    }
    const byName = (name: string) => BuiltInPatterns.find((p) => p.name === name)!.rows;
    expect(byName("6%")).toHaveLength(8);
    expect(byName("Checkerboard 4 × 4")).toHaveLength(8);
    expect(byName("Grid")[7]).toBe("#.......");
    expect(byName("Waves")).toHaveLength(8);
    expect(byName("Scales")).toHaveLength(8);
  });
});

describe("the page's grid", () => {
  function page() {
    const state = createStore<InterfaceState>(initialInterfaceState());
    const store = { ...state, formatInfo: (id: string) => row(id) };
    const g = createPatternGrid(store);
    const show = (format: string, w: number, h: number, over: Partial<Parameters<typeof settingsFor>[1]> = {}) =>
      state.set({ doc: stateReply({ settings: settingsFor(format, over) }), pic: picture(w, h, () => 0) });
    return { state, g, show };
  }

  it("follows the format, the picture and the settings; ver rises on format, size and cell changes only", () => {
    const { state, g, show } = page();
    expect(g.get()).toMatchObject({ pw: 320, ph: 200, cell: null });
    show("koalaspr", 320, 200);
    expect(g.get()).toMatchObject({ gx: 2, wide: true, ax: 2, pw: 160, ph: 200 });
    const v = g.get().ver;
    // A preview of the same picture: nothing changes.
    state.set({ pic: picture(320, 200, () => 1) });
    expect(g.get().ver).toBe(v);
    show("koalaspr", 320, 200, { dither: { ...settingsFor("koala").dither, wide: "rows" } });
    expect(g.get()).toMatchObject({ pattern: "rows", ver: v });
    show("koala", 160, 200);
    expect(g.get()).toMatchObject({ gx: 1, pw: 160, cell: [4, 8] });
    expect(g.get().ver).toBeGreaterThan(v);
    const w = g.get().ver;
    show("koala", 160, 120);
    expect(g.get()).toMatchObject({ ph: 120, ver: w + 1 });
    show("hires240", 320, 200);
    expect(g.get()).toMatchObject({ tie: true, pw: 240 });
    show("mixed", 320, 200, { clock: "48" });
    expect(g.get().band).toEqual([64, 128]);
    show("mixed", 320, 200, { clock: "64" });
    expect(g.get().band).toBeNull();
    show("mcchars", 160, 200);
    expect(g.get().cell).toEqual([4, 8]);
  });
});
