// Picking a brush up from the selection, turning it, and going back to the usual brush.

import { familyOf } from "../engine/format_family";
import type { ToolContext } from "../tools/tool";
import { brushFromMask, transformBrush, type BrushTransform, type CustomBrush } from "./brush";
import { seeThroughColor, type FloatingPiece } from "./floating_piece";

/** The floating piece's pixels but the transparent and see-through ones, cropped; null when none. */
function brushFromPiece(piece: FloatingPiece, clear: number): CustomBrush | null {
  const mask = new Uint8Array(piece.w * piece.h).map((_, i) => (piece.pix[i] !== 255 && piece.pix[i] !== clear ? 1 : 0));
  return brushFromMask(piece.pix, piece.w, piece.h, mask);
}

export function useSelectionAsBrush(ctx: ToolContext): boolean {
  const pic = ctx.store.get().pic;
  const { sel, transparent } = ctx.tools.get();
  const piece = ctx.pieces.current();
  const mask = sel.mask;
  const brush = piece
    ? brushFromPiece(piece, seeThroughColor(transparent, ctx.store.get().secondary))
    : pic && mask && mask.length === pic.w * pic.h ? brushFromMask(pic.shown, pic.w, pic.h, mask) : null;
  if (!brush) {
    ctx.store.say(piece ? "The floating piece is all transparent: nothing to paint with." : "Select the pixels to paint with first.", "error");
    return false;
  }
  ctx.brush.set({ custom: brush });
  const note = !piece ? "" : piece.label === "Paste" ? " The piece was not placed." : " The piece is back where it was.";
  if (piece) ctx.pieces.putBack();
  ctx.tools.setSel({ mask: null });
  ctx.tools.setTool("pencil");
  ctx.tools.setOptions({ pencilMode: "draw" });
  ctx.store.say(
    `Brush: ${brush.w} × ${brush.h} pixels (Pencil).${note} Edit ▸ Brush ▸ Usual brush goes back to the square or round one.`,
  );
  return true;
}

export function usualBrush(ctx: ToolContext): void {
  ctx.brush.set({ custom: null });
}

/** Shift+H, Shift+V and Shift+R: only with a picked-up brush and nothing selected. */
export function transformCustomBrush(ctx: ToolContext, how: BrushTransform): boolean {
  const custom = ctx.brush.get().custom;
  if (!custom || ctx.tools.get().sel.mask || ctx.tools.get().sel.float) return false;
  ctx.brush.set({ custom: transformBrush(custom, how) });
  return true;
}

/** The brush goes when the picture's pixels change shape. */
export function watchBrushShape(ctx: ToolContext): () => void {
  return ctx.store.subscribe((state, previous) => {
    const a = state.pic?.px;
    const b = previous.pic?.px;
    const tie = (p: typeof state.pic) => p && !!state.doc && familyOf(ctx.store.formatInfo(state.doc.settings.format)) === "hires240";
    if (!ctx.brush.get().custom || !a || !b) return;
    if (a[0] !== b[0] || a[1] !== b[1] || !!tie(state.pic) !== !!tie(previous.pic)) {
      ctx.brush.set({ custom: null });
      ctx.store.say("The brush picked up from the selection is gone: this format's pixels are another shape. Pick it up again (Ctrl+B).");
    }
  });
}

/** The mirror centre goes back to the middle when another document opens or the history empties. */
export function watchCentre(ctx: ToolContext): () => void {
  return ctx.store.subscribe((state, previous) => {
    const a = state.doc;
    const b = previous.doc;
    if (!a || !b || a === b || ctx.brush.get().center === null) return;
    if ((a.history.length === 0 && b.history.length > 0) || a.path !== b.path || a.source?.name !== b.source?.name) {
      ctx.brush.set({ center: null });
    }
  });
}
