// Drawing lines into a tile: an implicit curve that passes through a pixel, whole-number contours
// of a field, and straight lines that wrap round the tile.

import { mod } from "./pattern";

/** The curve t = 0 passes through the pixel; gx and gy are how much t changes a pixel across and down. */
export function lineHit(t: number, gx: number, gy: number): boolean {
  return Math.abs(t) < 0.5 * Math.max(Math.abs(gx), Math.abs(gy));
}

/** A line wherever t crosses a whole number. */
export function contourHit(t: number, gx: number, gy: number): boolean {
  return lineHit(t - Math.round(t), gx, gy);
}

/** Bresenham's line from (x0, y0) to (x1, y1), both ends set, every pixel taken modulo the tile. */
export function wrapLine(bits: Uint8Array, w: number, h: number, x0: number, y0: number, x1: number, y1: number): void {
  const dx = Math.abs(x1 - x0);
  const dy = -Math.abs(y1 - y0);
  const sx = x0 < x1 ? 1 : -1;
  const sy = y0 < y1 ? 1 : -1;
  let err = dx + dy;
  let x = x0;
  let y = y0;
  for (;;) {
    bits[mod(y, h) * w + mod(x, w)] = 1;
    if (x === x1 && y === y1) return;
    const e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}
