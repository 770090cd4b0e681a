// The Rectangle select: a rectangle dragged between two pixels, both included and clamped to the
// picture, snapped to the guides, joined to the selection; a click in mode "new" selects nothing.

import { selectionOutline } from "../canvas/marked_edits";
import { drawSelection } from "../canvas/overlays";
import { snapSpan } from "../canvas/guides";
import { mirroredShape } from "../paint/selection";
import { rectMask } from "../paint/selection_masks";
import type { CombineMode } from "../paint/saved_selection_rules";
import { addArea, clickSelects, drawReadout, selectionHandlers, selectionOverlay } from "./selection_tool";
import type { Pointer, Tool, ToolContext } from "./tool";

interface RectDrag {
  press: Pointer;
  mode: CombineMode;
  a: [number, number];
  b: [number, number];
  pointer: Pointer;
  /** The outline of the shape as last drawn, and what it was drawn from. */
  outline: { key: string; edges: ReturnType<typeof selectionOutline> } | null;
}

const held = (ctx: ToolContext) => ctx.session("marquee", () => ({ drag: null as RectDrag | null }));

/** The two corners of a drag from the press to the pointer, snapped to the guides as rectangles are. */
export function rectCorners(press: Pointer, p: Pointer): { a: [number, number]; b: [number, number] } {
  if (!p.snap) return { a: [press.x, press.y], b: [p.x, p.y] };
  const [ax, bx] = snapSpan(press.x, press.fx, p.x, p.fx, p.snap.xs, p.snap.tx);
  const [ay, by] = snapSpan(press.y, press.fy, p.y, p.fy, p.snap.ys, p.snap.ty);
  return { a: [ax, ay], b: [bx, by] };
}

/** The rectangle between the corners as it lands in the picture: its size, or null when it misses it. */
export function clampedSize(a: readonly [number, number], b: readonly [number, number], w: number, h: number): [number, number] | null {
  const x0 = Math.max(0, Math.min(a[0], b[0]));
  const x1 = Math.min(w - 1, Math.max(a[0], b[0]));
  const y0 = Math.max(0, Math.min(a[1], b[1]));
  const y1 = Math.min(h - 1, Math.max(a[1], b[1]));
  return x1 < x0 || y1 < y0 ? null : [x1 - x0 + 1, y1 - y0 + 1];
}

const own = {
  down(p: Pointer, ctx: ToolContext, mode: CombineMode) {
    held(ctx).drag = { press: p, mode, a: [p.x, p.y], b: [p.x, p.y], pointer: p, outline: null };
  },
  drag(p: Pointer, ctx: ToolContext) {
    const d = held(ctx).drag;
    if (!d) return;
    const { a, b } = rectCorners(d.press, p);
    d.a = a;
    d.b = b;
    d.pointer = p;
  },
  up(p: Pointer, ctx: ToolContext) {
    const s = held(ctx);
    const d = s.drag;
    s.drag = null;
    const pic = ctx.store.get().pic;
    if (!d || !pic) return;
    if (p.x === d.press.x && p.y === d.press.y) return clickSelects(ctx, d.mode);
    const { a, b } = rectCorners(d.press, p);
    addArea(ctx, pic, rectMask(pic.w, pic.h, a, b), d.mode);
  },
  cancel(ctx: ToolContext) {
    held(ctx).drag = null;
  },
};

function overlay(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext, ants: number): void {
  selectionOverlay(g, scale, ctx);
  const d = held(ctx).drag;
  const pic = ctx.store.get().pic;
  if (!d || !pic) return;
  const size = clampedSize(d.a, d.b, pic.w, pic.h);
  if (!size) return;
  const key = `${d.a} ${d.b} ${ctx.tools.get().mirror} ${ctx.brush.get().center} ${pic.w} ${pic.h}`;
  if (d.outline?.key !== key) d.outline = { key, edges: selectionOutline(mirroredShape(rectMask(pic.w, pic.h, d.a, d.b), ctx.tools, ctx.brush, pic), pic.w, pic.h) };
  drawSelection(g, { ox: 0, oy: 0, sw: scale[0], sh: scale[1], W: pic.w * scale[0], H: pic.h * scale[1] }, d.outline.edges, ants);
  drawReadout(g, `${size[0]} × ${size[1]}`, (d.pointer.x + 1) * scale[0], (d.pointer.y + 1) * scale[1]);
}

export const marquee: Tool = {
  id: "marquee",
  name: "Rectangle select",
  icon: "marquee",
  key: "M",
  tip: "Drag a rectangle to select. Shift adds, Alt takes away; a click selects nothing.",
  keepsFloat: true,
  ...selectionHandlers("marquee", own),
  overlay,
};
