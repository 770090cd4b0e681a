// The lightness curve as the engine evaluates it (a monotone cubic through the points), computed in
// single precision step by step as the engine does, so the drawn curve is the one the picture gets;
// and the edits the curve editor makes to its points.

import type { CurvePoint } from "../engine/settings";

const f = Math.fround;

function clamp01(v: number): number {
  return Math.min(1, Math.max(0, v));
}

/** The slope of the curve at each point; secants with a sign change or a flat run give 0. */
export function curveTangents(curve: readonly CurvePoint[]): number[] {
  const n = curve.length;
  if (n < 2) return new Array<number>(n).fill(0);
  const x = curve.map((p) => f(p[0]));
  const y = curve.map((p) => f(p[1]));
  const d: number[] = [];
  for (let k = 0; k + 1 < n; k++) d.push(f(f(y[k + 1]! - y[k]!) / f(x[k + 1]! - x[k]!)));
  const m = new Array<number>(n).fill(0);
  m[0] = d[0]!;
  m[n - 1] = d[n - 2]!;
  for (let k = 1; k + 1 < n; k++) m[k] = f(d[k - 1]! * d[k]!) > 0 ? f(f(d[k - 1]! + d[k]!) * 0.5) : 0;
  for (let k = 0; k + 1 < n; k++) {
    const dk = d[k]!;
    if (dk === 0) {
      m[k] = 0;
      m[k + 1] = 0;
      continue;
    }
    const alpha = f(m[k]! / dk);
    const beta = f(m[k + 1]! / dk);
    const sum = f(f(alpha * alpha) + f(beta * beta));
    if (sum > 9) {
      const tau = f(3 / f(Math.sqrt(sum)));
      m[k] = f(f(tau * alpha) * dk);
      m[k + 1] = f(f(tau * beta) * dk);
    }
  }
  return m;
}

/** The curve's output at x, in 0..1; without a curve, x itself held to 0..1. */
export function evalToneCurve(curve: readonly CurvePoint[], tangents: readonly number[], xIn: number): number {
  const x = f(xIn);
  if (curve.length < 2) return clamp01(x);
  const first = curve[0]!;
  const last = curve[curve.length - 1]!;
  if (x <= f(first[0])) return f(first[1]);
  if (x >= f(last[0])) return f(last[1]);
  let k = 0;
  while (!(x < f(curve[k + 1]![0]))) k++;
  const x0 = f(curve[k]![0]);
  const y0 = f(curve[k]![1]);
  const y1 = f(curve[k + 1]![1]);
  const h = f(f(curve[k + 1]![0]) - x0);
  const t = f(f(x - x0) / h);
  const t2 = f(t * t);
  const t3 = f(t2 * t);
  const m0 = f(tangents[k] ?? 0);
  const m1 = f(tangents[k + 1] ?? 0);
  // The same order of operations as the engine, each step rounded to single precision.
  const a = f(f(f(f(2 * t3) - f(3 * t2)) + 1) * y0);
  const b = f(f(f(f(f(t3 - f(2 * t2)) + t) * h) * m0));
  const c = f(f(f(3 * t2) - f(2 * t3)) * y1);
  const e = f(f(f(t3 - t2) * h) * m1);
  return clamp01(f(f(f(a + b) + c) + e));
}

/** The curve as a function of x. */
export function toneCurveFunction(curve: readonly CurvePoint[]): (x: number) => number {
  const tangents = curveTangents(curve);
  return (x) => evalToneCurve(curve, tangents, x);
}

export const MAX_CURVE_POINTS = 16;
export const MIN_CURVE_GAP = 0.01;
/** A point's radius in the drawing's units, out of 100. */
export const POINT_RADIUS = 2.6;
export const HIT_RADIUS = (POINT_RADIUS * 1.8) / 100;
/** How far above or below the box an inner point goes off the curve. */
export const OFF_BOX = 0.08;

/** The points the editor shows: the curve's, or the two ends of the straight line. */
export function displayedPoints(curve: readonly CurvePoint[]): CurvePoint[] {
  return curve.length === 0 ? [[0, 0], [1, 1]] : curve.map((p) => [p[0], p[1]]);
}

/** The 101 samples of the drawn curve as an SVG path, y pointing down. */
export function curvePath(points: readonly CurvePoint[]): string {
  const fn = toneCurveFunction(points);
  const parts: string[] = [];
  for (let i = 0; i <= 100; i++) parts.push(`${i === 0 ? "M" : "L"}${i} ${(100 * (1 - fn(i / 100))).toFixed(2)}`);
  return parts.join(" ");
}

/** A pointer's position in curve coordinates, the box's edges being 0 and 1. */
export function toCurve(px: number, py: number, rect: { left: number; top: number; width: number; height: number }): CurvePoint {
  const x = ((px - rect.left) / rect.width) * 1.06 - 0.03;
  const y = 1 - (((py - rect.top) / rect.height) * 1.06 - 0.03);
  return [x, y];
}

/** The point nearest to (x, y) within the hit radius; ties keep the earlier point. */
export function hitPoint(points: readonly CurvePoint[], x: number, y: number): number | null {
  let best: number | null = null;
  let bestDistance = HIT_RADIUS;
  points.forEach((p, i) => {
    const distance = Math.hypot(p[0] - x, p[1] - y);
    if (distance <= bestDistance && (best === null || distance < bestDistance)) {
      best = i;
      bestDistance = distance;
    }
  });
  return best;
}

/** The points with (x, y) inserted in x order, or null when there is no room for it. */
export function addPoint(points: readonly CurvePoint[], x: number, y: number): { points: CurvePoint[]; at: number } | null {
  if (points.length >= MAX_CURVE_POINTS) return null;
  if (points.some((p) => Math.abs(p[0] - x) < MIN_CURVE_GAP)) return null;
  const point: CurvePoint = [clamp01(x), clamp01(y)];
  const out = points.map((p): CurvePoint => [p[0], p[1]]);
  let at = out.findIndex((p) => p[0] > point[0]);
  if (at < 0) at = out.length;
  out.splice(at, 0, point);
  return { points: out, at };
}

/** Point i moved to (x, y), kept 0.01 inside its neighbours and the box. */
export function movePoint(points: readonly CurvePoint[], i: number, x: number, y: number): CurvePoint[] {
  const out = points.map((p): CurvePoint => [p[0], p[1]]);
  const low = i > 0 ? out[i - 1]![0] + MIN_CURVE_GAP : 0;
  const high = i < out.length - 1 ? out[i + 1]![0] - MIN_CURVE_GAP : 1;
  out[i] = [Math.min(high, Math.max(low, clamp01(x))), clamp01(y)];
  return out;
}

/** Whether point i may be removed: the first and the last never are. */
export function isInner(points: readonly CurvePoint[], i: number): boolean {
  return i > 0 && i < points.length - 1;
}

export function removePoint(points: readonly CurvePoint[], i: number): CurvePoint[] {
  return isInner(points, i) ? points.filter((_, k) => k !== i).map((p): CurvePoint => [p[0], p[1]]) : points.map((p): CurvePoint => [p[0], p[1]]);
}

/** A point halfway across the widest gap (the first on a tie), on the curve. */
export function addInWidestGap(points: readonly CurvePoint[]): { points: CurvePoint[]; at: number } | null {
  if (points.length < 2) return null;
  let widest = 0;
  for (let k = 1; k + 1 < points.length; k++) {
    if (points[k + 1]![0] - points[k]![0] > points[widest + 1]![0] - points[widest]![0]) widest = k;
  }
  const x = (points[widest]![0] + points[widest + 1]![0]) / 2;
  return addPoint(points, x, toneCurveFunction(points)(x));
}

export function samePoints(a: readonly CurvePoint[], b: readonly CurvePoint[]): boolean {
  return a.length === b.length && a.every((p, i) => p[0] === b[i]![0] && p[1] === b[i]![1]);
}
