// The Image stamp's picture: its cap, whether it has transparency of its own, its edge colour, the
// cut-out from a background colour, its 1:1 size on the picture's pixels, and the sizes W, H and
// Alt+wheel give it.

import { aspectFactor } from "../../canvas/geometry";
import { pictureSize } from "../../paint/picture_header";

export const LONGEST_SIDE = 4096;
export const MAX_STAMP = 1024;
const OWN_ALPHA_BELOW = 250;

export interface Rgba {
  w: number;
  h: number;
  /** w × h × 4 bytes. */
  data: Uint8ClampedArray | Uint8Array;
}

export const unreadable = (reason: string) => `That picture couldn't be read: ${reason}`;

/** The picture's size from its header, or the sentence refusing it before it is decoded. */
export function stampPictureSize(bytes: Uint8Array): { w: number; h: number } | string {
  const size = pictureSize(bytes, (w, h) => `it is ${w} × ${h} pixels, too large to place.`);
  return typeof size === "string" ? unreadable(size) : size;
}

/** The size a decoded picture is kept at: scaled by min(1, 4096 / its longer side), each side at least 1. */
export function cappedSize(w: number, h: number): [number, number] {
  const k = Math.min(1, LONGEST_SIDE / Math.max(w, h));
  return [Math.max(1, Math.round(w * k)), Math.max(1, Math.round(h * k))];
}

/** Any alpha below 250: the picture has transparency of its own. */
export function hasOwnAlpha(p: Rgba): boolean {
  for (let i = 3; i < p.data.length; i += 4) if (p.data[i]! < OWN_ALPHA_BELOW) return true;
  return false;
}

/** The commonest colour of the border pixels of alpha 128 or more, at 5 bits a channel, as 8 × v + 4. */
export function edgeColor(p: Rgba): [number, number, number] {
  const counts = new Map<number, number>();
  const visit = (x: number, y: number) => {
    const k = 4 * (y * p.w + x);
    if (p.data[k + 3]! < 128) return;
    const key = ((p.data[k]! >> 3) << 10) | ((p.data[k + 1]! >> 3) << 5) | (p.data[k + 2]! >> 3);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  };
  for (let x = 0; x < p.w; x++) {
    visit(x, 0);
    if (p.h > 1) visit(x, p.h - 1);
  }
  for (let y = 1; y < p.h - 1; y++) {
    visit(0, y);
    if (p.w > 1) visit(p.w - 1, y);
  }
  let best = 0;
  let most = -1;
  for (const [key, n] of counts) if (n > most) (best = key), (most = n);
  return [8 * (best >> 10) + 4, 8 * ((best >> 5) & 31) + 4, 8 * (best & 31) + 4];
}

/**
 * The picture with its background colour made transparent: each pixel's strength is its distance
 * from the background times its alpha; the 95th percentile of the strengths above a quarter of the
 * largest scales them to alpha, and the colour is taken back from the background. Cropped to the
 * pixels of alpha above 8 (the whole picture when none).
 */
export function cutOut(p: Rgba, bg: readonly [number, number, number] | null): Rgba {
  let out: Rgba = p;
  if (bg) {
    const n = p.w * p.h;
    const strength = new Float64Array(n);
    let largest = 0;
    for (let i = 0; i < n; i++) {
      const k = 4 * i;
      const d = Math.hypot(p.data[k]! - bg[0], p.data[k + 1]! - bg[1], p.data[k + 2]! - bg[2]) * (p.data[k + 3]! / 255);
      strength[i] = d;
      largest = Math.max(largest, d);
    }
    const strong = [...strength].filter((s) => s > largest / 4).sort((a, b) => a - b);
    const scale = strong.length > 0 ? Math.max(1, strong[Math.min(strong.length - 1, Math.floor(0.95 * (strong.length - 1)))]!) : 1;
    const data = new Uint8ClampedArray(4 * n);
    for (let i = 0; i < n; i++) {
      const k = 4 * i;
      const a = Math.min(1, strength[i]! / scale);
      for (let c = 0; c < 3; c++) data[k + c] = a > 0.02 ? bg[c]! + (p.data[k + c]! - bg[c]!) / a : bg[c]!;
      data[k + 3] = Math.round(a * 255);
    }
    out = { w: p.w, h: p.h, data };
  }
  let [x0, y0, x1, y1] = [Infinity, Infinity, -1, -1];
  for (let y = 0; y < out.h; y++) {
    for (let x = 0; x < out.w; x++) {
      if (out.data[4 * (y * out.w + x) + 3]! > 8) (x0 = Math.min(x0, x)), (x1 = Math.max(x1, x)), (y0 = Math.min(y0, y)), (y1 = Math.max(y1, y));
    }
  }
  if (x1 < 0 || (x0 === 0 && y0 === 0 && x1 === out.w - 1 && y1 === out.h - 1)) return out;
  const w = x1 - x0 + 1;
  const h = y1 - y0 + 1;
  const data = new Uint8ClampedArray(4 * w * h);
  for (let y = 0; y < h; y++) data.set(out.data.subarray(4 * ((y0 + y) * out.w + x0), 4 * ((y0 + y) * out.w + x0 + w)), 4 * y * w);
  return { w, h, data };
}

function columnsPaired(p: Rgba): boolean {
  if (p.w % 2 !== 0) return false;
  for (let y = 0; y < p.h; y++) {
    for (let x = 0; x < p.w; x += 2) {
      const a = 4 * (y * p.w + x);
      for (let c = 0; c < 4; c++) if (p.data[a + c] !== p.data[a + 4 + c]) return false;
    }
  }
  return true;
}

function rowsPaired(p: Rgba): boolean {
  if (p.h % 2 !== 0) return false;
  const row = 4 * p.w;
  for (let y = 0; y < p.h; y += 2) for (let k = 0; k < row; k++) if (p.data[y * row + k] !== p.data[(y + 1) * row + k]) return false;
  return true;
}

/** The 1:1 size: the cut-out's, its width halved on wide pixels when drawn with doubled columns, its height on tall ones with doubled rows. */
export function oneToOne(cut: Rgba, px: readonly [number, number]): [number, number] {
  const w = px[0] > px[1] && columnsPaired(cut) ? cut.w / 2 : cut.w;
  const h = px[1] > px[0] && rowsPaired(cut) ? cut.h / 2 : cut.h;
  return [w, h];
}

/** The screen aspect of the picture's pixels: width over height times the frame aspect's factor. */
export function screenAspect(px: readonly [number, number], aspect: string | undefined): number {
  return (px[0] / px[1]) * aspectFactor(aspect);
}

const within = (v: number) => Math.min(MAX_STAMP, Math.max(1, Math.round(v)));

/** W typed: the height follows; r is the cut-out's height over its width. */
export function sizeFromWidth(w: number, r: number, aspect: number): [number, number] {
  const kept = within(w);
  return [kept, within(kept * r * aspect)];
}

/** H typed: the width follows. */
export function sizeFromHeight(h: number, r: number, aspect: number): [number, number] {
  const kept = within(h);
  return [within(kept / r / aspect), kept];
}

/**
 * Alt+wheel: the width grows to max(w + 1, round(w × 1.1)) or shrinks to min(w − 1, round(w / 1.1)),
 * taking the next whole multiple (1..8) of the 1:1 width instead when it lies within that step; the
 * height that multiple of the 1:1 height, else following the aspect. Null when nothing changes or
 * the height would leave 1..1024.
 */
export function wheelStamp(size: [number, number], one: [number, number], step: number, r: number, aspect: number): [number, number] | null {
  const [w] = size;
  const target = step > 0 ? Math.max(w + 1, Math.round(w * 1.1)) : Math.min(w - 1, Math.round(w / 1.1));
  let next = Math.min(MAX_STAMP, target);
  let multiple: number | null = null;
  for (let k = 1; k <= 8; k++) {
    const m = k * one[0];
    if (step > 0 ? m > w && m <= next : m < w && m >= next) {
      if (multiple === null || (step > 0 ? m < multiple * one[0] : m > multiple * one[0])) multiple = k;
    }
  }
  if (multiple !== null) next = multiple * one[0];
  if (next < 1 || next === w) return null;
  const h = multiple !== null ? multiple * one[1] : Math.round(next * r * aspect);
  if (h < 1 || h > MAX_STAMP) return null;
  return [next, h];
}

/** The sizes the halving scaler passes through on the way to the target, while more than twice it either way. */
export function halvingSteps(from: [number, number], to: [number, number]): [number, number][] {
  const steps: [number, number][] = [];
  let [w, h] = from;
  while (w > 2 * to[0] || h > 2 * to[1]) {
    w = Math.max(to[0], Math.ceil(w / 2));
    h = Math.max(to[1], Math.ceil(h / 2));
    steps.push([w, h]);
  }
  return steps;
}

/** Drawn without smoothing: a whole multiple of the source both ways, or exactly the unhalved cut-out's 1:1 size. */
export function sharpScale(source: [number, number], target: [number, number], one: [number, number]): boolean {
  const whole = target[0] % source[0] === 0 && target[1] % source[1] === 0;
  return whole || (target[0] === one[0] && target[1] === one[1]);
}
