import { describe, expect, it } from "vitest";
import { cellLevels, levelCost } from "../../../../src/patterns/generated/ramp_levels";
import { clashShare, generatedColor, generatedPainter } from "../../../../src/patterns/generated/sampling";
import { generatedTile, tileCache } from "../../../../src/patterns/generated/tiles";
import { fillPainter } from "../../../../src/paint/fills/fill_color";
import type { PatternGrid } from "../../../../src/patterns/pattern_grid";
import { generatedStyle, pageGrid } from "./grids";

const RAMP = [0, 11, 12, 15, 1];

/** The colours each plan cell of the picture holds when the whole picture is painted, by an independent count. */
function cellColors(grid: PatternGrid, color: (x: number, y: number) => number): Set<number>[] {
  const [cw, ch] = grid.plan.cell!;
  const cells: Set<number>[] = [];
  for (let y0 = 0; y0 + ch <= grid.ph; y0 += ch) {
    for (let x0 = 0; x0 + cw <= grid.pw; x0 += cw) {
      const seen = new Set<number>();
      for (let y = y0; y < y0 + ch; y++) for (let x = x0; x < x0 + cw; x++) seen.add(color(x, y));
      cells.push(seen);
    }
  }
  return cells;
}

describe("ramp mode", () => {
  it("with cell keeping on a limit-2 format without free colours, no cell uses more than two ramp colours", () => {
    const grid = pageGrid("hires", 320, 200);
    expect(grid.plan).toEqual({ cell: [8, 8], limit: 2, free: 0, charset: false });
    for (const id of ["plasma", "contours", "voronoi", "rings", "bevel", "tartan"]) {
      const style = generatedStyle({ id, ramp: true });
      const tile = generatedTile(style, grid, RAMP);
      expect(tile.levels, id).not.toBeNull();
      for (let y0 = 0; y0 < tile.h; y0 += 8) {
        for (let x0 = 0; x0 < tile.w; x0 += 8) {
          const used = new Set<number>();
          for (let y = y0; y < y0 + 8; y++) {
            for (let x = x0; x < x0 + 8; x++) used.add(RAMP[tile.levels!.lo[y * tile.w + x]!]!).add(RAMP[tile.levels!.hi[y * tile.w + x]!]!);
          }
          expect(used.size, `${id} cell ${x0},${y0}`).toBeLessThanOrEqual(2);
        }
      }
      const paint = generatedPainter(style, grid, RAMP);
      const cells = cellColors(grid, (x, y) => paint(x, y, 1, 2));
      expect(Math.max(...cells.map((c) => c.size)), id).toBeLessThanOrEqual(2);
      expect(clashShare(style, grid, RAMP)).toBe(0);
    }
  });

  it("keeps a free colour in every cell besides its limit: koala's background", () => {
    const grid = pageGrid("koala", 160, 200);
    expect(grid.plan).toEqual({ cell: [4, 8], limit: 3, free: 1, charset: false });
    const paint = generatedPainter(generatedStyle({ id: "plasma", ramp: true }), grid, RAMP);
    for (const cell of cellColors(grid, (x, y) => paint(x, y, 1, 2))) {
      cell.delete(0);
      expect(cell.size).toBeLessThanOrEqual(3);
    }
  });

  it("without keeping, clashShare is the share of pixels beyond each cell's limit by an independent count", () => {
    const grid = pageGrid("hires", 320, 200);
    const style = generatedStyle({ id: "plasma", ramp: true, keep: false });
    let clashing = 0;
    let all = 0;
    const [cw, ch] = grid.plan.cell!;
    for (let y0 = 0; y0 < 200; y0 += ch) {
      for (let x0 = 0; x0 < 320; x0 += cw) {
        const counts = new Map<number, number>();
        for (let y = y0; y < y0 + ch; y++) {
          for (let x = x0; x < x0 + cw; x++) {
            const c = generatedColor(style, grid, x, y, 0, 0, RAMP);
            counts.set(c, (counts.get(c) ?? 0) + 1);
          }
        }
        const most = [...counts.values()].sort((p, q) => q - p);
        clashing += most.slice(2).reduce((sum, n) => sum + n, 0);
        all += cw * ch;
      }
    }
    expect(clashing).toBeGreaterThan(0);
    expect(clashShare(style, grid, RAMP)).toBeCloseTo(clashing / all, 12);
    // Outside ramp mode nothing is counted.
    expect(clashShare(generatedStyle({ id: "plasma", keep: false }), grid, RAMP)).toBe(0);
  });

  it("a one-colour ramp paints that colour everywhere", () => {
    const grid = pageGrid("koala", 160, 200);
    const paint = fillPainter(generatedStyle({ id: "contours", ramp: true }, { ramp: [7] }), { grid, shape: [2, 1], paint: 1, other: 2 });
    for (let y = 0; y < 200; y += 7) for (let x = 0; x < 160; x += 3) expect(paint(x, y)).toBe(7);
  });

  it("clear leaves the second colour's pixels; invert swaps the colours and runs the ramp backwards", () => {
    const grid = pageGrid("hires", 320, 200);
    const env = { grid, shape: [1, 1] as const, paint: 5, other: 6 };
    const plain = fillPainter(generatedStyle({ id: "hex" }), env);
    const clear = fillPainter(generatedStyle({ id: "hex", clear: true }), env);
    const inverted = fillPainter(generatedStyle({ id: "hex", invert: true }), env);
    const both = fillPainter(generatedStyle({ id: "hex", invert: true, clear: true }), env);
    for (let y = 0; y < 40; y++) {
      for (let x = 0; x < 40; x++) {
        const c = plain(x, y);
        expect(clear(x, y)).toBe(c === 6 ? -1 : 5);
        expect(inverted(x, y)).toBe(c === 5 ? 6 : 5);
        expect(both(x, y)).toBe(c === 5 ? -1 : 5);
      }
    }
    // Two ramp colours without a dither: the inverted fill is the fill of the ramp reversed.
    const shaded = (invert: boolean, ramp: number[]) =>
      fillPainter(generatedStyle({ id: "plasma", ramp: true, keep: false, invert }, { ramp, dither: "none" }), env);
    const [backwards, reversed] = [shaded(true, [2, 9]), shaded(false, [9, 2])];
    for (let y = 0; y < 200; y += 5) for (let x = 0; x < 320; x += 5) expect(backwards(x, y)).toBe(reversed(x, y));
  });

  it("the level search: free levels always, at most limit colours, a colour twice in the ramp one choice", () => {
    // Positions from level 1 to 3 of a ramp whose level 3 repeats level 1's colour.
    expect(cellLevels([1.2, 2.5, 2.8], [0, 4, 5, 4, 1], 1, 0)).toEqual([1, 3]);
    expect(cellLevels([1.2, 2.5, 2.8], [0, 4, 5, 4, 1], 2, 0)).toEqual([1, 2, 3]);
    // Only the levels the positions reach are candidates: of two equally good, the first.
    expect(cellLevels([1.2, 1.5, 1.8], [0, 4, 5, 4, 1], 1, 0)).toEqual([1]);
    // The free colour 0 comes with whatever is chosen.
    expect(cellLevels([0.1, 0.2, 2.9], [0, 4, 5, 7], 1, 1)).toEqual([0, 3]);
    // Everything free: no colour is needed.
    expect(cellLevels([0.5, 0.5], [3, 3], 1, 8)).toEqual([0, 1]);
    expect(levelCost([0.5, 1, 2.5, 4], [1, 3])).toBeCloseTo(0.25 + 0 + (1.5 * 0.5) / 16 + 1, 12);
  });

  it("the 49th tile made drops the oldest from the cache", () => {
    const grid = pageGrid("hires", 320, 200);
    const keys = Array.from({ length: 49 }, (_, k) => generatedTile(generatedStyle({ id: "tenprint", seed: 50000 + k }), grid).key);
    const kept = tileCache.keys();
    expect(kept).toHaveLength(48);
    expect(kept).not.toContain(keys[0]);
    expect(kept).toEqual(keys.slice(1));
    // The same settings again come from the cache: the same tile.
    const again = generatedTile(generatedStyle({ id: "tenprint", seed: 50000 + 48 }), grid);
    expect(again).toBe(generatedTile(generatedStyle({ id: "tenprint", seed: 50000 + 48 }), grid));
    expect(again.key).toBe(keys[48]);
    expect(again.key).toBe("tenprint|8|2|50|50048|1|320|200|8x8|false");
  });
});

describe("sampling on Hires 240", () => {
  it("follows the 4-to-3 columns: the tile is drawn in picture pixels and the fourth of four shows where only it breaks a run", () => {
    const grid = pageGrid("hires240", 320, 200);
    expect(grid).toMatchObject({ tie: true, pw: 240 });
    const style = generatedStyle({ id: "tenprint" });
    const tile = generatedTile(style, grid);
    const paint = fillPainter(style, { grid, shape: [1, 1], paint: 1, other: 0 });
    const bit = (x: number, y: number) => tile.tile!.bits![(y % tile.h) * tile.w + (x % tile.w)]!;
    let shown = 0;
    for (let y = 0; y < 32; y++) {
      for (let x = 0; x < 64; x++) {
        if (x % 4 === 3) continue;
        let expected = bit(x, y);
        if (x % 4 === 2 && bit(x + 1, y) !== expected && bit(x - 1, y) === expected) {
          expected = bit(x + 1, y);
          shown++;
        }
        expect(paint(x, y), `at ${x},${y}`).toBe(expected);
        // The fourth pixel repeats the third's column.
        expect(paint(x - (x % 4) + 3, y)).toBe(paint(x - (x % 4) + 2, y));
      }
    }
    expect(shown).toBeGreaterThan(0);
  });
});
