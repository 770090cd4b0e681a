// The Pencil and the Eraser: a press starts a stroke, a drag extends it, the release commits it as
// one paint request and one undo step.

import { NO_EDIT } from "../engine/document";
import { familyOf, isMulticolor } from "../engine/format_family";
import { PIXEL_SHAPES } from "../engine/settings";
import type { Pic } from "../client/picture";
import { cellFootprint, centerNumber, snapCenter, customStamp, footprint, footprintHeight, type CustomBrush, linePixels, mirrorCenter, mirrored, mirrorMaps, paintColors, PixelPerfect, softFootprint, type MirrorMap } from "../paint/brush";
import { CellLimitModel } from "../paint/cell_limit_model";
import { cellRule } from "../paint/cell_rules";
import { fillPainter } from "../paint/fills/fill_color";
import { defaultFillStyle, fillRefusal } from "../paint/fills/fill_style";
import { applyLocally } from "../paint/paint_edits";
import { currentPalette, lightness, shadeRampOf } from "../paint/ramps/ramps";
import { ShadeStepper } from "../paint/ramps/shading";
import { fillDitherMethod } from "../patterns/fill_dithers";
import { pictureThreshold } from "../patterns/thresholds";
import { cellBrushBox, drawBrushBox, mirrorGuides } from "./brush_marks";
import type { Pointer, Tool, ToolContext } from "./tool";

export const NOT_YET = "Not in this build yet.";

interface Stroke {
  model: CellLimitModel;
  label: string;
  value: number;
  /**
   * The value a brush pixel asks for, at its position before mirroring (its mirror images take
   * the same), or −1 to leave it; `mark` false only looks (the preview's pending tip). Null: `value`.
   */
  ask: ((x: number, y: number, mark?: boolean) => number) | null;
  /** The soft brush: its dither threshold at a pixel and the screen aspect, or null. */
  soft: { threshold: (x: number, y: number) => number; aspect: number } | null;
  maps: MirrorMap[];
  stamped: Set<number>;
  last: [number, number];
  perfect: PixelPerfect | null;
  px: [number, number];
  size: number;
  round: boolean;
  wholeCells: { bw: number; bh: number } | null;
  cellColor: number | null;
  /** The picture the stroke shows while drawn, or null before the first preview. */
  preview: Pic | null;
  spray: Spray | null;
  custom: CustomBrush | null;
  /** Turned mirrors at size 1: each copy follows its own path so it has no gaps. */
  copies: { map: MirrorMap; last: [number, number] | null; perfect: PixelPerfect | null }[] | null;
  clear: number | null;
  rightPaint: number | null;
  /** Pixel-perfect with Sprite pixels: the filter works on whole sprite pixels, holding the pixels passed in each. */
  spriteGrid: SpriteGrid | null;
  /** The stroke draws on the sketch layer. */
  sketch: boolean;
}

/** The sprite pixels of an FLI-with-sprites picture as a grid: 2 hires pixels wide at x 0-23, 4 beyond, 2 lines high. */
class SpriteGrid {
  private readonly held = new Map<number, [number, number][]>();

  constructor(
    private readonly pw: number,
    private readonly w: number,
  ) {}

  cellOf(x: number, y: number): [number, number] {
    const hx = x * this.pw;
    return [hx < 24 ? Math.floor(hx / 2) : 12 + Math.floor((hx - 24) / 4), Math.floor(y / 2)];
  }

  private key(c: number, r: number): number {
    return (r + 8192) * 32768 + c + 8192;
  }

  hold(x: number, y: number): [number, number] {
    const [c, r] = this.cellOf(x, y);
    const k = this.key(c, r);
    const list = this.held.get(k) ?? [];
    if (!list.some(([hx, hy]) => hx === x && hy === y)) list.push([x, y]);
    this.held.set(k, list);
    return [c, r];
  }

  /** The pixels passed in a sprite pixel, given up once they are painted. */
  take(c: number, r: number): [number, number][] {
    const k = this.key(c, r);
    const list = this.held.get(k) ?? [];
    this.held.delete(k);
    return list.filter(([x]) => x >= 0 && x < this.w);
  }

  peek(c: number, r: number): [number, number][] {
    return this.held.get(this.key(c, r)) ?? [];
  }
}

interface Spray {
  timer: ReturnType<typeof setInterval>;
  random: () => number;
  carry: number;
  at: number;
  point: [number, number];
  aspect: number;
}

const SPRAY_TICK_MS = 30;

/** A small seeded generator (mulberry32): the spray's pixels land at random, not the same each run. */
function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** How many pixels a spray tick puts down, and the carry left: the rate follows real time. */
export function sprayCount(carry: number, seconds: number, size: number, flow: number, aspect: number): [number, number] {
  const dt = Math.min(0.2, Math.max(0.03, seconds));
  const area = size <= 2 ? size * size : Math.PI * (size / 2) ** 2 * Math.max(0.25, aspect);
  const total = carry + Math.max(0.5, area) * (flow / 100) * dt;
  const n = Math.floor(total);
  return [n, total - n];
}

function sprayTick(ctx: ToolContext, s: Stroke): void {
  const spray = s.spray!;
  const now = Date.now();
  const [n, carry] = sprayCount(spray.carry, (now - spray.at) / 1000, s.size, ctx.tools.get().sprayFlow, spray.aspect);
  spray.at = now;
  spray.carry = carry;
  const [px, py] = spray.point;
  for (let k = 0; k < n; k++) {
    let x: number;
    let y: number;
    if (s.size <= 2) {
      x = px - Math.floor((s.size - 1) / 2) + Math.floor(spray.random() * s.size);
      y = py - Math.floor((s.size - 1) / 2) + Math.floor(spray.random() * s.size);
    } else {
      const r = (Math.sqrt(spray.random()) * s.size) / 2;
      const angle = 2 * Math.PI * spray.random();
      x = Math.floor(px + 0.5 + r * Math.cos(angle));
      y = Math.floor(py + 0.5 + r * Math.sin(angle) * spray.aspect);
    }
    setMirrored(s, x, y);
  }
  if (n > 0) showPreview(ctx, s);
}

function stopSpray(s: Stroke | null): void {
  if (s?.spray) clearInterval(s.spray.timer);
}

/** What the Pencil and the Eraser keep between their events, one per page. */
interface PencilSession {
  stroke: Stroke | null;
  /** A press on the mirror centre's handle: the stroke waits until the pointer has moved. */
  centreGrab: { x: number; y: number; moving: boolean; press: Pointer } | null;
  /** Where the last stroke ended, for a Shift+click line. */
  lastEnd: [number, number] | null;
  hovered: [number, number] | null;
}

function session(ctx: ToolContext): PencilSession {
  return ctx.session("pencil", () => ({ stroke: null, centreGrab: null, lastEnd: null, hovered: null }));
}

const HANDLE_RADIUS = 7.5;
const DRAG_START = 4;

function screenDistance(p: Pointer, fx: number, fy: number): number {
  const [sx, sy] = p.scale ?? [1, 1];
  return Math.hypot((p.fx - fx) * sx, (p.fy - fy) * sy);
}

function positionKey(x: number, y: number): number {
  return (y + 8192) * 32768 + x + 8192;
}

function showPreview(ctx: ToolContext, s: Stroke): void {
  const current = ctx.store.get().pic;
  if (s.sketch) {
    ctx.sketch?.preview(withTips(s));
    return;
  }
  // A render that came in meanwhile stays shown; the commit replays the stroke on it.
  if (!current || (current !== s.model.pic && current !== s.preview)) return;
  s.preview = applyLocally(s.model.pic, withTips(s));
  ctx.store.set({ pic: s.preview });
}

/** The stroke's changes with the pixel-perfect tips still pending, so that they show. */
function withTips(s: Stroke): Map<number, number> {
  let changes: Map<number, number> = s.model.changes;
  const tip = s.perfect?.pending();
  const tips: [number, number][] = tip ? (s.spriteGrid ? s.spriteGrid.peek(tip[0], tip[1]) : [tip]) : [];
  for (const [tx, ty] of tips) {
    const i = ty * s.model.pic.w + tx;
    if (s.model.changes.get(i) !== undefined || tx < 0 || ty < 0 || tx >= s.model.pic.w || ty >= s.model.pic.h) continue;
    const v = s.ask ? s.ask(tx, ty, false) : s.value;
    if (v < 0) continue;
    if (changes === s.model.changes) changes = new Map(changes);
    changes.set(i, v);
  }
  return changes;
}

function dropPreview(ctx: ToolContext, s: Stroke): void {
  if (s.sketch) ctx.sketch?.preview(null);
  if (s.preview && ctx.store.get().pic === s.preview) ctx.store.set({ pic: s.model.pic });
}

function setMirrored(s: Stroke, x: number, y: number): void {
  const value = s.ask ? s.ask(x, y) : s.value;
  if (value < 0) return;
  for (const [mx, my] of mirrored(x, y, s.maps, s.px)) {
    if (s.cellColor !== null) {
      const pic = s.model.pic;
      if (mx < 0 || my < 0 || mx >= pic.w || my >= pic.h) continue;
    }
    s.model.set(mx, my, value);
  }
}

/** A point-mapped copy's pixel: it asks for the colour at its source pixel. */
function setCopy(s: Stroke, map: MirrorMap, x: number, y: number): void {
  if (!s.ask) {
    s.model.set(x, y, s.value);
    return;
  }
  const [fx, fy] = map.inverse(x + 0.5, y + 0.5);
  const value = s.ask(Math.floor(fx + 1e-9), Math.floor(fy + 1e-9));
  if (value >= 0) s.model.set(x, y, value);
}

function stampCells(s: Stroke, x: number, y: number): void {
  const { bw, bh } = s.wholeCells!;
  for (const [px, py] of cellFootprint(x, y, s.size, s.round, bw, bh, s.px)) setMirrored(s, px, py);
}

function stampAt(s: Stroke, x: number, y: number): void {
  if (s.custom) {
    for (const [px, py, c] of customStamp(s.custom, x, y, s.clear, s.rightPaint)) {
      const key = positionKey(px, py);
      if (s.stamped.has(key)) continue;
      s.stamped.add(key);
      for (const [mx, my] of mirrored(px, py, s.maps, s.px)) s.model.set(mx, my, c);
    }
    return;
  }
  if (s.wholeCells) {
    stampCells(s, x, y);
    return;
  }
  if (s.soft) {
    // A pixel not painted at this stamp may be at a later one, nearer the brush's centre.
    for (const [px, py, paint] of softFootprint(x, y, s.size, s.soft.aspect)) {
      const key = positionKey(px, py);
      if (s.stamped.has(key) || paint <= s.soft.threshold(px, py)) continue;
      s.stamped.add(key);
      setMirrored(s, px, py);
    }
    return;
  }
  for (const [px, py] of footprint(x, y, s.size, s.round, s.px)) {
    const key = positionKey(px, py);
    if (s.stamped.has(key)) continue;
    s.stamped.add(key);
    setMirrored(s, px, py);
  }
}

/** Walks the line to a point; `withStart` stamps its first point too (a Shift+click line). */
function walk(s: Stroke, from: [number, number] | null, to: [number, number], withStart = false): void {
  const line = from ? linePixels(from[0], from[1], to[0], to[1]) : [to];
  const points = from && !withStart ? line.slice(1) : line;
  for (const [x, y] of points) {
    if (s.perfect && s.spriteGrid) {
      const [c, r] = s.spriteGrid.hold(x, y);
      s.perfect.push(c, r);
    } else if (s.perfect) s.perfect.push(x, y);
    else stampAt(s, x, y);
  }
  s.last = to;
  for (const copy of s.copies ?? []) {
    const [mx, my] = copy.map.forward(to[0] + 0.5, to[1] + 0.5);
    const m: [number, number] = [Math.floor(mx + 1e-9), Math.floor(my + 1e-9)];
    const line = copy.last ? linePixels(copy.last[0], copy.last[1], m[0], m[1]).slice(1) : [m];
    for (const [x, y] of line) {
      if (copy.perfect) copy.perfect.push(x, y);
      else setCopy(s, copy.map, x, y);
    }
    copy.last = m;
  }
}

function press(p: Pointer, ctx: ToolContext, erase: boolean): void {
  const held = session(ctx);
  held.centreGrab = null;
  const pic = ctx.store.get().pic;
  if (pic && ctx.tools.get().mirror !== "none") {
    const [cx, cy] = mirrorCenter(ctx.brush.get().center, pic.w, pic.h);
    if (screenDistance(p, cx, cy) <= HANDLE_RADIUS) held.centreGrab = { x: p.fx, y: p.fy, moving: false, press: p };
  }
  start(p, ctx, erase);
}

function moveCentre(p: Pointer, ctx: ToolContext): void {
  const pic = ctx.store.get().pic;
  if (!pic) return;
  const doc = ctx.store.get().doc;
  const tied = !!doc && familyOf(ctx.store.formatInfo(doc.settings.format)) === "hires240";
  const [x, y] = snapCenter(p.fx, p.fy, pic.w, pic.h, tied);
  ctx.brush.set({ center: [x / pic.w, y / pic.h] });
}

function start(p: Pointer, ctx: ToolContext, erasing: boolean): void {
  let erase = erasing;
  const held = session(ctx);
  stopSpray(held.stroke);
  held.stroke = null;
  const state = ctx.store.get();
  const pic: Pic | null = state.pic;
  const doc = state.doc;
  if (!pic || !doc) return;
  const options = ctx.tools.get();
  const sketching = ctx.sketch?.drawsWith(erase ? "eraser" : "pencil") ?? false;
  // On the sketch layer the modes that change the picture's own colours draw instead.
  const pencilMode = sketching && (options.pencilMode === "shade" || options.pencilMode === "cells") ? "draw" : options.pencilMode;
  const custom = !erase && pencilMode === "draw" ? ctx.brush.get().custom : null;
  const fill = options.fills.pencil ?? defaultFillStyle("pencil");
  const filling = !erase && options.pencilPattern && !custom && (pencilMode === "draw" || pencilMode === "spray");
  if (filling) {
    const why = fillRefusal(fill);
    if (why) {
      ctx.store.say(why, "error");
      return;
    }
  }
  // The right button erases a pattern in its own colours.
  if (filling && fill.kind === "tile" && p.button === 2) erase = true;
  const info = ctx.store.formatInfo(doc.settings.format);
  const rule = cellRule(pic, doc.settings, info);
  const cellMode = !erase && pencilMode === "cells";
  const spraying = !erase && pencilMode === "spray";
  const whole = cellMode
    ? rule ? { bw: rule.cw, bh: Math.max(8, rule.ch) } : { bw: 1, bh: 1 }
    : options.wholeCells && rule && !spraying && !custom && !sketching ? { bw: rule.cw, bh: Math.max(8, rule.ch) } : null;
  const [paint, other] = paintColors(p.button, state.primary, state.secondary);
  const value = erase ? NO_EDIT : paint;
  const shading = !erase && pencilMode === "shade";
  const px = pic.px ?? [1, 1];
  const grid = ctx.grid.get();
  const painter =
    filling && !erase ? fillPainter(fill, { grid, shape: px, paint, other, palette: currentPalette(state), allowed: doc.settings.allowed }) : null;
  let cellColor: number | null = null;
  if (cellMode) {
    if (!p.inside) return;
    cellColor = (pic.shown[p.y * pic.w + p.x] ?? 0) & 15;
    if (cellColor === paint) {
      const name = state.init?.color_names[paint] ?? String(paint);
      ctx.store.say(`Cell color: press on the color to change (this pixel is ${name} already).`);
      return;
    }
  }
  // Sprite pixels: erasing, or drawing and spraying the plain colour, on the FLI-with-sprites formats.
  const fliSprites = familyOf(info) === "fli_sprites";
  const snap = !sketching && fliSprites && options.spriteSnap && !whole && (erase || ((pencilMode === "draw" || spraying) && !custom && !options.pencilPattern));
  const model = new CellLimitModel(
    { pic, settings: doc.settings, info },
    sketching ? { mode: "allow", mask: options.sel.mask, sketch: true } : {
      mode: options.cellMode,
      mask: options.sel.mask,
      snap,
      cells: whole
        ? {
            ...whole,
            // Cell colour: only the pixels of the colour pressed on change; the rest stay.
            ink:
              cellColor !== null ? (x, y, c) => (((pic.shown[y * pic.w + x] ?? 0) & 15) === cellColor ? c : -1)
              : painter ? (x, y) => painter(x, y)
              : undefined,
          }
        : undefined,
    },
  );
  const size = options.brush;
  const [cx, cy] = mirrorCenter(ctx.brush.get().center, pic.w, pic.h);
  const label = erase ? "Eraser" : custom ? "Brush" : cellMode ? "Cell color" : spraying ? "Spray" : shading ? "Shade" : "Pencil";
  const softly = options.soft && size > 2 && !custom && !whole && !cellMode && !spraying;
  const method = fillDitherMethod(fill.dither);
  const s: Stroke = {
    model, label, value, stamped: new Set(), last: [p.x, p.y],
    ask: painter ?? (shading ? shadeAsk(ctx, model, p.button === 2 ? -1 : 1) : null),
    soft: softly
      ? { threshold: (x, y) => pictureThreshold(grid, method, x, y), aspect: (px[0] / px[1]) * (PIXEL_SHAPES[doc.settings.frame.aspect] ?? 1) }
      : null,
    maps: mirrorMaps(options.mirror, cx, cy, px),
    perfect: null, px, size, round: ctx.brush.get().round, wholeCells: whole, cellColor, preview: null, spray: null,
    custom,
    copies: null,
    clear: options.secondaryClear ? state.secondary & 15 : null,
    spriteGrid: null,
    // The right button paints the brush's shape in the secondary colour.
    rightPaint: p.button === 2 ? paint : null,
    sketch: sketching,
  };
  if (options.pixelPerfect && size === 1 && !whole && !erase && !spraying && !shading && !custom) {
    // With Sprite pixels the filter passes whole sprite pixels: each paints the pixels held in it.
    if (snap) s.spriteGrid = new SpriteGrid(info && isMulticolor(info) ? 2 : 1, pic.w);
    s.perfect = new PixelPerfect((x, y) => {
      if (!s.spriteGrid) stampAt(s, x, y);
      else for (const [px, py] of s.spriteGrid.take(x, y)) stampAt(s, px, py);
    });
  }
  const pointMapped = size === 1 && !custom && !whole && !spraying && (options.mirror === "r4" || options.mirror === "r8");
  if (pointMapped) {
    s.copies = s.maps.map((map) => ({
      map,
      last: null,
      perfect: s.perfect ? new PixelPerfect((x, y) => setCopy(s, map, x, y)) : null,
    }));
    s.maps = [];
  }
  held.stroke = s;
  if (spraying) {
    const aspect = px[0] / px[1];
    s.spray = {
      timer: setInterval(() => sprayTick(ctx, s), SPRAY_TICK_MS),
      random: seeded(Date.now() ^ Math.floor(Math.random() * 0x7fffffff)),
      carry: 1,
      at: Date.now() - SPRAY_TICK_MS,
      point: [p.x, p.y],
      aspect,
    };
    sprayTick(ctx, s);
    return;
  }
  const from = p.shift && held.lastEnd ? held.lastEnd : null;
  // A shade line from the last stroke doesn't step that stroke's end again.
  if (from && shading) for (const [fx, fy] of footprint(from[0], from[1], size, s.round, px)) s.ask?.(fx, fy);
  walk(s, from, [p.x, p.y], !!from && !shading);
  showPreview(ctx, s);
}

/** Shade mode: the ramp of the first pixel touched, each pixel one step that its cell can take, once a stroke. */
function shadeAsk(ctx: ToolContext, model: CellLimitModel, dir: 1 | -1): (x: number, y: number, mark?: boolean) => number {
  let stepper: ShadeStepper | null = null;
  return (x, y, mark = true) => {
    const { w, h } = model.pic;
    if (x < 0 || y < 0 || x >= w || y >= h) return -1;
    if (!stepper) {
      const state = ctx.store.get();
      const light = lightness(currentPalette(state));
      const ramp = shadeRampOf(model.colorAt(y * w + x), ctx.tools.get().shadeRamp, {
        light,
        saved: ctx.ramps.saved(),
        allowed: state.doc?.settings.allowed,
      });
      stepper = new ShadeStepper(ramp, light, dir);
    }
    return stepper.step(model, x, y, mark) ?? -1;
  };
}

function extend(p: Pointer, ctx: ToolContext): void {
  const held = session(ctx);
  // The brush outline follows the drag as it follows the hover.
  hover(p, ctx);
  const grab = held.centreGrab;
  if (grab) {
    if (!grab.moving && screenDistance(p, grab.x, grab.y) > DRAG_START) {
      // The press moves the centre instead of painting.
      grab.moving = true;
      cancel(ctx);
    }
    if (grab.moving) {
      moveCentre(p, ctx);
      return;
    }
  }
  const s = held.stroke;
  if (!s) return;
  if (s.spray) {
    s.spray.point = [p.x, p.y];
    s.last = [p.x, p.y];
    return;
  }
  if (p.x === s.last[0] && p.y === s.last[1]) return;
  walk(s, s.last, [p.x, p.y]);
  showPreview(ctx, s);
}

async function finish(ctx: ToolContext): Promise<unknown> {
  const held = session(ctx);
  if (held.centreGrab?.moving) {
    held.centreGrab = null;
    const pic = ctx.store.get().pic;
    if (pic) {
      const [cx, cy] = mirrorCenter(ctx.brush.get().center, pic.w, pic.h);
      ctx.store.say(
        `Symmetry center: ${centerNumber(cx)}, ${centerNumber(cy)} (the middle: ${centerNumber(pic.w / 2)}, ${centerNumber(pic.h / 2)}).`,
      );
    }
    return undefined;
  }
  held.centreGrab = null;
  const s = held.stroke;
  held.stroke = null;
  if (!s) return undefined;
  stopSpray(s);
  s.perfect?.finish();
  for (const copy of s.copies ?? []) copy.perfect?.finish();
  held.lastEnd = s.last;
  if (s.sketch && ctx.sketch) {
    // The commit writes the stroke into the sketch plane at once; then the preview can go.
    const sent = ctx.sketch.commit(s.model.pic, s.model.changes, s.label);
    ctx.sketch.preview(null);
    return sent;
  }
  // The preview goes; the commit applies the stroke to the picture at once.
  if (s.preview && ctx.store.get().pic === s.preview) ctx.store.set({ pic: s.model.pic });
  return ctx.reports.commit(s.model, s.label);
}

function cancel(ctx: ToolContext): void {
  const held = session(ctx);
  const s = held.stroke;
  held.stroke = null;
  stopSpray(s);
  if (s) dropPreview(ctx, s);
}

function outline(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext): void {
  const pic = ctx.store.get().pic;
  if (!pic) return;
  const { hovered, centreGrab } = session(ctx);
  if (!hovered || centreGrab?.moving) {
    mirrorGuides(g, scale, ctx, pic);
    return;
  }
  const options = ctx.tools.get();
  const size = options.brush;
  const px = pic.px ?? [1, 1];
  const doc = ctx.store.get().doc;
  const rule = doc ? cellRule(pic, doc.settings, ctx.store.formatInfo(doc.settings.format)) : null;
  const custom = options.pencilMode === "draw" ? ctx.brush.get().custom : null;
  let box: [number, number, number, number];
  let ellipse = false;
  const sketching = ctx.sketch?.drawsWith(options.tool) ?? false;
  if (rule && !custom && !sketching && (options.pencilMode === "cells" || (options.wholeCells && options.pencilMode !== "spray"))) {
    // The cells the brush covers, the brush counted in cells.
    box = cellBrushBox(hovered, size, rule.cw, Math.max(8, rule.ch), px);
  } else if (custom) {
    box = [hovered[0] - Math.floor((custom.w - 1) / 2), hovered[1] - Math.floor((custom.h - 1) / 2), custom.w, custom.h];
  } else {
    const m = footprintHeight(size, px);
    box = [hovered[0] - Math.floor((size - 1) / 2), hovered[1] - Math.floor((m - 1) / 2), size, m];
    ellipse = size > 2 && (ctx.brush.get().round || options.soft || options.pencilMode === "spray");
  }
  drawBrushBox(g, scale, box, ellipse);
  mirrorGuides(g, scale, ctx, pic);
}

function hover(p: Pointer | null, ctx: ToolContext): void {
  session(ctx).hovered = p && p.inside ? [p.x, p.y] : null;
}

/** What the Pencil and the Eraser share: the stroke, its outline and its cursor. */
function strokeHandlers(erasing: boolean): Pick<Tool, "busy" | "down" | "drag" | "up" | "hover" | "cancel" | "cursor" | "overlay"> {
  return {
    busy: (ctx) => session(ctx).stroke !== null,
    down: (p, ctx) => press(p, ctx, erasing),
    drag: extend,
    up: (_p, ctx) => finish(ctx),
    hover,
    cancel,
    cursor: (_p, ctx) => (session(ctx).centreGrab?.moving ? "move" : "crosshair"),
    overlay: outline,
  };
}

export const pencil: Tool = {
  id: "pencil",
  icon: "pencil",
  name: "Pencil",
  key: "B",
  tip:
    "Paint pixels: left button the primary color, right the secondary. Shift+click: a straight line from the last stroke. " +
    "Shade: left lightens, right darkens. Spray: the airbrush. Cell color: the color pressed on, in each cell passed over. Alt+click: pick a color.",
  altPicks: true,
  ...strokeHandlers(false),
};

export const eraser: Tool = {
  id: "eraser",
  icon: "eraser",
  name: "Eraser",
  key: "E",
  tip: "Take hand edits away: the conversion shows again. Shift+click: a straight line from the last stroke. [ and ] (or Alt+wheel): the brush size.",
  ...strokeHandlers(true),
};
