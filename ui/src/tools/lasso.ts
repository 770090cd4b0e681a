// The Lasso: drawn freehand around what to select (the closed path filled even-odd, each pixel at
// least half covered), or, magnetic, clicked along an edge while the live wire follows the
// picture's strongest colour edges between the clicks.

import type { Pic } from "../client/picture";
import { NO_EDIT } from "../engine/document";
import { polygonMask } from "../paint/selection_masks";
import type { CombineMode } from "../paint/saved_selection_rules";
import { buildEdgeMap, nodeAt, shownLabs, snapRadius, sourceLabs, type EdgeMap } from "./magnetic/edge_map";
import {
  clickPath,
  closedOutline,
  followPointer,
  samePicture,
  startPath,
  takeBackMark,
  takeMap,
  type MagneticPath,
  type PathPicture,
} from "./magnetic/magnetic_path";
import { addArea, clickSelects, drawAntsPath, selectionHandlers, selectionOverlay } from "./selection_tool";
import type { Pointer, Tool, ToolContext } from "./tool";

/** A freehand point joins the path this far from the last one, in picture pixels. */
const FREEHAND_STEP = 0.4;

interface LassoSession {
  freehand: { points: [number, number][]; mode: CombineMode } | null;
  magnetic: MagneticPath | null;
  /** Each picture's edge map, from its shown colours or, once it came, its framed source. */
  maps: WeakMap<Pic, EdgeMap>;
  /** The pictures whose framed source was asked for. */
  asked: WeakSet<Pic>;
}

const held = (ctx: ToolContext): LassoSession =>
  ctx.session("lasso", () => ({ freehand: null, magnetic: null, maps: new WeakMap(), asked: new WeakSet() }));

const pictureOf = (pic: Pic): PathPicture => ({ doc: pic.doc, w: pic.w, h: pic.h, px: pic.px });

function radius(ctx: ToolContext, pic: Pic): number {
  return snapRadius(ctx.store.get().zoom, pic.px);
}

/** The magnetic path, dropped when the picture it was started on is gone. */
function livePath(ctx: ToolContext): MagneticPath | null {
  const s = held(ctx);
  const pic = ctx.store.get().pic;
  if (s.magnetic && (!pic || !samePicture(s.magnetic.picture, pictureOf(pic)))) s.magnetic = null;
  return s.magnetic;
}

/** The edge map of the picture; the framed source is asked for once, and refines it when it fits. */
function mapFor(ctx: ToolContext, pic: Pic): EdgeMap {
  const s = held(ctx);
  let map = s.maps.get(pic);
  if (!map) s.maps.set(pic, (map = buildEdgeMap(pic.w, pic.h, shownLabs(pic.shown, pic.palette), pic.px)));
  if (!s.asked.has(pic) && ctx.store.get().doc?.source && ctx.framedSource) {
    s.asked.add(pic);
    ctx.framedSource().then(
      ({ w, h, rgba }) => {
        if (w !== pic.w || h !== pic.h || rgba.length < 4 * w * h) return;
        const finer = buildEdgeMap(w, h, sourceLabs(shownLabs(pic.shown, pic.palette), pic.layer, rgba, (v) => v !== NO_EDIT), pic.px);
        s.maps.set(pic, finer);
        const path = livePath(ctx);
        if (path && path.map === map) takeMap(path, finer, radius(ctx, pic));
      },
      // Without the source the shown colours serve.
      () => undefined,
    );
  }
  return map;
}

/** Closes the magnetic path: its area, mirrored, joins the selection. */
function closeMagnetic(ctx: ToolContext): void {
  const s = held(ctx);
  const path = livePath(ctx);
  s.magnetic = null;
  const pic = ctx.store.get().pic;
  if (!path || !pic) return;
  // An empty area in "new" leaves no selection, as combining it does.
  addArea(ctx, pic, polygonMask(pic.w, pic.h, closedOutline(path)), path.mode);
}

function pressMagnetic(p: Pointer, ctx: ToolContext, mode: CombineMode, pic: Pic): void {
  const s = held(ctx);
  const path = livePath(ctx);
  const r = radius(ctx, pic);
  if (!path) {
    s.magnetic = startPath(pictureOf(pic), mapFor(ctx, pic), mode, p.fx, p.fy, r, performance.now());
    return;
  }
  if (clickPath(path, p.fx, p.fy, r, performance.now())) closeMagnetic(ctx);
}

function follow(p: Pointer | null, ctx: ToolContext): void {
  const path = livePath(ctx);
  const pic = ctx.store.get().pic;
  if (path && p && pic) followPointer(path, p.fx, p.fy, radius(ctx, pic));
}

const own = {
  down(p: Pointer, ctx: ToolContext, mode: CombineMode, pic: Pic) {
    if (ctx.tools.get().lassoMagnetic) return pressMagnetic(p, ctx, mode, pic);
    held(ctx).freehand = { points: [[p.fx, p.fy]], mode };
  },
  drag(p: Pointer, ctx: ToolContext) {
    const f = held(ctx).freehand;
    if (!f) return follow(p, ctx);
    const [lx, ly] = f.points[f.points.length - 1]!;
    if (Math.hypot(p.fx - lx, p.fy - ly) >= FREEHAND_STEP) f.points.push([p.fx, p.fy]);
  },
  up(_p: Pointer, ctx: ToolContext) {
    const s = held(ctx);
    const f = s.freehand;
    s.freehand = null;
    const pic = ctx.store.get().pic;
    if (!f || !pic) return;
    if (f.points.length < 3) return clickSelects(ctx, f.mode);
    addArea(ctx, pic, polygonMask(pic.w, pic.h, f.points), f.mode);
  },
  cancel(ctx: ToolContext) {
    const s = held(ctx);
    s.freehand = null;
    s.magnetic = null;
  },
};

/** Choosing Freehand or Magnetic drops a magnetic path under way. */
export function chooseLassoKind(ctx: ToolContext, magnetic: boolean): void {
  held(ctx).magnetic = null;
  ctx.tools.setOptions({ lassoMagnetic: magnetic });
}

/** The magnetic path's keys, while it exists: Enter closes it, Esc drops it, Backspace takes the last click back. */
function onKey(text: string, ctx: ToolContext): boolean {
  const path = livePath(ctx);
  const pic = ctx.store.get().pic;
  if (!path || !pic) return false;
  if (text === "Enter") closeMagnetic(ctx);
  else if (text === "Esc") held(ctx).magnetic = null;
  else if (text === "Backspace") {
    if (!takeBackMark(path, radius(ctx, pic))) held(ctx).magnetic = null;
  } else return false;
  return true;
}

const MARK = 6;

function overlay(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext, ants: number): void {
  selectionOverlay(g, scale, ctx);
  const pic = ctx.store.get().pic;
  if (!pic) return;
  const s = held(ctx);
  if (s.freehand) drawAntsPath(g, scale, ctx, pic, s.freehand.points, true, ants);
  const path = livePath(ctx);
  if (!path) return;
  const corners = [...path.path, ...path.live.slice(1)].map((n) => nodeAt(path.map, n));
  drawAntsPath(g, scale, ctx, pic, corners, false, ants, false);
  g.save();
  g.fillStyle = "#fff";
  g.strokeStyle = "#000";
  g.lineWidth = 1;
  for (const k of path.marks) {
    const [i, j] = nodeAt(path.map, path.path[k]!);
    const X = Math.round(i * scale[0]) - MARK / 2;
    const Y = Math.round(j * scale[1]) - MARK / 2;
    g.fillRect(X, Y, MARK, MARK);
    g.strokeRect(X + 0.5, Y + 0.5, MARK - 1, MARK - 1);
  }
  g.restore();
}

export const lasso: Tool = {
  id: "lasso",
  name: "Lasso",
  icon: "lasso",
  key: "L",
  tip: "Draw around what to select (Magnetic: click along an edge, and the line follows it). Shift adds, Alt takes away.",
  keepsFloat: true,
  busy: (ctx) => livePath(ctx) !== null,
  ...selectionHandlers("lasso", own),
  hover: follow,
  keys: onKey,
  overlay,
};
