// The Move tool: drags the selected pixels as a floating piece (Alt: a copy), and turns and scales
// a floating piece with the handles drawn around it: the round knob turns it (Shift: 15° steps),
// the squares scale it in its turned frame (Shift: its shape kept); Esc during a drag undoes it.

import { normalAngle } from "../paint/piece_transform_state";
import { gripAt, gripCursor, gripPoints, knobAt, scaledFrame, toScreen, turnedAngle, type Grip, type PieceFrame } from "./move_handles";
import { cancelPieceDrag, dragPiece, hasSelection, startPieceDrag, type PieceDrag } from "./piece_drag";
import { drawReadout } from "./selection_tool";
import type { Pointer, Tool, ToolContext } from "./tool";

interface HandleDrag {
  grip: Grip;
  frame: PieceFrame;
  from: [number, number];
  /** A step was made: the next changes merge into it, and Esc takes it back. */
  changed: boolean;
  label: string | null;
}

interface MoveSession {
  drag: PieceDrag | null;
  handle: HandleDrag | null;
  over: Grip | null;
}

const held = (ctx: ToolContext): MoveSession => ctx.session("move", () => ({ drag: null, handle: null, over: null }));

/** The floating piece's frame on the screen, or null without one. */
export function pieceFrame(ctx: ToolContext, scale: readonly [number, number]): PieceFrame | null {
  const s = ctx.pieces.summary();
  return s ? { cx: s.cx, cy: s.cy, w: s.w, h: s.h, angle: s.angle, sw: scale[0], sh: scale[1] } : null;
}

const screenOf = (p: Pointer): [number, number] => [p.fx * (p.scale?.[0] ?? 1), p.fy * (p.scale?.[1] ?? 1)];

function gripUnder(p: Pointer, ctx: ToolContext): Grip | null {
  const frame = pieceFrame(ctx, p.scale ?? [1, 1]);
  return frame ? gripAt(frame, ...screenOf(p)) : null;
}

function down(p: Pointer, ctx: ToolContext): void {
  const s = held(ctx);
  s.drag = null;
  s.handle = null;
  if (p.button !== 0) return;
  const frame = pieceFrame(ctx, p.scale ?? [1, 1]);
  const grip = frame ? gripAt(frame, ...screenOf(p)) : null;
  if (frame && grip) {
    s.handle = { grip, frame, from: screenOf(p), changed: false, label: null };
    ctx.pieces.setDragging(true);
    return;
  }
  s.drag = startPieceDrag(p, ctx);
}

function turnOrScale(h: HandleDrag, p: Pointer, ctx: ToolContext): void {
  const to = screenOf(p);
  if (h.grip === "rotate") {
    const angle = turnedAngle(h.frame, h.frame.angle, h.from, to, p.shift);
    if (ctx.pieces.rotatePiece(angle, h.changed)) h.changed = true;
    h.label = `${normalAngle(angle)}°`;
    return;
  }
  const { w, h: height, centre } = scaledFrame(h.frame, h.grip, h.from, to, p.shift);
  if (ctx.pieces.scalePiece(w, height, { centre, merge: h.changed })) h.changed = true;
  h.label = `${w} × ${height}`;
}

function drag(p: Pointer, ctx: ToolContext): void {
  const s = held(ctx);
  if (s.handle) turnOrScale(s.handle, p, ctx);
  else if (s.drag) dragPiece(s.drag, p, ctx);
}

function up(_p: Pointer, ctx: ToolContext): void {
  const s = held(ctx);
  const handle = s.handle;
  s.drag = null;
  s.handle = null;
  if (!handle) return;
  ctx.pieces.setDragging(false);
  // The turn searched less while dragged: it is made once more in full.
  if (handle.changed && handle.grip === "rotate") ctx.pieces.rerender();
}

function cancel(ctx: ToolContext): void {
  const s = held(ctx);
  if (s.handle) {
    ctx.pieces.setDragging(false);
    if (s.handle.changed) ctx.pieces.dropStep();
  }
  if (s.drag) cancelPieceDrag(s.drag, ctx);
  s.drag = null;
  s.handle = null;
}

function hover(p: Pointer | null, ctx: ToolContext): void {
  held(ctx).over = p ? gripUnder(p, ctx) : null;
}

function cursor(p: Pointer, ctx: ToolContext): string {
  const s = held(ctx);
  const grip = s.handle?.grip ?? gripUnder(p, ctx);
  const angle = ctx.pieces.summary()?.angle ?? 0;
  if (grip) return gripCursor(grip, angle);
  return hasSelection(ctx) ? "move" : "default";
}

const GRIP = 7;

function overlay(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext): void {
  const frame = pieceFrame(ctx, scale);
  if (!frame) return;
  const A = (frame.w * scale[0]) / 2;
  const B = (frame.h * scale[1]) / 2;
  const corners = [toScreen(frame, -A, -B), toScreen(frame, A, -B), toScreen(frame, A, B), toScreen(frame, -A, B)];
  g.save();
  g.lineWidth = 1;
  if (frame.angle % 90 !== 0) {
    g.setLineDash([3, 3]);
    g.strokeStyle = "rgba(255,255,255,.7)";
    g.beginPath();
    corners.forEach(([x, y], k) => (k === 0 ? g.moveTo(x, y) : g.lineTo(x, y)));
    g.closePath();
    g.stroke();
    g.setLineDash([]);
  }
  const top = toScreen(frame, 0, -B);
  const knob = knobAt(frame);
  g.strokeStyle = "rgba(255,255,255,.8)";
  g.beginPath();
  g.moveTo(...top);
  g.lineTo(...knob);
  g.stroke();
  g.beginPath();
  g.arc(knob[0], knob[1], 5, 0, 2 * Math.PI);
  g.fillStyle = "#fff";
  g.fill();
  g.strokeStyle = "rgba(0,0,0,.85)";
  g.stroke();
  for (const [, [x, y]] of gripPoints(frame)) {
    g.fillStyle = "rgba(0,0,0,.85)";
    g.fillRect(Math.round(x) - 4, Math.round(y) - 4, GRIP + 1, GRIP + 1);
    g.fillStyle = "#fff";
    g.fillRect(Math.round(x) - 3.5, Math.round(y) - 3.5, GRIP, GRIP);
  }
  g.restore();
  const handle = held(ctx).handle;
  if (handle?.label) {
    const at: [number, number] =
      handle.grip === "rotate" ? knob : [Math.max(...corners.map((c) => c[0])), Math.max(...corners.map((c) => c[1]))];
    drawReadout(g, handle.label, at[0], at[1], 10);
  }
}

export const move: Tool = {
  id: "move",
  name: "Move",
  icon: "move",
  key: "V",
  tip: "Drag the selected pixels (Alt: a copy). Arrows: a pixel, Shift+arrows: a cell. A floating piece’s round handle turns it, its squares scale it (Shift: 15° steps, its shape kept; Esc during the drag: as it was). Enter places them, Esc puts them back.",
  keepsFloat: true,
  down,
  drag,
  up,
  cancel,
  hover,
  cursor,
  overlay,
};
