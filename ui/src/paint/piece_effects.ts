// The outline and the drop shadow of a piece: pixels added in one colour around or under what is
// solid in it (neither transparent nor the see-through colour), growing the piece as they need.

import { CLEAR, type Piece } from "./piece_transforms";

export type OutlineWhere = "outside" | "inside";

export interface OutlineEffect {
  kind: "outline";
  where: OutlineWhere;
  conn: 4 | 8;
  color: number;
  /** The see-through colour, or −1 for none. */
  clear: number;
}

export interface ShadowEffect {
  kind: "shadow";
  dx: number;
  dy: number;
  color: number;
  clear: number;
}

export type PieceEffect = OutlineEffect | ShadowEffect;

/** A piece after an effect, with how far it grew on its left and top. */
export interface Effected {
  piece: Piece;
  left: number;
  top: number;
}

const NEIGHBOURS_4: readonly [number, number][] = [[1, 0], [-1, 0], [0, 1], [0, -1]];
const NEIGHBOURS_8: readonly [number, number][] = [...NEIGHBOURS_4, [1, 1], [1, -1], [-1, 1], [-1, -1]];

/** The piece grown by the margins, its pixels where they were, transparent around. */
function grown(piece: Piece, left: number, top: number, right: number, bottom: number): Piece {
  const w = piece.w + left + right;
  const h = piece.h + top + bottom;
  const pix = new Uint8Array(w * h).fill(CLEAR);
  for (let y = 0; y < piece.h; y++) pix.set(piece.pix.subarray(y * piece.w, (y + 1) * piece.w), (y + top) * w + left);
  return { w, h, pix };
}

export function outlinePiece(piece: Piece, effect: Omit<OutlineEffect, "kind">): Effected {
  const solid = (v: number) => v !== CLEAR && v !== effect.clear;
  const out = effect.where === "outside" ? grown(piece, 1, 1, 1, 1) : { w: piece.w, h: piece.h, pix: new Uint8Array(piece.pix) };
  const from = effect.where === "outside" ? grown(piece, 1, 1, 1, 1) : piece;
  const { w, h } = out;
  const near = effect.conn === 4 ? NEIGHBOURS_4 : NEIGHBOURS_8;
  const solidAt = (x: number, y: number) => x >= 0 && y >= 0 && x < w && y < h && solid(from.pix[y * w + x]!);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const here = solidAt(x, y);
      if (effect.where === "outside" ? here : !here) continue;
      // Outside: a free spot beside something solid; inside: a solid pixel beside a free spot or the edge.
      const touches = near.some(([dx, dy]) => (effect.where === "outside" ? solidAt(x + dx, y + dy) : !solidAt(x + dx, y + dy)));
      if (touches) out.pix[y * w + x] = effect.color;
    }
  }
  return { piece: out, left: effect.where === "outside" ? 1 : 0, top: effect.where === "outside" ? 1 : 0 };
}

export function shadowPiece(piece: Piece, effect: Omit<ShadowEffect, "kind">): Effected {
  const { dx, dy } = effect;
  const solid = (v: number) => v !== CLEAR && v !== effect.clear;
  const left = Math.max(0, -dx);
  const top = Math.max(0, -dy);
  const out = grown(piece, left, top, Math.max(0, dx), Math.max(0, dy));
  const before = new Uint8Array(out.pix);
  for (let y = 0; y < piece.h; y++) {
    for (let x = 0; x < piece.w; x++) {
      if (!solid(piece.pix[y * piece.w + x]!)) continue;
      const at = (y + top + dy) * out.w + (x + left + dx);
      if (!solid(before[at]!)) out.pix[at] = effect.color;
    }
  }
  return { piece: out, left, top };
}

export function applyEffect(piece: Piece, effect: PieceEffect): Effected {
  return effect.kind === "outline" ? outlinePiece(piece, effect) : shadowPiece(piece, effect);
}

/** Whether the piece has a pixel that is transparent or the see-through colour. */
export function hasClearPixel(piece: Piece, clear: number): boolean {
  return piece.pix.some((v) => v === CLEAR || v === clear);
}
