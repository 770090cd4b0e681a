// The piece ditherer: a true-colour piece (a paste, an Image stamp's own colours) made of allowed
// palette colours in the page itself, at once, lined up with the pattern grid so it repeats
// consistently as the piece moves. The engine's exact answer replaces it later where it differs.

import type { Rgb } from "../../engine/settings";
import { ditherLevels } from "../../patterns/fill_dithers";
import { START_GRID, type PatternGrid } from "../../patterns/pattern_grid";
import { blueAt, thresholdAt } from "../../patterns/thresholds";
import {
  labDistance, labToLinear, lightnessToY, linearToLab, nearestOf, paletteScience, toLinear, toSrgb, yToLightness,
  type PaletteScience, type Vec3,
} from "./colors";
import { shapedKernel } from "./kernels";
import { methodKind } from "./methods";

export interface Piece {
  /** w × h × 3 colour values 0..255, row by row. */
  rgb: ArrayLike<number>;
  w: number;
  h: number;
  /** Which pixels belong to the piece (non-zero); all when absent. */
  on?: ArrayLike<number> | null;
  /** The piece's top left corner in the picture. */
  x0?: number;
  y0?: number;
  method: string;
  /** 0..1 (larger counts as 1). */
  amount?: number;
  spread?: number;
  pal: readonly Rgb[];
  /** 16 flags; none set allows every colour. */
  allowed?: readonly boolean[] | null;
  /** The grid's column step, or a mapping of picture column to grid column. */
  gx?: number;
  col?: ((x: number) => number) | null;
  /** The pixel shape of a grid cell; [gx, 1] when absent. */
  px?: readonly [number, number];
  /** The page's grid, whose wide-pixel tables the ordered methods read. */
  grid?: Pick<PatternGrid, "wide" | "pattern">;
}

const NONE = 255;

/** The piece reduced to grid cells: each cell one colour, or none where no piece pixel falls in it. */
interface Cells {
  w: number;
  h: number;
  rgb: Float64Array;
  has: Uint8Array;
  /** The grid column of the piece's first column, in the picture's grid. */
  first: number;
  /** Each piece column's cell column. */
  column: Int32Array;
}

function reduce(piece: Piece): Cells {
  const { w, h, rgb, on } = piece;
  const x0 = piece.x0 ?? 0;
  const gx = Math.max(1, piece.gx ?? 1);
  const gcol = piece.col ?? ((x: number) => Math.floor(x / gx));
  const first = gcol(x0);
  const column = Int32Array.from({ length: w }, (_, x) => gcol(x0 + x) - first);
  const gw = w > 0 ? Math.max(...column) + 1 : 0;
  const out: Cells = { w: gw, h, rgb: new Float64Array(gw * h * 3), has: new Uint8Array(gw * h), first, column };
  if (gw === w && !on && column.every((c, x) => c === x)) {
    for (let i = 0; i < w * h * 3; i++) out.rgb[i] = rgb[i]!;
    out.has.fill(1);
    return out;
  }
  const sum = new Float64Array(gw * h * 3);
  const count = new Uint32Array(gw * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      if (on && !on[i]) continue;
      const c = y * gw + column[x]!;
      if (c < y * gw || c >= (y + 1) * gw) continue;
      if (count[c] === 0) for (let k = 0; k < 3; k++) out.rgb[3 * c + k] = rgb[3 * i + k]!;
      for (let k = 0; k < 3; k++) sum[3 * c + k] = sum[3 * c + k]! + toLinear(rgb[3 * i + k]!);
      count[c]!++;
    }
  }
  for (let c = 0; c < gw * h; c++) {
    if (count[c] === 0) continue;
    out.has[c] = 1;
    // Several pixels in one cell mix in linear light; one keeps its exact value.
    if (count[c]! > 1) for (let k = 0; k < 3; k++) out.rgb[3 * c + k] = toSrgb(sum[3 * c + k]! / count[c]!);
  }
  return out;
}

function candidatesOf(allowed: readonly boolean[] | null | undefined): number[] {
  const list = Array.from({ length: 16 }, (_, c) => c).filter((c) => allowed?.[c] === true);
  return list.length > 0 ? list : Array.from({ length: 16 }, (_, c) => c);
}

const rounded = (v: number) => Math.min(255, Math.max(0, Math.round(v)));
const keyOf = (rgb: Float64Array, c: number) => (rounded(rgb[3 * c]!) << 16) | (rounded(rgb[3 * c + 1]!) << 8) | rounded(rgb[3 * c + 2]!);
const colourOfKey = (key: number): Vec3 => [(key >> 16) & 255, (key >> 8) & 255, key & 255];
const linearOf = ([r, g, b]: readonly number[]): Vec3 => [toLinear(r!), toLinear(g!), toLinear(b!)];

/** The caches of worked-out colours, one per palette; a new signature starts a new one. */
const caches = new WeakMap<readonly Rgb[], { sig: string; map: Map<number, unknown> }>();

function cacheFor<T>(pal: readonly Rgb[], sig: string): Map<number, T> {
  let cache = caches.get(pal);
  if (!cache || cache.sig !== sig) {
    cache = { sig, map: new Map() };
    caches.set(pal, cache);
  }
  return cache.map as Map<number, T>;
}

/** Dithers the piece: one colour index per piece pixel, 255 for pixels outside it. */
export function ditherPiece(piece: Piece): Uint8Array {
  const cells = reduce(piece);
  const science = paletteScience(piece.pal);
  const candidates = candidatesOf(piece.allowed);
  const kind = methodKind(piece.method);
  const amount = Math.min(1, Math.max(0, Number.isFinite(piece.amount) ? piece.amount! : 1));
  const spread = Math.max(0, Number.isFinite(piece.spread) ? piece.spread! : 0.15);
  const px = piece.px ?? [Math.max(1, piece.gx ?? 1), 1];
  const ctx: DitherContext = { piece, cells, science, candidates, amount, spread, px, grid: piece.grid ?? START_GRID };
  const indices =
    kind === "diffusion" ? diffuse(ctx)
    : kind === "ordered" && ["bayer2", "bayer4", "bayer8", "blue"].includes(piece.method) ? orderedMixes(ctx)
    : kind === "ordered" ? orderedPairs(ctx)
    : nearestCells(ctx);
  const { w, h, on } = piece;
  const out = new Uint8Array(w * h).fill(NONE);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      if (on && !on[i]) continue;
      out[i] = indices[y * cells.w + cells.column[x]!] ?? NONE;
    }
  }
  return out;
}

interface DitherContext {
  piece: Piece;
  cells: Cells;
  science: PaletteScience;
  candidates: number[];
  amount: number;
  spread: number;
  px: readonly [number, number];
  grid: Pick<PatternGrid, "wide" | "pattern">;
}

/**
 * Each distinct colour (rounded to whole values) worked out once, in a cache kept while the
 * signature stays; each cell then laid by its threshold, at its grid position in the picture.
 */
function byColour<T>(
  { piece, cells, grid }: DitherContext,
  sig: string,
  work: (rgb: Vec3) => T,
  lay: (worked: T, threshold: () => number) => number,
): Uint8Array {
  const cache = cacheFor<T>(piece.pal, sig);
  const out = new Uint8Array(cells.w * cells.h).fill(NONE);
  const y0 = piece.y0 ?? 0;
  for (let y = 0; y < cells.h; y++) {
    for (let x = 0; x < cells.w; x++) {
      const c = y * cells.w + x;
      if (!cells.has[c]) continue;
      const key = keyOf(cells.rgb, c);
      let worked = cache.get(key);
      if (worked === undefined) cache.set(key, (worked = work(colourOfKey(key))));
      out[c] = lay(worked, () => thresholdAt(grid, piece.method, cells.first + x, y0 + y));
    }
  }
  return out;
}

/** Nearest, and the hand methods until the engine finishes them: every cell its nearest allowed colour. */
function nearestCells(ctx: DitherContext): Uint8Array {
  const { science, candidates } = ctx;
  return byColour(ctx, `nearest|${candidates}`, (rgb) => nearestOf(linearToLab(linearOf(rgb)), candidates, science), (index) => index);
}

/** Each axis's least and greatest Lab value of the cells within 4 columns, then 4 rows, either side. */
function flatCells(cells: Cells, labs: Float64Array): Uint8Array {
  const { w, h } = cells;
  const n = w * h;
  const flat = new Uint8Array(n);
  const lo = new Float64Array(n * 3).fill(Infinity);
  const hi = new Float64Array(n * 3).fill(-Infinity);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const c = y * w + x;
      for (let dx = -4; dx <= 4; dx++) {
        const k = y * w + x + dx;
        if (x + dx < 0 || x + dx >= w || !cells.has[k]) continue;
        for (let a = 0; a < 3; a++) {
          lo[3 * c + a] = Math.min(lo[3 * c + a]!, labs[3 * k + a]!);
          hi[3 * c + a] = Math.max(hi[3 * c + a]!, labs[3 * k + a]!);
        }
      }
    }
  }
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const c = y * w + x;
      if (!cells.has[c]) continue;
      let ok = true;
      for (let a = 0; a < 3 && ok; a++) {
        let min = Infinity;
        let max = -Infinity;
        for (let dy = -4; dy <= 4; dy++) {
          if (y + dy < 0 || y + dy >= h) continue;
          const k = (y + dy) * w + x;
          min = Math.min(min, lo[3 * k + a]!);
          max = Math.max(max, hi[3 * k + a]!);
        }
        ok = max - min < 1;
      }
      flat[c] = ok ? 1 : 0;
    }
  }
  return flat;
}

interface Box {
  lo: Vec3;
  hi: Vec3;
}

function boxOf(list: readonly number[], science: PaletteScience): Box {
  const lo: Vec3 = [Infinity, Infinity, Infinity];
  const hi: Vec3 = [-Infinity, -Infinity, -Infinity];
  for (const c of list) {
    for (let a = 0; a < 3; a++) {
      lo[a] = Math.min(lo[a]!, science.lab[c]![a]!);
      hi[a] = Math.max(hi[a]!, science.lab[c]![a]!);
    }
  }
  return { lo, hi };
}

const clampTo = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The two candidates nearest a Lab colour, nearest first. */
function twoNearest(lab: readonly number[], list: readonly number[], science: PaletteScience): [number, number] {
  let a = -1;
  let b = -1;
  let da = Infinity;
  let db = Infinity;
  for (const c of list) {
    const d = labDistance(lab, science.lab[c]!);
    if (d < da) {
      b = a;
      db = da;
      a = c;
      da = d;
    } else if (d < db) {
      b = c;
      db = d;
    }
  }
  return [a, b];
}

/** Error diffusion, serpentine, with the flat-area rule, the Lab box and, on wide pixels, the blue-noise bias. */
function diffuse({ piece, cells, science, candidates, amount, px }: DitherContext): Uint8Array {
  const { w, h } = cells;
  const n = w * h;
  const out = new Uint8Array(n).fill(NONE);
  const [a, b] = px;
  const wide = a > b;
  const kernel = shapedKernel(piece.method, px);
  const linear = new Float64Array(n * 3);
  const labs = new Float64Array(n * 3);
  for (let c = 0; c < n; c++) {
    if (!cells.has[c]) continue;
    const lin = linearOf([cells.rgb[3 * c]!, cells.rgb[3 * c + 1]!, cells.rgb[3 * c + 2]!]);
    const lab = linearToLab(lin);
    for (let k = 0; k < 3; k++) {
      linear[3 * c + k] = lin[k]!;
      labs[3 * c + k] = lab[k]!;
    }
  }
  const flat = flatCells(cells, labs);
  const few = candidates.length <= 2;
  const boxes = new Map<number, Box>();
  const boxFor = (list: readonly number[]) => {
    const key = list.reduce((m, k) => m | (1 << k), 0);
    let box = boxes.get(key);
    if (!box) boxes.set(key, (box = boxOf(list, science)));
    return box;
  };
  const everyBox = boxFor(candidates);
  const error = new Float64Array(n * 3);
  const y0 = piece.y0 ?? 0;
  for (let y = 0; y < h; y++) {
    const dir = y % 2 === 1 ? -1 : 1;
    for (let step = 0; step < w; step++) {
      const x = dir > 0 ? step : w - 1 - step;
      const c = y * w + x;
      if (!cells.has[c]) continue;
      const own: Vec3 = [labs[3 * c]!, labs[3 * c + 1]!, labs[3 * c + 2]!];
      let list = candidates;
      let box = everyBox;
      if (flat[c] && !few) {
        const near = candidates.filter((k) => labDistance(own, science.lab[k]!) < 2.3 * 2.3);
        if (near.length > 0) {
          list = near;
          box = boxFor(list);
        }
      }
      const working: Vec3 = [linear[3 * c]! + error[3 * c]!, linear[3 * c + 1]! + error[3 * c + 1]!, linear[3 * c + 2]! + error[3 * c + 2]!];
      const wLab = linearToLab(working);
      // The box keeps carried error from running away; with none to carry (amount 0) the colour is taken as it is,
      // so that each pixel is its nearest colour.
      const target: Vec3 =
        amount > 0 ? [clampTo(wLab[0], box.lo[0], box.hi[0]), clampTo(wLab[1], box.lo[1], box.hi[1]), clampTo(wLab[2], box.lo[2], box.hi[2])] : wLab;
      let pick = nearestOf(target, list, science);
      if (wide && list.length > 1) pick = widePick(pick, target, own, box, list, science, blueAt("wide", cells.first + x, y0 + y));
      out[c] = pick;
      if (amount <= 0) continue;
      let aim = target;
      if (!wide && own[0] >= box.lo[0] && own[0] <= box.hi[0]) {
        // Inside the box on square pixels the error keeps more of the working colour.
        const ylo = lightnessToY(box.lo[0]);
        const yhi = lightnessToY(box.hi[0]);
        const size = yhi - ylo;
        const l = yToLightness(clampTo(lightnessToY(wLab[0]), ylo - size, yhi + size));
        const half = (k: number) => (box.hi[k]! - box.lo[k]!) / 2;
        aim = [l, clampTo(wLab[1], box.lo[1] - half(1), box.hi[1] + half(1)), clampTo(wLab[2], box.lo[2] - half(2), box.hi[2] + half(2))];
      }
      const aimLinear = labToLinear(aim);
      const chosen = science.linear[pick]!;
      for (const [dx, dy, weight] of kernel) {
        const tx = x + dx * dir;
        const ty = y + dy;
        if (tx < 0 || tx >= w || ty >= h) continue;
        const t = ty * w + tx;
        if (!cells.has[t]) continue;
        for (let k = 0; k < 3; k++) error[3 * t + k] = error[3 * t + k]! + (aimLinear[k]! - chosen[k]!) * amount * weight;
      }
    }
  }
  return out;
}

/**
 * On wide pixels a blue-noise bias chooses between the two colours nearest the cell's own, so
 * flat areas between two colours dither evenly; a choice that strays too far in light is refused.
 */
function widePick(nearest: number, target: Vec3, own: Vec3, box: Box, list: readonly number[], science: PaletteScience, blue: number): number {
  const ownTwo = twoNearest(own, list, science);
  const [t1, t2] = twoNearest(target, list, science);
  if (t2 < 0 || !ownTwo.includes(t2)) return nearest;
  const lab = science.lab;
  const [dark, light] = lab[t1]![0] < lab[t2]![0] || (lab[t1]![0] === lab[t2]![0] && t1 < t2) ? [t1, t2] : [t2, t1];
  const d = [0, 1, 2].map((k) => lab[light]![k]! - lab[dark]![k]!);
  const d2 = d[0]! ** 2 + d[1]! ** 2 + d[2]! ** 2 || 1;
  const projection = ((target[0] - lab[dark]![0]) * d[0]! + (target[1] - lab[dark]![1]) * d[1]! + (target[2] - lab[dark]![2]) * d[2]!) / d2;
  const bias = (blue - 0.5) * 0.6;
  const pick = projection > 0.5 + bias ? light : dark;
  if (pick === nearest) return pick;
  const up = lab[pick]![0] > target[0];
  const room = up ? lightnessToY(box.hi[0]) - lightnessToY(own[0]) : lightnessToY(own[0]) - lightnessToY(box.lo[0]);
  return Math.abs(lightnessToY(lab[pick]![0]) - lightnessToY(target[0])) > 4 * Math.max(0, room) ? nearest : pick;
}

const MIX_SIZE: Readonly<Record<string, number>> = { bayer2: 4, bayer8: 32 };

/** Bayer and blue noise: each colour a mix of n palette entries by error feedback, laid by the thresholds. */
function orderedMixes(ctx: DitherContext): Uint8Array {
  const { piece, science, candidates, amount, spread } = ctx;
  const n = MIX_SIZE[piece.method] ?? 16;
  return byColour(
    ctx,
    `mix|${n}|${amount}|${spread}|${candidates}`,
    (rgb) => mixOf(rgb, n, amount, spread, candidates, science),
    (mix, threshold) => mix[Math.min(n - 1, Math.floor(threshold() * n))]!,
  );
}

export function mixOf(rgb: Vec3, n: number, amount: number, spread: number, candidates: readonly number[], science: PaletteScience): number[] {
  const linear = linearOf(rgb);
  const lab = linearToLab(linear);
  const nearest = nearestOf(lab, candidates, science);
  const byLight = (list: number[]) => list.sort((p, q) => science.lab[p]![0] - science.lab[q]![0] || p - q);
  if (candidates.length === 1 || amount === 0 || n === 1) return new Array<number>(n).fill(nearest);
  const strength = 0.5 * amount;
  const feedback = (list: readonly number[]) => {
    const err: Vec3 = [0, 0, 0];
    const out: number[] = [];
    for (let k = 0; k < n; k++) {
      const pick = nearestOf(linearToLab([linear[0] + err[0] * strength, linear[1] + err[1] * strength, linear[2] + err[2] * strength]), list, science);
      out.push(pick);
      for (let a = 0; a < 3; a++) err[a] = err[a]! + linear[a]! - science.linear[pick]![a]!;
    }
    return out;
  };
  let mix = feedback(candidates);
  if (spread > 0) {
    const reach = 9 * labDistance(lab, science.lab[nearest]!) + 1;
    if (mix.some((c) => labDistance(lab, science.lab[c]!) > reach)) {
      const near = feedback(candidates.filter((c) => labDistance(lab, science.lab[c]!) <= reach));
      if (mixScore(near, lab, spread, science) < mixScore(mix, lab, spread, science)) mix = near;
    }
  }
  return byLight(mix);
}

/** How well a mix shows a colour: its mean light's distance, plus the spread of its entries. */
function mixScore(mix: readonly number[], lab: Vec3, spread: number, science: PaletteScience): number {
  const mean = (values: readonly Vec3[]) => [0, 1, 2].map((k) => values.reduce((s, v) => s + v[k]!, 0) / values.length);
  const labs = mix.map((c) => science.lab[c]!);
  const meanLab = mean(labs);
  const scatter = labs.reduce((s, l) => s + labDistance(l, meanLab), 0) / labs.length;
  return labDistance(lab, linearToLab(mean(mix.map((c) => science.linear[c]!)))) + 0.5 * spread * scatter;
}

/** The other ordered methods: each colour the pair of candidates that mixes closest, at the method's levels. */
function orderedPairs(ctx: DitherContext): Uint8Array {
  const { piece, science, candidates, spread } = ctx;
  const levels = ditherLevels(piece.method);
  return byColour(
    ctx,
    `pair|${levels}|${spread}|${candidates}`,
    (rgb) => pairOf(rgb, levels, spread, candidates, science),
    (pair, threshold) => (threshold() < pair.t ? pair.second : pair.first),
  );
}

export interface Pair {
  first: number;
  second: number;
  /** The second colour's share. */
  t: number;
}

const LUMA: Vec3 = [0.2126, 0.7152, 0.0722];

export function pairOf(rgb: Vec3, levels: number, spread: number, candidates: readonly number[], science: PaletteScience): Pair {
  const linear = linearOf(rgb);
  const lab = linearToLab(linear);
  const nearest = nearestOf(lab, candidates, science);
  let best: Pair = { first: nearest, second: nearest, t: 0 };
  let bestError = labDistance(lab, science.lab[nearest]!);
  for (let i = 0; i < candidates.length; i++) {
    for (let j = i + 1; j < candidates.length; j++) {
      const p = candidates[i]!;
      const q = candidates[j]!;
      const A = science.linear[p]!;
      const B = science.linear[q]!;
      let num = 0;
      let den = 0;
      for (let k = 0; k < 3; k++) {
        num += LUMA[k]! * (linear[k]! - A[k]!) * (B[k]! - A[k]!);
        den += LUMA[k]! * (B[k]! - A[k]!) ** 2;
      }
      if (den === 0) continue;
      const t = clampTo(num / den, 0, 1);
      const s = Math.round(t * levels) / levels;
      const penalty = spread * labDistance(science.lab[p]!, science.lab[q]!) * s * (1 - s);
      if (penalty >= bestError) continue;
      const mixed = linearToLab([A[0] + s * (B[0] - A[0]), A[1] + s * (B[1] - A[1]), A[2] + s * (B[2] - A[2])]);
      const e = labDistance(lab, mixed) + penalty;
      if (e < bestError) {
        bestError = e;
        best = { first: p, second: q, t };
      }
    }
  }
  return best;
}
