// The Line colors tool: a drag down the picture gives its lines a background or border colour of
// their own, as one settings edit merged over the drag; a click on the border above or below the
// picture sets the picture's border. Beside the picture it draws the line colours and the lines the
// multicolour FLI viewer can't show as asked.

import type { LineColors, OptionalColor } from "../engine/settings";
import type { FormatInfo } from "../engine/shell";
import { backgroundPair, lineValues, pairedBackgrounds, type Which } from "../paint/cell_rules";
import { borderLabel, conflictReport, dragRange, lineConflicts, lineLabel, linesAfter, listsSet, sameList } from "../paint/line_colors";
import type { Pointer, Tool, ToolContext } from "./tool";

interface LineDrag {
  start: number;
  color: OptionalColor;
  which: Which[];
  /** The lists as they were at the press, which every edit of the drag starts from. */
  press: LineColors;
  conflicts: number[];
  line: number;
  /** The label of the drag's edits once one was sent. */
  sent: string | null;
}

interface LinesSession {
  drag: LineDrag | null;
  /** The last line a drag set, for Shift+click. */
  last: number | null;
  hover: number | null;
}

const session = (ctx: ToolContext) =>
  ctx.session<LinesSession>("lines", () => {
    const s: LinesSession = { drag: null, last: null, hover: null };
    ctx.store.onDocumentReplaced(() => Object.assign(s, { drag: null, last: null, hover: null }));
    return s;
  });

function current(ctx: ToolContext): { info: FormatInfo; h: number; lines: LineColors } | null {
  const { doc, pic } = ctx.store.get();
  const info = doc ? ctx.store.formatInfo(doc.settings.format) : undefined;
  if (!doc || !pic || !info) return null;
  return { info, h: pic.h, lines: doc.settings.lines };
}

/** The lines where the viewer can't show the border asked, on the settings as they stand. */
function conflictsNow(ctx: ToolContext): number[] {
  const { doc, pic } = ctx.store.get();
  const info = doc ? ctx.store.formatInfo(doc.settings.format) : undefined;
  if (!doc || !pic || !info) return [];
  return lineConflicts(doc.settings, info, pic.bg, pic.border, pic.h);
}

/** Edits the lines from the drag's start to `to`, from the lists at the press. */
function editTo(ctx: ToolContext, d: LineDrag, to: number): void {
  const now = current(ctx);
  if (!now) return;
  const [a, b] = dragRange(ctx.store.get().doc!.settings.format, d.start, to, now.h);
  const next = linesAfter(d.press, d.which, a, b, d.color, now.h);
  d.line = to;
  session(ctx).last = to;
  if (sameList(next.bg, now.lines.bg) && sameList(next.border, now.lines.border)) return;
  const label = lineLabel(d.which, d.color);
  ctx.store.updateSettings((s) => void (s.lines = next), label, d.sent === label);
  d.sent = label;
}

/** A press on the screen border sets the picture's border, when the border shows and is known. */
function pressBorder(p: Pointer, ctx: ToolContext, color: OptionalColor): void {
  const { pic, doc } = ctx.store.get();
  const r = ctx.canvas?.frame?.border;
  if (!r || !pic || !doc || typeof pic.border !== "number") return;
  if (p.fx < r[0] || p.fx >= r[2] || p.fy < r[1] || p.fy >= r[3]) return;
  if (doc.settings.border === color) return;
  ctx.store.updateSettings((s) => void (s.border = color), borderLabel(color));
}

function press(p: Pointer, ctx: ToolContext): void {
  const now = current(ctx);
  if (!now) return;
  const s = ctx.store.get();
  const color: OptionalColor = p.alt ? null : p.button === 2 ? s.secondary : s.primary;
  if (p.y < 0 || p.y >= now.h) {
    pressBorder(p, ctx, color);
    return;
  }
  const which = listsSet(now.info, ctx.tools.get().lineWhat);
  if (which.length === 0) return;
  const session_ = session(ctx);
  const last = session_.last;
  const start = p.shift && last !== null && last >= 0 && last < now.h ? last : p.y;
  const d: LineDrag = {
    start, color, which, line: p.y, sent: null,
    press: { bg: [...now.lines.bg], border: [...now.lines.border] },
    conflicts: conflictsNow(ctx),
  };
  session_.drag = d;
  editTo(ctx, d, p.y);
}

function drag(p: Pointer, ctx: ToolContext): void {
  const d = session(ctx).drag;
  const now = current(ctx);
  if (!d || !now) return;
  const line = Math.max(0, Math.min(now.h - 1, p.y));
  if (line !== d.line) editTo(ctx, d, line);
}

function release(_p: Pointer, ctx: ToolContext): void {
  const d = session(ctx).drag;
  session(ctx).drag = null;
  if (!d) return;
  if (d.sent) ctx.store.updateSettings(() => undefined, d.sent, true, true);
  const report = conflictReport(d.conflicts, conflictsNow(ctx));
  if (report) ctx.reports.warning(report);
}

function cancel(ctx: ToolContext): void {
  const s = session(ctx);
  const d = s.drag;
  s.drag = null;
  s.hover = null;
  if (d?.sent) ctx.store.updateSettings((settings) => void (settings.lines = d.press), d.sent, true, true);
}

// The strips beside the picture.
const STRIP = 10;
const GAP = 2;
const MARKS = 4;
const OFF = 6;

/** The strips' left edge in the overlay's coordinates (the picture's top left at 0), and whether they go inside the picture. */
function stripsAt(ctx: ToolContext, sw: number, width: number, band: number): { left: number; inside: boolean } {
  const frame = ctx.canvas?.frame;
  const ox = frame?.origin[0] ?? 0;
  const edge = Math.min(0, -band, frame?.border?.[0] ?? 0) * sw;
  const rulers = frame?.rulers;
  let left = edge - OFF - width;
  let room = ox + left >= 0;
  if (rulers) {
    const [rx, , rw] = rulers.left;
    if (rulers.pinned.left) {
      left = rx + rw + OFF - ox;
      room = left + width + OFF <= edge;
    } else {
      left = rx - OFF - width - ox;
      room = ox + left >= 0;
    }
  }
  return room ? { left, inside: false } : { left: GAP, inside: true };
}

function overlay(g: CanvasRenderingContext2D, [sw, sh]: [number, number], ctx: ToolContext): void {
  const { pic, doc } = ctx.store.get();
  const info = doc ? ctx.store.formatInfo(doc.settings.format) : undefined;
  if (!pic || !doc || !info) return;
  const settings = doc.settings;
  const lists: Which[] = [];
  if (info.line_border) lists.push("border");
  if (info.line_bg) lists.push("bg");
  const paired = pairedBackgrounds(settings.format);
  const width = MARKS + lists.length * (GAP + STRIP);
  const { left, inside } = stripsAt(ctx, sw, width, pic.frame?.band ?? 0);
  const top = -(ctx.canvas?.frame?.origin[1] ?? 0);
  const bottom = top + (ctx.canvas?.frame?.size[1] ?? Infinity);
  const lineH = Math.max(1, sh);
  const shown = (y: number) => y * sh + lineH >= top && y * sh <= bottom;
  g.save();
  g.fillStyle = inside ? "rgba(20,20,24,.85)" : "rgba(255,255,255,.06)";
  g.fillRect(left - GAP, 0, width + 2 * GAP, pic.h * sh);
  lists.forEach((which, k) => {
    const x = left + MARKS + GAP + k * (STRIP + GAP);
    lineValues(settings, which, pic.h).forEach((c, y) => {
      if (c === null || !shown(y)) return;
      const rgb = pic.palette[c & 15] ?? [0, 0, 0];
      g.fillStyle = `rgb(${rgb[0]},${rgb[1]},${rgb[2]})`;
      g.fillRect(x, y * sh, STRIP, lineH);
    });
    if (which === "bg" && paired && sh >= 4) {
      g.fillStyle = "rgba(0,0,0,.55)";
      for (let y = 1; y < pic.h; y += 2) if (shown(y)) g.fillRect(x, y * sh, STRIP, 1);
    }
  });
  g.fillStyle = "#ff5050";
  for (const y of conflictsNow(ctx)) if (shown(y)) g.fillRect(left, y * sh, MARKS, Math.max(2, sh));
  const hover = session(ctx).hover;
  if (hover !== null && hover < pic.h) {
    const [y0, y1] = paired ? backgroundPair(hover, pic.h) : [hover, hover];
    g.strokeStyle = "rgba(255,255,255,.85)";
    g.lineWidth = 1;
    g.setLineDash([3, 3]);
    g.strokeRect(0.5, y0 * sh + 0.5, pic.w * sw - 1, (y1 + 1 - y0) * sh - 1);
  }
  g.restore();
}

export const linesTool: Tool = {
  id: "lines",
  name: "Line colors",
  icon: "lines",
  key: "Shift+L",
  tip: "Give lines a background or border of their own: drag down the picture with the primary color (right button: the secondary; Alt: back to the picture’s; Shift+click: from the last line set). Multicolor FLI + sprites: the background alone, two lines at a time. A click on the border above or below the picture sets the picture’s own border.",
  serves: (f) => f.line_bg || f.line_border,
  cursor: () => "crosshair",
  down: press,
  drag,
  up: release,
  cancel,
  hover(p, ctx) {
    const s = session(ctx);
    const pic = ctx.store.get().pic;
    const line = p && pic && p.y >= 0 && p.y < pic.h ? p.y : null;
    if (line === s.hover) return;
    s.hover = line;
    ctx.canvas?.redraw();
  },
  overlay,
};
