// The tool commands as the interface sends them: pieces, sprites, FLI colours, clashes, characters,
// sprite-sheet roles and text.

import type { OptionalColor, Rgb, Settings, SpriteKind } from "./settings";
import type { ReportSprite } from "./shell";

export interface DitherPieceCells {
  cw: number;
  ch: number;
  n: number;
  free: boolean;
  lines?: unknown;
}

/**
 * Beside it: w × h × 3 32-bit floats (RGB 0-255), w × h state bytes (1 dither, 2 fixed, 0 nothing),
 * and for "ordered" w × h 32-bit float thresholds.
 */
export interface DitherPieceArgs {
  w: number;
  h: number;
  /** The pixel shape [x, y]; 0 counts as 1. */
  px: [number, number];
  method: string;
  amount: number;
  palette: Rgb[];
  /** 16-bit mask; 0 allows every colour. */
  allowed: number;
  spread: number;
  levels?: unknown;
  map?: unknown;
  simplify?: number;
  origin?: [number, number];
  cells?: DitherPieceCells;
}

export const PIECE_STATE = { none: 0, dither: 1, fixed: 2 } as const;

/** The `dither_piece` body, in the order the engine reads it. */
export function encodeDitherPiece(rgb: Float32Array, state: Uint8Array, thresholds?: Float32Array): Uint8Array {
  const parts = [new Uint8Array(rgb.buffer, rgb.byteOffset, rgb.byteLength), state];
  if (thresholds) parts.push(new Uint8Array(thresholds.buffer, thresholds.byteOffset, thresholds.byteLength));
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/** Beside it: w × h palette indices, 255 where the pixel was not to be dithered. */
export interface DitherPieceReply {
  ms: number;
}

/** A sprite the engine proposes for painted pixels: the box's left column and top line, its kind and own colour. */
export interface ProposedSprite {
  kind: "hires" | "mc";
  own: number;
  x: number;
  y: number;
}

export interface SpritesForReply {
  /** The assistant chose shared sprite colour 1 ($D025) / 2 ($D026) itself. */
  chose: [boolean, boolean];
  /** The shared colours $D025 and $D026 the sprites need. */
  shared: [number, number];
  sprites: ProposedSprite[];
}

export interface FliForArgs {
  n: number;
  size: [number, number];
  refined: boolean;
}

export interface FliForReply {
  fits: boolean;
  owns: [number, number][];
  d025?: OptionalColor;
  d026?: OptionalColor;
  blocked: number[];
  kept: [number, number, number][];
}

export interface FliColorsArgs {
  owns: [number, OptionalColor][];
  d025?: OptionalColor;
  d026?: OptionalColor;
  pick?: boolean;
  quiet?: boolean;
  follow?: boolean;
  strict?: boolean;
  label: string;
  size: [number, number];
}

export interface KsCheckArgs {
  k: number | null;
  x: number;
  y: number;
}

/** May a sprite sit there: its corner after clamping (absent for a sprite no longer there), why not, and the converter's sprites it bumps. */
export interface KsCheckReply {
  ok: boolean;
  x?: number;
  y?: number;
  why?: string;
  bumped?: number;
}

/** The bitmap layer alone; its w × h colour indices follow as the bytes. */
export interface BitmapOnlyReply {
  h: number;
  w: number;
}

export interface PlaceSpritesArgs {
  how: "cover" | "needs";
  kind?: SpriteKind;
  own?: OptionalColor;
  prefer?: OptionalColor;
  most?: number;
}

export interface ResolveArgs {
  sprites: boolean;
}

export interface ResolvePreviewReply {
  cells: number;
  left: number;
  recolored: number;
  placed: { x: number; y: number; kind: "hires" | "mc"; own: OptionalColor }[];
  sprites: ReportSprite[];
  set?: unknown;
}

export type EcmSnapArgs = { x: number; y: number } | { all: true };

export interface EcmSnapCellReply {
  cx: number;
  cy: number;
  px: number[];
  changed: number;
  like: number;
}

export interface EcmSnapAllReply {
  changes: [number, number][];
  cells: number;
  pixels: number;
}

/** A glyph: its 8 row bytes. */
export type Glyph = number[];

export interface CharsetSetArgs {
  pairs: [Glyph, Glyph][];
  label?: string;
}

export interface CharsetMergeArgs {
  from: Glyph[];
  into: Glyph;
}

export interface PixelsChanged {
  pixels: number;
}

export interface SheetRolesReply {
  colors: [number, number, number, number];
  owns: number[];
  /** Per sprite column a 16-entry table of what each C64 colour shows as there. */
  luts: number[][];
}

export interface SetSheetRolesArgs {
  settings: Settings;
  label: string;
}

export interface FontInfo {
  id: string;
  name: string;
}

export interface FontsReply {
  fonts: FontInfo[];
}

export interface TextArgs {
  text: string;
  font: string;
  size: number;
  spacing: number;
  bold: boolean;
  px: [number, number];
  shape?: boolean;
}

/** Beside it: w × h coverage bytes. */
export interface TextReply {
  w: number;
  h: number;
  contours?: number[][];
}
