// The coverage stamp the Text tool and the Image stamp share: a coverage map (0..1 a pixel) laid on
// the picture at a corner, with a shadow and an outline in the other colour, its body in its own
// colours or the fill style, and its soft edges hard, dithered or blended, all through the cell
// limits as one bulk change.

import { snapPiece, type GuideSnap } from "../canvas/guides";
import type { Pic } from "../client/picture";
import type { Rgb } from "../engine/settings";
import type { FormatInfo } from "../engine/shell";
import type { PatternGrid } from "../patterns/pattern_grid";
import { fillDitherMethod } from "../patterns/fill_dithers";
import { pictureThreshold } from "../patterns/thresholds";
import { CellLimitModel, type ModelContext } from "./cell_limit_model";
import type { CellMode } from "./cell_limit_model";
import { edgeField } from "./fills/edge_field";
import { defaultGeometry, fillPainter, type FillGeometry } from "./fills/fill_color";
import { fillRefusal, isGradient, type FillStyle } from "./fills/fill_style";
import { allowedTest } from "./ramps/ramps";
import type { Settings } from "../engine/settings";

export type StampEdges = "hard" | "dither" | "blend";

export interface CoverageStamp {
  coverage: Float32Array;
  w: number;
  h: number;
  /** The stamp's top left corner in the picture. */
  x0: number;
  y0: number;
  paint: number;
  other: number;
  style: FillStyle;
  edges: StampEdges;
  outline: boolean;
  shadow: boolean;
  /** Its own colours, RGB a stamp pixel. */
  own?: Uint8Array | null;
  /** Colour indices worked out already, a stamp pixel (−1: none). */
  indices?: Int16Array | null;
  sketch: boolean;
}

export interface StampEnv {
  pic: Pic;
  settings: Settings;
  info: FormatInfo | undefined;
  grid: PatternGrid;
  palette: readonly Rgb[];
  mode: CellMode;
  mask: Uint8Array | null;
}

const SOLID = 0.5;
const FULL = 0.97;
const FAINT = 0.08;

/**
 * The stamp's top left corner for the pointer: its pixel less half the stamp's size, then the
 * nearer edge within reach of a guide onto it, an outline a pixel wider all round, a shadow at the
 * right and bottom.
 */
export function stampCorner(
  w: number, h: number, p: { x: number; y: number; fx: number; fy: number; snap?: GuideSnap }, outline: boolean, shadow: boolean,
): [number, number] {
  let x = p.x - Math.floor(w / 2);
  let y = p.y - Math.floor(h / 2);
  if (p.snap) {
    x = snapPiece(x, w, p.fx - p.x - 0.5, p.snap.xs, p.snap.tx, outline, shadow);
    y = snapPiece(y, h, p.fy - p.y - 0.5, p.snap.ys, p.snap.ty, outline, shadow);
  }
  return [x, y];
}

/** The weighted RGB distance the stamp's nearest colours use: 2 ΔR² + 4 ΔG² + 3 ΔB². */
export function stampDistance(a: readonly number[], b: readonly number[]): number {
  const dr = a[0]! - b[0]!, dg = a[1]! - b[1]!, db = a[2]! - b[2]!;
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

/** The nearest of the candidate indices to an RGB colour. */
export function nearestOf(rgb: readonly number[], palette: readonly Rgb[], candidates: readonly number[]): number {
  let best = candidates[0] ?? 0;
  let distance = Infinity;
  for (const c of candidates) {
    const p = palette[c];
    if (!p) continue;
    const d = stampDistance(rgb, p);
    if (d < distance) (best = c), (distance = d);
  }
  return best;
}

/** The shadow, then the outline over it: the other colour's pixels round the stamp, stamp-box coordinates one pixel larger each way. */
export function edgePixels(coverage: Float32Array, w: number, h: number, outline: boolean, shadow: boolean): Map<string, true> {
  const solid = (x: number, y: number) => x >= 0 && y >= 0 && x < w && y < h && coverage[y * w + x]! >= SOLID;
  const out = new Map<string, true>();
  if (shadow) for (let y = 0; y <= h; y++) for (let x = 0; x <= w; x++) if (!solid(x, y) && solid(x - 1, y - 1)) out.set(`${x},${y}`, true);
  if (outline) {
    for (let y = -1; y <= h; y++) {
      for (let x = -1; x <= w; x++) {
        if (solid(x, y)) continue;
        let near = false;
        for (let dy = -1; dy <= 1 && !near; dy++) for (let dx = -1; dx <= 1 && !near; dx++) near = solid(x + dx, y + dy);
        if (near) out.set(`${x},${y}`, true);
      }
    }
  }
  return out;
}

/** The changes of the stamp in a cell-limit model, or the reason its fill can't paint. */
export function stampCoverage(env: StampEnv, s: CoverageStamp): { model: CellLimitModel } | { refused: string } {
  const { pic, palette } = env;
  const ownPaint = !!s.own || !!s.indices;
  if (!ownPaint) {
    const why = fillRefusal(s.style);
    if (why) return { refused: why };
  }
  const context: ModelContext = { pic, settings: env.settings, info: env.info };
  const model = new CellLimitModel(context, s.sketch ? { mode: "allow", mask: env.mask, sketch: true } : { mode: env.mode, mask: env.mask });
  const edges: StampEdges = s.sketch ? "hard" : s.edges;
  const allowed = env.settings.allowed;
  const allowedList = palette.map((_, i) => i).filter(allowedTest(allowed));
  const inside = (x: number, y: number) => x >= 0 && y >= 0 && x < pic.w && y < pic.h;

  // The other colour round the stamp: shadow first, the outline written over it.
  for (const key of edgePixels(s.coverage, s.w, s.h, s.outline, s.shadow).keys()) {
    const [dx, dy] = key.split(",").map(Number) as [number, number];
    const x = s.x0 + dx, y = s.y0 + dy;
    if (inside(x, y)) model.set(x, y, s.other);
  }

  let painter: ((x: number, y: number) => number) | null = null;
  if (!ownPaint) {
    let geometry: FillGeometry | null = null;
    if (isGradient(s.style.kind)) {
      geometry = defaultGeometry(s.style, pic.px, [s.x0, s.y0, s.x0 + s.w - 1, s.y0 + s.h - 1]);
      if (s.style.kind === "edge") {
        const area = new Uint8Array(pic.w * pic.h);
        for (let j = 0; j < s.h; j++) for (let i = 0; i < s.w; i++) if (s.coverage[j * s.w + i]! >= SOLID && inside(s.x0 + i, s.y0 + j)) area[(s.y0 + j) * pic.w + s.x0 + i] = 1;
        const pos = edgeField({ area, w: pic.w, h: pic.h, options: { ...s.style.edge, side: "inside" }, shape: pic.px, angle: s.style.angle });
        geometry = { ...geometry, field: { w: pic.w, pos } };
      }
    }
    painter = fillPainter(s.style, { grid: env.grid, shape: pic.px, paint: s.paint, other: s.other, palette, allowed, geometry });
  }
  const nearest = new Map<number, number>();
  const ownAt = (k: number) => {
    if (s.indices && s.indices[k]! >= 0) return s.indices[k]!;
    const own = s.own!;
    const key = (own[3 * k]! << 16) | (own[3 * k + 1]! << 8) | own[3 * k + 2]!;
    let c = nearest.get(key);
    if (c === undefined) nearest.set(key, (c = nearestOf([own[3 * k]!, own[3 * k + 1]!, own[3 * k + 2]!], palette, allowedList)));
    return c;
  };
  const method = fillDitherMethod(s.style.dither);

  for (let j = 0; j < s.h; j++) {
    for (let i = 0; i < s.w; i++) {
      const k = j * s.w + i;
      const cover = s.coverage[k]!;
      const x = s.x0 + i, y = s.y0 + j;
      if (cover <= 0 || !inside(x, y)) continue;
      const color = ownPaint ? ownAt(k) : painter!(x, y);
      if (color < 0) continue;
      if (edges === "hard") {
        if (cover >= SOLID) model.set(x, y, color);
      } else if (edges === "dither") {
        if (cover >= FULL || cover > pictureThreshold(env.grid, method, x, y, true)) model.set(x, y, color);
      } else if (cover >= FULL) model.set(x, y, color);
      else if (cover >= FAINT) {
        const under = palette[model.colorAt(y * pic.w + x)] ?? [0, 0, 0];
        const top = palette[color] ?? [0, 0, 0];
        const mix = [0, 1, 2].map((c) => cover * top[c]! + (1 - cover) * under[c]!);
        model.set(x, y, nearestOf(mix, palette, [...new Set([...allowedList, color, model.colorAt(y * pic.w + x)])]));
      }
    }
  }
  return { model };
}
