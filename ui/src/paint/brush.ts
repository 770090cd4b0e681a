// What the painting tools share along a stroke: brush sizes and footprints, mirror maps about a
// movable centre, and the line between pointer positions.

import { createStore } from "../client/store";
import type { MirrorMode } from "./tool_state";

export interface CustomBrush {
  w: number;
  h: number;
  pix: Uint8Array;
}

export interface BrushStateFields {
  custom: CustomBrush | null;
  round: boolean;
  center: [number, number] | null;
}

export function createBrushState() {
  return createStore<BrushStateFields>({ custom: null, round: false, center: null });
}

export type BrushStateStore = ReturnType<typeof createBrushState>;

export const BRUSH_SIZES = [1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64] as const;

export function biggerBrush(size: number): number {
  return BRUSH_SIZES.find((s) => s > size) ?? 64;
}

export function smallerBrush(size: number): number {
  return [...BRUSH_SIZES].reverse().find((s) => s < size) ?? 1;
}

/** The footprint's lines for size n on pixels of shape [pw, ph], so the brush is square on the screen. */
export function footprintHeight(n: number, px: readonly [number, number]): number {
  return n === 1 ? 1 : Math.max(1, Math.round((n * px[0]) / px[1]));
}

/** The pixels of the usual brush at (x, y). */
export function footprint(x: number, y: number, n: number, round: boolean, px: readonly [number, number]): [number, number][] {
  const m = footprintHeight(n, px);
  const left = x - Math.floor((n - 1) / 2);
  const top = y - Math.floor((m - 1) / 2);
  const out: [number, number][] = [];
  const rx = n / 2 - 0.25;
  const ry = m / 2 - 0.25;
  for (let j = 0; j < m; j++) {
    for (let i = 0; i < n; i++) {
      if (round && n >= 3) {
        const dx = (i + 0.5 - n / 2) / rx;
        const dy = (j + 0.5 - m / 2) / ry;
        if (dx * dx + dy * dy > 1) continue;
      }
      out.push([left + i, top + j]);
    }
  }
  return out;
}

/**
 * The brush counted in cells of bw × bh: one pixel in each cell it covers around (x, y), n cells
 * across and as many down as look as high (the round brush leaves out the corners from 3 on).
 */
export function cellFootprint(x: number, y: number, n: number, round: boolean, bw: number, bh: number, px: readonly [number, number]): [number, number][] {
  const m = n === 1 ? 1 : Math.max(1, Math.round((n * bw * px[0]) / (bh * px[1])));
  const cx = Math.floor(x / bw) - Math.floor((n - 1) / 2);
  const cy = Math.floor(y / bh) - Math.floor((m - 1) / 2);
  const out: [number, number][] = [];
  for (let j = 0; j < m; j++) {
    for (let i = 0; i < n; i++) {
      if (round && n >= 3) {
        const dx = (i + 0.5 - n / 2) / (n / 2 - 0.25);
        const dy = (j + 0.5 - m / 2) / (m / 2 - 0.25);
        if (dx * dx + dy * dy > 1) continue;
      }
      out.push([(cx + i) * bw + Math.floor(bw / 2), (cy + j) * bh + Math.floor(bh / 2)]);
    }
  }
  return out;
}

/** The soft brush's paint at distance r from its centre (over half its size): full to 0.4, none from 1, smooth between. */
export function softFalloff(r: number): number {
  if (r <= 0.4) return 1;
  if (r >= 1) return 0;
  const s = (r - 0.4) / 0.6;
  return 1 - s * s * (3 - 2 * s);
}

/**
 * The soft brush at (x, y): n pixels wide and round(n × screen aspect) lines tall, each pixel with
 * its falloff; pixels of no paint are left out.
 */
export function softFootprint(x: number, y: number, n: number, aspect: number): [number, number, number][] {
  const m = Math.max(1, Math.round(n * aspect));
  const left = x - Math.floor((n - 1) / 2);
  const top = y - Math.floor((m - 1) / 2);
  const out: [number, number, number][] = [];
  for (let j = 0; j < m; j++) {
    for (let i = 0; i < n; i++) {
      const r = Math.hypot(i + 0.5 - n / 2, (j + 0.5 - m / 2) / aspect) / (n / 2);
      const paint = softFalloff(r);
      if (paint > 0) out.push([left + i, top + j, paint]);
    }
  }
  return out;
}

/** Both ends included; Bresenham steps with the error dx − dy. */
export function linePixels(x0: number, y0: number, x1: number, y1: number): [number, number][] {
  const out: [number, number][] = [];
  const dx = Math.abs(x1 - x0);
  const dy = Math.abs(y1 - y0);
  const sx = x0 < x1 ? 1 : -1;
  const sy = y0 < y1 ? 1 : -1;
  let err = dx - dy;
  let x = x0;
  let y = y0;
  for (;;) {
    out.push([x, y]);
    if (x === x1 && y === y1) break;
    const e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
  return out;
}

export interface MirrorMap {
  forward(x: number, y: number): [number, number];
  inverse(x: number, y: number): [number, number];
  /** A turn (not a flip): a pixel maps to every pixel its samples land in. */
  turn: boolean;
  steps: number;
}

function flip(cx: number, cy: number, fx: boolean, fy: boolean): MirrorMap {
  const map = (x: number, y: number): [number, number] => [fx ? 2 * cx - x : x, fy ? 2 * cy - y : y];
  return { forward: map, inverse: map, turn: false, steps: 1 };
}

function turn(cx: number, cy: number, k: number, n: number, px: readonly [number, number]): MirrorMap {
  const [pw, ph] = px;
  const rotate = (x: number, y: number, a: number): [number, number] => {
    const quarter = (((a / (Math.PI / 2)) % 4) + 4) % 4;
    const exact = Math.abs(quarter - Math.round(quarter)) < 1e-9;
    const c = exact ? [1, 0, -1, 0][Math.round(quarter) % 4]! : Math.cos(a);
    const s = exact ? [0, 1, 0, -1][Math.round(quarter) % 4]! : Math.sin(a);
    const X = (x - cx) * pw;
    const Y = (y - cy) * ph;
    return [cx + (X * c - Y * s) / pw, cy + (X * s + Y * c) / ph];
  };
  const angle = (2 * Math.PI * k) / n;
  return {
    forward: (x, y) => rotate(x, y, angle),
    inverse: (x, y) => rotate(x, y, -angle),
    turn: true,
    steps: n === 8 ? 2 : 1,
  };
}

/** The maps of a mirror mode about the centre (cx, cy). */
export function mirrorMaps(mode: MirrorMode, cx: number, cy: number, px: readonly [number, number]): MirrorMap[] {
  switch (mode) {
    case "h":
      return [flip(cx, cy, true, false)];
    case "v":
      return [flip(cx, cy, false, true)];
    case "hv":
      return [flip(cx, cy, true, false), flip(cx, cy, false, true), flip(cx, cy, true, true)];
    case "r4":
      return [1, 2, 3].map((k) => turn(cx, cy, k, 4, px));
    case "r8":
      return [1, 2, 3, 4, 5, 6, 7].map((k) => turn(cx, cy, k, 8, px));
    default:
      return [];
  }
}

/** The pixels a stamped pixel stands for: itself first, then its images, without repeats. */
export function mirrored(x: number, y: number, maps: readonly MirrorMap[], px: readonly [number, number]): [number, number][] {
  const out: [number, number][] = [[x, y]];
  const seen = new Set([`${x},${y}`]);
  const add = (p: [number, number]) => {
    const key = `${p[0]},${p[1]}`;
    if (seen.has(key)) return;
    seen.add(key);
    out.push(p);
  };
  const s = Math.min(px[0], px[1]);
  for (const map of maps) {
    if (!map.turn) {
      const [mx, my] = map.forward(x + 0.5, y + 0.5);
      add([Math.floor(mx), Math.floor(my)]);
      continue;
    }
    const nx = Math.ceil(px[0] / s) * map.steps;
    const ny = Math.ceil(px[1] / s) * map.steps;
    for (let j = 0; j < ny; j++) {
      for (let i = 0; i < nx; i++) {
        const [mx, my] = map.forward(x + (i + 0.5) / nx, y + (j + 0.5) / ny);
        add([Math.floor(mx + 1e-9), Math.floor(my + 1e-9)]);
      }
    }
  }
  return out;
}

/** The mirror centre in picture pixels: the picture's middle until moved. */
export function mirrorCenter(center: [number, number] | null, w: number, h: number): [number, number] {
  return center ? [center[0] * w, center[1] * h] : [w / 2, h / 2];
}

/** The colour a press paints with and the other colour: the right button swaps them. */
export function paintColors(button: number, primary: number, secondary: number): [number, number] {
  return button === 2 ? [secondary, primary] : [primary, secondary];
}

/**
 * Pixel-perfect: points come one by one; the pending tip is painted unless it is the corner of an
 * L between the previous point and the new one.
 */
export class PixelPerfect {
  private previous: [number, number] | null = null;
  private tip: [number, number] | null = null;

  constructor(private readonly paint: (x: number, y: number) => void) {}

  push(x: number, y: number): void {
    const tip = this.tip;
    if (tip && tip[0] === x && tip[1] === y) return;
    if (tip) {
      const prev = this.previous;
      const corner =
        prev !== null &&
        Math.abs(prev[0] - x) === 1 &&
        Math.abs(prev[1] - y) === 1 &&
        ((tip[0] === prev[0] && tip[1] === y) || (tip[1] === prev[1] && tip[0] === x));
      if (!corner) {
        this.paint(tip[0], tip[1]);
        this.previous = tip;
      }
    }
    this.tip = [x, y];
  }

  /** The pending tip, still to be painted. */
  pending(): [number, number] | null {
    return this.tip;
  }

  finish(): void {
    if (this.tip) this.paint(this.tip[0], this.tip[1]);
    this.tip = null;
  }
}

export type BrushTransform = "flipH" | "flipV" | "rotate";

/** A picked-up brush flipped or turned 90° clockwise (w and h swap). */
export function transformBrush(brush: CustomBrush, how: BrushTransform): CustomBrush {
  const { w, h, pix } = brush;
  if (how === "rotate") {
    const out = new Uint8Array(w * h);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) out[x * h + (h - 1 - y)] = pix[y * w + x]!;
    return { w: h, h: w, pix: out };
  }
  const out = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const sx = how === "flipH" ? w - 1 - x : x;
      const sy = how === "flipV" ? h - 1 - y : y;
      out[y * w + x] = pix[sy * w + sx]!;
    }
  }
  return { w, h, pix: out };
}

/** The shown pixels inside the mask, cropped to their bounding box (255 elsewhere); null when none. */
export function brushFromMask(shown: Uint8Array, w: number, h: number, mask: Uint8Array): CustomBrush | null {
  let x0 = w;
  let y0 = h;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (!mask[y * w + x]) continue;
      x0 = Math.min(x0, x);
      y0 = Math.min(y0, y);
      x1 = Math.max(x1, x);
      y1 = Math.max(y1, y);
    }
  }
  if (x1 < 0) return null;
  const bw = x1 - x0 + 1;
  const bh = y1 - y0 + 1;
  const pix = new Uint8Array(bw * bh).fill(255);
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) if (mask[y * w + x]) pix[(y - y0) * bw + (x - x0)] = shown[y * w + x]! & 15;
  }
  return { w: bw, h: bh, pix };
}

/** The pixels a picked-up brush paints at (x, y), with their colours; the right button paints its shape in `paint`. */
export function customStamp(
  brush: CustomBrush,
  x: number,
  y: number,
  clear: number | null,
  rightPaint: number | null,
): [number, number, number][] {
  const ax = Math.floor((brush.w - 1) / 2);
  const ay = Math.floor((brush.h - 1) / 2);
  const out: [number, number, number][] = [];
  for (let j = 0; j < brush.h; j++) {
    for (let i = 0; i < brush.w; i++) {
      const c = brush.pix[j * brush.w + i]!;
      if (c === 255 || c === clear) continue;
      out.push([x - ax + i, y - ay + j, rightPaint ?? c]);
    }
  }
  return out;
}

/** A point snapped to the nearer of the nearest pixel corner and pixel centre (the corner on a tie), within the picture. */
export function snapCenter(fx: number, fy: number, w: number, h: number, tied = false): [number, number] {
  const snap = (v: number) => {
    const corner = Math.round(v);
    const centre = Math.floor(v) + 0.5;
    return Math.abs(v - centre) < Math.abs(v - corner) ? centre : corner;
  };
  let x = Math.min(w, Math.max(0, snap(fx)));
  const y = Math.min(h, Math.max(0, snap(fy)));
  if (tied) {
    const largest = w % 2 === 0 ? w - 1 : w - 2;
    x = Math.min(largest, Math.max(1, 2 * Math.floor((x - 1) / 2 + 0.5) + 1));
  }
  return [x, y];
}

/** A number as the messages write it: whole when whole, else with one decimal. */
export function centerNumber(v: number): string {
  return Number.isInteger(v) ? String(v) : v.toFixed(1);
}
