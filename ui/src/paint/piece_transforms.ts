// Flips, quarter turns and scaling of pieces in the picture's own indexed pixels: no colour the
// piece lacks ever appears, and lone pixels of pixel art survive a shrink by whole blocks.

import { transformBrush } from "./brush";
import type { Piece } from "./piece";

export type { Piece } from "./piece";

export const CLEAR = 255;

export type DownMethod = "majority" | "detail";

export function copyPiece(piece: Piece): Piece {
  return { w: piece.w, h: piece.h, pix: new Uint8Array(piece.pix) };
}

export function flipPiece(piece: Piece, horizontal: boolean): Piece {
  return transformBrush(piece, horizontal ? "flipH" : "flipV");
}

/** Clockwise by 90° a quarter turn; w and h swap for odd counts. */
export function turnPiece(piece: Piece, quarters: number): Piece {
  const n = ((Math.round(quarters) % 4) + 4) % 4;
  let out = copyPiece(piece);
  for (let k = 0; k < n; k++) out = transformBrush(out, "rotate");
  return out;
}

export function upscalePiece(piece: Piece, fx: number, fy: number): Piece {
  const w = piece.w * fx;
  const h = piece.h * fy;
  const pix = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    const row = Math.floor(y / fy) * piece.w;
    for (let x = 0; x < w; x++) pix[y * w + x] = piece.pix[row + Math.floor(x / fx)]!;
  }
  return { w, h, pix };
}

/** Scale2x: each pixel becomes four, a corner taking a neighbour's colour where two edges meet. */
export function scale2x(piece: Piece): Piece {
  const { w, h, pix } = piece;
  const at = (x: number, y: number) => (x < 0 || y < 0 || x >= w || y >= h ? CLEAR : pix[y * w + x]!);
  const W = 2 * w;
  const out = new Uint8Array(W * 2 * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const p = pix[y * w + x]!;
      const a = at(x, y - 1);
      const c = at(x - 1, y);
      const b = at(x + 1, y);
      const d = at(x, y + 1);
      let e0 = p;
      let e1 = p;
      let e2 = p;
      let e3 = p;
      if (a !== d && c !== b) {
        if (c === a) e0 = c;
        if (a === b) e1 = b;
        if (c === d) e2 = c;
        if (d === b) e3 = b;
      }
      const o = 2 * y * W + 2 * x;
      out[o] = e0;
      out[o + 1] = e1;
      out[o + W] = e2;
      out[o + W + 1] = e3;
    }
  }
  return { w: W, h: 2 * h, pix: out };
}

/** How often each value occurs in the piece. */
export function colorCounts(piece: Piece): Uint32Array {
  const counts = new Uint32Array(256);
  for (const v of piece.pix) counts[v]!++;
  return counts;
}

/**
 * The winner among candidate colours: `better` decides first, then non-transparent over
 * transparent, then the colour rarer in the piece, then the one met first.
 */
function pick(order: readonly number[], counts: Uint32Array, better: (a: number, b: number) => number): number {
  let best = order[0]!;
  for (const c of order.slice(1)) {
    let d = better(c, best);
    if (d === 0) d = (c === CLEAR ? 0 : 1) - (best === CLEAR ? 0 : 1);
    if (d === 0) d = counts[best]! - counts[c]!;
    if (d > 0) best = c;
  }
  return best;
}

/**
 * One pixel per bx × by block (edge blocks may be partial): "majority" the block's most frequent
 * colour, "detail" any non-transparent colour over transparent, the rarer in the piece first.
 */
export function blockDownscale(piece: Piece, bx: number, by: number, method: DownMethod): Piece {
  const w = Math.ceil(piece.w / bx);
  const h = Math.ceil(piece.h / by);
  const counts = colorCounts(piece);
  const pix = new Uint8Array(w * h);
  const inBlock = new Uint32Array(256);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const order: number[] = [];
      for (let j = y * by; j < Math.min(piece.h, (y + 1) * by); j++) {
        for (let i = x * bx; i < Math.min(piece.w, (x + 1) * bx); i++) {
          const c = piece.pix[j * piece.w + i]!;
          if (inBlock[c] === 0) order.push(c);
          inBlock[c]!++;
        }
      }
      const better = method === "majority" ? (a: number, b: number) => inBlock[a]! - inBlock[b]! : () => 0;
      pix[y * w + x] = pick(order, counts, better);
      for (const c of order) inBlock[c] = 0;
    }
  }
  return { w, h, pix };
}

/** Nearest neighbour: output (x, y) takes the source pixel under its centre. */
export function resamplePiece(piece: Piece, w: number, h: number): Piece {
  const pix = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    const sy = Math.min(piece.h - 1, Math.floor(((y + 0.5) * piece.h) / h));
    for (let x = 0; x < w; x++) {
      const sx = Math.min(piece.w - 1, Math.floor(((x + 0.5) * piece.w) / w));
      pix[y * w + x] = piece.pix[sy * piece.w + sx]!;
    }
  }
  return { w, h, pix };
}

/** The block factor a shrinking dimension takes: the given one when it fits, else an exact divisor. */
function blockFactor(old: number, now: number, given: number | undefined): number | null {
  if (now === old) return 1;
  if (now > old) return null;
  if (given !== undefined && given >= 2 && Math.ceil(old / given) === now) return given;
  return old % now === 0 ? old / now : null;
}

/**
 * To w × h (rounded, at least 1): by whole blocks when both dimensions shrink by one (or stay),
 * by whole multiples when both grow so, else by nearest neighbour.
 */
export function scalePiece(piece: Piece, w: number, h: number, method: DownMethod, blocks: readonly [number, number] | null = null): Piece {
  const W = Math.max(1, Math.round(w));
  const H = Math.max(1, Math.round(h));
  if (W === piece.w && H === piece.h) return copyPiece(piece);
  const fx = blockFactor(piece.w, W, blocks?.[0]);
  const fy = blockFactor(piece.h, H, blocks?.[1]);
  if (fx !== null && fy !== null) return blockDownscale(piece, fx, fy, method);
  if (W % piece.w === 0 && H % piece.h === 0) return upscalePiece(piece, W / piece.w, H / piece.h);
  return resamplePiece(piece, W, H);
}

/** A piece copied in one pixel shape, rescaled to keep its size on the screen in another. */
export function reshapePiece(piece: Piece, from: readonly [number, number], to: readonly [number, number]): Piece {
  return scalePiece(piece, (piece.w * from[0]) / to[0], (piece.h * from[1]) / to[1], "detail", [
    Math.round(to[0] / from[0]),
    Math.round(to[1] / from[1]),
  ]);
}

/**
 * Among the non-transparent pixels, the share with no 4-neighbour of their colour and none, or
 * three or more, diagonal ones: high for dithered or noisy pieces.
 */
export function lonePixelShare(piece: Piece): number {
  const { w, h, pix } = piece;
  const same = (x: number, y: number, c: number) => x >= 0 && y >= 0 && x < w && y < h && pix[y * w + x] === c;
  let solid = 0;
  let lone = 0;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const c = pix[y * w + x]!;
      if (c === CLEAR) continue;
      solid++;
      if (same(x + 1, y, c) || same(x - 1, y, c) || same(x, y + 1, c) || same(x, y - 1, c)) continue;
      const diagonal = +same(x + 1, y + 1, c) + +same(x - 1, y + 1, c) + +same(x + 1, y - 1, c) + +same(x - 1, y - 1, c);
      if (diagonal === 0 || diagonal >= 3) lone++;
    }
  }
  return solid === 0 ? 0 : lone / solid;
}
