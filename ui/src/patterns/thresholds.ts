// The dither thresholds: a number between 0 and 1 at every pattern position, from ordered tables
// on square and on wide pixels, clustered dots, lines, blue noise and white noise. A level above
// the threshold takes the upper (or first) colour. Everything is a table look-up or a hash of the
// coordinates, so a tool may ask once a pixel during a stroke.

import { blueRanking } from "./blue_noise";
import { patternColumn, type PatternGrid } from "./pattern_grid";

/** A table of thresholds, row by row. */
export interface ThresholdTable {
  h: number;
  t: Float64Array;
  w: number;
}

/** Thresholds (rank + 0.5) / levels; levels are the table's entries unless given. */
export function fromRanks(rows: readonly (readonly number[])[], levels?: number): ThresholdTable {
  const h = rows.length;
  const w = rows[0]?.length ?? 0;
  const n = levels ?? w * h;
  return { h, w, t: Float64Array.from(rows.flat(), (rank) => (rank + 0.5) / n) };
}

/** The Bayer ranks from the doubling rule, starting at the 1 × 1 rank 0. */
export function bayerRanks(size: number): number[][] {
  let m = [[0]];
  const corner = [
    [0, 2],
    [3, 1],
  ];
  for (let n = 1; n < size; n *= 2) {
    const from = m;
    m = Array.from({ length: 2 * n }, (_, a) =>
      Array.from({ length: 2 * n }, (_, r) => 4 * from[a % n]![r % n]! + corner[Math.floor(a / n)]![Math.floor(r / n)]!),
    );
  }
  return m;
}

const R4 = [0, 2, 1, 3];
const R8 = [0, 4, 2, 6, 1, 5, 3, 7];
const grid4 = (rank: (row: number, column: number) => number) =>
  Array.from({ length: 4 }, (_, row) => Array.from({ length: 4 }, (_, column) => rank(row, column)));

function direct(rows: number[][]): ThresholdTable {
  return { h: rows.length, w: rows[0]!.length, t: Float64Array.from(rows.flat()) };
}

function squareTables(): Record<string, ThresholdTable> {
  const checker = direct([
    [0.25, 0.75],
    [0.75, 0.25],
  ]);
  return {
    bayer2: fromRanks(bayerRanks(2)),
    bayer4: fromRanks(bayerRanks(4)),
    bayer8: fromRanks(bayerRanks(8)),
    checker,
    hand: checker,
    hand4: direct(grid4((e, s) => [0.125, 0.625, 0.375, 0.875][(s + e) % 4]!)),
    cluster4: fromRanks([
      [12, 5, 6, 13],
      [4, 0, 1, 7],
      [11, 3, 2, 8],
      [15, 10, 9, 14],
    ]),
    cluster8: fromRanks([
      [24, 10, 12, 26, 35, 47, 49, 37],
      [8, 0, 2, 14, 45, 59, 61, 51],
      [22, 6, 4, 16, 43, 57, 63, 53],
      [30, 20, 18, 28, 33, 41, 55, 39],
      [34, 46, 48, 36, 25, 11, 13, 27],
      [44, 58, 60, 50, 9, 1, 3, 15],
      [42, 56, 62, 52, 23, 7, 5, 17],
      [32, 40, 54, 38, 31, 21, 19, 29],
    ]),
    hlines: fromRanks(grid4((row, column) => 4 * R4[row]! + R4[column]!)),
    vlines: fromRanks(grid4((row, column) => 4 * R4[column]! + R4[row]!)),
    diag: fromRanks(grid4((row, column) => 4 * R4[(column + row) % 4]! + R4[row]!)),
  };
}

type WideMethod = "bayer2" | "bayer4" | "bayer8";

function wideTables(): Record<"diagonal" | "rows", Record<WideMethod, ThresholdTable>> {
  return {
    diagonal: {
      bayer2: fromRanks(
        [
          [0, 2, 1, 3],
          [2, 0, 3, 1],
          [1, 3, 0, 2],
          [3, 1, 2, 0],
        ],
        4,
      ),
      bayer4: fromRanks([
        [0, 8, 6, 12],
        [10, 2, 14, 4],
        [7, 13, 1, 9],
        [15, 5, 11, 3],
      ]),
      bayer8: fromRanks([
        [0, 32, 16, 50, 6, 36, 20, 54],
        [62, 28, 42, 9, 57, 25, 44, 12],
        [22, 52, 2, 34, 19, 49, 5, 38],
        [46, 10, 59, 27, 41, 14, 61, 30],
        [7, 37, 21, 55, 1, 33, 17, 51],
        [56, 24, 45, 13, 63, 29, 43, 8],
        [18, 48, 4, 39, 23, 53, 3, 35],
        [40, 15, 60, 31, 47, 11, 58, 26],
      ]),
    },
    rows: {
      bayer2: fromRanks(R4.map((r) => [r])),
      bayer4: fromRanks(grid4((row, column) => 4 * R4[row]! + R4[column]!)),
      bayer8: fromRanks(Array.from({ length: 8 }, (_, row) => Array.from({ length: 8 }, (_, column) => 8 * R8[row]! + R8[column]!))),
    },
  };
}

let square: Record<string, ThresholdTable> | null = null;
let wide: ReturnType<typeof wideTables> | null = null;

/** The square table of a method; a method outside the tables is taken as bayer4. */
export function squareTable(method: string): ThresholdTable {
  square ??= squareTables();
  return square[method] ?? square.bayer4!;
}

function mod(v: number, n: number): number {
  return ((v % n) + n) % n;
}

export function tableAt(table: ThresholdTable, column: number, row: number): number {
  return table.t[mod(row, table.h) * table.w + mod(column, table.w)]!;
}

/** White noise: a hash of the pattern coordinates (32-bit products keeping their low 32 bits). */
export function whiteNoise(x: number, y: number): number {
  let a = (Math.imul(x, 668265261) ^ Math.imul(y, 374761393)) >>> 0;
  a = Math.imul(a ^ (a >>> 15), 2246822507) >>> 0;
  a = Math.imul(a ^ (a >>> 13), 3266489909) >>> 0;
  a = (a ^ (a >>> 16)) >>> 0;
  return (a + 0.5) / 4294967297;
}

/** The blue-noise threshold at pattern coordinates, of the square or the wide ranking. */
export function blueAt(which: "square" | "wide", column: number, row: number): number {
  return blueRanking(which)[(row & 63) * 64 + (column & 63)]!;
}

/** The threshold at pattern coordinates: the wide-pixel table where the grid is wide and the method has one. */
export function thresholdAt(grid: Pick<PatternGrid, "wide" | "pattern">, method: string, column: number, row: number): number {
  if (method === "none") return 0.5;
  if (method === "noise") return whiteNoise(column, row);
  if (method === "blue") return blueAt(grid.wide ? "wide" : "square", column, row);
  if (grid.wide && grid.pattern !== "classic" && (method === "bayer2" || method === "bayer4" || method === "bayer8")) {
    wide ??= wideTables();
    return tableAt(wide[grid.pattern][method], column, row);
  }
  return tableAt(squareTable(method), column, row);
}

const SQUEEZE: Readonly<Record<string, number>> = { hand: 0.5, hand4: 0.7 };

/** `thresholdAt` with the hand-shaded squeeze, so that their checker seams stay short. */
export function ditherThreshold(grid: Pick<PatternGrid, "wide" | "pattern">, method: string, column: number, row: number): number {
  const t = thresholdAt(grid, method, column, row);
  const c = SQUEEZE[method];
  return c === undefined ? t : 0.5 - c / 2 + c * t;
}

/** The threshold at picture pixel (x, y); without the squeeze for the plain dither fill. */
export function pictureThreshold(
  grid: Pick<PatternGrid, "gx" | "tie" | "band" | "wide" | "pattern">,
  method: string,
  x: number,
  y: number,
  squeeze = true,
): number {
  const column = patternColumn(grid, x, y);
  return squeeze ? ditherThreshold(grid, method, column, y) : thresholdAt(grid, method, column, y);
}
