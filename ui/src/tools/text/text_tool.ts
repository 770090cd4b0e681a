// The Text tool: the engine's drawing of the text follows the pointer, centred, as a live preview;
// a click stamps it through the coverage stamp as one paint "Text", or in the Selects form makes
// its pixels the selection, keeping the letters' outlines with it for the Warp tool.

import { haloStroke } from "../../canvas/overlays";
import { selectionOutline } from "../../canvas/marked_edits";
import type { Pic } from "../../client/picture";
import { applyLocally } from "../../paint/paint_edits";
import { stampCorner, stampCoverage, type StampEdges } from "../../paint/coverage_stamp";
import { defaultFillStyle } from "../../paint/fills/fill_style";
import { currentPalette } from "../../paint/ramps/ramps";
import { combineMasks } from "../../paint/saved_selection_rules";
import type { KeptOutlines } from "../../paint/tool_state";
import { fillOutlines } from "../../paint/warp/fill";
import type { Pointer, Tool, ToolContext } from "../tool";
import { createTextDrawings, isBuiltin, STILL_DRAWING, textLines, wheelSize, type TextDrawing, type TextDrawings, type TextOptions } from "./text_drawing";

export const TEXT_EVENT = "kelvorin-text";

interface TextSession {
  drawings: TextDrawings;
  last: Pointer | null;
  base: Pic | null;
  preview: Pic | null;
}

export const textOptions = (ctx: ToolContext) => ctx.tools.get().text as unknown as TextOptions;

export function textSession(ctx: ToolContext): TextSession {
  return ctx.session("text", () => {
    const s: TextSession = {
      last: null,
      base: null,
      preview: null,
      drawings: createTextDrawings({
        draw: (args) => {
          if (!ctx.send) return Promise.reject(new Error("The text can't be drawn here."));
          return ctx.send("text", args) as Promise<{ json: { w: number; h: number; contours?: number[][] }; bytes: Uint8Array }>;
        },
        fonts: async () => (ctx.send ? (await ctx.send("fonts")).json.fonts : []),
        setTimer: (run, ms) => setTimeout(run, ms),
        clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
        drawn: () => {
          globalThis.dispatchEvent?.(new Event(TEXT_EVENT));
          if (ctx.tools.get().tool === "text" && s.last) showPreview(ctx, s);
        },
        warn: (text) => (ctx.toast ? ctx.toast(text, []) : ctx.store.say(text, "error")),
      }),
    };
    return s;
  });
}

const pxOf = (ctx: ToolContext): [number, number] => {
  const px = ctx.store.get().pic?.px ?? [1, 1];
  return [px[0], px[1]];
};

/** Asks for the drawing of the options now set. */
export function askText(ctx: ToolContext, delay?: number): void {
  if (!ctx.store.get().pic) return;
  textSession(ctx).drawings.ask(textOptions(ctx), pxOf(ctx), delay);
}

const sketching = (ctx: ToolContext) => ctx.sketch?.drawsWith("text") ?? false;

/** The picture the text is laid on: a newer render than the preview replaces it. */
function basePic(ctx: ToolContext, s: TextSession): Pic | null {
  const now = ctx.store.get().pic;
  if (now && now !== s.preview) s.base = now;
  return s.base;
}

/** The text box's top left corner for the pointer: the drawing centred on its pixel, snapped to the guides. */
export function boxCorner(ctx: ToolContext, d: Pick<TextDrawing, "w" | "h">, p: Pointer): [number, number] {
  const o = textOptions(ctx);
  return stampCorner(d.w, d.h, p, o.outline, o.shadow);
}

function stamp(ctx: ToolContext, pic: Pic, d: TextDrawing, p: Pointer) {
  const state = ctx.store.get();
  const doc = state.doc!;
  const o = textOptions(ctx);
  const [x0, y0] = boxCorner(ctx, d, p);
  const coverage = Float32Array.from(d.coverage, (v) => v / 255);
  const [paint, other] = p.button === 2 ? [state.secondary, state.primary] : [state.primary, state.secondary];
  const t = ctx.tools.get();
  return stampCoverage(
    {
      pic, settings: doc.settings, info: ctx.store.formatInfo(doc.settings.format), grid: ctx.grid.get(), palette: currentPalette(state),
      mode: t.cellMode, mask: t.sel.mask,
    },
    {
      coverage, w: d.w, h: d.h, x0, y0, paint, other, style: t.fills.text ?? defaultFillStyle("text"),
      edges: (isBuiltin(o.font) ? "hard" : o.edges) as StampEdges, outline: o.outline, shadow: o.shadow, sketch: sketching(ctx),
    },
  );
}

function dropPreview(ctx: ToolContext, s: TextSession): void {
  if (sketching(ctx)) ctx.sketch?.preview(null);
  if (s.preview && ctx.store.get().pic === s.preview && s.base) ctx.store.set({ pic: s.base });
  s.preview = null;
}

function showPreview(ctx: ToolContext, s: TextSession): void {
  const d = s.drawings.kept();
  const pic = basePic(ctx, s);
  const p = s.last;
  if (!d || !pic || !p || textOptions(ctx).selects || ctx.store.get().doc === null) return dropPreview(ctx, s);
  const made = stamp(ctx, pic, d, p);
  if (!("model" in made)) return dropPreview(ctx, s);
  if (sketching(ctx)) return ctx.sketch?.preview(made.model.changes);
  s.preview = applyLocally(pic, made.model.changes);
  ctx.store.set({ pic: s.preview });
}

/** The drawing's mask: its outlines filled at pixel centres (non-zero winding), else its pixels of coverage 128 or more. */
export function drawingMask(d: TextDrawing): Uint8Array {
  if (d.mask) return d.mask;
  if (d.contours && d.contours.length > 0) {
    d.mask = fillOutlines(outlinesOf(d.contours), { w: d.w, h: d.h, ux: 1, uy: 1 });
  } else d.mask = Uint8Array.from(d.coverage, (v) => (v >= 128 ? 1 : 0));
  return d.mask;
}

const outlinesOf = (contours: number[][]) => contours.map((flat) => Array.from({ length: flat.length >> 1 }, (_, k) => [flat[2 * k]!, flat[2 * k + 1]!] as [number, number]));

function selectText(ctx: ToolContext, pic: Pic, d: TextDrawing, p: Pointer): void {
  const [x0, y0] = boxCorner(ctx, d, p);
  const local = drawingMask(d);
  const shape = new Uint8Array(pic.w * pic.h);
  let any = false;
  for (let j = 0; j < d.h; j++) {
    for (let i = 0; i < d.w; i++) {
      const x = x0 + i, y = y0 + j;
      if (local[j * d.w + i] && x >= 0 && y >= 0 && x < pic.w && y < pic.h) (shape[y * pic.w + x] = 1), (any = true);
    }
  }
  if (!any) return;
  const sel = ctx.tools.get().sel;
  const adding = p.shift && !!sel.mask && sel.mask.length === shape.length;
  const moved = outlinesOf(d.contours ?? []).map((line) => line.map(([x, y]) => [x + x0, y + y0] as [number, number]));
  const label = adding ? "" : textLines(textOptions(ctx).text).replace(/\n/g, " ");
  // Adding keeps the old selection's outlines before the new; a selection kept without any keeps none.
  const outlines: KeptOutlines | null = adding
    ? sel.outlines && moved.length > 0 ? { lines: [...sel.outlines.lines, ...moved], label } : null
    : moved.length > 0 ? { lines: moved, label } : null;
  ctx.tools.setSel({ mask: adding ? combineMasks(sel.mask, shape, "add") : shape, outlines });
}

/** The kept drawing's box just outside the text at the pointer, dashed; in the Selects form also its mask's outline. */
function overlay(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext): void {
  const s = textSession(ctx);
  const d = s.drawings.kept();
  const p = s.last;
  if (!d || !p?.inside) return;
  const [sx, sy] = scale;
  const [x0, y0] = boxCorner(ctx, d, p);
  const left = Math.round(x0 * sx);
  const top = Math.round(y0 * sy);
  g.save();
  if (textOptions(ctx).selects) {
    const edges = selectionOutline(drawingMask(d), d.w, d.h);
    g.beginPath();
    for (const e of edges) {
      g.moveTo(Math.round((x0 + e.x0) * sx) + 0.5, Math.round((y0 + e.y0) * sy) + 0.5);
      g.lineTo(Math.round((x0 + e.x1) * sx) + 0.5, Math.round((y0 + e.y1) * sy) + 0.5);
    }
    haloStroke(g, [3, "rgba(0,0,0,.7)"], [1, "#fff"]);
  }
  g.lineWidth = 1;
  g.setLineDash([4, 3]);
  g.strokeStyle = "rgba(255,255,255,.7)";
  g.strokeRect(left - 0.5, top - 0.5, Math.round((x0 + d.w) * sx) - left + 1, Math.round((y0 + d.h) * sy) - top + 1);
  g.restore();
}

export const text: Tool = {
  id: "text",
  name: "Text",
  icon: "text",
  key: "T",
  tip: "The text follows the pointer, centered; click to stamp it. Its body in its fill style; outline and shadow in the secondary color.",
  altPicks: true,
  hover(p, ctx) {
    const s = textSession(ctx);
    s.last = p;
    if (!p) return dropPreview(ctx, s);
    askText(ctx);
    if (p.inside || s.drawings.kept()) showPreview(ctx, s);
  },
  down(p, ctx) {
    const s = textSession(ctx);
    s.last = p;
    const d = s.drawings.current(textOptions(ctx), pxOf(ctx));
    if (!d) {
      askText(ctx, 0);
      ctx.store.say(STILL_DRAWING, "error");
      return;
    }
    const pic = basePic(ctx, s);
    if (!pic) return;
    if (textOptions(ctx).selects) return selectText(ctx, pic, d, p);
    dropPreview(ctx, s);
    const made = stamp(ctx, pic, d, p);
    if ("refused" in made) return ctx.store.say(made.refused, "error");
    if (sketching(ctx) && ctx.sketch) return void ctx.sketch.commit(pic, made.model.changes, "Text");
    void ctx.reports.commit(made.model, "Text", true);
  },
  up(p, ctx) {
    const s = textSession(ctx);
    s.last = p;
    if (p.inside || s.drawings.kept()) showPreview(ctx, s);
  },
  cancel(ctx) {
    const s = textSession(ctx);
    s.last = null;
    dropPreview(ctx, s);
  },
  altWheel: (step, _pic, ctx) => textWheel(ctx, step),
  overlay,
};

/** Alt+wheel over the picture: the size a step bigger or smaller, asked at once. */
export function textWheel(ctx: ToolContext, step: number): void {
  const change = wheelSize(textOptions(ctx), step);
  if (!change) return;
  ctx.tools.setOptions({ text: { ...ctx.tools.get().text, ...change } });
  askText(ctx, 0);
}
