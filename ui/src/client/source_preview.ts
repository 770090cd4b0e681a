// The framed source for the source and compare views. Turning or mirroring the framing needs no
// new preview from the engine: the cached bitmap is drawn again through the change of framing.

import type { FrameSettings } from "../engine/settings";
import type { SourceInfo } from "../engine/shell";

export type Framing = Pick<FrameSettings, "rotate" | "flip_h" | "flip_v">;

/** A drawable picture of the page (a canvas), or a plain record under test. */
export interface PreviewBitmap {
  readonly width: number;
  readonly height: number;
}

/** x' = a·x + c·y + e, y' = b·x + d·y + f, as a 2D canvas takes it. */
export type Matrix = [a: number, b: number, c: number, d: number, e: number, f: number];

export interface RedrawPlan {
  /** The new bitmap's size. */
  width: number;
  height: number;
  /** From the cached bitmap's pixels to the new bitmap's. */
  matrix: Matrix;
  /** The corners of the turned source rectangle in the new bitmap; outside it stays matte. */
  clip: [number, number][];
}

export interface PreviewBitmaps {
  fromRgba(w: number, h: number, rgba: Uint8Array): PreviewBitmap;
  redraw(cached: PreviewBitmap, plan: RedrawPlan, matte: string): PreviewBitmap;
}

const QUARTER_TOLERANCE = 1e-9;
const RADIANS_PER_DEGREE = 0.017453292519943295;

function normalAngle(degrees: number): number {
  const a = degrees % 360;
  return a < 0 ? a + 360 : a;
}

/** The size of a w × h picture turned by the framing's angle, as the engine sizes it. */
export function rotatedSize(w: number, h: number, degrees: number): [number, number] {
  const a = normalAngle(degrees);
  if (a === 0 || Math.abs(a - 180) < QUARTER_TOLERANCE) return [w, h];
  if (Math.abs(a - 90) < QUARTER_TOLERANCE || Math.abs(a - 270) < QUARTER_TOLERANCE) return [h, w];
  const t = a * RADIANS_PER_DEGREE;
  const cos = Math.abs(Math.cos(t));
  const sin = Math.abs(Math.sin(t));
  return [Math.max(1, Math.ceil(cos * w + sin * h)), Math.max(1, Math.ceil(sin * w + cos * h))];
}

function multiply(m: Matrix, n: Matrix): Matrix {
  // m after n.
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

function invert(m: Matrix): Matrix {
  const det = m[0] * m[3] - m[1] * m[2];
  const a = m[3] / det;
  const b = -m[1] / det;
  const c = -m[2] / det;
  const d = m[0] / det;
  return [a, b, c, d, -(a * m[4] + c * m[5]), -(b * m[4] + d * m[5])];
}

export function apply(m: Matrix, [x, y]: [number, number]): [number, number] {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

/** Mirror first, then turn clockwise about the centre, as the engine frames the source. */
function framingMatrix(w: number, h: number, framing: Framing, out: [number, number]): Matrix {
  const a = normalAngle(framing.rotate);
  const quarter = Math.round(a / 90);
  const exact = Math.abs(a - quarter * 90) < QUARTER_TOLERANCE;
  const t = (exact ? quarter * 90 : a) * RADIANS_PER_DEGREE;
  const cos = exact ? [1, 0, -1, 0][quarter % 4]! : Math.cos(t);
  const sin = exact ? [0, 1, 0, -1][quarter % 4]! : Math.sin(t);
  const fx = framing.flip_h ? -1 : 1;
  const fy = framing.flip_v ? -1 : 1;
  const centre: Matrix = [1, 0, 0, 1, -w / 2, -h / 2];
  const mirror: Matrix = [fx, 0, 0, fy, 0, 0];
  const turn: Matrix = [cos, sin, -sin, cos, 0, 0];
  const place: Matrix = [1, 0, 0, 1, out[0] / 2, out[1] / 2];
  return multiply(place, multiply(turn, multiply(mirror, centre)));
}

/**
 * How to draw the new preview from a cached one. `source` is the source picture's size, `full` the
 * cached preview's turned size at full scale; the cached bitmap may be scaled down from it.
 */
export function redrawPlan(
  source: [number, number],
  cached: { bitmap: PreviewBitmap; framing: Framing; full: [number, number] },
  next: Framing,
): RedrawPlan {
  const scale = cached.full[0] > 0 ? cached.bitmap.width / cached.full[0] : 1;
  const sw = source[0] * scale;
  const sh = source[1] * scale;
  const [width, height] = rotatedSize(Math.max(1, Math.round(sw)), Math.max(1, Math.round(sh)), next.rotate);
  const before = framingMatrix(sw, sh, cached.framing, [cached.bitmap.width, cached.bitmap.height]);
  const after = framingMatrix(sw, sh, next, [width, height]);
  const corners: [number, number][] = [
    [0, 0],
    [sw, 0],
    [sw, sh],
    [0, sh],
  ];
  return { width, height, matrix: multiply(after, invert(before)), clip: corners.map((p) => apply(after, p)) };
}

/** The preview's key: what needs a new picture from the engine. */
export function previewKey(source: SourceInfo, frame: FrameSettings): string {
  return [source.name, `${source.w}x${source.h}`, frame.matte].join("|");
}

/** The key with the framing that a local redraw can follow. */
export function previewFullKey(source: SourceInfo, frame: FrameSettings): string {
  return [previewKey(source, frame), frame.rotate, frame.flip_h, frame.flip_v].join("|");
}

export function framingOf(frame: FrameSettings): Framing {
  return { rotate: frame.rotate, flip_h: frame.flip_h, flip_v: frame.flip_v };
}
