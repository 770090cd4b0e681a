// The step records of a warp and the maps of the four bending steps: forward, which carries the
// outlines (split first into pieces of at most one unit, so curves stay smooth), and inverse, which
// pulls a pixel back to where it came from. Each map is built with the bounding box of the
// outlines coming into its step.

import { boundsOf, type Box, type Outline, type Point } from "./outline";

export type EnvelopeStyle = "arc" | "arch" | "bulge" | "flag" | "wave" | "rise" | "squeeze";
export type RadialType = "spherize" | "twirl" | "ripple";
export type ExtrudeMode = "parallel" | "point";

export interface CornersStep {
  kind: "corners";
  /** Top left, top right, bottom right, bottom left. */
  quad: [Point, Point, Point, Point];
}
export interface EnvelopeStep {
  kind: "envelope";
  style: EnvelopeStyle;
  bend: number;
  vertical: boolean;
}
export interface RadialStep {
  kind: "radial";
  type: RadialType;
  center: Point;
  radius: number;
  amount: number;
  wave: number;
}
export interface RingStep {
  kind: "ring";
  center: Point;
  outer: number;
  inner: number;
  start: number;
  sweep: number;
  insideOut: boolean;
}
export interface ExtrudeStep {
  kind: "extrude";
  mode: ExtrudeMode;
  offset: Point;
  point: Point;
  depth: number;
  light: number;
  tones: 2 | 3;
}

export type BendStep = CornersStep | EnvelopeStep | RadialStep | RingStep;
export type WarpStep = BendStep | ExtrudeStep;

export type PointMap = (p: Point) => Point;
export type InverseMap = (p: Point) => Point | null;
/** A step that changes nothing has no map: its outlines pass as they are. */
type MaybeMap = PointMap | null;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const RAD = Math.PI / 180;
const same: PointMap = (p) => p;

// Corners: the box's unit square onto the quad by a projective map.

/** The 3 × 3 matrix taking (u, v, 1) of the unit square to the quad, or null for a degenerate quad. */
function squareToQuad(quad: CornersStep["quad"]): number[] | null {
  const [[x0, y0], [x1, y1], [x2, y2], [x3, y3]] = quad;
  const sx = x0 - x1 + x2 - x3;
  const sy = y0 - y1 + y2 - y3;
  let g = 0;
  let h = 0;
  if (Math.abs(sx) > 1e-12 || Math.abs(sy) > 1e-12) {
    const dx1 = x1 - x2;
    const dx2 = x3 - x2;
    const dy1 = y1 - y2;
    const dy2 = y3 - y2;
    const den = dx1 * dy2 - dx2 * dy1;
    if (Math.abs(den) < 1e-12) return null;
    g = (sx * dy2 - dx2 * sy) / den;
    h = (dx1 * sy - sx * dy1) / den;
  }
  const m = [x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h, 1];
  const det = m[0]! * (m[4]! * m[8]! - m[5]! * m[7]!) - m[1]! * (m[3]! * m[8]! - m[5]! * m[6]!) + m[2]! * (m[3]! * m[7]! - m[4]! * m[6]!);
  return Math.abs(det) < 1e-12 ? null : m;
}

function boxSize(box: Box): [number, number] {
  return [Math.max(box[2] - box[0], 1e-6), Math.max(box[3] - box[1], 1e-6)];
}

function cornersMap(step: CornersStep, box: Box): MaybeMap {
  const m = squareToQuad(step.quad);
  if (!m) return null;
  const [W, H] = boxSize(box);
  return ([x, y]) => {
    const u = (x - box[0]) / W;
    const v = (y - box[1]) / H;
    const d = m[6]! * u + m[7]! * v + 1;
    return [(m[0]! * u + m[1]! * v + m[2]!) / d, (m[3]! * u + m[4]! * v + m[5]!) / d];
  };
}

function cornersInverse(step: CornersStep, box: Box): InverseMap {
  const m = squareToQuad(step.quad);
  if (!m) return same;
  const [W, H] = boxSize(box);
  // The adjugate stands for the inverse: the common factor cancels in the division.
  const [a, b, c, d, e, f, g, h, i] = m as [number, number, number, number, number, number, number, number, number];
  const inv = [e * i - f * h, c * h - b * i, b * f - c * e, f * g - d * i, a * i - c * g, c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d];
  return ([x, y]) => {
    const den = inv[6]! * x + inv[7]! * y + inv[8]!;
    if (Math.abs(den) < 1e-12) return null;
    const u = (inv[0]! * x + inv[1]! * y + inv[2]!) / den;
    const v = (inv[3]! * x + inv[4]! * y + inv[5]!) / den;
    return [box[0] + u * W, box[1] + v * H];
  };
}

// Envelope: the box bent as a whole.

interface EnvelopeFrame {
  b: number;
  c: number;
  m: number;
  W: number;
  H: number;
  /** The arc's total angle and radius. */
  A: number;
  R: number;
}

function envelopeFrame(step: EnvelopeStep, box: Box): EnvelopeFrame | null {
  const b = clamp(step.bend, -1, 1);
  if (Math.abs(b) < 1e-4) return null;
  const [x0, y0, x1, y1] = step.vertical ? [box[1], box[0], box[3], box[2]] : box;
  const [W, H] = boxSize([x0, y0, x1, y1]);
  const A = Math.sign(b) * Math.min(Math.abs(b) * Math.PI, W / (H / 2 + 1e-6) / 1.02);
  return { b, c: (x0 + x1) / 2, m: (y0 + y1) / 2, W, H, A, R: W / A };
}

/** The map with the axes swapped before and after when the envelope bends down. */
function swapped<T extends Point | null>(vertical: boolean, map: (p: Point) => T): (p: Point) => T {
  if (!vertical) return map;
  return ([x, y]) => {
    const got = map([y, x]);
    return (got ? [got[1], got[0]] : got) as T;
  };
}

/** The vertical shift of the arch, flag, wave and rise styles at x' (−1..1 across the box). */
function lift(style: EnvelopeStyle, xs: number): number {
  switch (style) {
    case "arch":
      return 1 - xs * xs;
    case "flag":
      return Math.sin(Math.PI * xs) / 2;
    case "wave":
      return Math.sin(2 * Math.PI * xs) / 2;
    default:
      return Math.sin((Math.PI * xs) / 2) / 2;
  }
}

function envelopeMap(step: EnvelopeStep, box: Box): MaybeMap {
  const f = envelopeFrame(step, box);
  if (!f) return null;
  const { b, c, m, W, H, A, R } = f;
  return swapped(step.vertical, ([x, y]): Point => {
    const xs = (2 * (x - c)) / W;
    const ys = (2 * (y - m)) / H;
    switch (step.style) {
      case "arc": {
        const phi = (xs * A) / 2;
        const r = R - (y - m);
        return [c + r * Math.sin(phi), m + R - r * Math.cos(phi)];
      }
      case "bulge":
        return [x, m + (y - m) * (1 + b * (b < 0 ? 0.9 : 1) * (1 - xs * xs))];
      case "squeeze":
        return [c + (x - c) * (1 - 0.6 * b * (1 - ys * ys)), y];
      default:
        return [x, y - b * H * lift(step.style, xs)];
    }
  });
}

function envelopeInverse(step: EnvelopeStep, box: Box): InverseMap {
  const f = envelopeFrame(step, box);
  if (!f) return same;
  const { b, c, m, W, H, A, R } = f;
  return swapped(step.vertical, ([x, y]): Point | null => {
    const xs = (2 * (x - c)) / W;
    const ys = (2 * (y - m)) / H;
    switch (step.style) {
      case "arc": {
        const s = Math.sign(R);
        const psi = Math.atan2(s * (x - c), s * (m + R - y));
        const rho = s * Math.hypot(x - c, m + R - y);
        const u = (2 * psi) / A;
        return Math.abs(u) > 1 ? null : [c + (u * W) / 2, m + R - rho];
      }
      case "bulge": {
        const d = 1 + b * (b < 0 ? 0.9 : 1) * (1 - xs * xs);
        return Math.abs(d) < 1e-12 ? null : [x, m + (y - m) / d];
      }
      case "squeeze": {
        const d = 1 - 0.6 * b * (1 - ys * ys);
        return Math.abs(d) < 1e-12 ? null : [c + (x - c) / d, y];
      }
      default:
        return [x, y + b * H * lift(step.style, xs)];
    }
  });
}

// Radial: about a centre, within a circle.

/** The new distance from the centre as a fraction t of the radius goes, for spherize and ripple. */
function radialDistance(step: RadialStep, a: number): (t: number) => number {
  const { radius } = step;
  if (step.type === "spherize") {
    return a >= 0
      ? (t) => radius * ((1 - a) * t + a * Math.sin((Math.PI * t) / 2))
      : (t) => radius * ((1 + a) * t - a * (1 - Math.cos((Math.PI * t) / 2)));
  }
  const lambda = Math.max(1, step.wave);
  const k = (a * lambda * 0.9) / (2 * Math.PI);
  return (t) => {
    const r = t * radius;
    return r + k * Math.sin((2 * Math.PI * r) / lambda) * (1 - t);
  };
}

function radialActive(step: RadialStep): boolean {
  return step.radius > 0 && Math.abs(step.amount) >= 1e-4;
}

function turned(d: Point, angle: number): Point {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  return [d[0] * c - d[1] * s, d[0] * s + d[1] * c];
}

/** A map of the points within the circle, by their offset from the centre and their distance; the others stay. */
function withinCircle(step: RadialStep, move: (dx: number, dy: number, r: number) => Point): PointMap {
  const [cx, cy] = step.center;
  return (p) => {
    const dx = p[0] - cx;
    const dy = p[1] - cy;
    const r = Math.hypot(dx, dy);
    if (r === 0 || r >= step.radius) return p;
    const [ox, oy] = move(dx, dy, r);
    return [cx + ox, cy + oy];
  };
}

/** The twirl's turn at a distance from the centre, in radians. */
const twirlAngle = (step: RadialStep, a: number, r: number) => a * 2 * Math.PI * (1 - r / step.radius) ** 2;

function radialMap(step: RadialStep): MaybeMap {
  if (!radialActive(step)) return null;
  const a = clamp(step.amount, -1, 1);
  if (step.type === "twirl") return withinCircle(step, (dx, dy, r) => turned([dx, dy], twirlAngle(step, a, r)));
  const distance = radialDistance(step, a);
  return withinCircle(step, (dx, dy, r) => {
    const scale = distance(r / step.radius) / r;
    return [dx * scale, dy * scale];
  });
}

function radialInverse(step: RadialStep): InverseMap {
  if (!radialActive(step)) return same;
  const a = clamp(step.amount, -1, 1);
  // A twirl keeps the distance: the target's tells how far to turn back.
  if (step.type === "twirl") return withinCircle(step, (dx, dy, r) => turned([dx, dy], -twirlAngle(step, a, r)));
  const distance = radialDistance(step, a);
  return withinCircle(step, (dx, dy, r) => {
    let lo = 0;
    let hi = 1;
    for (let k = 0; k < 40; k++) {
      const mid = (lo + hi) / 2;
      if (distance(mid) < r) lo = mid;
      else hi = mid;
    }
    const scale = (((lo + hi) / 2) * step.radius) / r;
    return [dx * scale, dy * scale];
  });
}

// Ring: the box's left to right becomes the angle, its top to bottom the radius.

function ringMap(step: RingStep, box: Box): PointMap {
  const [W, H] = boxSize(box);
  const { center, outer, inner } = step;
  return ([x, y]) => {
    const theta = (step.start + ((x - box[0]) / W) * step.sweep) * RAD;
    const v = (y - box[1]) / H;
    const rho = step.insideOut ? inner + v * (outer - inner) : outer - v * (outer - inner);
    return [center[0] + rho * Math.cos(theta), center[1] + rho * Math.sin(theta)];
  };
}

function ringInverse(step: RingStep, box: Box): InverseMap {
  const [W, H] = boxSize(box);
  const { center, outer, inner } = step;
  return ([x, y]) => {
    const dx = x - center[0];
    const dy = y - center[1];
    const from = (((Math.atan2(dy, dx) / RAD - step.start) % 360) + 360) % 360;
    const u = from / step.sweep;
    if (u > 1 || outer === inner) return null;
    const rho = Math.hypot(dx, dy);
    const v = step.insideOut ? (rho - inner) / (outer - inner) : (outer - rho) / (outer - inner);
    return [box[0] + u * W, box[1] + v * H];
  };
}

/** The forward map of a bending step, built with the box of its input; null when it changes nothing. */
export function forwardMap(step: BendStep, box: Box): MaybeMap {
  switch (step.kind) {
    case "corners":
      return cornersMap(step, box);
    case "envelope":
      return envelopeMap(step, box);
    case "radial":
      return radialMap(step);
    case "ring":
      return ringMap(step, box);
  }
}

/** The inverse map of a bending step: where a point came from, or null when nothing maps there. */
export function inverseMap(step: BendStep, box: Box): InverseMap {
  switch (step.kind) {
    case "corners":
      return cornersInverse(step, box);
    case "envelope":
      return envelopeInverse(step, box);
    case "radial":
      return radialInverse(step);
    case "ring":
      return ringInverse(step, box);
  }
}

/** How long a piece of an edge counts: a Ring also by how far its angle and radius carry it. */
function pieceLength(step: BendStep, box: Box): (dx: number, dy: number) => number {
  if (step.kind !== "ring") return (dx, dy) => Math.hypot(dx, dy);
  const [W, H] = boxSize(box);
  const across = (Math.abs(step.sweep * RAD) * Math.max(step.outer, step.inner)) / W;
  const down = Math.abs(step.outer - step.inner) / H;
  return (dx, dy) => Math.max(Math.hypot(dx, dy), Math.abs(dx) * across, Math.abs(dy) * down);
}

/** The outlines carried through a bending step, every edge split into pieces of at most one unit first. */
export function warpForward(outlines: readonly Outline[], step: BendStep): Outline[] {
  const box = boundsOf(outlines);
  const map = box && forwardMap(step, box);
  if (!box || !map) return outlines.map((o) => o.slice());
  const length = pieceLength(step, box);
  return outlines.map((outline) => {
    const out: Point[] = [];
    for (let i = 0; i < outline.length; i++) {
      const [ax, ay] = outline[i]!;
      const [bx, by] = outline[(i + 1) % outline.length]!;
      const n = Math.max(1, Math.ceil(length(bx - ax, by - ay) - 1e-9));
      for (let k = 0; k < n; k++) out.push(map([ax + ((bx - ax) * k) / n, ay + ((by - ay) * k) / n]));
    }
    return out;
  });
}
