import { describe, expect, it } from "vitest";
import { bond, bricks } from "../../../../src/patterns/generated/generators/bricks";
import { fractal, fractalSquare } from "../../../../src/patterns/generated/generators/fractal";
import { hilbert } from "../../../../src/patterns/generated/generators/hilbert";
import { carveMaze, maze } from "../../../../src/patterns/generated/generators/maze";
import type { GeneratedContext, GeneratedTile } from "../../../../src/patterns/generated/pattern";

const ctx = (over: Partial<GeneratedContext> = {}): GeneratedContext => ({ ax: 1, pw: 40, ph: 32, cell: null, n: 2, ...over });
const rowsOf = (t: GeneratedTile) =>
  Array.from({ length: t.h }, (_, y) => Array.from(t.bits!.subarray(y * t.w, y * t.w + t.w), (b) => (b ? "#" : ".")).join(""));

/** The maze's cells and passages read back from its drawn walls: west and north bands left open. */
function passagesOf(tile: GeneratedTile, p: number, wall: number, a: number) {
  const columns = tile.w / p;
  const rows = tile.h / (p * (wall / a));
  const ph = tile.h / rows;
  const at = (x: number, y: number) => tile.bits![y * tile.w + x];
  const links: [number, number][] = [];
  for (let k = 0; k < rows; k++) {
    for (let m = 0; m < columns; m++) {
      const cell = k * columns + m;
      if (at(m * p, k * ph + wall) === 0) links.push([cell, k * columns + ((m + columns - 1) % columns)]);
      if (at(m * p + a, k * ph) === 0) links.push([cell, ((k + rows - 1) % rows) * columns + m]);
    }
  }
  return { cells: columns * rows, links };
}

function reached(cells: number, links: [number, number][]): number {
  const next = Array.from({ length: cells }, () => [] as number[]);
  for (const [p, q] of links) {
    next[p]!.push(q);
    next[q]!.push(p);
  }
  const seen = new Set([0]);
  const queue = [0];
  for (let i = 0; i < queue.length; i++) for (const n of next[queue[i]!]!) if (!seen.has(n)) seen.add(n), queue.push(n);
  return seen.size;
}

describe("the maze", () => {
  it.each([
    [0, 1],
    [100, 1],
    [30, 2],
  ])("at straightness %i on pixels %i wide is perfect: every cell reached, one passage fewer than cells", (straight, ax) => {
    const tile = maze.make({ s: 2, a: 2, b: straight, seed: 1982 }, ctx({ ax }), false);
    const { cells, links } = passagesOf(tile, 4, 2 * ax, 2);
    expect(cells).toBe(ax === 1 ? 80 : 40);
    expect(links).toHaveLength(cells - 1);
    expect(reached(cells, links)).toBe(cells);
  });

  it("at 100 it runs straight on wherever the cell ahead was still free; at 0 it turns at random", () => {
    const STEPS: [number, number][] = [[1, 0], [0, 1], [-1, 0], [0, -1]];
    /** The passages that turned while the cell straight ahead was still unvisited. */
    const turnsPastFreeCells = (straight: number) => {
      const m = carveMaze(12, 10, 7, straight);
      let turns = 0;
      for (let cell = 0; cell < 120; cell++) {
        const d = m.entry[cell]!;
        if (d < 0) continue;
        const [dx, dy] = STEPS[d]!;
        const x = cell % 12;
        const y = Math.floor(cell / 12);
        const parent = ((y - dy + 10) % 10) * 12 + ((x - dx + 12) % 12);
        const came = m.entry[parent]!;
        if (came < 0 || came === d) continue;
        const [ax, ay] = STEPS[came]!;
        const ahead = ((Math.floor(parent / 12) + ay + 10) % 10) * 12 + ((parent % 12) + ax + 12) % 12;
        if (m.visit[ahead]! > m.visit[cell]!) turns++;
      }
      return turns;
    };
    expect(turnsPastFreeCells(1)).toBe(0);
    expect(turnsPastFreeCells(0)).toBeGreaterThan(5);
  });
});

describe("the other generators' rules", () => {
  it("Stacked bricks have no shift and one course; a third's bond on 8-pixel bricks shifts by 3 and repeats after 8", () => {
    expect(bond(8, 3)).toEqual({ shift: 0, period: 1 });
    expect(bond(8, 1)).toEqual({ shift: 3, period: 8 });
    expect(bond(8, 0)).toEqual({ shift: 4, period: 2 });
    const stacked = bricks.make({ s: 4, a: 2, b: 3, seed: 1 }, ctx(), false);
    expect(rowsOf(stacked)).toEqual(["########", "#.......", "#.......", "#......."]);
    const third = bricks.make({ s: 4, a: 2, b: 1, seed: 1 }, ctx(), false);
    expect([third.w, third.h]).toEqual([8, 32]);
    // The joint of course k at the column where (x + 3k) mod 8 = 0.
    const joints = Array.from({ length: 8 }, (_, k) => rowsOf(third)[4 * k + 1]!.indexOf("#"));
    expect(joints).toEqual([0, 5, 2, 7, 4, 1, 6, 3]);
  });

  it("a Hilbert curve of order 1 is a U of 2 × 2 cells joined to the next square on its right", () => {
    const tile = hilbert.make({ s: 3, a: 1, b: 1, seed: 1 }, ctx(), false);
    expect(rowsOf(tile)).toEqual([
      "#...####",
      "#...#...",
      "#...#...",
      "#...#...",
      "#####...",
      "........",
      "........",
      "........",
    ]);
  });

  it("the fractals' digit rules: the carpet's middles, Cantor dust's corners, Pascal's triangle modulo 2", () => {
    const grid = (kind: number, order: number, w: number, h: number) =>
      Array.from({ length: h }, (_, j) => Array.from({ length: w }, (_, i) => (fractalSquare(kind, order, i, j) ? "#" : ".")).join(""));
    expect(grid(1, 1, 3, 3)).toEqual(["###", "#.#", "###"]);
    expect(grid(1, 2, 9, 9)[4]).toBe("#.#...#.#");
    expect(grid(1, 2, 9, 9)[1]).toBe("#.##.##.#");
    expect(grid(1, 2, 9, 9)[3]).toBe("###...###");
    expect(grid(2, 1, 3, 3)).toEqual(["#.#", "...", "#.#"]);
    expect(grid(2, 2, 9, 1)).toEqual(["#.#...#.#"]);
    const triangle = fractal.make({ s: 1, a: 0, b: 2, seed: 1 }, ctx(), false);
    expect(rowsOf(triangle)).toEqual(["...##...", "..####..", ".##..##.", "########"]);
    // The carpet and the dust stop dividing at order 5.
    expect(fractal.make({ s: 1, a: 1, b: 6, seed: 1 }, ctx(), false).w).toBe(243);
  });
});
