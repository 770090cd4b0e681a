// The magnetic lasso's edge map. Its nodes are the (w + 1) × (h + 1) corners of the picture's
// pixels; each step between two neighbouring corners runs along the border of two pixels, and has
// the strength of the colour edge there (their CIE76 distance over 35, at most 1) and the cost of
// following it, low on strong edges. Steps are measured with the pixel's shape.

import type { Rgb } from "../../engine/settings";
import { linearToLab, toLinear } from "../../paint/piece_dither/colors";

/** The CIE76 distance of a full-strength edge. */
export const FULL_EDGE = 35;
const FLAT_COST = 0.02;
/** The press point itself scores this; a corner must score more to win the snap. */
const START_SCORE = 0.3;
const DISTANCE_WEIGHT = 0.15;

export interface EdgeMap {
  /** The picture's size in pixels: the corners are (w + 1) × (h + 1). */
  w: number;
  h: number;
  /** Across and down units of a step, from the pixel's shape: its width and height over the smaller. */
  a: number;
  b: number;
  /** Steps from corner (i, j) to (i + 1, j), at j × w + i: the border of the pixels above and below. */
  hStrength: Float64Array;
  hCost: Float64Array;
  /** Steps from corner (i, j) to (i, j + 1), at j × (w + 1) + i: the border of the pixels left and right. */
  vStrength: Float64Array;
  vCost: Float64Array;
  /** Each corner's strength: the strongest step that meets it. */
  node: Float64Array;
}

/** Lab of an sRGB colour on the 0..255 scale. */
function labOf(r: number, g: number, b: number): [number, number, number] {
  return linearToLab([toLinear(r), toLinear(g), toLinear(b)]);
}

/** Each pixel's Lab (three numbers a pixel) from its shown colour index. */
export function shownLabs(shown: Uint8Array, palette: readonly Rgb[]): Float64Array {
  const table = Array.from({ length: 16 }, (_, c) => labOf(...(palette[c] ?? [0, 0, 0])));
  const out = new Float64Array(3 * shown.length);
  for (let i = 0; i < shown.length; i++) out.set(table[shown[i]! & 15]!, 3 * i);
  return out;
}

/** The labs with every pixel that has no hand edit taking the framed source's colour (RGBA bytes). */
export function sourceLabs(labs: Float64Array, layer: Uint8Array, rgba: Uint8Array, edited: (value: number) => boolean): Float64Array {
  const out = new Float64Array(labs);
  for (let i = 0; i < layer.length; i++) {
    if (edited(layer[i]!)) continue;
    out.set(labOf(rgba[4 * i]!, rgba[4 * i + 1]!, rgba[4 * i + 2]!), 3 * i);
  }
  return out;
}

function strength(labs: Float64Array, p: number, q: number): number {
  const dl = labs[3 * p]! - labs[3 * q]!;
  const da = labs[3 * p + 1]! - labs[3 * q + 1]!;
  const db = labs[3 * p + 2]! - labs[3 * q + 2]!;
  return Math.min(1, Math.sqrt(dl * dl + da * da + db * db) / FULL_EDGE);
}

const costOf = (g: number, unit: number) => ((1 - g) ** 2 + FLAT_COST) * unit;

/** The map of a picture of w × h pixels with the given labs, on pixels of shape px. */
export function buildEdgeMap(w: number, h: number, labs: Float64Array, px: readonly [number, number]): EdgeMap {
  const least = Math.min(px[0], px[1]);
  const a = px[0] / least;
  const b = px[1] / least;
  const W = w + 1;
  const hStrength = new Float64Array(w * (h + 1));
  const hCost = new Float64Array(w * (h + 1));
  const vStrength = new Float64Array(W * h);
  const vCost = new Float64Array(W * h);
  const node = new Float64Array(W * (h + 1));
  for (let j = 0; j <= h; j++) {
    for (let i = 0; i < w; i++) {
      // The picture's own border is no edge.
      const g = j === 0 || j === h ? 0 : strength(labs, (j - 1) * w + i, j * w + i);
      const k = j * w + i;
      hStrength[k] = g;
      hCost[k] = costOf(g, a);
      const n = j * W + i;
      if (g > node[n]!) node[n] = g;
      if (g > node[n + 1]!) node[n + 1] = g;
    }
  }
  for (let j = 0; j < h; j++) {
    for (let i = 0; i <= w; i++) {
      const g = i === 0 || i === w ? 0 : strength(labs, j * w + i - 1, j * w + i);
      const k = j * W + i;
      vStrength[k] = g;
      vCost[k] = costOf(g, b);
      if (g > node[k]!) node[k] = g;
      if (g > node[k + W]!) node[k + W] = g;
    }
  }
  return { w, h, a, b, hStrength, hCost, vStrength, vCost, node };
}

/** The corner's position (i, j). */
export function nodeAt(map: EdgeMap, n: number): [number, number] {
  const W = map.w + 1;
  return [n % W, Math.floor(n / W)];
}

/** The distance from a point to a corner, in picture pixels measured with the pixel's shape. */
export function shapedDistance(map: EdgeMap, x: number, y: number, n: number): number {
  const [i, j] = nodeAt(map, n);
  return Math.hypot((i - x) * map.a, (j - y) * map.b);
}

/**
 * The corner a point snaps to: the rounded corner scores 0.3, every corner within the radius its
 * strength less 0.15 × its distance over the radius; a higher score wins, the first found on a tie.
 */
export function snapNode(map: EdgeMap, x: number, y: number, radius: number): number {
  const W = map.w + 1;
  const clamp = (v: number, hi: number) => Math.min(hi, Math.max(0, v));
  let best = clamp(Math.round(y), map.h) * W + clamp(Math.round(x), map.w);
  let score = START_SCORE;
  const i0 = clamp(Math.ceil(x - radius / map.a), map.w);
  const i1 = clamp(Math.floor(x + radius / map.a), map.w);
  const j0 = clamp(Math.ceil(y - radius / map.b), map.h);
  const j1 = clamp(Math.floor(y + radius / map.b), map.h);
  for (let j = j0; j <= j1; j++) {
    for (let i = i0; i <= i1; i++) {
      const d = Math.hypot((i - x) * map.a, (j - y) * map.b);
      if (d > radius) continue;
      const s = map.node[j * W + i]! - (DISTANCE_WEIGHT * d) / radius;
      if (s > score) {
        score = s;
        best = j * W + i;
      }
    }
  }
  return best;
}

/** The snap radius in picture pixels: 10 screen pixels at the zoom (CSS pixels per hires pixel). */
export function snapRadius(zoom: number, px: readonly [number, number]): number {
  return Math.max(1.5, 10 / Math.max(0.01, zoom * Math.min(px[0], px[1])));
}
