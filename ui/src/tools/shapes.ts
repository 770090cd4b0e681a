// The Shapes tool: lines, curves, rectangles, rounded rectangles, ellipses and polygons drawn as
// clean pixel shapes; each finished shape is one paint stroke under its name, through the cell
// limits and copied by the mirror.

import { haloStroke } from "../canvas/overlays";
import type { Pic } from "../client/picture";
import { snapSpan } from "../canvas/guides";
import { footprintHeight, mirrorCenter, mirrorMaps, paintColors } from "../paint/brush";
import { cellRule } from "../paint/cell_rules";
import { applyLocally } from "../paint/paint_edits";
import { boxOf } from "./shapes/boxes";
import { slopeText, type Pixel } from "./shapes/lines";
import { nextSide, type Side } from "./shapes/polygon";
import { paintShape } from "./shapes/shape_paint";
import { mirroredShapePixels, type ShapeGeometry } from "./shapes/shape_pixels";
import { nextShape, readShapeOptions, shapeById, type Shape } from "./shapes/shape_list";
import { slopeSet, snapLineEnd } from "./shapes/slopes";
import { cellBrushBox, drawBrushBox, mirrorGuides } from "./brush_marks";
import { stepFillMix } from "./fill";
import { drawReadout } from "./selection_tool";
import { DOUBLE_CLICK_MS } from "./magnetic/magnetic_path";
import type { Pointer, Tool, ToolContext } from "./tool";

interface Colors {
  paint: number;
  other: number;
  dir: 1 | -1;
}

type Drawing =
  | { kind: "drag"; shape: Shape; press: Pointer; start: Pixel; end: Pixel; colors: Colors }
  | { kind: "bend"; a: Pixel; b: Pixel; bends: Pixel[]; current: Pixel; colors: Colors }
  | { kind: "poly"; first: Pixel; sides: Side[]; current: Side; pointer: [number, number]; firstPending: boolean; colors: Colors };

interface ShapesSession {
  drawing: Drawing | null;
  pressed: boolean;
  /** The press belongs to a double-click that ended a polygon: it and its release do nothing. */
  swallowed: boolean;
  /** Where and when a polygon ended on a release. */
  ended: { at: number; fx: number; fy: number } | null;
  /** The picture the shape is drawn on, and the preview shown over it. */
  base: Pic | null;
  preview: Pic | null;
  hovered: Pixel | null;
}

const held = (ctx: ToolContext): ShapesSession =>
  ctx.session("shapes", () => ({ drawing: null, pressed: false, swallowed: false, ended: null, base: null, preview: null, hovered: null }));

const same = (a: Pixel, b: Pixel) => a[0] === b[0] && a[1] === b[1];
const pixelOf = (p: Pointer): Pixel => [p.x, p.y];
const sketching = (ctx: ToolContext) => ctx.sketch?.drawsWith("shapes") ?? false;
const currentShape = (ctx: ToolContext) => shapeById(ctx.tools.get().shape);

/** The picture to draw on: a newer render replaces the one the drawing began on. */
function basePic(ctx: ToolContext, s: ShapesSession): Pic | null {
  const now = ctx.store.get().pic;
  if (now && now !== s.preview) {
    // Another document or another size: the drawing can't go on.
    if (s.base && (now.doc !== s.base.doc || now.w !== s.base.w || now.h !== s.base.h)) s.drawing = null;
    s.base = now;
  }
  return s.base;
}

/** A box square as seen: the larger span in screen units both ways, the signs kept. */
export function squareEnd(start: Pixel, end: Pixel, px: readonly [number, number]): Pixel {
  const sx = end[0] < start[0] ? -1 : 1;
  const sy = end[1] < start[1] ? -1 : 1;
  const seen = Math.max((Math.abs(end[0] - start[0]) + 1) * px[0], (Math.abs(end[1] - start[1]) + 1) * px[1]);
  const w = Math.max(1, Math.round(seen / px[0]));
  const h = Math.max(1, Math.round(seen / px[1]));
  return [start[0] + sx * (w - 1), start[1] + sy * (h - 1)];
}

/** A dragged shape's ends: snapped to the guides, then to a slope (line-like) or a square (Shift). */
function dragEnds(d: Extract<Drawing, { kind: "drag" }>, p: Pointer, px: readonly [number, number]): { start: Pixel; end: Pixel } {
  let start: Pixel = [d.press.x, d.press.y];
  let end: Pixel = [p.x, p.y];
  if (p.snap) {
    const [ax, bx] = snapSpan(d.press.x, d.press.fx, p.x, p.fx, p.snap.xs, p.snap.tx);
    const [ay, by] = snapSpan(d.press.y, d.press.fy, p.y, p.fy, p.snap.ys, p.snap.ty);
    start = [ax, ay];
    end = [bx, by];
  }
  const options = readShapeOptions();
  if (d.shape.lineLike && (p.shift || options.snap)) end = snapLineEnd(start, end, slopeSet(options.angles), px).end;
  else if (!d.shape.lineLike && p.shift) end = squareEnd(start, end, px);
  return { start, end };
}

/** What the drawing paints now: its geometry, and whether it is filled. */
function geometryOf(d: Drawing, finished: boolean, shape: Shape): { geometry: ShapeGeometry; filled: boolean } | null {
  if (d.kind === "drag") {
    const { shape } = d;
    if (!shape.box) return { geometry: { kind: "line", a: d.start, b: d.end }, filled: false };
    return { geometry: { kind: "box", box: boxOf(d.start, d.end), outline: shape.box, filled: shape.filled, radius: readShapeOptions().radius }, filled: shape.filled };
  }
  if (d.kind === "bend") return { geometry: { kind: "curve", a: d.a, b: d.b, through: [...d.bends, d.current] }, filled: false };
  if (d.sides.length === 0) return finished ? null : { geometry: { kind: "line", a: d.first, b: d.first }, filled: false };
  // Polygon and Filled polygon share a drawing: the tool's shape now says which it paints.
  const filled = finished && d.sides.length >= 2 && shape.filled;
  return { geometry: { kind: "poly", sides: d.sides, closed: finished && d.sides.length >= 2, filled }, filled };
}

function pixelsOf(ctx: ToolContext, pic: Pic, geometry: ShapeGeometry): Pixel[] {
  const [cx, cy] = mirrorCenter(ctx.brush.get().center, pic.w, pic.h);
  return mirroredShapePixels(geometry, mirrorMaps(ctx.tools.get().mirror, cx, cy, pic.px), pic.px);
}

function dropPreview(ctx: ToolContext, s: ShapesSession): void {
  if (sketching(ctx)) ctx.sketch?.preview(null);
  if (s.preview && ctx.store.get().pic === s.preview && s.base) ctx.store.set({ pic: s.base });
  s.preview = null;
}

/** Shows the drawing's pixels over the picture as they would paint. */
function showPreview(ctx: ToolContext, s: ShapesSession): void {
  const d = s.drawing;
  const pic = basePic(ctx, s);
  if (!d || !pic) return;
  const made = geometryOf(d, false, currentShape(ctx));
  if (!made) return;
  const sketch = sketching(ctx);
  const painted = paintShape(ctx, pic, { pixels: pixelsOf(ctx, pic, made.geometry), filled: made.filled, ...d.colors, sketch });
  if (!("model" in painted)) return dropPreview(ctx, s);
  if (sketch) {
    ctx.sketch?.preview(painted.model.changes);
    return;
  }
  s.preview = applyLocally(pic, painted.model.changes);
  ctx.store.set({ pic: s.preview });
}

/** Paints the drawing as one stroke labelled with the shape's name; the drawing ends. */
function finish(ctx: ToolContext, label: string, shape: Shape = currentShape(ctx)): Promise<unknown> {
  const s = held(ctx);
  const d = s.drawing;
  s.drawing = null;
  const pic = basePic(ctx, s);
  dropPreview(ctx, s);
  if (!d || !pic) return Promise.resolve();
  const made = geometryOf(d, true, shape);
  if (!made) return Promise.resolve();
  const sketch = sketching(ctx);
  const painted = paintShape(ctx, pic, { pixels: pixelsOf(ctx, pic, made.geometry), filled: made.filled, ...d.colors, sketch });
  if ("refused" in painted) {
    ctx.store.say(painted.refused, "error");
    return Promise.resolve();
  }
  if ("nothing" in painted) {
    ctx.store.say(painted.nothing);
    return Promise.resolve();
  }
  if (sketch && ctx.sketch) return ctx.sketch.commit(pic, painted.model.changes, label);
  return ctx.reports.commit(painted.model, label, made.filled);
}

/** What is drawn so far is painted, with a notice that offers Undo: a polygon of 2 corners or more, or the curve. */
async function keepAsDrawn(ctx: ToolContext, shape: Shape): Promise<void> {
  const s = held(ctx);
  const d = s.drawing;
  if (!d || (d.kind === "poly" && d.sides.length === 0) || d.kind === "drag") {
    s.drawing = null;
    dropPreview(ctx, s);
    return;
  }
  const name = d.kind === "bend" ? "Curve" : shape.name;
  await finish(ctx, name, shape);
  ctx.reports.notice(`${name} kept as drawn.`, [{ label: "Undo", run: () => void ctx.store.apply("undo") }]);
}

/** Chooses a shape: a polygon under way goes on as the other kind of polygon; any other drawing is painted as drawn. */
export function chooseShape(ctx: ToolContext, id: string): void {
  const before = currentShape(ctx);
  const d = held(ctx).drawing;
  ctx.tools.setOptions({ shape: shapeById(id).id });
  if (!d) return;
  if (d.kind === "poly" && shapeById(id).drawn === "corners") {
    showPreview(ctx, held(ctx));
    return;
  }
  void keepAsDrawn(ctx, before);
}

/** Shift+U: the next shape, and the Shapes tool. */
export function takeNextShape(ctx: ToolContext): void {
  chooseShape(ctx, nextShape(ctx.tools.get().shape).id);
  ctx.tools.setTool("shapes");
}

/** The half-size of a corner or bend handle on the screen, for the canvas scale. */
function handleHalf(scale: readonly [number, number]): number {
  return Math.max(3, Math.min(scale[0], scale[1]) / 2 + 2);
}

/** Whether the pointer lies on a pixel's handle: within max(k + 0.5, half a pixel) across and down. */
function onHandle(p: Pointer, at: Pixel): boolean {
  const [sw, sh] = p.scale ?? [1, 1];
  const k = handleHalf([sw, sh]);
  return Math.abs((p.fx - at[0] - 0.5) * sw) <= Math.max(k + 0.5, sw / 2) && Math.abs((p.fy - at[1] - 0.5) * sh) <= Math.max(k + 0.5, sh / 2);
}

function polyFollow(ctx: ToolContext, d: Extract<Drawing, { kind: "poly" }>, p: Pointer, px: readonly [number, number]): void {
  const last = d.sides[d.sides.length - 1] ?? null;
  const corner = last ? last.end : d.first;
  const options = readShapeOptions();
  d.pointer = [p.fx, p.fy];
  d.current = nextSide(corner, pixelOf(p), p.shift || options.snap ? slopeSet(options.angles) : null, px, last);
}

function down(p: Pointer, ctx: ToolContext): void {
  const s = held(ctx);
  s.pressed = true;
  s.swallowed = false;
  const now = performance.now();
  const ended = s.ended;
  s.ended = null;
  if (ended && now - ended.at <= DOUBLE_CLICK_MS && Math.abs(p.fx - ended.fx) <= 1 && Math.abs(p.fy - ended.fy) <= 1) {
    s.swallowed = true;
    return;
  }
  const pic = basePic(ctx, s);
  if (!pic) return;
  const state = ctx.store.get();
  const [paint, other] = paintColors(p.button, state.primary, state.secondary);
  const colors: Colors = { paint, other, dir: p.button === 2 ? -1 : 1 };
  const d = s.drawing;
  if (d?.kind === "bend") {
    const bends = readShapeOptions().bends;
    if (d.bends.length + 1 < bends) {
      d.bends.push(pixelOf(p));
      d.current = pixelOf(p);
      showPreview(ctx, s);
    } else {
      d.current = pixelOf(p);
      void finish(ctx, "Curve");
    }
    return;
  }
  if (d?.kind === "poly") {
    polyFollow(ctx, d, p, pic.px);
    return;
  }
  const shape = currentShape(ctx);
  if (shape.drawn === "corners") {
    const first = pixelOf(p);
    s.drawing = { kind: "poly", first, sides: [], current: { start: first, end: first, snapped: false }, pointer: [p.fx, p.fy], firstPending: true, colors };
  } else {
    const drawing: Drawing = { kind: "drag", shape, press: p, start: pixelOf(p), end: pixelOf(p), colors };
    Object.assign(drawing, dragEnds(drawing, p, pic.px));
    s.drawing = drawing;
  }
  showPreview(ctx, s);
}

function drag(p: Pointer, ctx: ToolContext): void {
  const s = held(ctx);
  s.hovered = p.inside ? pixelOf(p) : null;
  if (s.swallowed) return;
  const d = s.drawing;
  const pic = basePic(ctx, s);
  if (!d || !pic) return;
  if (d.kind === "drag") {
    const { start, end } = dragEnds(d, p, pic.px);
    if (same(start, d.start) && same(end, d.end)) return;
    d.start = start;
    d.end = end;
  } else if (d.kind === "bend") {
    if (same(d.current, pixelOf(p))) return;
    d.current = pixelOf(p);
  } else polyFollow(ctx, d, p, pic.px);
  showPreview(ctx, s);
}

function up(p: Pointer, ctx: ToolContext): Promise<unknown> | void {
  const s = held(ctx);
  s.pressed = false;
  if (s.swallowed) {
    s.swallowed = false;
    return;
  }
  const d = s.drawing;
  const pic = basePic(ctx, s);
  if (!d || !pic) return;
  if (d.kind === "drag") {
    if (d.shape.drawn !== "curve") return finish(ctx, d.shape.name);
    // A curve dragged nowhere paints at once; else its ends are fixed and it bends toward the pointer.
    if (same(d.start, d.end)) return finish(ctx, "Curve");
    s.drawing = { kind: "bend", a: d.start, b: d.end, bends: [], current: pixelOf(p), colors: d.colors };
    showPreview(ctx, s);
    return;
  }
  if (d.kind !== "poly") return;
  polyFollow(ctx, d, p, pic.px);
  const corners = d.sides.length + 1;
  if (d.firstPending) {
    d.firstPending = false;
    if (!same(pixelOf(p), d.first)) addCorner(ctx, d, p, pic);
    showPreview(ctx, s);
    return;
  }
  const last = d.sides[d.sides.length - 1]?.end ?? d.first;
  if ((corners >= 3 && onHandle(p, d.first)) || (corners >= 2 && onHandle(p, last))) {
    s.ended = { at: performance.now(), fx: p.fx, fy: p.fy };
    return finish(ctx, currentShape(ctx).name);
  }
  addCorner(ctx, d, p, pic);
  showPreview(ctx, s);
}

function addCorner(ctx: ToolContext, d: Extract<Drawing, { kind: "poly" }>, p: Pointer, pic: Pic): void {
  polyFollow(ctx, d, p, pic.px);
  d.sides.push(d.current);
  d.current = { start: d.current.end, end: d.current.end, snapped: false };
}

function hover(p: Pointer | null, ctx: ToolContext): void {
  const s = held(ctx);
  s.hovered = p?.inside ? pixelOf(p) : null;
  const d = s.drawing;
  if (!p || !d) return;
  drag(p, ctx);
}

function cancel(ctx: ToolContext): void {
  const s = held(ctx);
  if (s.pressed) {
    // A button is down: the drawing goes.
    s.drawing = null;
    s.pressed = false;
    dropPreview(ctx, s);
    return;
  }
  void keepAsDrawn(ctx, currentShape(ctx));
}

/** While a polygon or a curve is drawn: Esc drops it, Enter paints it, Backspace takes a corner or a bend back. */
function onKey(text: string, ctx: ToolContext): boolean {
  const s = held(ctx);
  const d = s.drawing;
  if (currentShape(ctx).filled && stepFillMix(text, ctx, "shapes")) return true;
  if (!d || d.kind === "drag") return false;
  if (text === "Esc") {
    s.drawing = null;
    dropPreview(ctx, s);
  } else if (text === "Enter") {
    void finish(ctx, d.kind === "bend" ? "Curve" : currentShape(ctx).name);
  } else if (text === "Backspace") {
    if (d.kind === "bend") {
      const back = d.bends.pop();
      if (back) d.current = back;
      else s.drawing = null;
    } else if (d.sides.length === 0) s.drawing = null;
    else {
      d.sides.pop();
      const corner = d.sides[d.sides.length - 1]?.end ?? d.first;
      d.current = { start: corner, end: d.current.end, snapped: false };
    }
    if (s.drawing) showPreview(ctx, s);
    else dropPreview(ctx, s);
  } else return false;
  return true;
}

// The overlay.

function handle(g: CanvasRenderingContext2D, scale: [number, number], at: readonly [number, number], lit: boolean): void {
  const k = handleHalf(scale);
  const x = Math.round((at[0] + 0.5) * scale[0]);
  const y = Math.round((at[1] + 0.5) * scale[1]);
  if (lit) {
    g.fillStyle = "rgba(64,224,255,.45)";
    g.fillRect(x - k, y - k, 2 * k, 2 * k);
  }
  g.lineWidth = 1;
  g.strokeStyle = "rgba(0,0,0,.7)";
  g.strokeRect(x - k + 0.5, y - k + 0.5, 2 * k - 1, 2 * k - 1);
  g.strokeStyle = "rgba(255,255,255,.95)";
  g.strokeRect(x - k + 1.5, y - k + 1.5, 2 * k - 3, 2 * k - 3);
}

/** A dashed line through picture points (pixel coordinates at their centres), dark under light. */
function dashed(g: CanvasRenderingContext2D, scale: [number, number], points: readonly (readonly [number, number])[], centres = true): void {
  const shift = centres ? 0.5 : 0;
  g.save();
  g.setLineDash([4, 4]);
  g.beginPath();
  points.forEach(([x, y], k) => (k === 0 ? g.moveTo((x + shift) * scale[0], (y + shift) * scale[1]) : g.lineTo((x + shift) * scale[0], (y + shift) * scale[1])));
  haloStroke(g, [3, "rgba(0,0,0,.5)"], [1, "rgba(255,255,255,.8)"]);
  g.restore();
}

function sizeText(a: Pixel, b: Pixel): string {
  return `${Math.abs(b[0] - a[0]) + 1} × ${Math.abs(b[1] - a[1]) + 1}`;
}

function overlay(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext): void {
  const s = held(ctx);
  const pic = ctx.store.get().pic;
  if (!pic) return;
  mirrorGuides(g, scale, ctx, pic);
  const d = s.drawing;
  const px = pic.px;
  if (!d) {
    if (!s.hovered) return;
    const o = ctx.tools.get();
    const shape = currentShape(ctx);
    const doc = ctx.store.get().doc;
    const rule = doc && !sketching(ctx) ? cellRule(pic, doc.settings, ctx.store.formatInfo(doc.settings.format)) : null;
    const n = shape.filled ? 1 : o.brush;
    if (rule && o.wholeCells) return drawBrushBox(g, scale, cellBrushBox(s.hovered, n, rule.cw, Math.max(8, rule.ch), px), false);
    const m = footprintHeight(n, px);
    drawBrushBox(g, scale, [s.hovered[0] - Math.floor((n - 1) / 2), s.hovered[1] - Math.floor((m - 1) / 2), n, m], n > 2 && ctx.brush.get().round);
    return;
  }
  if (d.kind === "drag") {
    const text = d.shape.lineLike ? `${sizeText(d.start, d.end)}${slopeText(...d.start, ...d.end, px)}` : sizeText(d.start, d.end);
    drawReadout(g, text, (d.end[0] + 1) * scale[0], (d.end[1] + 1) * scale[1]);
    return;
  }
  g.save();
  if (d.kind === "bend") {
    dashed(g, scale, [d.a, d.b]);
    for (const at of [d.a, d.b, ...d.bends]) handle(g, scale, at, false);
    handle(g, scale, d.current, true);
  } else {
    const corners = [d.first, ...d.sides.map((side) => side.end)];
    const closable = corners.length >= 3 && s.hovered !== null && same(s.hovered, d.first);
    const pointer: [number, number] = [d.pointer[0] - 0.5, d.pointer[1] - 0.5];
    dashed(g, scale, corners.length >= 2 ? [d.current.start, pointer, d.first] : [d.current.start, pointer]);
    corners.forEach((c, k) => handle(g, scale, c, k === 0 && closable));
    const text = closable ? "Click: close" : `${sizeText(d.current.start, d.current.end)}${slopeText(...d.current.start, ...d.current.end, px)}`;
    drawReadout(g, text, d.pointer[0] * scale[0], d.pointer[1] * scale[1]);
  }
  g.restore();
}

export const shapes: Tool = {
  id: "shapes",
  name: "Shapes",
  icon: "line",
  key: "U",
  tip: "Drag a line, curve, rectangle or ellipse; click a polygon’s corners (Shift+U: the next shape). Shift: clean-angle lines, squares, circles.",
  altPicks: true,
  down,
  drag,
  up,
  hover,
  cancel,
  keys: onKey,
  cursor: () => "crosshair",
  overlay,
};
