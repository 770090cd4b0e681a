// Picking a brush up from the selection, turning it, and going back to the usual brush.

import { familyOf } from "../engine/format_family";
import type { ToolContext } from "../tools/tool";
import { brushFromMask, transformBrush, type BrushTransform } from "./brush";

export function useSelectionAsBrush(ctx: ToolContext): boolean {
  const pic = ctx.store.get().pic;
  const mask = ctx.tools.get().sel.mask;
  const brush = pic && mask && mask.length === pic.w * pic.h ? brushFromMask(pic.shown, pic.w, pic.h, mask) : null;
  if (!brush) {
    ctx.store.say("Select the pixels to paint with first.", "error");
    return false;
  }
  ctx.brush.set({ custom: brush });
  ctx.tools.setSel({ mask: null });
  ctx.tools.setTool("pencil");
  ctx.tools.setOptions({ pencilMode: "draw" });
  ctx.store.say(
    `Brush: ${brush.w} × ${brush.h} pixels (Pencil). Edit ▸ Brush ▸ Usual brush goes back to the square or round one.`,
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
