// Dragging the selected pixels, for the Move tool and the selection tools: a press on a floating
// piece moves it; a press on a selection waits until the pointer leaves the pressed pixel, then
// lifts the selection (Alt: a copy) and moves it. The piece lands on whole pixels, snapped to the
// guides by its edges.

import { snapPiece } from "../canvas/guides";
import type { Pointer, ToolContext } from "./tool";

export const MOVE_NOTHING = "Move moves the selected pixels: select something first (Ctrl+A selects everything).";

export interface PieceDrag {
  press: Pointer;
  /** Lift a copy (Alt at the press). */
  copy: boolean;
  /** The piece's position when it began to move; null while the lift waits. */
  from: [number, number] | null;
}

function maskOf(ctx: ToolContext): Uint8Array | null {
  const pic = ctx.store.get().pic;
  const mask = ctx.tools.get().sel.mask;
  return pic && mask && mask.length === pic.w * pic.h ? mask : null;
}

/** Whether the pointer is inside the floating piece's box. */
export function onPiece(p: Pointer, ctx: ToolContext): boolean {
  const piece = ctx.pieces.current();
  return !!piece && p.x >= piece.x && p.y >= piece.y && p.x < piece.x + piece.w && p.y < piece.y + piece.h;
}

/** Whether the pointer is on a selected pixel. */
export function onSelected(p: Pointer, ctx: ToolContext): boolean {
  const mask = maskOf(ctx);
  const pic = ctx.store.get().pic;
  return !!mask && !!pic && p.inside && mask[p.y * pic.w + p.x] !== 0;
}

/** Something is selected or floating. */
export function hasSelection(ctx: ToolContext): boolean {
  return ctx.pieces.floating() || maskOf(ctx) !== null;
}

/** Whether a press of a selection tool moves instead: on the floating piece, or with Ctrl on a piece or a selected pixel. */
export function selectionToolMoves(p: Pointer, ctx: ToolContext): boolean {
  return onPiece(p, ctx) || (p.ctrl && (ctx.pieces.floating() || onSelected(p, ctx)));
}

/** The selection tools' cursor: "move" on the floating piece or with Ctrl, when something is selected. */
export function selectionCursor(p: Pointer, ctx: ToolContext): string {
  return (onPiece(p, ctx) || p.ctrl) && hasSelection(ctx) ? "move" : "crosshair";
}

/** Starts a move of the floating piece or a pending lift of the selection; null (with the notice) when nothing is selected. */
export function startPieceDrag(p: Pointer, ctx: ToolContext): PieceDrag | null {
  const piece = ctx.pieces.current();
  if (piece) return { press: p, copy: false, from: [piece.x, piece.y] };
  if (maskOf(ctx)) return { press: p, copy: p.alt, from: null };
  ctx.store.say(MOVE_NOTHING);
  return null;
}

export function dragPiece(drag: PieceDrag, p: Pointer, ctx: ToolContext): void {
  if (!drag.from) {
    // The lift waits until the pointer leaves the pressed pixel.
    if (p.x === drag.press.x && p.y === drag.press.y) return;
    if (!ctx.pieces.liftSelection(drag.copy)) return;
    const piece = ctx.pieces.current()!;
    drag.from = [piece.x, piece.y];
  }
  const piece = ctx.pieces.current();
  if (!piece) return;
  let x = drag.from[0] + p.x - drag.press.x;
  let y = drag.from[1] + p.y - drag.press.y;
  if (p.snap) {
    // The exact pointer movement is what the edges snap from.
    x = snapPiece(x, piece.w, p.fx - drag.press.fx - (p.x - drag.press.x), p.snap.xs, p.snap.tx);
    y = snapPiece(y, piece.h, p.fy - drag.press.fy - (p.y - drag.press.y), p.snap.ys, p.snap.ty);
  }
  ctx.pieces.movePiece(x, y);
}

/** Cancel: the piece back where the move began. */
export function cancelPieceDrag(drag: PieceDrag, ctx: ToolContext): void {
  if (drag.from) ctx.pieces.movePiece(drag.from[0], drag.from[1]);
}
