// The transform state of a floating piece: the pixels it floated with and what has been done to
// them (size, angle, effects, the centre it keeps), and the piece produced again from it. Every
// transform starts from the source, so turning and scaling never wear the pixels down.

import { applyEffect, type PieceEffect } from "./piece_effects";
import { autoMethod, rotatePiece, rotspriteEnlargement, type Enlargement, type RotMethod } from "./piece_rotation";
import type { Piece, PieceBox, PlacedPiece } from "./piece";
import { flipPiece, scalePiece, turnPiece } from "./piece_transforms";
import type { TransformPrefs } from "./transform_prefs";


export interface TransformState {
  /** The piece as it was before any transform. */
  src: Piece;
  /** The size the source is scaled to. */
  w: number;
  h: number;
  /** Degrees, in (−180, 180]. */
  angle: number;
  effects: PieceEffect[];
  /** The centre the turned piece keeps, in picture coordinates. */
  cx: number;
  cy: number;
  /** The pixels last produced: they identify the piece. */
  pix: Uint8Array;
  /** The position last produced. */
  at: [number, number];
  /** The turned body inside the piece, before the effects' margins. */
  body: PieceBox;
  shift: [number, number];
  method: RotMethod | null;
  /** The block factors of a "Scale ½", or null. */
  blocks: [number, number] | null;
}

export const MAX_PIECE = 1024;

export function transformStateOf(piece: PlacedPiece): TransformState {
  return {
    src: { w: piece.w, h: piece.h, pix: new Uint8Array(piece.pix) },
    w: piece.w,
    h: piece.h,
    angle: 0,
    effects: [],
    cx: piece.x + piece.w / 2,
    cy: piece.y + piece.h / 2,
    pix: piece.pix,
    at: [piece.x, piece.y],
    body: { x: 0, y: 0, w: piece.w, h: piece.h },
    shift: [0, 0],
    method: null,
    blocks: null,
  };
}

/** The state of the piece floating now: new for another piece, its centre moved when the piece was. */
export function stateFor(state: TransformState | null, piece: PlacedPiece): TransformState {
  if (!state || state.pix !== piece.pix) return transformStateOf(piece);
  const dx = piece.x - state.at[0];
  const dy = piece.y - state.at[1];
  if (dx === 0 && dy === 0) return state;
  return { ...state, cx: state.cx + dx, cy: state.cy + dy, at: [piece.x, piece.y] };
}

/** An angle rounded to a tenth of a degree, in (−180, 180]. */
export function normalAngle(angle: number): number {
  let a = Math.round(angle * 10) / 10;
  a = ((a % 360) + 360) % 360;
  if (a > 180) a -= 360;
  return Object.is(a, -0) ? 0 : Math.round(a * 10) / 10;
}

// The operations: each gives the changed state (the caller produces the piece from it).

export function turnQuarter(state: TransformState): TransformState {
  return {
    ...state,
    src: turnPiece(state.src, 1),
    w: state.h,
    h: state.w,
    blocks: state.blocks ? [state.blocks[1], state.blocks[0]] : null,
  };
}

export function flipState(state: TransformState, horizontal: boolean): TransformState {
  return { ...state, src: flipPiece(state.src, horizontal), angle: normalAngle(-state.angle) };
}

export function rotateState(state: TransformState, angle: number): TransformState {
  return { ...state, angle: normalAngle(angle) };
}

/** Why a size can't be had, or null. */
export function sizeRefusal(w: number, h: number): string | null {
  return w > MAX_PIECE || h > MAX_PIECE ? `That would be ${w} × ${h}: a floating piece can be at most ${MAX_PIECE} pixels each way.` : null;
}

export function scaleState(
  state: TransformState,
  w: number,
  h: number,
  options: { centre?: [number, number]; blocks?: [number, number] | null } = {},
): TransformState {
  const next = { ...state, w: Math.max(1, Math.round(w)), h: Math.max(1, Math.round(h)), blocks: options.blocks ?? null };
  if (options.centre) [next.cx, next.cy] = options.centre;
  return next;
}

/** Half the size, rounded up; by whole blocks of the source when they give exactly that size. */
export function halfSize(state: TransformState): { w: number; h: number; blocks: [number, number] | null } {
  const w = Math.ceil(state.w / 2);
  const h = Math.ceil(state.h / 2);
  const factor = (old: number, now: number) => {
    for (let f = 2; f <= old; f++) if (Math.ceil(old / f) === now) return f;
    return null;
  };
  const fx = factor(state.src.w, w);
  const fy = factor(state.src.h, h);
  return { w, h, blocks: fx === null && fy === null ? null : [fx ?? 0, fy ?? 0] };
}

export function withEffect(state: TransformState, effect: PieceEffect): TransformState {
  return { ...state, effects: [...state.effects, effect] };
}

/** What producing a piece needs besides the state. */
export interface ProduceContext {
  px: readonly [number, number];
  aspect: number;
  prefs: Pick<TransformPrefs, "rot" | "down">;
  /** While a handle is dragged the rotation searches less. */
  search: "drag" | "full";
}

const scaledCache = new WeakMap<Piece, Map<string, Piece>>();
const autoCache = new WeakMap<Piece, RotMethod>();
const bigCache = new WeakMap<Piece, Map<string, Enlargement>>();

function cached<K extends object, V>(cache: WeakMap<K, Map<string, V>>, owner: K, key: string, make: () => V): V {
  let map = cache.get(owner);
  if (!map) cache.set(owner, (map = new Map()));
  let value = map.get(key);
  if (value === undefined) map.set(key, (value = make()));
  return value;
}

/** The piece the state stands for, and the state with what was produced. */
export function producePiece(state: TransformState, ctx: ProduceContext): { piece: PlacedPiece; state: TransformState } {
  const { down, rot } = ctx.prefs;
  const scaled = cached(scaledCache, state.src, `${state.w},${state.h},${down},${state.blocks?.join(",") ?? ""}`, () =>
    scalePiece(state.src, state.w, state.h, down, state.blocks),
  );
  let method: RotMethod = rot === "auto" ? (autoCache.get(scaled) ?? autoMethod(scaled)) : rot;
  if (rot === "auto") autoCache.set(scaled, method);
  const exact = state.angle % 180 === 0 || (state.angle % 90 === 0 && ctx.px[0] === ctx.px[1]);
  const big = method === "rotsprite" && !exact ? cached(bigCache, scaled, ctx.px.join(","), () => rotspriteEnlargement(scaled, ctx.px)) : null;
  const prev = state.method === null ? null : state.shift;
  const turned = rotatePiece(scaled, state.angle, { px: ctx.px, aspect: ctx.aspect, method, big, search: ctx.search, prev });
  method = turned.method;
  let piece: Piece = turned;
  let left = 0;
  let top = 0;
  for (const effect of state.effects) {
    const done = applyEffect(piece, effect);
    piece = done.piece;
    left += done.left;
    top += done.top;
  }
  const x = Math.round(state.cx - turned.cx) - left;
  const y = Math.round(state.cy - turned.cy) - top;
  return {
    piece: { x, y, w: piece.w, h: piece.h, pix: piece.pix },
    state: {
      ...state,
      pix: piece.pix,
      at: [x, y],
      body: { x: left, y: top, w: turned.w, h: turned.h },
      shift: turned.shift,
      method: exact ? null : method,
    },
  };
}

export function samePixels(a: PlacedPiece, b: PlacedPiece): boolean {
  if (a.x !== b.x || a.y !== b.y || a.w !== b.w || a.h !== b.h) return false;
  for (let i = 0; i < a.pix.length; i++) if (a.pix[i] !== b.pix[i]) return false;
  return true;
}
