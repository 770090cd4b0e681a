// The live gradient's line in numbers: where a click places it, which handle a press grabs, how a
// dragged end keeps its least length and its 15° steps, the readout, and the sun's height from the
// line's length. Points are fractional picture pixels; screen units are pixels times the pixel
// shape over its shorter side.

import { defaultGeometry, type Point } from "../paint/fills/fill_color";
import type { EdgeOptions, FillStyle } from "../paint/fills/fill_style";

export type Line = { a: Point; b: Point };
export type Shape = readonly [number, number];

/** The pixel shape as screen units: each side over the shorter one. */
export function unitScale(shape: Shape): [number, number] {
  const m = Math.min(shape[0], shape[1]) || 1;
  return [shape[0] / m, shape[1] / m];
}

/** The vector from a to b in screen units. */
export function screenVector(line: Line, shape: Shape): [number, number] {
  const [ux, uy] = unitScale(shape);
  return [(line.b[0] - line.a[0]) * ux, (line.b[1] - line.a[1]) * uy];
}

export function screenLength(line: Line, shape: Shape): number {
  return Math.hypot(...screenVector(line, shape));
}

/** The line's screen angle in whole degrees 0..359 (0 points right, 90 down). */
export function lineAngle(line: Line, shape: Shape): number {
  const [vx, vy] = screenVector(line, shape);
  const degrees = Math.round((Math.atan2(vy, vx) * 180) / Math.PI);
  return ((degrees % 360) + 360) % 360;
}

/** The point `length` screen units from `from` at `degrees`. */
export function pointAlong(from: Point, degrees: number, length: number, shape: Shape): Point {
  const [ux, uy] = unitScale(shape);
  const t = (degrees * Math.PI) / 180;
  return [from[0] + (Math.cos(t) * length) / ux, from[1] + (Math.sin(t) * length) / uy];
}

/** An edge gradient's width is counted on the screen for round rings or from one side, else in pixel steps. */
function edgeOnScreen(edge: Pick<EdgeOptions, "rings" | "from">): boolean {
  return edge.rings === "round" || edge.from === "one";
}

/** The width an edge gradient's line gives: its length in the edge's own units. */
export function edgeWidthOf(line: Line, edge: Pick<EdgeOptions, "rings" | "from">, shape: Shape): number {
  if (edgeOnScreen(edge)) return screenLength(line, shape);
  return Math.hypot(line.b[0] - line.a[0], line.b[1] - line.a[1]);
}

/** The end b of an edge gradient's line from a: along `angle` for `width`. */
export function edgeEnd(a: Point, angle: number, edge: Pick<EdgeOptions, "rings" | "from" | "width">, shape: Shape): Point {
  if (edgeOnScreen(edge)) return pointAlong(a, angle, edge.width, shape);
  const t = (angle * Math.PI) / 180;
  return [a[0] + Math.cos(t) * edge.width, a[1] + Math.sin(t) * edge.width];
}

/**
 * Where a click places a gradient: an edge gradient from the press along its angle for its width;
 * the others by the default geometry of the region's box, a linear one from A to B and the rest
 * from the box's centre to B.
 */
export function firstLine(style: Pick<FillStyle, "kind" | "angle" | "edge">, press: Point, box: [number, number, number, number], shape: Shape): Line {
  if (style.kind === "edge") return { a: [...press], b: edgeEnd(press, style.angle, style.edge, shape) };
  const { a, b } = defaultGeometry({ kind: style.kind === "linear" ? "linear" : "radial", angle: style.angle }, shape, box);
  return { a, b };
}

/** Half the pixel's longer side, in screen units: the shortest a line may be. */
export function leastLength(shape: Shape): number {
  const [ux, uy] = unitScale(shape);
  return Math.max(ux, uy) / 2;
}

/**
 * A dragged end put at `to`, kept at least the least length from the fixed end (along the way it
 * points, or the line's own way when it lies on the fixed end) and, with Shift, turned to whole 15°.
 */
export function placeEnd(fixed: Point, to: Point, before: Point, shape: Shape, shift: boolean): Point {
  const [ux, uy] = unitScale(shape);
  let vx = (to[0] - fixed[0]) * ux;
  let vy = (to[1] - fixed[1]) * uy;
  let length = Math.hypot(vx, vy);
  if (length < 1e-9) {
    vx = (before[0] - fixed[0]) * ux;
    vy = (before[1] - fixed[1]) * uy;
    length = 0;
    if (Math.hypot(vx, vy) < 1e-9) vx = 1;
  }
  let angle = Math.atan2(vy, vx);
  if (shift) angle = Math.round(angle / (Math.PI / 12)) * (Math.PI / 12);
  const keep = Math.max(leastLength(shape), length);
  return [fixed[0] + (Math.cos(angle) * keep) / ux, fixed[1] + (Math.sin(angle) * keep) / uy];
}

/** The line turned round a to a new angle, its length kept. */
export function turnLine(line: Line, degrees: number, shape: Shape): Line {
  return { a: line.a, b: pointAlong(line.a, degrees, screenLength(line, shape), shape) };
}

export type Grab = { what: "a" | "b"; offset: Point } | { what: "move" } | null;

/** Screen pixels between two picture points, at the canvas's scale. */
function screenDistance(p: Point, q: Point, scale: readonly [number, number]): number {
  return Math.hypot((p[0] - q[0]) * scale[0], (p[1] - q[1]) * scale[1]);
}

export const HANDLE_REACH = 9;
export const LINE_REACH = 5;

/** The visible part of the picture's plane: x0, y0, x1, y1 in picture pixels. */
export type ViewBox = readonly [number, number, number, number];

/** Where a handle shows: its point, held 8 screen pixels inside the view when it lies outside. */
export function handlePoint(at: Point, scale: readonly [number, number], view: ViewBox | undefined): { at: Point; outside: boolean } {
  if (!view) return { at, outside: false };
  const mx = 8 / (scale[0] || 1);
  const my = 8 / (scale[1] || 1);
  const x = Math.min(view[2] - mx, Math.max(view[0] + mx, at[0]));
  const y = Math.min(view[3] - my, Math.max(view[1] + my, at[1]));
  const outside = at[0] < view[0] || at[1] < view[1] || at[0] > view[2] || at[1] > view[3];
  return { at: outside ? [x, y] : at, outside };
}

/** What a press at p grabs: the nearer handle within 9 screen pixels (a on a tie), else the line within 5. */
export function grabAt(line: Line, p: Point, scale: readonly [number, number], view?: ViewBox): Grab {
  const da = screenDistance(p, handlePoint(line.a, scale, view).at, scale);
  const db = screenDistance(p, handlePoint(line.b, scale, view).at, scale);
  if (Math.min(da, db) <= HANDLE_REACH) {
    const what = da <= db ? "a" : "b";
    const end = line[what];
    return { what, offset: [end[0] - p[0], end[1] - p[1]] };
  }
  // The distance to the segment, on the screen.
  const ax = line.a[0] * scale[0];
  const ay = line.a[1] * scale[1];
  const vx = line.b[0] * scale[0] - ax;
  const vy = line.b[1] * scale[1] - ay;
  const px = p[0] * scale[0] - ax;
  const py = p[1] * scale[1] - ay;
  const v2 = vx * vx + vy * vy;
  const t = v2 === 0 ? 0 : Math.max(0, Math.min(1, (px * vx + py * vy) / v2));
  return Math.hypot(px - t * vx, py - t * vy) <= LINE_REACH ? { what: "move" } : null;
}

/** The sun's height from its line's length L in screen units: round(atan(32 / L)), with Shift whole 5°, 10..80. */
export function sunHeightOf(length: number, shift: boolean): number {
  const degrees = (Math.atan2(32, Math.max(1e-9, length)) * 180) / Math.PI;
  const h = shift ? Math.round(degrees / 5) * 5 : Math.round(degrees);
  return Math.min(80, Math.max(10, h));
}

/** The sun's line for a height: a 32 / tan(height) screen units before b along the line. */
export function sunLine(line: Line, height: number, shape: Shape): Line {
  const [vx, vy] = screenVector(line, shape);
  const angle = Math.hypot(vx, vy) < 1e-9 ? 0 : (Math.atan2(vy, vx) * 180) / Math.PI;
  const length = 32 / Math.tan((height * Math.PI) / 180);
  return { a: pointAlong(line.b, angle + 180, length, shape), b: line.b };
}
