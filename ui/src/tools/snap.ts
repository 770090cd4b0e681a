// The Snap tool of the charset formats: a click gives a cell with a character of its own the nearest
// character another cell already has, so that its glyph is freed; Snap all does it for every such
// cell at once. The charset logo asks the engine (`ecm_snap`); the character formats use the charset
// model of the shown picture.

import { messageOf } from "../client/command";
import { counted } from "../client/words";
import type { Pic } from "../client/picture";
import { NO_EDIT } from "../engine/document";
import type { EcmSnapAllReply, EcmSnapCellReply } from "../engine/tools";
import { drawCharacterMarks } from "../canvas/char_marks";
import { nearestChar, replacementPixels, type Replacement } from "../paint/charset_model";
import { colorsOf, editsOf } from "../paint/charset_edits";
import { sendPaint } from "../paint/paint_edits";
import type { Pointer, Tool, ToolContext } from "./tool";

const others = (n: number) => counted(n, "other cell", "other cells");
const cells = (n: number) => counted(n, "cell", "cells");
const pixels = (n: number) => counted(n, "pixel", "pixels");

interface SnapSession {
  hover: [number, number] | null;
  busy: boolean;
}

const session = (ctx: ToolContext) => ctx.session<SnapSession>("snap", () => ({ hover: null, busy: false }));

/** The cell under a picture pixel, when it lies within the whole cells. */
export function snapCellAt(ctx: ToolContext, x: number, y: number): [number, number] | null {
  const view = ctx.chars?.view(ctx.store.get().pic);
  if (!view || x < 0 || y < 0) return null;
  const cx = Math.floor(x / view.model.cw);
  const cy = Math.floor(y / 8);
  return cx < view.model.cols && cy < view.model.rows ? [cx, cy] : null;
}

/** An edit-layer value that shows a logo pixel's value (0 or 1), none when the conversion shows it. */
const logoEdit = (pic: Pic, i: number, v: number): number => (((pic.base[i] ?? 0) !== 0 ? 1 : 0) === v ? NO_EDIT : v);

async function snapLogoCell(ctx: ToolContext, pic: Pic, x: number, y: number): Promise<void> {
  const s = session(ctx);
  if (s.busy || !ctx.send) return;
  s.busy = true;
  try {
    const reply = (await ctx.send("ecm_snap", { x, y })).json as EcmSnapCellReply;
    const { cx, cy, like } = reply;
    if (reply.changed === 0) {
      const what = like > 0 ? `already shares its pattern with ${others(like)}` : "is blank or full: those glyphs are always there";
      ctx.reports.notice(`Cell ${cx}, ${cy} ${what}.`);
      return;
    }
    const edits = new Map<number, number>();
    reply.px.forEach((v, j) => {
      const i = (cy * 8 + (j >> 3)) * pic.w + cx * 8 + (j & 7);
      if (((pic.shown[i] ?? 0) !== 0 ? 1 : 0) !== v) edits.set(i, logoEdit(pic, i, v));
    });
    await sendPaint(ctx.store, pic, edits, "Snap cell", new Map());
    const now = like > 0 ? `now like ${others(like)}` : reply.px.every((v) => v === 1) ? "now blank" : "now full";
    ctx.reports.notice(`Cell ${cx}, ${cy}: ${pixels(edits.size)} changed, ${now}.`);
  } catch (error) {
    ctx.reports.problem(messageOf(error));
  } finally {
    s.busy = false;
  }
}

/** The replacement that redraws a lone character with another's pattern and, per character, its colours. */
function snapTo(ctx: ToolContext, own: number, target: number): Replacement {
  const m = ctx.chars!.view(ctx.store.get().pic)!.model;
  return { index: own, bytes: [...m.chars[target]!.bytes], colors: colorsOf(m, m.chars[target]!) };
}

async function snapCharCell(ctx: ToolContext, pic: Pic, cx: number, cy: number): Promise<void> {
  const m = ctx.chars!.view(pic)!.model;
  const cell = cy * m.cols + cx;
  const own = m.byCell[cell]!;
  const c = m.chars[own]!;
  if (c.fixed === "blank" || c.cells.length > 1) {
    const what = c.fixed === "blank" ? "is blank: that character is always there" : `already shares its character with ${others(c.cells.length - 1)}`;
    ctx.reports.notice(`Cell ${cx}, ${cy} ${what}.`);
    return;
  }
  const target = nearestChar(m, cell);
  if (target === null) return;
  const changes = replacementPixels(m, pic, [snapTo(ctx, own, target)]);
  await sendPaint(ctx.store, pic, editsOf(m, pic, changes), "Snap cell", new Map());
  const t = m.chars[target]!;
  const now = t.fixed === "blank" ? "blank" : `like ${others(t.cells.length)}`;
  ctx.reports.notice(`Cell ${cx}, ${cy}: ${pixels(changes.size)} changed, now ${now}.`);
}

/** Every cell with a character of its own takes the nearest character at least two cells use (or the blank). */
export async function snapAll(ctx: ToolContext): Promise<void> {
  const pic = ctx.store.get().pic;
  const view = ctx.chars?.view(pic);
  if (!pic || !view) return;
  const m = view.model;
  if (!m.model) return snapLogoAll(ctx, pic);
  const replacements: Replacement[] = [];
  m.chars.forEach((c, k) => {
    if (c.fixed === "blank" || c.cells.length !== 1) return;
    const target = nearestChar(m, c.cells[0]!, true);
    if (target !== null) replacements.push(snapTo(ctx, k, target));
  });
  if (replacements.length === 0) {
    ctx.reports.notice("No cell has a character of its own.");
    return;
  }
  const changes = replacementPixels(m, pic, replacements);
  await sendPaint(ctx.store, pic, editsOf(m, pic, changes), "Snap all lone cells", new Map());
  ctx.reports.notice(`${cells(replacements.length)} snapped to characters other cells have: ${pixels(changes.size)} changed.`, [
    { label: "Undo", run: () => void ctx.store.apply("undo") },
  ]);
}

async function snapLogoAll(ctx: ToolContext, pic: Pic): Promise<void> {
  const s = session(ctx);
  if (s.busy || !ctx.send) return;
  s.busy = true;
  try {
    const reply = (await ctx.send("ecm_snap", { all: true })).json as EcmSnapAllReply;
    if (reply.cells === 0) {
      ctx.reports.notice("No cell has a pattern of its own.");
      return;
    }
    const edits = new Map<number, number>(reply.changes.map(([i, v]) => [i, logoEdit(pic, i, v)]));
    await sendPaint(ctx.store, pic, edits, "Snap all lone cells", new Map());
    ctx.reports.notice(`${cells(reply.cells)} snapped to patterns other cells have: ${pixels(reply.pixels)} changed.`);
  } catch (error) {
    ctx.reports.problem(messageOf(error));
  } finally {
    s.busy = false;
  }
}

function press(p: Pointer, ctx: ToolContext): void {
  const pic = ctx.store.get().pic;
  const view = ctx.chars?.view(pic);
  if (!pic || !view || !p.inside || p.button === 2) return;
  const at = snapCellAt(ctx, p.x, p.y);
  if (!at) return;
  const m = view.model;
  const cell = at[1] * m.cols + at[0];
  if (p.alt) {
    // Alt: the cell's character is chosen in the Characters panel.
    const sel = ctx.chars!.selection;
    sel.set({ sel: { key: m.chars[m.byCell[cell]!]!.key, cell }, reveal: sel.get().reveal + 1 });
    return;
  }
  if (!m.model) void snapLogoCell(ctx, pic, p.x, p.y);
  else void snapCharCell(ctx, pic, at[0], at[1]);
}

export const snap: Tool = {
  id: "snap",
  name: "Snap",
  icon: "snap",
  key: "N",
  tip: "Click a cell to give it the nearest character another cell already has (the fewest pixels changed): one glyph fewer when its own was the only one. Alt+click: choose its character in the Characters panel.",
  serves: (f) => f.family === "charset_logo" || f.family === "chars",
  busy: (ctx) => session(ctx).busy,
  down: press,
  hover(p, ctx) {
    const s = session(ctx);
    const at = p ? snapCellAt(ctx, p.x, p.y) : null;
    if (at?.[0] === s.hover?.[0] && at?.[1] === s.hover?.[1]) return;
    s.hover = at;
    ctx.canvas?.redraw();
  },
  cancel: (ctx) => void (session(ctx).hover = null),
  overlay(g, scale, ctx) {
    const pic = ctx.store.get().pic;
    const view = ctx.chars?.view(pic);
    if (!pic || !view) return;
    // With the cells view on, the format guides draw the marks.
    if (!ctx.store.get().cells) drawCharacterMarks(g, scale, pic, ctx.chars);
    const hover = session(ctx).hover;
    if (!hover) return;
    const [sw, sh] = scale;
    const cw = view.model.cw;
    g.save();
    g.strokeStyle = "#fff";
    g.lineWidth = 2;
    g.strokeRect(hover[0] * cw * sw + 1, hover[1] * 8 * sh + 1, cw * sw - 2, 8 * sh - 2);
    g.restore();
  },
};
