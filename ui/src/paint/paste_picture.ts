// What a picture pasted into a picture becomes: its size fitted to the format's pixels and the
// picture, its colours mapped (or dithered) to the allowed ones, the dither phase of a position,
// and whether it is the interface's own copy come back from the system clipboard.

import type { Rgb } from "../engine/settings";
import { patternColumn, type PatternGrid } from "../patterns/pattern_grid";
import { linearToLab, nearestOf, paletteScience, toLinear } from "./piece_dither/colors";
import { ditherPiece } from "./piece_dither/ditherer";
import { methodKind } from "./piece_dither/methods";

const CLEAR = 255;

export interface Fitted {
  w: number;
  h: number;
  /** Shrunk to fit the picture. */
  shrunk: boolean;
  /** Only its width changed, to the pixels' shape. */
  reshaped: boolean;
}

/**
 * A w × h picture's size in a picture of picW × picH pixels shaped px: its width takes the pixels'
 * shape, then the whole is shrunk (never enlarged) to fit, each side at least 1.
 */
export function fitPaste(w: number, h: number, px: readonly [number, number], picW: number, picH: number): Fitted {
  const [pw, ph] = [Math.max(1, px[0]), Math.max(1, px[1])];
  const w1 = Math.max(1, Math.round((w * ph) / pw));
  const f = Math.min(1, picW / w1, picH / h);
  const out = { w: Math.max(1, Math.round(w1 * f)), h: Math.max(1, Math.round(h * f)) };
  const shrunk = f < 1;
  return { ...out, shrunk, reshaped: !shrunk && w1 !== w };
}

/** The " fitted to …" part of the paste message. */
export function fitNote(fit: Fitted): string {
  if (fit.shrunk) return `, fitted to ${fit.w} × ${fit.h}`;
  return fit.reshaped ? ` as ${fit.w} × ${fit.h} (the pixels' shape)` : "";
}

export interface PaletteChoice {
  palette: readonly Rgb[];
  /** 16 flags; none set allows every colour. */
  allowed: readonly boolean[] | null;
}

/** Where and how a dithered mapping lines up: the piece's place and the page's grid. */
export interface DitherPlace {
  method: string;
  amount: number;
  spread: number;
  x: number;
  y: number;
  grid: Pick<PatternGrid, "gx" | "tie" | "band" | "wide" | "pattern">;
  /** The pixel shape of a grid cell. */
  px: readonly [number, number];
}

function candidates(allowed: readonly boolean[] | null): number[] {
  const list = Array.from({ length: 16 }, (_, c) => c).filter((c) => allowed?.[c] === true);
  return list.length > 0 ? list : Array.from({ length: 16 }, (_, c) => c);
}

/**
 * RGBA pixels as colour indices: alpha below 128 transparent (255); with a dither, the piece
 * ditherer at the place given; otherwise the palette entry of exactly that colour, else the
 * allowed colour nearest in CIELAB, worked out once per colour.
 */
export function mapToPalette(rgba: Uint8Array, w: number, h: number, colors: PaletteChoice, dither?: DitherPlace | null): Uint8Array {
  const n = w * h;
  if (dither && dither.method !== "nearest") {
    const rgb = new Uint8Array(3 * n);
    const on = new Uint8Array(n);
    for (let i = 0; i < n; i++) {
      for (let k = 0; k < 3; k++) rgb[3 * i + k] = rgba[4 * i + k]!;
      on[i] = rgba[4 * i + 3]! >= 128 ? 1 : 0;
    }
    return ditherPiece({
      rgb, w, h, on, x0: dither.x, y0: dither.y, method: dither.method, amount: dither.amount, spread: dither.spread,
      pal: colors.palette, allowed: colors.allowed, col: (x) => patternColumn(dither.grid, x), px: dither.px, grid: dither.grid,
    });
  }
  const science = paletteScience(colors.palette);
  const list = candidates(colors.allowed);
  const exact = new Map<number, number>();
  colors.palette.forEach(([r, g, b], c) => {
    const key = (r << 16) | (g << 8) | b;
    if (!exact.has(key)) exact.set(key, c);
  });
  const cache = new Map<number, number>();
  const out = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    if (rgba[4 * i + 3]! < 128) {
      out[i] = CLEAR;
      continue;
    }
    const r = rgba[4 * i]!;
    const g = rgba[4 * i + 1]!;
    const b = rgba[4 * i + 2]!;
    const key = (r << 16) | (g << 8) | b;
    let c = exact.get(key) ?? cache.get(key);
    if (c === undefined) cache.set(key, (c = nearestOf(linearToLab([toLinear(r), toLinear(g), toLinear(b)]), list, science)));
    out[i] = c;
  }
  return out;
}

/** Colour indices drawn as RGBA in the palette's colours, 255 fully transparent. */
export function piecePixelsRgba(pix: Uint8Array, palette: readonly Rgb[]): Uint8Array {
  const out = new Uint8Array(4 * pix.length);
  pix.forEach((c, i) => {
    if (c === CLEAR) return;
    const [r, g, b] = palette[c & 15] ?? [0, 0, 0];
    out.set([r, g, b, 255], 4 * i);
  });
  return out;
}

/**
 * The dither phase of a position: the grid column and the line, each modulo 64 for the ordered
 * (and error-diffusion) methods, modulo 4 for the hand dithers, and the column's place within the
 * grid's group of picture columns; a move that keeps it dithers alike. Nearest has one phase.
 */
export function ditherPhase(method: string, grid: Pick<PatternGrid, "gx" | "tie" | "band">, x: number, y: number): string {
  const kind = methodKind(method);
  if (kind === "nearest") return "";
  const period = kind === "hand" ? 4 : 64;
  const mod = (v: number, m: number) => ((v % m) + m) % m;
  const tied = grid.tie || (grid.band !== null && y >= grid.band[0] && y < grid.band[1]);
  const group = mod(x, tied ? 4 : Math.max(1, grid.gx));
  return `${mod(patternColumn(grid, x, y), period)},${mod(y, period)},${group}`;
}

export interface RememberedCopy {
  rgba: Uint8Array;
  w: number;
  h: number;
  px: [number, number];
}

export interface Clip {
  w: number;
  h: number;
  pix: Uint8Array;
  px: [number, number];
}

function sameRgba(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i + 3] === 0 && b[i + 3] === 0) continue;
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) return false;
  }
  return true;
}

/** Whether the colour indices are the clipboard's, size and every pixel. */
export function isClip(clip: Clip | null, w: number, h: number, pix: Uint8Array): boolean {
  return !!clip && clip.w === w && clip.h === h && clip.pix.length === pix.length && clip.pix.every((v, i) => v === pix[i]);
}

/**
 * The pixel shape of the interface's own copy when a picture is it: the remembered copy by size
 * and RGBA bytes (colours of fully transparent pixels aside), else the clipboard when the picture
 * maps to its pixels; else null.
 */
export function recognizeCopy(
  rgba: Uint8Array,
  w: number,
  h: number,
  last: RememberedCopy | null,
  clip: Clip | null,
  mapped: () => Uint8Array,
): [number, number] | null {
  if (last && last.w === w && last.h === h && sameRgba(last.rgba, rgba)) return last.px;
  if (clip && clip.w === w && clip.h === h && isClip(clip, w, h, mapped())) return clip.px;
  return null;
}
