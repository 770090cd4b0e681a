// The extrusion: a face swept back along an offset, or toward a vanishing point, into sides, each
// side pixel toned by how its edge faces the light. Where sides overlap, the one nearer the face
// wins; small holes in the sides are filled from their neighbours.

import { fillOutlines } from "./fill";
import { signedArea, pixelCentre, type Outline, type Point, type WarpSpace } from "./outline";
import type { ExtrudeStep } from "./steps";

export interface ExtrudeParts {
  face: Uint8Array;
  sides: Uint8Array;
  light: Uint8Array;
  middle: Uint8Array;
  dark: Uint8Array;
  whole: Uint8Array;
}

const EPS = 1e-7;
/** Kinds of a pixel: none, face, then the three tones of the sides. */
const NONE = 0;
const FACE = 1;
const LIGHT = 2;
const MIDDLE = 3;
const DARK = 4;

/** Whether the step sweeps nothing back. */
export function extrudeEmpty(step: ExtrudeStep): boolean {
  return step.mode === "parallel" ? Math.hypot(step.offset[0], step.offset[1]) < 1e-6 : step.depth <= 1e-6;
}

/** Where a point of the face goes at the back. */
export function backOf(step: ExtrudeStep): (p: Point) => Point {
  if (step.mode === "parallel") return ([x, y]) => [x + step.offset[0], y + step.offset[1]];
  const depth = Math.min(1, Math.max(0, step.depth));
  const [vx, vy] = step.point;
  return ([x, y]) => [vx + (x - vx) * (1 - depth), vy + (y - vy) * (1 - depth)];
}

/** The point 3 units of path along the outline from vertex k, forward or back. */
function along(outline: readonly Outline[number][], k: number, forward: boolean): Point {
  const n = outline.length;
  let left = 3;
  let at = outline[k]!;
  for (let step = 1; step < n; step++) {
    const next = outline[(((forward ? k + step : k - step) % n) + n) % n]!;
    const d = Math.hypot(next[0] - at[0], next[1] - at[1]);
    if (d >= left) return [at[0] + ((next[0] - at[0]) * left) / d, at[1] + ((next[1] - at[1]) * left) / d];
    left -= d;
    at = next;
  }
  return at;
}

/** The tone an outward normal takes in the light from `degrees`. */
function toneOf(normal: Point, degrees: number, tones: number): number {
  const d = normal[0] * Math.cos((degrees * Math.PI) / 180) + normal[1] * Math.sin((degrees * Math.PI) / 180);
  if (tones === 2) return d > -1e-9 ? LIGHT : DARK;
  return d > 0.38 ? LIGHT : d < -0.38 ? DARK : MIDDLE;
}

/** Where a pixel centre lies in the swept quad of edge z → p: its depth 0..1, or null outside. */
function depthIn(step: ExtrudeStep, z: Point, p: Point): (c: Point) => number | null {
  const bx = p[0] - z[0];
  const by = p[1] - z[1];
  if (step.mode === "parallel") {
    const [ox, oy] = step.offset;
    const det = bx * oy - by * ox;
    if (Math.abs(det) < 1e-12) return () => null;
    return ([cx, cy]) => {
      const rx = cx - z[0];
      const ry = cy - z[1];
      const t = (rx * oy - ry * ox) / det;
      const s = (bx * ry - by * rx) / det;
      return t >= -EPS && t <= 1 + EPS && s >= -EPS && s <= 1 + EPS ? Math.min(1, Math.max(0, s)) : null;
    };
  }
  const depth = Math.min(1, Math.max(0, step.depth));
  const [vx, vy] = step.point;
  const ax = z[0] - vx;
  const ay = z[1] - vy;
  const det = ax * by - ay * bx;
  if (Math.abs(det) < 1e-12) return () => null;
  // The centre as V + scale·(z − V) + scale·t·(p − z).
  return ([cx, cy]) => {
    const rx = cx - vx;
    const ry = cy - vy;
    const scale = (rx * by - ry * bx) / det;
    const st = (ax * ry - ay * rx) / det;
    if (scale < 1 - depth - EPS || scale > 1 + EPS || Math.abs(scale) < 1e-12) return null;
    const t = st / scale;
    if (t < -EPS || t > 1 + EPS) return null;
    return Math.min(1, Math.max(0, (1 - scale) / depth));
  };
}

function emptyParts(face: Uint8Array): ExtrudeParts {
  const none = () => new Uint8Array(face.length);
  return { face, sides: none(), light: none(), middle: none(), dark: none(), whole: new Uint8Array(face) };
}

export function extrude(outlines: readonly Outline[], step: ExtrudeStep, space: WarpSpace): ExtrudeParts {
  const face = fillOutlines(outlines, space);
  if (extrudeEmpty(step)) return emptyParts(face);
  const { w, h, ux, uy } = space;
  const back = backOf(step);
  const o = signedArea(outlines) > 0 ? -1 : 1;
  const depthAt = new Float64Array(w * h).fill(Infinity);
  const kind = new Uint8Array(w * h);
  for (let i = 0; i < face.length; i++) if (face[i]) kind[i] = FACE;
  const tone = new Uint8Array(w * h);
  for (const outline of outlines) {
    const n = outline.length;
    if (n < 3) continue;
    for (let k = 0; k < n; k++) {
      const z = outline[k]!;
      const p = outline[(k + 1) % n]!;
      const bz = back(z);
      const bp = back(p);
      const own: Point = [o * -(p[1] - z[1]), o * (p[0] - z[0])];
      const sweep: Point = [bz[0] - z[0] + bp[0] - p[0], bz[1] - z[1] + bp[1] - p[1]];
      if (own[0] * sweep[0] + own[1] * sweep[1] <= 0) continue;
      const from = along(outline, k, false);
      const to = along(outline, (k + 1) % n, true);
      const dx = to[0] - from[0];
      const dy = to[1] - from[1];
      const len = Math.hypot(dx, dy) || 1;
      const edgeTone = toneOf([(o * -dy) / len, (o * dx) / len], step.light, step.tones);
      const inQuad = depthIn(step, z, p);
      const xs = [z[0], p[0], bz[0], bp[0]];
      const ys = [z[1], p[1], bz[1], bp[1]];
      const x0 = Math.max(0, Math.floor(Math.min(...xs) / ux - 0.5));
      const x1 = Math.min(w - 1, Math.ceil(Math.max(...xs) / ux - 0.5));
      const y0 = Math.max(0, Math.floor(Math.min(...ys) / uy - 0.5));
      const y1 = Math.min(h - 1, Math.ceil(Math.max(...ys) / uy - 0.5));
      for (let y = y0; y <= y1; y++) {
        for (let x = x0; x <= x1; x++) {
          const d = inQuad(pixelCentre(space, x, y));
          const i = y * w + x;
          if (d === null || d >= depthAt[i]!) continue;
          depthAt[i] = d;
          tone[i] = edgeTone;
        }
      }
    }
  }
  for (let i = 0; i < kind.length; i++) if (!kind[i] && tone[i]) kind[i] = tone[i]!;
  fillPinholes(kind, w, h);
  const parts = emptyParts(face);
  for (let i = 0; i < kind.length; i++) {
    const k = kind[i]!;
    if (k === FACE) {
      parts.face[i] = 1;
      parts.whole[i] = 1;
    }
    if (k < LIGHT) continue;
    parts.sides[i] = 1;
    parts.whole[i] = 1;
    (k === LIGHT ? parts.light : k === MIDDLE ? parts.middle : parts.dark)[i] = 1;
  }
  return parts;
}

/** A pixel of neither kind inside the picture whose four neighbours all are takes their most common kind, unless all four are face. */
function fillPinholes(kind: Uint8Array, w: number, h: number): void {
  const fills: [number, number][] = [];
  for (let y = 1; y < h - 1; y++) {
    for (let x = 1; x < w - 1; x++) {
      const i = y * w + x;
      if (kind[i] !== NONE) continue;
      const around = [kind[i - w]!, kind[i + w]!, kind[i - 1]!, kind[i + 1]!];
      if (around.some((k) => k === NONE) || around.every((k) => k === FACE)) continue;
      let best = FACE;
      let most = -1;
      for (const k of [FACE, LIGHT, MIDDLE, DARK]) {
        const count = around.filter((a) => a === k).length;
        if (count > most) [best, most] = [k, count];
      }
      fills.push([i, best]);
    }
  }
  for (const [i, k] of fills) kind[i] = k;
}
