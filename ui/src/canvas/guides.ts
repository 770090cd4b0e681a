// Guides: lines laid over the picture at positions on the C64 screen (hires pixels across, raster
// lines down), where they lie on the canvas, how a dropped guide snaps to a character edge, the
// readout of a position, adding one from the menu, and the snapping tools get from them.

import type { Guide } from "../engine/document";
import type { Pic } from "../client/picture";
import type { CanvasGeometry } from "./geometry";

export const MAX_GUIDES = 100;
/** CSS pixels: a guide is grabbed this close, dragged after this much movement, snapped this far. */
export const GRAB_REACH = 4.5;
export const DRAG_START = 3;
export const SNAP_REACH = 6;
/** Character rows begin at this raster line. */
export const FIRST_ROW_LINE = 51;

export const TOO_MANY_GUIDES = `A picture keeps at most ${MAX_GUIDES} guides: remove one first (drag it off the picture).`;
export const GUIDE_THERE = "There’s a guide there already.";
export const PUT_ONTO = "Put onto another guide: the two are one now.";

export type Axis = Guide["axis"];

/** One axis of the picture on the screen: from `start` to `end` in steps of one picture pixel. */
export interface Span {
  start: number;
  end: number;
  step: number;
}

type SpanPicture = Pick<Pic, "w" | "h" | "px" | "screen" | "frame">;

function finite(v: unknown): v is number {
  return typeof v === "number" && Number.isFinite(v);
}

/** The picture's top left on the screen: the render's screen record, else after the FLI band on line 51. */
export function screenOrigin(pic: SpanPicture): { left: number; top: number } {
  const band = pic.frame?.band ?? 0;
  return {
    left: finite(pic.screen?.left) ? pic.screen.left : band * pic.px[0],
    top: finite(pic.screen?.top) ? pic.screen.top : FIRST_ROW_LINE,
  };
}

export function spanOf(pic: SpanPicture, axis: Axis): Span {
  const { left, top } = screenOrigin(pic);
  return axis === "x"
    ? { start: left, end: left + pic.w * pic.px[0], step: pic.px[0] }
    : { start: top, end: top + pic.h * pic.px[1], step: pic.px[1] };
}

/** CSS pixels per screen unit along an axis. */
export function cssPerUnit(geom: CanvasGeometry, pic: Pick<Pic, "px">, axis: Axis): number {
  return axis === "x" ? geom.sw / pic.px[0] : geom.sh / pic.px[1];
}

/** A guide's position on the canvas, in CSS pixels from its left or top. */
export function guideOnCanvas(geom: CanvasGeometry, pic: SpanPicture, axis: Axis, at: number): number {
  const span = spanOf(pic, axis);
  return (axis === "x" ? geom.ox : geom.oy) + (at - span.start) * cssPerUnit(geom, pic, axis);
}

/** A canvas position (CSS pixels) in screen units along an axis. */
export function unitsAt(geom: CanvasGeometry, pic: SpanPicture, axis: Axis, css: number): number {
  const span = spanOf(pic, axis);
  return span.start + (css - (axis === "x" ? geom.ox : geom.oy)) / cssPerUnit(geom, pic, axis);
}

export function isCharEdge(axis: Axis, at: number): boolean {
  return (axis === "x" ? at : at - FIRST_ROW_LINE) % 8 === 0;
}

/** The position rounded to the span's step. */
export function onStep(span: Span, q: number): number {
  return span.start + Math.round((q - span.start) / span.step) * span.step;
}

function nearestEdge(axis: Axis, q: number): number {
  const base = axis === "x" ? 0 : FIRST_ROW_LINE;
  return base + Math.round((q - base) / 8) * 8;
}

/**
 * Where a dragged guide lands for the pointer at q (screen units): on the nearest character edge
 * with Shift or within reach (6 CSS pixels, at most one step), else on the span's step.
 */
export function dropAt(span: Span, axis: Axis, q: number, cssPer: number, shift: boolean): number {
  const edge = onStep(span, nearestEdge(axis, q));
  const reach = Math.min(SNAP_REACH / cssPer, span.step);
  return shift || Math.abs(q - edge) <= reach ? edge : onStep(span, q);
}

export function outsideSpan(span: Span, at: number): boolean {
  return at < span.start || at > span.end;
}

function decimal(v: number): string {
  return String(Math.round(v * 10) / 10);
}

/** "x 40 · column 5", "y 8 · line 59 · row 1". */
export function readout(pic: SpanPicture, axis: Axis, at: number): string {
  const span = spanOf(pic, axis);
  const i = decimal((at - span.start) / span.step);
  if (axis === "x") return `x ${i}${isCharEdge("x", at) ? ` · column ${at / 8}` : ""}`;
  const frame = pic.screen?.frame_lines;
  const line = finite(frame) && at >= frame ? at - frame : at;
  return `y ${i} · line ${line}${isCharEdge("y", at) ? ` · row ${(at - FIRST_ROW_LINE) / 8}` : ""}`;
}

/**
 * The place of a guide added from the menu: the character edge nearest the middle of the span,
 * then edges 8, 16, 24… away on either side (the higher first), the first free one; null when
 * every edge has a guide.
 */
export function menuGuideAt(span: Span, axis: Axis, taken: readonly number[]): number | null {
  const middle = nearestEdge(axis, (span.start + span.end) / 2);
  const inside = (at: number) => at >= span.start && at <= span.end;
  for (let d = 0; middle - d >= span.start - 8 || middle + d <= span.end + 8; d += 8) {
    for (const e of d === 0 ? [middle] : [middle + d, middle - d]) {
      const at = onStep(span, e);
      if (inside(at) && !taken.includes(at)) return at;
    }
  }
  return null;
}

/** What tools snap to: guide positions in picture pixels and the reach in picture pixels. */
export interface GuideSnap {
  xs: number[];
  ys: number[];
  tx: number;
  ty: number;
}

export function guideSnap(pic: SpanPicture, geom: CanvasGeometry, guides: readonly Guide[]): GuideSnap | undefined {
  if (guides.length === 0) return undefined;
  const picturePixels = (axis: Axis) => {
    const span = spanOf(pic, axis);
    return guides
      .filter((g) => g.axis === axis)
      .map((g) => (g.at - span.start) / span.step)
      .filter((v) => Number.isInteger(v));
  };
  return { xs: picturePixels("x"), ys: picturePixels("y"), tx: SNAP_REACH / geom.sw, ty: SNAP_REACH / geom.sh };
}

function nearestWithin(guides: readonly number[], f: number, reach: number): number | null {
  let best: number | null = null;
  for (const g of guides) if (Math.abs(g - f) <= reach && (best === null || Math.abs(g - f) < Math.abs(best - f))) best = g;
  return best;
}

/**
 * A dragged rectangle along one axis, from pixel a (fractional fa) to pixel b (fb), snapped to
 * the guides within reach t. A guide lies between pixels g − 1 and g.
 */
export function snapSpan(a: number, fa: number, b: number, fb: number, guides: readonly number[], t: number): [number, number] {
  const forward = b > a || (b === a && fb >= fa);
  const gs = nearestWithin(guides, fa, t);
  const ge = nearestWithin(guides, fb, t);
  const start = gs === null ? a : forward ? gs : gs - 1;
  const end = ge === null ? b : forward ? ge - 1 : ge;
  const sameWay = (s: number, e: number) => (forward ? e >= s : e <= s);
  for (const [s, e] of [[start, end], [a, end], [start, b]] as const) if (sameWay(s, e)) return [s, e];
  return [a, b];
}

/**
 * A placed piece of `size` pixels with its left (or top) pixel at x, along one axis: the nearer of
 * its two edges within reach of a guide goes onto it. `offset` is the pointer's fractional place in
 * its pixel less a half; an outline adds a pixel on both sides, an outline or a shadow on the far one.
 */
export function snapPiece(x: number, size: number, offset: number, guides: readonly number[], t: number, outline = false, shadow = false): number {
  const ref = x + offset;
  const nearGrow = outline ? 1 : 0;
  const farGrow = outline || shadow ? 1 : 0;
  const near = ref - nearGrow;
  const far = ref + size + farGrow;
  const gn = nearestWithin(guides, near, t);
  const gf = nearestWithin(guides, far, t);
  if (gn === null && gf === null) return x;
  if (gf === null || (gn !== null && Math.abs(gn - near) <= Math.abs(gf - far))) return gn! + nearGrow;
  return gf - size - farGrow;
}

/** The guide nearest a canvas point within reach, by its index in the list. */
export function guideNear(geom: CanvasGeometry, pic: SpanPicture, guides: readonly Guide[], x: number, y: number): number | null {
  let best: number | null = null;
  let bestD = Infinity;
  guides.forEach((g, i) => {
    const d = Math.abs((g.axis === "x" ? x : y) - guideOnCanvas(geom, pic, g.axis, g.at));
    if (d <= GRAB_REACH && d < bestD) {
      best = i;
      bestD = d;
    }
  });
  return best;
}
