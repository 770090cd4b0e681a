// A perfect maze on a torus: a depth-first walk that runs straight on as often as it is asked to.

import { seededRandom } from "../hash";
import { cellBits, mod, tileSize, type GeneratedPattern } from "../pattern";

/** East, south, west, north. */
const STEPS: readonly (readonly [number, number])[] = [[1, 0], [0, 1], [-1, 0], [0, -1]];

export interface CarvedMaze {
  columns: number;
  rows: number;
  /** Per cell: open to its east neighbour, open to its south neighbour. */
  east: Uint8Array;
  south: Uint8Array;
  /** Per cell: the order it was reached in, and the direction it was entered by (−1 for the start). */
  visit: Int32Array;
  entry: Int8Array;
}

/** The maze's passages on a columns × rows torus, with `straight` the chance (0..1) of running on. */
export function carveMaze(columns: number, rows: number, seed: number, straight: number): CarvedMaze {
  const cells = columns * rows;
  const east = new Uint8Array(cells);
  const south = new Uint8Array(cells);
  const visit = new Int32Array(cells).fill(-1);
  const entry = new Int8Array(cells).fill(-1);
  const draw = seededRandom(seed, 1);
  const neighbour = (cell: number, d: number) => {
    const [dx, dy] = STEPS[d]!;
    const x = cell % columns;
    const y = (cell - x) / columns;
    return mod(y + dy, rows) * columns + mod(x + dx, columns);
  };
  const start = Math.floor(draw() * cells);
  let order = 0;
  visit[start] = order++;
  const stack = [start];
  while (stack.length > 0) {
    const cell = stack[stack.length - 1]!;
    const open = [0, 1, 2, 3].filter((d) => visit[neighbour(cell, d)] === -1);
    if (open.length === 0) {
      stack.pop();
      continue;
    }
    const came = entry[cell]!;
    const d = open.includes(came) && draw() < straight ? came : open[Math.floor(draw() * open.length)]!;
    const next = neighbour(cell, d);
    // The flag sits on the western or northern cell of the pair.
    if (d === 0) east[cell] = 1;
    else if (d === 1) south[cell] = 1;
    else if (d === 2) east[next] = 1;
    else south[next] = 1;
    visit[next] = order++;
    entry[next] = d;
    stack.push(next);
  }
  return { columns, rows, east, south, visit, entry };
}

export const maze: GeneratedPattern = {
  id: "maze",
  name: "Maze",
  title: "A perfect maze: every corridor reachable, by one way only",
  scale: { min: 1, max: 16, def: 2, title: "The corridors this many pixels wide" },
  a: { label: "Walls", title: "The walls this many pixels thick", min: 1, max: 16, def: 2, unit: " px" },
  b: { label: "Straight", title: "How long the corridors run straight before they turn", min: 0, max: 100, def: 30, unit: "%" },
  ramp: false,
  pitch: (s, a, _b, ax) => [s + a, (s + a) * ax],
  tiles: "Made for the picture, wrapping round seamlessly (a maze on a torus).",
  make({ s, a, b, seed }, ctx) {
    const p = s + a;
    const ph = p * ctx.ax;
    const wall = a * ctx.ax;
    const [w, h] = tileSize(p, ph, true, ctx);
    const columns = w / p;
    const rows = h / ph;
    const { east, south } = carveMaze(columns, rows, seed, b / 100);
    return cellBits(w, h, p, ph, (m, k, column, row) => {
      if (column < a && row < wall) return true;
      if (column < a) return !east[k * columns + mod(m - 1, columns)];
      if (row < wall) return !south[mod(k - 1, rows) * columns + m];
      return false;
    });
  },
};
