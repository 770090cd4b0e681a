// Tiles of units, each unit part of a brick or a stone by its label: mortar where two labels meet.

import { mod, tileSize, type GeneratedContext, type GeneratedTile } from "./pattern";

/**
 * The tile as a grid of units of uw × uh pixels: a unit's left column is mortar where its label
 * differs from its left neighbour's, its top row where it differs from the upper one's, its top
 * left corner also where it differs from the upper left one's (neighbours wrapping round the tile).
 */
export function mortarLines(w: number, h: number, uw: number, uh: number, label: (column: number, row: number) => number): GeneratedTile {
  const columns = Math.max(1, Math.round(w / uw));
  const rows = Math.max(1, Math.round(h / uh));
  const labels = new Float64Array(columns * rows);
  for (let r = 0; r < rows; r++) for (let c = 0; c < columns; c++) labels[r * columns + c] = label(c, r);
  const of = (c: number, r: number) => labels[mod(r, rows) * columns + mod(c, columns)]!;
  const bits = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    const r = Math.floor(y / uh);
    const top = y - r * uh === 0;
    for (let x = 0; x < w; x++) {
      const c = Math.floor(x / uw);
      const left = x - c * uw === 0;
      const own = of(c, r);
      const mortar = (left && own !== of(c - 1, r)) || (top && own !== of(c, r - 1)) || (left && top && own !== of(c - 1, r - 1));
      if (mortar) bits[y * w + x] = 1;
    }
  }
  return { w, h, bits };
}

export const FLAT = 0;
export const UPRIGHT = 1;

/** Names a brick by a unit of it and its orientation, in units wrapping round the tile. */
export type BrickLabel = (column: number, row: number, orientation: number) => number;

/** The label of the brick with a unit at (column, row) on a tile of columns × rows units. */
export function brickLabel(columns: number, rows: number, column: number, row: number, orientation: number): number {
  return (mod(row, rows) * columns + mod(column, columns)) * 2 + orientation;
}

/**
 * Units of s pixels by s × ax rows, a repeating tile of across × down of them; `label` gives each
 * unit its brick through `brickLabel`.
 */
export function unitLayout(
  s: number,
  across: number,
  down: number,
  ctx: GeneratedContext,
  label: (column: number, row: number, brickLabel: BrickLabel) => number,
): GeneratedTile {
  const uh = s * ctx.ax;
  const [w, h] = tileSize(across * s, down * uh, false, ctx);
  const columns = w / s;
  const rows = h / uh;
  const brick: BrickLabel = (column, row, orientation) => brickLabel(columns, rows, column, row, orientation);
  return mortarLines(w, h, s, uh, (c, r) => label(c, r, brick));
}
