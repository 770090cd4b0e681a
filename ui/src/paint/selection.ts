// The selection's operations: everything, nothing, the other pixels, a shape combined in a mode,
// grown, shrunk, grown to whole cells, what is transparent in the source, and nudged by the arrow
// keys. Selection changes are no undo steps; a floating piece is placed before the mask changes.

import { messageOf, type SendCommand } from "../client/command";
import { createStore } from "../client/store";
import type { InterfaceStore } from "../client/interface_store";
import { readPrefText, writePrefText } from "../client/prefs";
import { storedObject } from "../canvas/view_options";
import type { RunInTurn } from "../client/turn";
import type { StateReply } from "../engine/shell";
import { mirrorCenter, mirrorMaps } from "./brush";
import type { BrushStateStore } from "./brush";
import { cellRule } from "./cell_rules";
import { SELECT_FIRST } from "./edit_actions";
import type { FloatingPieces } from "./floating_piece";
import { combineMasks, type CombineMode } from "./saved_selection_rules";
import { cellsMask, mirroredMask, morphMask, orNull, shiftMask, type MorphShape } from "./selection_masks";
import type { ToolStateStore } from "./tool_state";

export function selectAll(tools: ToolStateStore, w: number, h: number): void {
  tools.setSel({ mask: new Uint8Array(w * h).fill(1) });
}

export function deselect(tools: ToolStateStore): void {
  tools.setSel({ mask: null });
}

/** Exactly the unselected pixels; with nothing selected, everything. */
export function inverse(tools: ToolStateStore, w: number, h: number): void {
  const mask = tools.get().sel.mask;
  const out = new Uint8Array(w * h);
  for (let i = 0; i < out.length; i++) out[i] = mask && mask.length === out.length && mask[i] ? 0 : 1;
  tools.setSel({ mask: out });
}

/** The reason Deselect is disabled, or null. */
export function deselectWhy(tools: ToolStateStore): string | null {
  return tools.get().sel.mask ? null : "Nothing is selected";
}

/**
 * A new shape joined to the selection: with no selection of its size, "sub" and "and" give
 * nothing and "add" and "new" the shape. Sets the mask (null when empty).
 */
export function combineSelection(tools: ToolStateStore, shape: Uint8Array, mode: CombineMode): void {
  tools.setSel({ mask: combineMasks(tools.get().sel.mask, shape, mode) });
}

/** A shape made by a selection tool, mirrored as painting is while Mirror is on. */
export function mirroredShape(shape: Uint8Array, tools: ToolStateStore, brush: BrushStateStore, pic: { w: number; h: number; px: readonly [number, number] }): Uint8Array {
  const [cx, cy] = mirrorCenter(brush.get().center, pic.w, pic.h);
  return mirroredMask(shape, pic.w, pic.h, mirrorMaps(tools.get().mirror, cx, cy, pic.px), pic.px);
}

/** What the selection operations work on. */
export interface SelectionDeps {
  store: InterfaceStore;
  tools: ToolStateStore;
  pieces: FloatingPieces;
}

/** The current mask when it fits the picture; a mask of another size is dropped. */
function maskNow({ store, tools }: SelectionDeps): Uint8Array | null {
  const pic = store.get().pic;
  const mask = tools.get().sel.mask;
  if (mask && (!pic || mask.length !== pic.w * pic.h)) {
    tools.setSel({ mask: null });
    return null;
  }
  return mask;
}

// Grow and shrink.

export const SELMORPH_KEY = "kelvorin.selmorph";
export const MORPH_MAX = 64;

export interface MorphPrefs {
  n: number;
  shape: MorphShape;
  edge: boolean;
}

export function readMorphPrefs(text: string | null = readPrefText(SELMORPH_KEY)): MorphPrefs {
  const stored = storedObject(text) ?? {};
  const n = stored.n;
  return {
    n: typeof n === "number" && Number.isInteger(n) && n >= 1 && n <= MORPH_MAX ? n : 1,
    shape: stored.shape === "round" ? "round" : "square",
    edge: stored.edge === true,
  };
}

/** The whole number of pixels the field holds (digits only, blanks around), 1 to 64; else null. */
export function morphCount(text: string): number | null {
  const t = text.trim();
  if (!/^[0-9]+$/.test(t)) return null;
  const n = Number(t);
  return n >= 1 && n <= MORPH_MAX ? n : null;
}

/** The dialog's hint under the field; `error` when the field holds no valid count. */
export function morphHint(text: string): { text: string; error: boolean } {
  const error = morphCount(text) === null;
  return { text: `${error ? "A whole number of pixels" : "In the picture's own pixels (a wide pixel is one)"}, 1 to ${MORPH_MAX}.`, error };
}

/** Grows or shrinks the selection, saying when that changed nothing or left nothing. */
export async function morphSelection(deps: SelectionDeps, grow: boolean, prefs: MorphPrefs, warn: (text: string) => void): Promise<void> {
  await deps.pieces.placePiece();
  const { store, tools } = deps;
  const pic = store.get().pic;
  const mask = maskNow(deps);
  if (!pic || !mask) {
    warn(SELECT_FIRST);
    return;
  }
  writePrefText(SELMORPH_KEY, JSON.stringify(prefs));
  const out = morphMask(mask, pic.w, pic.h, prefs.n, prefs.shape, grow, prefs.edge);
  const result = orNull(out);
  tools.setSel({ mask: result });
  if (!result) store.say(`Shrinking by ${prefs.n} left nothing selected.`);
  else if (out.every((v, i) => v === (mask[i] ? 1 : 0))) {
    store.say(
      grow
        ? "Nothing to grow: everything is selected."
        : "Nothing shrank: the selection's only edges are the picture's (Shrink from the picture's edge too shrinks from those).",
    );
  }
}

/** Every brush cell the selection reaches, whole (FLI: the 8-line character). */
export async function growToCells(deps: SelectionDeps): Promise<void> {
  await deps.pieces.placePiece();
  const { store, tools } = deps;
  const { pic, doc } = store.get();
  const mask = maskNow(deps);
  const rule = pic && doc ? cellRule(pic, doc.settings, store.formatInfo(doc.settings.format)) : null;
  if (!pic || !mask || !rule) return;
  combineSelection(tools, cellsMask(mask, pic.w, pic.h, rule.cw, Math.max(8, rule.ch)), "new");
}

// Transparent in the source.

export const TRANSPARENT_TIP =
  "The pixels where the source is see-through or doesn't reach (fit borders, a turn's corners), as the Downscale setting samples it, whatever their color now. Click: replace the selection. Shift-click: add to it. Alt-click: take it away. Shift+Alt-click: keep only what both have";

/** Why "Transparent in the source" is off, or null. */
export function transparentWhy(doc: StateReply | null, hasPic: boolean): string | null {
  if (!hasPic || !doc) return "No picture";
  if (!doc.source) {
    if (doc.source_lost) return `The source picture ${doc.source_lost.name} wasn't found (Replace source… finds it)`;
    return doc.imported ? "An opened C64 file has no source picture" : "No source picture";
  }
  return doc.see_through === false ? "The source is opaque and covers the whole picture" : null;
}

export async function selectTransparent(deps: SelectionDeps & { send: SendCommand; inTurn: RunInTurn }, mode: CombineMode): Promise<void> {
  await deps.pieces.placePiece();
  const { store, tools } = deps;
  try {
    const { json, bytes } = await deps.inTurn(() => deps.send("transparent_mask"));
    const pic = store.get().pic;
    if (!pic || json.w !== pic.w || json.h !== pic.h || bytes.length < pic.w * pic.h) return;
    if (json.count === 0) {
      store.say("Nothing in this framing is transparent in the source.");
      return;
    }
    combineSelection(tools, bytes.subarray(0, pic.w * pic.h), mode);
  } catch (error) {
    store.say(messageOf(error), "error");
  }
}

// The arrow keys.

/** One step of the arrows: a pixel, or with Shift a cell (without cells, 8 hires pixels). */
export function nudgeStep(byCells: boolean, rule: { cw: number; ch: number } | null, px: readonly [number, number]): [number, number] {
  if (!byCells) return [1, 1];
  if (rule) return [rule.cw, rule.ch];
  return [Math.max(1, Math.round(8 / px[0])), Math.max(1, Math.round(8 / px[1]))];
}

/**
 * Moves the floating piece, or the selection outline, by a step; with `lift` (the Move tool) a
 * selection is lifted first. Gives whether something moved.
 */
export function nudgeSelection(deps: SelectionDeps, dx: number, dy: number, byCells: boolean, lift: boolean): boolean {
  const { store, tools, pieces } = deps;
  const { pic, doc } = store.get();
  if (!pic || !doc) return false;
  const rule = cellRule(pic, doc.settings, store.formatInfo(doc.settings.format));
  const [sx, sy] = nudgeStep(byCells, rule, pic.px);
  if (lift && maskNow(deps)) pieces.liftSelection(false);
  const piece = pieces.current();
  if (piece) {
    pieces.movePiece(piece.x + dx * sx, piece.y + dy * sy);
    return true;
  }
  const mask = maskNow(deps);
  if (!mask) return false;
  tools.setSel({ mask: orNull(shiftMask(mask, pic.w, pic.h, dx * sx, dy * sy)) });
  return true;
}

// The grow and shrink dialog: which of the two is open, if any.

export type MorphKind = "grow" | "shrink";

export function createMorphDialog() {
  return createStore<{ open: MorphKind | null }>({ open: null });
}

export type MorphDialog = ReturnType<typeof createMorphDialog>;
