// The light's numbers: the raised surface an area makes (its height field), how much light each
// of its pixels gets from a sun or a lamp, and how many shade steps that makes, dithered between
// whole steps.

import type { PatternGrid } from "../patterns/pattern_grid";
import { fillDitherMethod } from "../patterns/fill_dithers";
import { pictureThreshold } from "../patterns/thresholds";
import { wallDistances } from "./fills/edge_field";

export type LightSource = "sun" | "lamp";
export type Surface = "round" | "bevel" | "flat";

export interface LightOptions {
  source: LightSource;
  surface: Surface;
  width: number;
  whole: boolean;
  strength: number;
  shadows: boolean;
  angle: number;
  sunHeight: number;
  lampHeight: number;
  dither: string;
  reverse: boolean;
}

export const DEFAULT_LIGHT: LightOptions = {
  source: "sun",
  surface: "round",
  width: 8,
  whole: true,
  strength: 2,
  shadows: true,
  angle: 45,
  sunHeight: 45,
  lampHeight: 30,
  dither: "bayer4",
  reverse: false,
};

const within = (v: unknown, lo: number, hi: number, d: number) => (typeof v === "number" && Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : d);

/** The stored light options laid over the defaults, each kept to its range. */
export function lightOptions(stored: Record<string, unknown> | undefined): LightOptions {
  const s = stored ?? {};
  const d = DEFAULT_LIGHT;
  return {
    source: s.source === "lamp" ? "lamp" : "sun",
    surface: s.surface === "bevel" || s.surface === "flat" ? s.surface : "round",
    width: Math.round(within(s.width, 1, 64, d.width)),
    whole: typeof s.whole === "boolean" ? s.whole : d.whole,
    strength: Math.round(within(s.strength, 1, 4, d.strength)),
    shadows: typeof s.shadows === "boolean" ? s.shadows : d.shadows,
    angle: within(s.angle, -Infinity, Infinity, d.angle),
    sunHeight: within(s.sunHeight, 10, 80, d.sunHeight),
    lampHeight: within(s.lampHeight, 10, 80, d.lampHeight),
    dither: typeof s.dither === "string" ? s.dither : d.dither,
    reverse: typeof s.reverse === "boolean" ? s.reverse : d.reverse,
  };
}

type Shape = readonly [number, number];

function unitScale(shape: Shape): [number, number] {
  const m = Math.min(shape[0], shape[1]) || 1;
  return [shape[0] / m, shape[1] / m];
}

/** The 4-connected parts of the region: each pixel's part number, −1 outside. */
function partsOf(region: Uint8Array, w: number, h: number): { part: Int32Array; count: number } {
  const part = new Int32Array(w * h).fill(-1);
  let count = 0;
  const stack: number[] = [];
  const reach = (j: number) => {
    if (region[j] && part[j]! < 0) {
      part[j] = count;
      stack.push(j);
    }
  };
  for (let s = 0; s < region.length; s++) {
    if (!region[s] || part[s]! >= 0) continue;
    part[s] = count;
    stack.push(s);
    while (stack.length > 0) {
      const i = stack.pop()!;
      const x = i % w;
      // Left, right, up, down.
      if (x > 0) reach(i - 1);
      if (x < w - 1) reach(i + 1);
      if (i >= w) reach(i - w);
      if (i + w < w * h) reach(i + w);
    }
    count++;
  }
  return { part, count };
}

/** One box average along runs of region pixels, across (dx 1) or down (dx 0); outside a run counts 0. */
function boxPass(values: Float64Array, region: Uint8Array, w: number, h: number, radius: (i: number) => number, across: boolean): Float64Array {
  const out = new Float64Array(values.length);
  const lines = across ? h : w;
  const length = across ? w : h;
  const at = (line: number, k: number) => (across ? line * w + k : k * w + line);
  for (let line = 0; line < lines; line++) {
    let k = 0;
    while (k < length) {
      if (!region[at(line, k)]) {
        k++;
        continue;
      }
      const start = k;
      while (k < length && region[at(line, k)]) k++;
      // The run start..k−1: prefix sums for its window averages.
      const sums = new Float64Array(k - start + 1);
      for (let j = start; j < k; j++) sums[j - start + 1] = sums[j - start]! + values[at(line, j)]!;
      for (let j = start; j < k; j++) {
        const i = at(line, j);
        const r = radius(i);
        const lo = Math.max(start, j - r);
        const hi = Math.min(k - 1, j + r);
        out[i] = (sums[hi - start + 1]! - sums[lo - start]!) / (2 * r + 1);
      }
    }
  }
  return out;
}

export interface HeightInput {
  region: Uint8Array;
  w: number;
  h: number;
  shape: Shape;
  surface: Surface;
  width: number;
  whole: boolean;
}

/** The height of every region pixel (0 outside): each 4-connected part rising from its edge. */
export function heightField({ region, w, h, shape, surface, width, whole }: HeightInput): Float64Array {
  const heights = new Float64Array(w * h);
  if (surface === "flat") return heights;
  // The distance from the edge, the picture's border counting as edge.
  const W = w + 2;
  const walls = new Uint8Array(W * (h + 2)).fill(1);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) if (region[y * w + x]) walls[(y + 1) * W + x + 1] = 0;
  const framed = wallDistances(walls, W, h + 2, "round", unitScale(shape));
  const distance = new Float64Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      if (region[i]) distance[i] = Math.max(0, framed[(y + 1) * W + x + 1]! - 0.5);
    }
  }
  const { part, count } = partsOf(region, w, h);
  const rise = new Float64Array(count).fill(0.5);
  for (let i = 0; i < distance.length; i++) {
    const p = part[i]!;
    if (p >= 0) rise[p] = whole ? Math.max(rise[p]!, distance[i]!) : Math.max(0.5, width);
  }
  for (let i = 0; i < distance.length; i++) {
    const p = part[i]!;
    if (p < 0) continue;
    const S = rise[p]!;
    const j = Math.min(1, distance[i]! / S);
    heights[i] = surface === "bevel" ? S * j : S * Math.sqrt(1 - (1 - j) * (1 - j));
  }
  if (surface !== "round") return heights;
  const shorter = Math.min(shape[0], shape[1]) || 1;
  // Each part's radius across and down, from its rise.
  const radii = [0, 1].map((axis) => Array.from(rise, (S) => Math.max(1, Math.round((Math.max(1, S / 5) * shorter) / (shape[axis] || 1)))));
  const radiusOf = (axis: number) => {
    const radius = radii[axis]!;
    return (i: number) => radius[part[i]!]!;
  };
  let smooth: Float64Array = heights;
  for (let pass = 0; pass < 3; pass++) {
    smooth = boxPass(smooth, region, w, h, radiusOf(0), true);
    smooth = boxPass(smooth, region, w, h, radiusOf(1), false);
  }
  return smooth;
}

/** Lighter than flat maps to 0..1 over (r − 1) up to the top ratio; darker is r − 1. */
function brightness(r: number, top: number): number {
  return r >= 1 ? Math.min(1, (r - 1) / Math.max(top - 1, Math.SQRT2 - 1)) : r - 1;
}

export interface LightInput {
  region: Uint8Array;
  heights: Float64Array;
  w: number;
  h: number;
  shape: Shape;
  /** The light at a, shining toward b (picture pixels). */
  a: readonly [number, number];
  b: readonly [number, number];
  options: Pick<LightOptions, "source" | "sunHeight" | "lampHeight" | "shadows">;
}

/** The light of each region pixel, −1 (dark) .. 1 (light); NaN outside the region. */
export function lightValues({ region, heights, w, h, shape, a, b, options }: LightInput): Float64Array {
  const [ux, uy] = unitScale(shape);
  const out = new Float64Array(w * h).fill(Number.NaN);
  const dx = (b[0] - a[0]) * ux;
  const dy = (b[1] - a[1]) * uy;
  const D = Math.hypot(dx, dy);
  const dir: [number, number] = D > 0 ? [dx / D, dy / D] : [1, 0];
  const sun = options.source === "sun";
  const hs = (options.sunHeight * Math.PI) / 180;
  const light: [number, number, number] = [-Math.cos(hs) * dir[0], -Math.cos(hs) * dir[1], Math.sin(hs)];
  let top = 0;
  for (let i = 0; i < heights.length; i++) if (region[i] && heights[i]! > top) top = heights[i]!;
  const lampZ = top + Math.max(D, 1e-9) * Math.tan((options.lampHeight * Math.PI) / 180);
  const hAt = (x: number, y: number) => (x >= 0 && y >= 0 && x < w && y < h && region[y * w + x] ? heights[y * w + x]! : null);
  const slope = (here: number, before: number | null, after: number | null, unit: number) => {
    if (before !== null && after !== null) return (after - before) / (2 * unit);
    if (after !== null) return (after - here) / unit;
    if (before !== null) return (here - before) / unit;
    return 0;
  };
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      if (!region[i]) continue;
      const here = heights[i]!;
      const gx = slope(here, hAt(x - 1, y), hAt(x + 1, y), ux);
      const gy = slope(here, hAt(x, y - 1), hAt(x, y + 1), uy);
      const norm = Math.hypot(gx, gy, 1);
      const n: [number, number, number] = [-gx / norm, -gy / norm, 1 / norm];
      let v: number;
      if (sun) {
        const r = Math.max(0, n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / Math.sin(hs);
        v = brightness(r, 1 / Math.sin(hs));
      } else {
        const px = (x + 0.5 - a[0]) * ux;
        const py = (y + 0.5 - a[1]) * uy;
        const reach = D > 0 ? Math.max(0, 1 - Math.hypot(px, py) / D) : 0;
        const base = options.shadows ? 2 * reach - 1 : reach;
        const to: [number, number, number] = [-px, -py, lampZ - here];
        const r = to[2] > 0 ? Math.max(0, n[0] * to[0] + n[1] * to[1] + n[2] * to[2]) / to[2] : 0;
        v = base + brightness(r, Math.SQRT2);
      }
      if (!options.shadows && v < 0) v = 0;
      out[i] = Math.min(1, Math.max(-1, v));
    }
  }
  return out;
}

export interface StepInput {
  values: Float64Array;
  w: number;
  strength: number;
  dither: string;
  grid: Pick<PatternGrid, "gx" | "tie" | "band" | "wide" | "pattern">;
  /** −1 for darkness. */
  sign: 1 | -1;
  /** Both halves of a wide pixel take the even one's value (the multicolour formats with sprites). */
  pairs: boolean;
}

/**
 * The steps of one light value at pixel (x, y): "none" rounds half toward zero, a dither adds a step
 * above its threshold there (asked only then).
 */
export function stepsOf(value: number, strength: number, dither: string, threshold: (x: number, y: number) => number, x = 0, y = 0): number {
  const s = value * strength;
  const size = Math.abs(s);
  if (dither === "none") return Math.sign(s) * Math.round(size - 1e-9);
  const whole = Math.floor(size);
  return Math.sign(s) * (whole + (size - whole > threshold(x, y) ? 1 : 0));
}

/** The region pixels with a non-zero step count: [pixel, steps] (+ lighter, − darker). */
export function lightSteps({ values, w, strength, dither, grid, sign, pairs }: StepInput): [number, number][] {
  const method = fillDitherMethod(dither);
  const threshold = (x: number, y: number) => pictureThreshold(grid, method, x, y);
  const out: [number, number][] = [];
  for (let i = 0; i < values.length; i++) {
    let v = values[i]!;
    if (Number.isNaN(v)) continue;
    const x = i % w;
    if (pairs && x % 2 === 1 && !Number.isNaN(values[i - 1]!)) v = values[i - 1]!;
    const y = (i - x) / w;
    const n = stepsOf(v, strength, dither, threshold, x, y);
    if (n !== 0) out.push([i, sign * n]);
  }
  return out;
}

export type LightReason = "empty" | "flat" | "ends" | "weak";

export const LIGHT_REASONS: Readonly<Record<LightReason, string>> = {
  empty: "Nothing to light there: the line ends outside the selection.",
  flat: "A flat surface in a sun changes nothing: choose Round or Bevel for its Surface, or a Lamp.",
  ends: "The light changes nothing there: the colors are already at their ramps' ends that way, or their cells can't take the new ones.",
  weak: "The light changes nothing there: it falls too evenly for a step anywhere (a raised Surface or a Lamp shows more).",
};
