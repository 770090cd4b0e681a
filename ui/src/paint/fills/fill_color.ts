// The colour of a pixel under a fill style: every fill is sampled at the pixel's pattern
// coordinates, so fills painted side by side line up; gradients place the pixel along their ramp
// and dither between neighbouring steps.

import type { Rgb } from "../../engine/settings";
import { ditherLevels, fillDitherMethod, snapLevel } from "../../patterns/fill_dithers";
import { patternColumn, type PatternGrid } from "../../patterns/pattern_grid";
import { generatedPainter } from "../../patterns/generated/sampling";
import { ditherThreshold, pictureThreshold } from "../../patterns/thresholds";
import { patternColor } from "../../patterns/two_color_patterns";
import { autoRamp } from "../ramps/ramps";
import type { FillStyle, GradientKind, PatternTile } from "./fill_style";
import { clamp, shapePosition } from "./shape_position";

export { shapePosition };

export type Point = [number, number];

/** Where a gradient runs: from A to B, in fractional picture pixels, and for an edge gradient its field. */
export interface FillGeometry {
  a: Point;
  b: Point;
  /** The edge gradient's positions, w × h (NaN: no value), or null. */
  field?: { w: number; pos: Float64Array } | null;
}

/** What a fill needs besides its style. */
export interface FillEnv {
  grid: PatternGrid;
  /** The picture's pixel shape (width, height). */
  shape: readonly [number, number];
  /** The paint colour and the other colour (the right button swaps primary and secondary). */
  paint: number;
  other: number;
  /** For a ramp made from the paint colours. */
  palette?: readonly Rgb[] | null;
  allowed?: readonly boolean[];
  /** The gradient runs backwards. */
  reverse?: boolean;
  geometry?: FillGeometry | null;
}

/** The ramp a style paints: the automatic ramp of the paint colours when it follows them. */
export function paintRamp(style: FillStyle, env: Pick<FillEnv, "paint" | "other" | "palette" | "allowed" | "reverse">): number[] {
  const ramp = style.rampColors === true && env.palette ? autoRamp(env.paint, env.other, env.palette, env.allowed) : [...style.ramp];
  return env.reverse ? ramp.reverse() : ramp;
}

/** A gradient's position at picture pixel (x, y): linear 0 at A and 1 at B; null where an edge field has none. */
export function gradientPosition(kind: GradientKind | string, geometry: FillGeometry, shape: readonly [number, number], x: number, y: number): number | null {
  if (kind === "edge") {
    const field = geometry.field;
    if (!field) return null;
    const v = field.pos[y * field.w + x];
    return v === undefined || Number.isNaN(v) ? null : v;
  }
  const [sx, sy] = shape;
  const vx = (geometry.b[0] - geometry.a[0]) * sx;
  const vy = (geometry.b[1] - geometry.a[1]) * sy;
  const v2 = vx * vx + vy * vy || 1;
  const mx = (x + 0.5 - geometry.a[0]) * sx;
  const my = (y + 0.5 - geometry.a[1]) * sy;
  const dot = mx * vx + my * vy;
  const cross = vx * my - vy * mx;
  switch (kind) {
    case "radial":
      return Math.hypot(mx, my) / Math.sqrt(v2);
    case "diamond":
      return (Math.abs(dot) + Math.abs(cross)) / v2;
    case "conical": {
      const a = Math.atan2(cross, dot);
      return (a < 0 ? a + 2 * Math.PI : a) / (2 * Math.PI);
    }
    default:
      return dot / v2;
  }
}

/** The colour of a tile at pattern coordinates, or −1 where it is clear (and for an empty tile). */
export function tileColor(tile: PatternTile, column: number, row: number): number {
  if (tile.w <= 0 || tile.h <= 0) return -1;
  const scale = Math.max(1, Math.floor(tile.scale) || 1);
  const mod = (v: number, n: number) => ((v % n) + n) % n;
  const r = mod(Math.floor((row - (tile.oy || 0)) / scale), tile.h);
  const c = mod(Math.floor((column - (tile.ox || 0)) / scale), tile.w);
  const ch = tile.pix[r * tile.w + c];
  return ch === undefined || ch === "." ? -1 : parseInt(ch, 16);
}

/** The ramp entry at a shaped position, dithered between its two neighbours by the threshold. */
export function rampColor(ramp: readonly number[], p: number, threshold: number): number {
  const n = ramp.length;
  if (n === 0) return -1;
  if (n === 1) return ramp[0]!;
  const q = p * (n - 1);
  const i = Math.min(n - 2, Math.floor(q));
  return q - i > threshold ? ramp[i + 1]! : ramp[i]!;
}

/**
 * The style made ready to paint: picture pixel (x, y) → a colour index, or −1 where the pixel is
 * left as it is.
 */
export function fillPainter(style: FillStyle, env: FillEnv): (x: number, y: number) => number {
  const { grid, paint, other } = env;
  const at = (x: number, y: number): Point => [patternColumn(grid, x, y), y];
  switch (style.kind) {
    case "solid":
    case "shade":
      return () => paint;
    case "pattern":
      return (x, y) => patternColor(style.pattern, ...at(x, y), paint, other);
    case "tile":
      return (x, y) => tileColor(style.tile, ...at(x, y));
    case "dither": {
      const method = fillDitherMethod(style.dither);
      const level = snapLevel(method, style.level);
      const otherColor = style.mixClear ? -1 : other;
      return (x, y) => (pictureThreshold(grid, method, x, y, false) < level ? paint : otherColor);
    }
    case "generated": {
      const color = generatedPainter(style, grid, paintRamp(style, env));
      return (x, y) => color(...at(x, y), paint, other);
    }
    default: {
      const geometry = env.geometry;
      if (!geometry) return () => -1;
      const ramp: number[] = paintRamp(style, env);
      if (style.kind === "edge" && style.edge.fade) ramp.push(-1);
      return (x, y) => {
        const p = gradientPosition(style.kind, geometry, env.shape, x, y);
        if (p === null) return -1;
        const [c, r] = at(x, y);
        return rampColor(ramp, shapePosition(style, p), ditherThreshold(grid, style.dither, c, r));
      };
    }
  }
}

/** A dither mix's level as "{n}/{levels} ({pct}%)", on the method's own steps. */
export function mixLevelText(style: Pick<FillStyle, "dither" | "level">): string {
  const levels = ditherLevels(style.dither);
  const n = Math.round(snapLevel(style.dither, style.level) * levels);
  return `${n}/${levels} (${Math.round((100 * n) / levels)}%)`;
}

/** One level of the dither mix less or more, on the method's own steps. */
export function stepLevel(style: Pick<FillStyle, "dither" | "level">, steps: number): number {
  return snapLevel(style.dither, snapLevel(style.dither, style.level) + steps / ditherLevels(style.dither));
}

/** The default geometry for a box (x0, y0)–(x1, y1) of whole pixels, both ends included. */
export function defaultGeometry(style: Pick<FillStyle, "kind" | "angle">, shape: readonly [number, number], box: [number, number, number, number]): FillGeometry {
  const [x0, y0, x1, y1] = box;
  const [sx, sy] = shape;
  const c: Point = [(x0 + x1 + 1) / 2, (y0 + y1 + 1) / 2];
  const theta = (clamp(style.angle, -Infinity, Infinity, 90) * Math.PI) / 180;
  const ux = Math.cos(theta);
  const uy = Math.sin(theta);
  const bw = x1 - x0 + 1;
  const bh = y1 - y0 + 1;
  if (style.kind === "linear") {
    const half = (Math.abs(ux) * bw * sx + Math.abs(uy) * bh * sy) / 2;
    return { a: [c[0] - (ux * half) / sx, c[1] - (uy * half) / sy], b: [c[0] + (ux * half) / sx, c[1] + (uy * half) / sy] };
  }
  const half = Math.hypot(bw * sx, bh * sy) / 2;
  return { a: c, b: [c[0] + (ux * half) / sx, c[1] + (uy * half) / sy] };
}
