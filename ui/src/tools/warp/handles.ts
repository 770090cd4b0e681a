// The handles of a warp's active step, what lies under the pointer, and the step a drag makes:
// each move computes the step anew from the press.

import type { Box, Point } from "../../paint/warp/outline";
import type { CornersStep, WarpStep } from "../../paint/warp/steps";
import { keptQuad } from "./warp_steps";

export type HandleShape = "corner" | "edge" | "knob" | "point" | "centre" | "size";

export interface Handle {
  id: string;
  label: string;
  tip?: string;
  shape: HandleShape;
  at: Point;
  /** The line a knob runs on. */
  track?: [Point, Point];
  /** The corner or edge of a quad. */
  index?: number;
}

/** A drag with no handle under the pointer: the body moves or turns. */
export interface Body {
  id: "move" | "turn";
  label: "Move" | "Turn";
}

export type Grip = Handle | Body;

/** Where the handles are laid out: warp units per CSS pixel, the box of the step's input and the face's. */
export interface HandleFrame {
  css: number;
  box: Box;
  face: Box;
  /** Where a vanishing point snaps: the centres of the Radial and Ring steps, and the face's middle. */
  snaps: Point[];
}

const dist = (a: Point, b: Point) => Math.hypot(a[0] - b[0], a[1] - b[1]);
const mid = (a: Point, b: Point): Point => [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const hundredths = (v: number) => Math.round(v * 100) / 100;
const RAD = Math.PI / 180;
const at = (c: Point, r: number, degrees: number): Point => [c[0] + r * Math.cos(degrees * RAD), c[1] + r * Math.sin(degrees * RAD)];

/** The Depth point of a straight extrusion's: beside the face's bottom right corner, plus twice the offset. */
function depthCorner(frame: HandleFrame): Point {
  return [frame.face[2] + 6 * frame.css, frame.face[3] + 6 * frame.css];
}

export function handlesOf(step: WarpStep, frame: HandleFrame): Handle[] {
  const f = Math.max(2, 16 * frame.css);
  const [x0, y0, x1, y1] = frame.box;
  switch (step.kind) {
    case "corners": {
      const q = step.quad;
      const out: Handle[] = [];
      for (let i = 0; i < 4; i++) {
        const a = q[i]!;
        const b = q[(i + 1) % 4]!;
        if (dist(a, b) >= 20 * frame.css) out.push({ id: `edge${i}`, label: "Edge", tip: "Edge · Alt: from the middle", shape: "edge", at: mid(a, b), index: i });
      }
      q.forEach((p, i) => out.push({ id: `corner${i}`, label: "Corners", tip: "Corner · Shift: perspective", shape: "corner", at: p, index: i }));
      return out;
    }
    case "envelope": {
      const track: [Point, Point] = step.vertical ? [[x0 - f, y0], [x0 - f, y1]] : [[x0, y0 - f], [x1, y0 - f]];
      const knob: Point = step.vertical
        ? [x0 - f, (y0 + y1) / 2 + (step.bend * (y1 - y0)) / 2]
        : [(x0 + x1) / 2 + (step.bend * (x1 - x0)) / 2, y0 - f];
      return [{ id: "bend", label: "Bend", shape: "knob", at: knob, track }];
    }
    case "radial": {
      const [cx, cy] = step.center;
      const r = step.radius;
      return [
        { id: "move", label: "Move", shape: "centre", at: step.center },
        { id: "radius", label: "Radius", shape: "size", at: [cx + r, cy] },
        { id: "amount", label: "Amount", shape: "knob", at: [cx + step.amount * r, cy + r + f], track: [[cx - r, cy + r + f], [cx + r, cy + r + f]] },
      ];
    }
    case "ring": {
      const middle = step.start + step.sweep / 2;
      return [
        { id: "move", label: "Move", shape: "centre", at: step.center },
        { id: "outer", label: "Outer", shape: "size", at: at(step.center, step.outer, middle) },
        { id: "inner", label: "Inner", shape: "size", at: at(step.center, step.inner, middle) },
        { id: "sweep", label: "Sweep", shape: "knob", at: at(step.center, step.outer + f, step.start + step.sweep) },
      ];
    }
    case "extrude": {
      if (step.mode === "parallel") {
        const c = depthCorner(frame);
        return [{ id: "depth", label: "Depth", shape: "point", at: [c[0] + 2 * step.offset[0], c[1] + 2 * step.offset[1]] }];
      }
      const [fx0, , fx1, fy1] = frame.face;
      return [
        { id: "vanish", label: "Vanishing point", shape: "point", at: step.point },
        { id: "depth", label: "Depth", shape: "knob", at: [fx0 + step.depth * (fx1 - fx0), fy1 + f], track: [[fx0, fy1 + f], [fx1, fy1 + f]] },
      ];
    }
  }
}

/** Whether a point lies inside a convex quad. */
function insideQuad(q: readonly Point[], p: Point): boolean {
  let sign = 0;
  for (let i = 0; i < 4; i++) {
    const a = q[i]!;
    const b = q[(i + 1) % 4]!;
    const c = Math.sign((b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]));
    if (c === 0) continue;
    if (sign !== 0 && c !== sign) return false;
    sign = c;
  }
  return true;
}

/** The handle under the pointer (within 9 CSS pixels, the nearest, the later on a tie), else the body's move or turn, else none. */
export function gripAt(step: WarpStep, frame: HandleFrame, p: Point): Grip | null {
  let best: Handle | null = null;
  let bestD = Infinity;
  for (const h of handlesOf(step, frame)) {
    const d = dist(h.at, p) / frame.css;
    if (d <= 9 && d <= bestD) [best, bestD] = [h, d];
  }
  if (best) return best;
  const move: Body = { id: "move", label: "Move" };
  const turn: Body = { id: "turn", label: "Turn" };
  switch (step.kind) {
    case "corners":
      return insideQuad(step.quad, p) ? move : turn;
    case "radial":
      return dist(p, step.center) < step.radius ? move : null;
    case "ring": {
      const r = dist(p, step.center);
      return r < step.inner ? move : r <= step.outer ? turn : null;
    }
    default:
      return null;
  }
}

export interface Drag {
  grip: Grip;
  press: Point;
  step: WarpStep;
  /** The neighbour a perspective drag works with, once the drag is long enough to tell. */
  neighbour: number | null;
  /** The Sweep knob's angle so far, and the pointer's last angle about the centre. */
  turned: number;
  lastAngle: number | null;
}

export function startDrag(grip: Grip, press: Point, step: WarpStep): Drag {
  return { grip, press, step, neighbour: null, turned: 0, lastAngle: null };
}

export interface Keys {
  shift: boolean;
  alt: boolean;
}

const angleOf = (c: Point, p: Point) => Math.atan2(p[1] - c[1], p[0] - c[0]) / RAD;
const within180 = (a: number) => ((((a + 180) % 360) + 360) % 360) - 180;

function turnedAbout(p: Point, c: Point, degrees: number): Point {
  const s = Math.sin(degrees * RAD);
  const k = Math.cos(degrees * RAD);
  const dx = p[0] - c[0];
  const dy = p[1] - c[1];
  return [c[0] + dx * k - dy * s, c[1] + dx * s + dy * k];
}

/** The unit outward normal of quad edge i (from corner i to i + 1). */
function outward(q: CornersStep["quad"], i: number): Point {
  const a = q[i]!;
  const b = q[(i + 1) % 4]!;
  const len = dist(a, b) || 1;
  let n: Point = [(b[1] - a[1]) / len, -(b[0] - a[0]) / len];
  const centre = mid(q[0], q[2]);
  const m = mid(a, b);
  if ((m[0] - centre[0]) * n[0] + (m[1] - centre[1]) * n[1] < 0) n = [-n[0], -n[1]];
  return n;
}

/** Quad edge i moved along its outward normal by `by`: each corner along its other edge where that leans enough. */
function movedEdge(q: CornersStep["quad"], i: number, by: number): CornersStep["quad"] {
  const n = outward(q, i);
  const out = q.map((p) => [p[0], p[1]] as Point) as CornersStep["quad"];
  for (const [corner, other] of [[i, (i + 3) % 4], [(i + 1) % 4, (i + 2) % 4]] as const) {
    const c = q[corner]!;
    const o = q[other]!;
    const len = dist(c, o) || 1;
    const e: Point = [(c[0] - o[0]) / len, (c[1] - o[1]) / len];
    const k = e[0] * n[0] + e[1] * n[1];
    out[corner] = k > 0.25 ? [c[0] + (e[0] * by) / k, c[1] + (e[1] * by) / k] : [c[0] + n[0] * by, c[1] + n[1] * by];
  }
  return out;
}

function dragCorners(d: Drag, step: CornersStep, now: Point, keys: Keys, frame: HandleFrame): WarpStep | null {
  const q = step.quad;
  const dx = now[0] - d.press[0];
  const dy = now[1] - d.press[1];
  const g = d.grip;
  let quad: CornersStep["quad"];
  if (g.id === "move") quad = q.map(([x, y]) => [x + dx, y + dy]) as CornersStep["quad"];
  else if (g.id === "turn") {
    const c = mid(q[0], q[2]);
    let angle = within180(angleOf(c, now) - angleOf(c, d.press));
    if (keys.shift) angle = Math.round(angle / 15) * 15;
    quad = q.map((p) => turnedAbout(p, c, angle)) as CornersStep["quad"];
  } else if ("shape" in g && g.shape === "edge") {
    const i = g.index!;
    const n = outward(q, i);
    const by = dx * n[0] + dy * n[1];
    quad = movedEdge(q, i, by);
    if (keys.alt) quad = movedEdge(quad, (i + 2) % 4, by);
  } else {
    const i = (g as Handle).index!;
    if (keys.alt) {
      const c = mid(q[0], q[2]);
      const from = dist(d.press, c);
      const ratio = from > 0 ? dist(now, c) / from : 1;
      quad = q.map(([x, y]) => [c[0] + (x - c[0]) * ratio, c[1] + (y - c[1]) * ratio]) as CornersStep["quad"];
    } else if (keys.shift) {
      if (d.neighbour === null && Math.hypot(dx, dy) >= 4 * frame.css) {
        const dir = (j: number) => {
          const v: Point = [q[j]![0] - q[i]![0], q[j]![1] - q[i]![1]];
          const len = Math.hypot(v[0], v[1]) || 1;
          return Math.abs((v[0] * dx + v[1] * dy) / len);
        };
        const a = (i + 1) % 4;
        const b = (i + 3) % 4;
        d.neighbour = dir(a) >= dir(b) ? a : b;
      }
      if (d.neighbour === null) return step;
      const j = d.neighbour;
      const len = dist(q[i]!, q[j]!) || 1;
      const u: Point = [(q[j]![0] - q[i]![0]) / len, (q[j]![1] - q[i]![1]) / len];
      const s = dx * u[0] + dy * u[1];
      quad = q.map((p) => [p[0], p[1]]) as CornersStep["quad"];
      quad[i] = [q[i]![0] + u[0] * s, q[i]![1] + u[1] * s];
      quad[j] = [q[j]![0] - u[0] * s, q[j]![1] - u[1] * s];
    } else {
      quad = q.map((p) => [p[0], p[1]]) as CornersStep["quad"];
      quad[i] = [q[i]![0] + dx, q[i]![1] + dy];
    }
  }
  const kept = keptQuad(quad, q);
  return kept ? { ...step, quad: kept } : null;
}

/** The step the drag makes with the pointer at `now`; null: no effect (the step stays as it is). */
export function dragTo(d: Drag, now: Point, keys: Keys, frame: HandleFrame): WarpStep | null {
  const step = d.step;
  const id = d.grip.id;
  const dx = now[0] - d.press[0];
  const dy = now[1] - d.press[1];
  switch (step.kind) {
    case "corners":
      return dragCorners(d, step, now, keys, frame);
    case "envelope": {
      const [x0, y0, x1, y1] = frame.box;
      const half = Math.max(1e-6, step.vertical ? (y1 - y0) / 2 : (x1 - x0) / 2);
      const off = step.vertical ? now[1] - (y0 + y1) / 2 : now[0] - (x0 + x1) / 2;
      return { ...step, bend: hundredths(clamp(off / half, -1, 1)) };
    }
    case "radial":
      if (id === "move") return { ...step, center: [step.center[0] + dx, step.center[1] + dy] };
      if (id === "radius") return { ...step, radius: Math.max(4 * frame.css, dist(now, step.center)) };
      return { ...step, amount: hundredths(clamp((now[0] - step.center[0]) / Math.max(1e-6, step.radius), -1, 1)) };
    case "ring": {
      const gap = 2 * frame.css;
      if (id === "move") return { ...step, center: [step.center[0] + dx, step.center[1] + dy] };
      if (id === "outer") return { ...step, outer: Math.max(step.inner + gap, dist(now, step.center)) };
      if (id === "inner") return { ...step, inner: clamp(dist(now, step.center), 0, Math.max(0, step.outer - gap)) };
      if (id === "turn") {
        let angle = within180(angleOf(step.center, now) - angleOf(step.center, d.press));
        angle = keys.shift ? Math.round(angle / 15) * 15 : Math.round(angle * 10) / 10;
        return { ...step, start: Math.round((step.start + angle) * 10) / 10 };
      }
      const a = angleOf(step.center, now);
      d.turned += within180(a - (d.lastAngle ?? angleOf(step.center, d.press)));
      d.lastAngle = a;
      return { ...step, sweep: clamp(Math.round(step.sweep) + d.turned, 10, 360) };
    }
    case "extrude": {
      if (step.mode === "parallel") {
        const c = depthCorner(frame);
        return { ...step, offset: [(now[0] - c[0]) / 2, (now[1] - c[1]) / 2] };
      }
      if (id === "vanish") {
        let point: Point = [step.point[0] + dx, step.point[1] + dy];
        const snap = frame.snaps.find((s) => dist(s, point) <= 10 * frame.css);
        if (snap) point = [snap[0], snap[1]];
        return { ...step, point };
      }
      const [fx0, , fx1] = frame.face;
      return { ...step, depth: hundredths(clamp((now[0] - fx0) / Math.max(1e-6, fx1 - fx0), 0, 1)) };
    }
  }
}
