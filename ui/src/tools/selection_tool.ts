// What the three selection tools share: the combine mode the modifier keys choose, a new area
// mirrored and joined to the selection, the press rules (a press on the floating piece, or with
// Ctrl, moves what is selected; any other places the piece first) and the marching ants.

import type { Pic } from "../client/picture";
import { mirrorCenter, mirrorMaps } from "../paint/brush";
import { combineSelection, deselect, mirroredShape } from "../paint/selection";
import type { CombineMode } from "../paint/saved_selection_rules";
import { mirrorGuides } from "./brush_marks";
import { cancelPieceDrag, dragPiece, selectionCursor, selectionToolMoves, startPieceDrag, type PieceDrag } from "./piece_drag";
import type { Pointer, Tool, ToolContext } from "./tool";

/** The mode of a new area: Shift and Alt "and", Shift "add", Alt "sub", else the tool option. */
export function combineModeAt(p: Pick<Pointer, "shift" | "alt">, option: CombineMode): CombineMode {
  if (p.shift && p.alt) return "and";
  if (p.shift) return "add";
  if (p.alt) return "sub";
  return option;
}

/** The new area, mirrored as Mirror says, joined to the selection in the mode. */
export function addArea(ctx: ToolContext, pic: Pic, area: Uint8Array, mode: CombineMode): void {
  combineSelection(ctx.tools, mirroredShape(area, ctx.tools, ctx.brush, pic), mode);
}

/** "A click selects nothing": in mode "new" the selection goes, in the others it stays. */
export function clickSelects(ctx: ToolContext, mode: CombineMode): void {
  if (mode === "new") deselect(ctx.tools);
}

/** A tool's own press, drag, release and cancel, after the shared press rules. */
export interface SelectionActions {
  down(p: Pointer, ctx: ToolContext, mode: CombineMode, pic: Pic): void;
  drag?(p: Pointer, ctx: ToolContext): void;
  up?(p: Pointer, ctx: ToolContext): void;
  cancel?(ctx: ToolContext): void;
}

/** The tool's handlers: moves of what is selected, else its own action once a floating piece is placed. */
export function selectionHandlers(id: string, own: SelectionActions): Pick<Tool, "down" | "drag" | "up" | "cancel" | "cursor"> {
  const held = (ctx: ToolContext) => ctx.session(`${id}-move`, () => ({ drag: null as PieceDrag | null }));
  return {
    down(p, ctx) {
      const s = held(ctx);
      s.drag = null;
      if (p.button !== 0) return;
      if (selectionToolMoves(p, ctx)) {
        s.drag = startPieceDrag(p, ctx);
        return;
      }
      // A piece floating is put down first, then the press is the tool's.
      if (ctx.pieces.floating()) void ctx.pieces.placePiece();
      const pic = ctx.store.get().pic;
      if (pic) own.down(p, ctx, combineModeAt(p, ctx.tools.get().selMode), pic);
    },
    drag(p, ctx) {
      const s = held(ctx);
      if (s.drag) dragPiece(s.drag, p, ctx);
      else own.drag?.(p, ctx);
    },
    up(p, ctx) {
      const s = held(ctx);
      if (s.drag) s.drag = null;
      else own.up?.(p, ctx);
    },
    cancel(ctx) {
      const s = held(ctx);
      if (s.drag) cancelPieceDrag(s.drag, ctx);
      s.drag = null;
      own.cancel?.(ctx);
    },
    cursor: selectionCursor,
  };
}

type Point = readonly [number, number];

/** The ants' two strokes over the path already traced: black, then white dashes 4 on 4 moving with the phase. */
export function strokeAnts(g: CanvasRenderingContext2D, ants: number): void {
  g.lineWidth = 1;
  g.setLineDash([]);
  g.strokeStyle = "rgba(0,0,0,.85)";
  g.stroke();
  g.setLineDash([4, 4]);
  g.lineDashOffset = -(ants % 8);
  g.strokeStyle = "#fff";
  g.stroke();
  g.setLineDash([]);
}

/** The point's images under the mirror (the point itself first), in picture coordinates. */
export function mirrorImages(ctx: ToolContext, pic: Pic): ((x: number, y: number) => [number, number])[] {
  const [cx, cy] = mirrorCenter(ctx.brush.get().center, pic.w, pic.h);
  const maps = mirrorMaps(ctx.tools.get().mirror, cx, cy, pic.px);
  return [(x, y) => [x, y], ...maps.map((m) => m.forward)];
}

/** A path of picture points, with its mirror images unless `mirrored` is false, as marching ants. */
export function drawAntsPath(
  g: CanvasRenderingContext2D,
  scale: [number, number],
  ctx: ToolContext,
  pic: Pic,
  points: readonly Point[],
  closed: boolean,
  ants: number,
  mirrored = true,
): void {
  if (points.length === 0) return;
  g.save();
  g.beginPath();
  for (const image of mirrored ? mirrorImages(ctx, pic) : mirrorImages(ctx, pic).slice(0, 1)) {
    points.forEach(([x, y], k) => {
      const [mx, my] = image(x, y);
      const X = Math.round(mx * scale[0]) + 0.5;
      const Y = Math.round(my * scale[1]) + 0.5;
      if (k === 0) g.moveTo(X, Y);
      else g.lineTo(X, Y);
    });
    if (closed) g.closePath();
  }
  strokeAnts(g, ants);
  g.restore();
}

/** A readout box 8 CSS pixels right of and below the pointer's pixel: white 11 px text on dark. */
export function drawReadout(g: CanvasRenderingContext2D, text: string, x: number, y: number, gap = 8): void {
  g.save();
  g.font = "11px system-ui";
  const w = g.measureText(text).width + 8;
  g.fillStyle = "rgba(0,0,0,.7)";
  g.fillRect(x + gap, y + gap, w, 16);
  g.fillStyle = "#fff";
  g.textBaseline = "alphabetic";
  g.fillText(text, x + gap + 4, y + gap + 12);
  g.restore();
}

/** The selection tools' overlay besides their own marks: the mirror's axes. */
export function selectionOverlay(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext): void {
  const pic = ctx.store.get().pic;
  if (pic) mirrorGuides(g, scale, ctx, pic);
}
