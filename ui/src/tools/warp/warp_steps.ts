// The Warp tool's steps as the user meets them: their names, the defaults a new step takes from
// what comes into it, and the edits of a Corners quad (Tilt, convexity).

import type { Box, Point } from "../../paint/warp/outline";
import type { CornersStep, EnvelopeStyle, ExtrudeMode, RadialType, WarpStep } from "../../paint/warp/steps";
import type { Edges } from "../../paint/warp/trace";

export type StepKind = WarpStep["kind"];

/** The Warp tool's remembered options (the tool state's `warp`). */
export interface WarpOptions {
  edges: Edges;
  style: EnvelopeStyle;
  radial: RadialType;
  mode: ExtrudeMode;
  light: number;
  tones: 2 | 3;
  pixels: boolean;
}

export const ENVELOPE_NAMES: Readonly<Record<EnvelopeStyle, string>> = {
  arc: "Arc", arch: "Arch", bulge: "Bulge", flag: "Flag", wave: "Wave", rise: "Rise", squeeze: "Squeeze",
};
export const RADIAL_NAMES: Readonly<Record<RadialType, string>> = { spherize: "Spherize", twirl: "Twirl", ripple: "Ripple" };
export const KIND_NAMES: Readonly<Record<StepKind, string>> = {
  corners: "Corners", envelope: "Envelope", radial: "Radial", ring: "Ring", extrude: "Extrude",
};

/** The options as stored, each wrong or missing value read as its default. */
export function warpOptions(stored: Record<string, unknown>): WarpOptions {
  const pick = <T extends string>(value: unknown, names: Readonly<Record<T, string>>, fallback: T): T =>
    typeof value === "string" && Object.hasOwn(names, value) ? (value as T) : fallback;
  return {
    edges: stored.edges === "pixel" ? "pixel" : "smooth",
    style: pick(stored.style, ENVELOPE_NAMES, "arc"),
    radial: pick(stored.radial, RADIAL_NAMES, "spherize"),
    mode: stored.mode === "point" ? "point" : "parallel",
    light: typeof stored.light === "number" && Number.isFinite(stored.light) ? stored.light : 315,
    tones: stored.tones === 2 ? 2 : 3,
    pixels: stored.pixels === true,
  };
}

export function stepName(step: WarpStep): string {
  if (step.kind === "envelope") return ENVELOPE_NAMES[step.style];
  if (step.kind === "radial") return step.type === "spherize" && step.amount < 0 ? "Pinch" : RADIAL_NAMES[step.type];
  return KIND_NAMES[step.kind];
}

export function boxCorners(b: Box): CornersStep["quad"] {
  return [[b[0], b[1]], [b[2], b[1]], [b[2], b[3]], [b[0], b[3]]];
}

/** A new step of a kind, from the box of what comes into its place. */
export function stepDefaults(kind: StepKind, box: Box | null, o: WarpOptions): WarpStep {
  const b = box ?? [0, 0, 1, 1];
  const cx = (b[0] + b[2]) / 2;
  const cy = (b[1] + b[3]) / 2;
  const w = Math.max(1, b[2] - b[0]);
  const h = Math.max(1, b[3] - b[1]);
  switch (kind) {
    case "corners":
      return { kind, quad: boxCorners(b) };
    case "envelope":
      return { kind, style: o.style, bend: 0.5, vertical: false };
    case "radial":
      return { kind, type: o.radial, center: [cx, cy], radius: Math.hypot(w, h) / 2, amount: 0.6, wave: Math.max(4, Math.min(w, h) / 4) };
    case "ring": {
      const d = Math.max(h, w / (2 * Math.PI));
      return { kind, center: [cx, cy], outer: d + h / 2, inner: Math.max(0, d - h / 2), start: -270, sweep: 360, insideOut: false };
    }
    case "extrude": {
      const back = Math.max(3, h / 6);
      return { kind, mode: o.mode, offset: [back, back], point: [cx, cy], depth: 0.25, light: o.light, tones: o.tones };
    }
  }
}

const cross = (o: Point, a: Point, b: Point) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);

/** +1 or −1 when the quad is convex, turning that way at every corner; 0 otherwise. */
export function quadTurn(q: readonly Point[]): number {
  let sign = 0;
  for (let i = 0; i < 4; i++) {
    const c = cross(q[i]!, q[(i + 1) % 4]!, q[(i + 2) % 4]!);
    if (Math.abs(c) <= 1e-6) return 0;
    const s = Math.sign(c);
    if (sign !== 0 && s !== sign) return 0;
    sign = s;
  }
  return sign;
}

/** The quad when it stays convex and keeps the orientation of `was`; else null. */
export function keptQuad(quad: CornersStep["quad"], was: CornersStep["quad"]): CornersStep["quad"] | null {
  const turn = quadTurn(quad);
  return turn !== 0 && turn === quadTurn(was) ? quad : null;
}

const length = (a: Point, b: Point) => Math.hypot(b[0] - a[0], b[1] - a[1]);

/** The Tilt a quad shows: the top edge's shortfall from the bottom one in percent (below 0: the bottom's). */
export function tiltOf(q: CornersStep["quad"]): number {
  const t = length(q[0], q[1]);
  const b = length(q[3], q[2]);
  if (b === 0 && t === 0) return 0;
  return t <= b ? Math.round(100 * (1 - t / b)) : -Math.round(100 * (1 - b / t));
}

export const TILT_FOLDS =
  "That Tilt would fold the corners over: their top and bottom edges aren't parallel enough. Reset them first, or drag the corners.";

/** An edge from a to b kept on its middle and direction, made `len` long. */
function resized(a: Point, b: Point, len: number): [Point, Point] {
  const l = length(a, b);
  const mx = (a[0] + b[0]) / 2;
  const my = (a[1] + b[1]) / 2;
  const ux = l > 0 ? (b[0] - a[0]) / l : 1;
  const uy = l > 0 ? (b[1] - a[1]) / l : 0;
  return [[mx - (ux * len) / 2, my - (uy * len) / 2], [mx + (ux * len) / 2, my + (uy * len) / 2]];
}

/** The quad with a Tilt of v, or the refusal when it would fold over. */
export function withTilt(q: CornersStep["quad"], v: number): CornersStep["quad"] | string {
  const L = Math.max(length(q[0], q[1]), length(q[3], q[2]));
  const top = v > 0 ? L * (1 - v / 100) : L;
  const bottom = v < 0 ? L * (1 + v / 100) : L;
  const [tl, tr] = resized(q[0], q[1], top);
  const [bl, br] = resized(q[3], q[2], bottom);
  const quad: CornersStep["quad"] = [tl, tr, br, bl];
  return keptQuad(quad, q) ?? TILT_FOLDS;
}
