// The three rulers shown with the format guides: character rows on the left, character columns
// on top, raster lines on the right. They sit in the margin beside the picture's border when
// there is room, else pinned to the canvas's edge; new guides are pulled out of them.

import type { Pic } from "../client/picture";
import type { CanvasGeometry } from "./geometry";
import { FIRST_ROW_LINE, spanOf } from "./guides";

export const RULER_FONT = "10px system-ui";
/** Half a label's height in that font. */
const RULER_LABEL_HALF = 6;
export const TOP_RULER = 18;

const TICK = "rgba(124,140,255,.55)";
const FAINT = "rgba(124,140,255,.25)";
const LABEL = "rgba(150,162,255,.9)";
const BAND = "rgba(20,20,23,.88)";

/** A rectangle in CSS pixels: left, top, width, height. */
export type Rect = [number, number, number, number];

export type RulerSide = "left" | "top" | "right";

export interface RulerLayout {
  left: Rect;
  top: Rect;
  right: Rect;
  pinned: Record<RulerSide, boolean>;
  hex: boolean;
  /** The picture's rectangle on the canvas. */
  picture: Rect;
}

export interface RulerInput {
  geom: CanvasGeometry;
  /** The canvas's CSS size. */
  size: [number, number];
  /** The picture's border rectangle on the canvas (the picture itself without a border). */
  border: Rect;
  measure: (text: string) => number;
}

/** The widths of the side rulers, from the measured texts. */
export function rulerWidths(measure: (text: string) => number): { left: number; right: number } {
  return { left: Math.ceil(measure("24") + 14), right: Math.ceil(measure("250") + measure(" $FA") + 14) };
}

/** Where the rulers lie, or null when they don't show (the picture too small or off the canvas). */
export function rulerLayout({ geom, size, border, measure }: RulerInput): RulerLayout | null {
  const [cw, ch] = size;
  if (geom.W < 60 || geom.H < 40) return null;
  if (geom.ox >= cw || geom.oy >= ch || geom.ox + geom.W <= 0 || geom.oy + geom.H <= 0) return null;
  const widths = rulerWidths(measure);
  const [bx, by, bw] = border;
  const rightRoom = cw - (bx + bw);
  const pinned = {
    left: bx < measure("24") + 10,
    top: by < TOP_RULER,
    right: rightRoom < measure("250") + 12,
  };
  const picture: Rect = [geom.ox, geom.oy, geom.W, geom.H];
  return {
    left: pinned.left ? [0, 0, widths.left, ch] : [bx - widths.left, geom.oy, widths.left, geom.H],
    top: pinned.top ? [0, 0, cw, TOP_RULER] : [geom.ox, by - TOP_RULER, geom.W, TOP_RULER],
    right: pinned.right ? [cw - widths.right, 0, widths.right, ch] : [bx + bw, geom.oy, widths.right, geom.H],
    pinned,
    hex: pinned.right || rightRoom >= measure("250") + measure(" $FA") + 12,
    picture,
  };
}

const inside = ([x, y, w, h]: Rect, px: number, py: number) => px >= x && px < x + w && py >= y && py < y + h;

/** The ruler a canvas point lies on, as a grab area for a new guide, or null. */
export function rulerAt(layout: RulerLayout, x: number, y: number): RulerSide | null {
  const [px, py, pw, ph] = layout.picture;
  const top = layout.top;
  const overColumns: Rect = layout.pinned.top ? top : [px, top[1], pw, TOP_RULER];
  if (inside(overColumns, x, y)) return "top";
  for (const side of ["left", "right"] as const) {
    const r = layout[side];
    // A pinned ruler grabs its whole band below the top ruler; one in the margin beside the rows.
    const area: Rect = layout.pinned[side] ? [r[0], TOP_RULER, r[2], r[3] - TOP_RULER] : [r[0], py, r[2], ph];
    if (inside(area, x, y)) return side;
  }
  return null;
}

function firstStep(steps: readonly number[], unit: number, least: number): number {
  return steps.find((k) => k * unit >= least) ?? steps[steps.length - 1]!;
}

type RulerPicture = Pick<Pic, "w" | "h" | "px" | "screen" | "frame">;

/** Draws the rulers that are pinned (`pinned` true) or those in the margin. */
export function drawRulers(g: CanvasRenderingContext2D, layout: RulerLayout, pic: RulerPicture, geom: CanvasGeometry, size: [number, number], pinned: boolean): void {
  const sides = (["left", "top", "right"] as const).filter((s) => layout.pinned[s] === pinned);
  if (sides.length === 0) return;
  g.save();
  g.font = RULER_FONT;
  if (pinned) {
    g.fillStyle = BAND;
    for (const s of sides) g.fillRect(...layout[s]);
    g.fillStyle = "rgb(20,20,23)";
    if (layout.pinned.top && layout.pinned.left) g.fillRect(0, 0, layout.left[2], TOP_RULER);
    if (layout.pinned.top && layout.pinned.right) g.fillRect(layout.right[0], 0, layout.right[2], TOP_RULER);
    g.strokeStyle = "rgba(124,140,255,.3)";
    g.beginPath();
    if (layout.pinned.top) (g.moveTo(0, TOP_RULER - 0.5), g.lineTo(size[0], TOP_RULER - 0.5));
    if (layout.pinned.left) (g.moveTo(layout.left[2] - 0.5, 0), g.lineTo(layout.left[2] - 0.5, size[1]));
    if (layout.pinned.right) (g.moveTo(layout.right[0] + 0.5, 0), g.lineTo(layout.right[0] + 0.5, size[1]));
    g.stroke();
  }
  const measure = (t: string) => g.measureText(t).width;
  const xs = spanOf(pic, "x");
  const ys = spanOf(pic, "y");
  const perX = geom.sw / pic.px[0];
  const perY = geom.sh / pic.px[1];
  const X = (at: number) => geom.ox + (at - xs.start) * perX;
  const Y = (at: number) => geom.oy + (at - ys.start) * perY;
  const [, picTop, , picH] = layout.picture;
  const visTop = Math.max(picTop, pinned && layout.pinned.top ? TOP_RULER : 0);
  const visBottom = Math.min(picTop + picH, size[1]);
  const tick = (colour: string, x0: number, y0: number, x1: number, y1: number) => {
    g.strokeStyle = colour;
    g.beginPath();
    g.moveTo(x0, y0);
    g.lineTo(x1, y1);
    g.stroke();
  };
  g.lineWidth = 1;

  if (sides.includes("left")) {
    const [lx, , lw] = layout.left;
    const edge = lx + lw;
    const rowH = 8 * perY;
    const k = firstStep([1, 2, 5, 10], rowH, 18);
    g.save();
    g.beginPath();
    g.rect(lx, visTop, lw, visBottom - visTop);
    g.clip();
    g.textAlign = "right";
    g.textBaseline = "middle";
    for (let r = Math.ceil((ys.start - FIRST_ROW_LINE) / 8); FIRST_ROW_LINE + 8 * r < ys.end; r++) {
      const y = Math.round(Y(FIRST_ROW_LINE + 8 * r)) + 0.5;
      const labelled = r % k === 0;
      if (labelled || rowH >= 3) tick(TICK, edge - (labelled ? 6 : 3), y, edge, y);
      if (!labelled) continue;
      const top = Math.max(y, visTop);
      const bottom = Math.min(y + rowH, visBottom, Y(ys.end));
      if (bottom - top >= 10 || bottom - top >= rowH / 2) {
        g.fillStyle = r >= 0 && r <= 24 ? LABEL : FAINT;
        g.fillText(String(r), edge - 8, (top + bottom) / 2);
      }
    }
    g.restore();
  }

  if (sides.includes("top")) {
    const [, ty, , th] = layout.top;
    const edge = ty + th;
    const colW = 8 * perX;
    const k = firstStep([1, 2, 5, 10], colW, Math.max(18, measure("39") + 8));
    const visLeft = Math.max(layout.picture[0], pinned && layout.pinned.left ? layout.left[2] : 0);
    const visRight = Math.min(layout.picture[0] + layout.picture[2], pinned && layout.pinned.right ? layout.right[0] : size[0]);
    g.save();
    g.beginPath();
    g.rect(visLeft, ty, visRight - visLeft, th);
    g.clip();
    g.textAlign = "center";
    g.textBaseline = "bottom";
    for (let c = Math.ceil(xs.start / 8); 8 * c < xs.end; c++) {
      const x = Math.round(X(8 * c)) + 0.5;
      const visible = c >= 0 && c <= 39;
      const labelled = visible && c % k === 0;
      if (labelled || colW >= 3) tick(visible ? TICK : FAINT, x, edge - (labelled ? 6 : 3), x, edge);
      if (!labelled) continue;
      const left = Math.max(x, visLeft);
      const right = Math.min(x + colW, visRight, X(xs.end));
      if (right - left >= 12 || right - left >= colW / 2) {
        g.fillStyle = LABEL;
        g.fillText(String(c), (left + right) / 2, edge - 8 + 4);
      }
    }
    g.restore();
  }

  if (sides.includes("right")) {
    const [rx, , rw] = layout.right;
    const edge = rx;
    const k = firstStep([1, 2, 4, 8, 16, 40, 80], perY, 18);
    const frame = pic.screen?.frame_lines;
    const lineNumber = (at: number) => (typeof frame === "number" && at >= frame ? at - frame : at);
    g.save();
    g.beginPath();
    g.rect(rx, visTop, rw, visBottom - visTop);
    g.clip();
    g.textAlign = "left";
    g.textBaseline = "middle";
    for (let at = ys.start; at < ys.end; at++) {
      const y = Math.round(Y(at)) + 0.5;
      const rowFirst = (at - FIRST_ROW_LINE) % 8 === 0;
      if (rowFirst) tick(TICK, edge, y, edge + 6, y);
      else if (perY >= 3) tick(FAINT, edge, y, edge + 2, y);
    }
    let lastLabel = -Infinity;
    // A label by the picture's top or bottom edge stays whole inside the ruler.
    const half = RULER_LABEL_HALF;
    const label = (at: number) => {
      const y = Math.min(Math.max(Y(at) + perY / 2, visTop + half), visBottom - half);
      const rowFirst = (at - FIRST_ROW_LINE) % 8 === 0;
      const text = String(lineNumber(at));
      g.fillStyle = rowFirst ? LABEL : "rgba(200,200,212,.75)";
      g.fillText(text, edge + 8, y);
      if (layout.hex) {
        g.fillStyle = "rgba(160,160,176,.55)";
        g.fillText(` $${lineNumber(at).toString(16).toUpperCase().padStart(2, "0")}`, edge + 8 + measure(text), y);
      }
      lastLabel = y;
    };
    label(ys.start);
    const first = FIRST_ROW_LINE + Math.ceil((ys.start + 1 - FIRST_ROW_LINE) / k) * k;
    for (let at = first; at < ys.end; at += k) if (Math.min(Y(at) + perY / 2, visBottom - half) - lastLabel >= 18) label(at);
    g.restore();
  }
  g.restore();
}
