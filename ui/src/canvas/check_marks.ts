// The marks of the checks over the picture: strays and specks ringed in their colours, jaggies
// boxed and filled, each box a little larger than its pixels so small pixels stay visible.

import type { CanvasGeometry } from "./geometry";
import type { Jaggy } from "./jaggies";
import type { StraysResult } from "./strays";

export const STRAY_COLOUR = "#3ee6ff";
export const SPECK_COLOUR = "#ffae3a";
export const JAGGY_COLOUR = "#ffe14d";
const JAGGY_FILL = "rgba(255,225,77,.28)";

type Box = [number, number, number, number];

function boxOf(w: number, pixels: readonly number[]): Box {
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const i of pixels) {
    const x = i % w;
    const y = Math.floor(i / w);
    x0 = Math.min(x0, x);
    y0 = Math.min(y0, y);
    x1 = Math.max(x1, x + 1);
    y1 = Math.max(y1, y + 1);
  }
  return [x0, y0, x1, y1];
}

function strokeBoxes(g: CanvasRenderingContext2D, geom: CanvasGeometry, boxes: readonly Box[], pad: number, colour: string, fill?: string): void {
  if (boxes.length === 0) return;
  const rects = boxes.map(([x0, y0, x1, y1]) => {
    const left = Math.round(geom.ox + x0 * geom.sw - pad) + 0.5;
    const top = Math.round(geom.oy + y0 * geom.sh - pad) + 0.5;
    const right = Math.round(geom.ox + x1 * geom.sw + pad) - 0.5;
    const bottom = Math.round(geom.oy + y1 * geom.sh + pad) - 0.5;
    return [left, top, right - left, bottom - top] as const;
  });
  g.save();
  if (fill) {
    g.fillStyle = fill;
    for (const r of rects) g.fillRect(...r);
  }
  for (const [width, style] of [[3, "rgba(0,0,0,.7)"], [1.5, colour]] as const) {
    g.lineWidth = width;
    g.strokeStyle = style;
    g.beginPath();
    for (const r of rects) g.rect(...r);
    g.stroke();
  }
  g.restore();
}

export function strayPad(geom: CanvasGeometry): number {
  return Math.max(1, Math.round(3 - Math.min(geom.sw, geom.sh) / 3));
}

export function jaggyPad(geom: CanvasGeometry): number {
  return Math.max(1, Math.round(2 - Math.min(geom.sw, geom.sh) / 4));
}

export function drawStrayMarks(g: CanvasRenderingContext2D, geom: CanvasGeometry, w: number, result: StraysResult): void {
  const pad = strayPad(geom);
  strokeBoxes(g, geom, result.strays.map((i) => boxOf(w, [i])), pad, STRAY_COLOUR);
  strokeBoxes(g, geom, result.specks.map((pair) => boxOf(w, pair)), pad, SPECK_COLOUR);
}

export function drawJaggyMarks(g: CanvasRenderingContext2D, geom: CanvasGeometry, w: number, jaggies: readonly Jaggy[]): void {
  strokeBoxes(g, geom, jaggies.map((j) => boxOf(w, j.idx)), jaggyPad(geom), JAGGY_COLOUR, JAGGY_FILL);
}
