// The engine's answer for a true-colour piece (a paste, an Image stamp's own colours): whether the
// format's cell rule applies to it, the `dither_piece` request for it at its place, the answer
// spread back over its pixels, and the queue that keeps one request in flight.

import type { DitherPieceArgs } from "../../engine/tools";
import { encodeDitherPiece, PIECE_STATE } from "../../engine/tools";
import type { Rgb } from "../../engine/settings";
import { ditherLevels } from "../../patterns/fill_dithers";
import { patternColumn, type PatternGrid } from "../../patterns/pattern_grid";
import { thresholdAt } from "../../patterns/thresholds";
import type { CellMode } from "../cell_limit_model";
import type { CellRule } from "../cell_rules";
import { toLinear, toSrgb } from "./colors";
import { methodKind } from "./methods";

const CLEAR = 255;

/** A true-colour piece at its place in the picture: w × h RGBA, alpha below 128 not part of it. */
export interface PlacedRgba {
  rgba: Uint8Array;
  w: number;
  h: number;
  x: number;
  y: number;
}

export interface EngineDitherScene {
  /** The picture's size and its shown colours. */
  pic: { w: number; h: number; px: readonly [number, number]; shown: Uint8Array };
  /** The format's cell rule, or null. */
  rule: CellRule | null;
  mode: CellMode;
  grid: Pick<PatternGrid, "gx" | "tie" | "band" | "wide" | "pattern">;
  palette: readonly Rgb[];
  /** 16 flags; none set allows every colour. */
  allowed: readonly boolean[] | null;
  /** The document's dither strength and spread. */
  strength: number;
  spread: number | null;
}

export interface PieceMethodChoice {
  method: string;
  amount: number;
  simplify: number;
}

/** The grid cell's pixel shape: the picture's pixels times the grid's column step, each at least 1. */
export function gridPixel(scene: Pick<EngineDitherScene, "pic" | "grid">): [number, number] {
  return [Math.max(1, scene.grid.gx * scene.pic.px[0]), Math.max(1, scene.pic.px[1])];
}

const oneToOne = (grid: EngineDitherScene["grid"], y0: number, y1: number) =>
  grid.gx === 1 && !grid.tie && !(grid.band && grid.band[0] < y1 && grid.band[1] > y0);

/**
 * The cell rule the engine keeps for the piece: the mode plans cells, the rule is one of plain
 * cells (no shared colours, sprites or legal test) and the piece's grid columns are picture columns.
 */
export function pieceCellRule(scene: EngineDitherScene, piece: Pick<PlacedRgba, "y" | "h">): CellRule | null {
  const { rule, mode, grid } = scene;
  if (!rule || mode === "allow" || mode === "sprites") return null;
  if (rule.shared || rule.ks || rule.fs || rule.legal) return null;
  return oneToOne(grid, piece.y, piece.y + piece.h) ? rule : null;
}

export interface DitherRequest {
  args: DitherPieceArgs;
  body: Uint8Array;
  /** Whether the cell rule applies: the request waits, and its answer holds only at this place. */
  cells: boolean;
  /** The reply's bytes as the piece's colour indices, 255 where it has none. */
  expand(reply: Uint8Array): Uint8Array;
}

const ENGINE_METHOD: Readonly<Record<string, string>> = { hand: "hand2", hand4: "hand4" };

/** The `dither_piece` request for the piece at its place. */
export function ditherRequest(scene: EngineDitherScene, piece: PlacedRgba, choice: PieceMethodChoice): DitherRequest {
  const { pic, grid, palette } = scene;
  const rule = pieceCellRule(scene, piece);
  const kind = methodKind(choice.method);
  const col = (x: number) => patternColumn(grid, x);
  const c0 = col(piece.x);
  const c1 = col(piece.x + piece.w - 1);
  // The region: the piece's grid box, or with the cell rule its box widened to whole cells.
  const box = rule
    ? {
        x: Math.floor(piece.x / rule.cw) * rule.cw,
        y: Math.floor(piece.y / rule.ch) * rule.ch,
        w: Math.ceil((piece.x + piece.w) / rule.cw) * rule.cw - Math.floor(piece.x / rule.cw) * rule.cw,
        h: Math.ceil((piece.y + piece.h) / rule.ch) * rule.ch - Math.floor(piece.y / rule.ch) * rule.ch,
      }
    : { x: c0, y: piece.y, w: c1 - c0 + 1, h: piece.h };
  const n = box.w * box.h;
  const rgb = new Float32Array(3 * n);
  const state = new Uint8Array(n);
  const count = new Uint32Array(n);
  const sums = new Float64Array(3 * n);
  const at = (x: number, y: number) => (y - box.y) * box.w + (rule ? x : col(x)) - box.x;
  const opaque = (i: number) => piece.rgba[4 * i + 3]! >= 128;
  for (let j = 0; j < piece.h; j++) {
    for (let i = 0; i < piece.w; i++) {
      const k = j * piece.w + i;
      if (!opaque(k)) continue;
      const p = at(piece.x + i, piece.y + j);
      state[p] = PIECE_STATE.dither;
      count[p]!++;
      for (let c = 0; c < 3; c++) sums[3 * p + c] = sums[3 * p + c]! + toLinear(piece.rgba[4 * k + c]!);
      if (count[p] === 1) for (let c = 0; c < 3; c++) rgb[3 * p + c] = piece.rgba[4 * k + c]!;
    }
  }
  // Several pixels in one grid column mix in linear light.
  for (let p = 0; p < n; p++) if (count[p]! > 1) for (let c = 0; c < 3; c++) rgb[3 * p + c] = toSrgb(sums[3 * p + c]! / count[p]!);
  if (rule) {
    for (let y = box.y; y < box.y + box.h; y++) {
      for (let x = box.x; x < box.x + box.w; x++) {
        const p = at(x, y);
        if (state[p] || x < 0 || y < 0 || x >= pic.w || y >= pic.h) continue;
        state[p] = PIECE_STATE.fixed;
        const [r, g, b] = palette[pic.shown[y * pic.w + x]! & 15] ?? [0, 0, 0];
        rgb.set([r, g, b], 3 * p);
      }
    }
  }
  let thresholds: Float32Array | undefined;
  if (kind === "ordered") {
    thresholds = new Float32Array(n);
    for (let y = 0; y < box.h; y++) for (let x = 0; x < box.w; x++) thresholds[y * box.w + x] = thresholdAt(grid, choice.method, box.x + x, box.y + y);
  }
  const hand = kind === "hand";
  const mod4 = (v: number) => ((v % 4) + 4) % 4;
  const args: DitherPieceArgs = {
    w: box.w,
    h: box.h,
    method: kind === "diffusion" ? choice.method : kind === "ordered" ? "ordered" : (ENGINE_METHOD[choice.method] ?? "nearest"),
    amount: Math.min(hand ? 2 : 1, Math.max(0, kind === "ordered" ? scene.strength : choice.amount)),
    px: gridPixel(scene),
    palette: Array.from({ length: 16 }, (_, c) => (palette[c] ?? [0, 0, 0]).map((v) => Math.round(v)) as Rgb),
    allowed: (scene.allowed ?? []).reduce((m, on, c) => (on && c < 16 ? m | (1 << c) : m), 0),
    spread: scene.spread ?? 0.15,
  };
  if (kind === "ordered") Object.assign(args, { levels: ditherLevels(choice.method), map: choice.method });
  if (hand) Object.assign(args, { simplify: choice.simplify, origin: [mod4(box.x), mod4(box.y)] });
  if (rule) {
    args.cells = { cw: rule.cw, ch: rule.ch, n: rule.limit, free: rule.free };
    if (rule.lineBg) args.cells.lines = Array.from({ length: box.h }, (_, j) => rule.lineBg![box.y + j] ?? rule.lineBg![0] ?? 0);
  }
  const expand = (reply: Uint8Array) => {
    const out = new Uint8Array(piece.w * piece.h).fill(CLEAR);
    for (let j = 0; j < piece.h; j++) {
      for (let i = 0; i < piece.w; i++) {
        const k = j * piece.w + i;
        if (opaque(k)) out[k] = reply[at(piece.x + i, piece.y + j)] ?? CLEAR;
      }
    }
    return out;
  };
  return { args, body: encodeDitherPiece(rgb, state, thresholds), cells: rule !== null, expand };
}

export interface QueueTimers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(timer: unknown): void;
}

/** How long a request under the cell rule waits for a newer one. */
export const CELL_RULE_WAIT_MS = 40;

/**
 * The `dither_piece` queue: one request in flight; a newer request replaces a waiting one (whose
 * answer then counts as none); only the newest request's answer is handed on; a request under the
 * cell rule waits 40 ms, restarted by newer ones. A failed request counts as no answer.
 */
export function createDitherQueue(send: (request: DitherRequest) => Promise<Uint8Array>, timers: QueueTimers) {
  let newest = 0;
  let flying = false;
  let waiting: { id: number; request: DitherRequest; use: (pix: Uint8Array) => void } | null = null;
  let timer: unknown = null;

  function pump(): void {
    if (flying || !waiting || timer !== null) return;
    const job = waiting;
    waiting = null;
    flying = true;
    send(job.request)
      .then(
        (bytes) => {
          if (job.id === newest) job.use(job.request.expand(bytes));
        },
        () => undefined,
      )
      .finally(() => {
        flying = false;
        pump();
      });
  }

  return {
    /** Asks for the piece; `use` gets its pixels when this is still the newest request. */
    ask(request: DitherRequest, use: (pix: Uint8Array) => void): void {
      waiting = { id: ++newest, request, use };
      if (timer !== null) timers.clearTimeout(timer);
      timer = null;
      if (request.cells) {
        timer = timers.setTimeout(() => {
          timer = null;
          pump();
        }, CELL_RULE_WAIT_MS);
      } else pump();
    },
    /** Forgets what waits and what flies: no answer is handed on. */
    drop(): void {
      newest++;
      waiting = null;
      if (timer !== null) timers.clearTimeout(timer);
      timer = null;
    },
  };
}

export type DitherQueue = ReturnType<typeof createDitherQueue>;
