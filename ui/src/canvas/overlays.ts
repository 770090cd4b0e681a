// The marks drawn over the picture, in CSS pixels with the canvas geometry: the pixel grid, the
// format's cells, zones and sprite bands, clash outlines, hand edits, the FLI bug band, flashes and the outline.

import { drawCharacterMarks } from "./char_marks";
import { drawFliBandMarks } from "./fli_band_marks";
import type { CharsetData } from "../paint/charset_data";
import type { Pic } from "../client/picture";
import { familyOf, spritesOverBitmap } from "../engine/format_family";
import type { FormatFamily, FormatInfo } from "../engine/shell";
import type { CellRule } from "../paint/cell_rules";
import type { CanvasGeometry } from "./geometry";
import type { MarkedEdits, Segment } from "./marked_edits";

type G = CanvasRenderingContext2D;

export const SHEET_SPRITE: [number, number] = [12, 21];

/** The pixel grid shows once a pixel is 5 × 5 CSS pixels or more. */
export function showsPixelGrid(geom: CanvasGeometry): boolean {
  return geom.sw >= 5 && geom.sh >= 5;
}

/** The size of the cells the clash list counts in. */
export function clashCellSize(rule: Pick<CellRule, "cw" | "ch"> | null, format: FormatInfo | undefined): [number, number] {
  if (rule) return [rule.cw, rule.ch];
  return familyOf(format) === "sprite_sheet" ? SHEET_SPRITE : [8, 8];
}

/** The families whose pictures are hard to read without their guides. */
const GUIDED: ReadonlySet<FormatFamily> = new Set(["sprite_sheet", "charset_logo", "chars"]);

/**
 * The format guides follow a change of format into or out of the formats that are hard to read
 * without them; a switch the user made since is left alone. Gives the new `cells` and whether it
 * is still the automatic one.
 */
export function autoCells(format: FormatInfo | undefined, previous: string | undefined, cells: boolean, auto: boolean): { cells: boolean; auto: boolean } {
  if (format?.id === previous) return { cells, auto };
  if (format && GUIDED.has(format.family)) return cells ? { cells, auto } : { cells: true, auto: true };
  if (auto && cells) return { cells: false, auto: false };
  return { cells, auto: false };
}

/** Lines every sx across and sy down over the picture, on whole CSS pixels plus a half. */
export function drawGrid(g: G, geom: CanvasGeometry, w: number, h: number, sx: number, sy: number, colour: string): void {
  if (sx * geom.sw < 4 && sy * geom.sh < 4) return;
  g.save();
  g.strokeStyle = colour;
  g.lineWidth = 1;
  g.beginPath();
  for (let x = 0; x <= w; x += sx) {
    const X = Math.round(geom.ox + x * geom.sw) + 0.5;
    g.moveTo(X, geom.oy);
    g.lineTo(X, geom.oy + geom.H);
  }
  for (let y = 0; y <= h; y += sy) {
    const Y = Math.round(geom.oy + y * geom.sh) + 0.5;
    g.moveTo(geom.ox, Y);
    g.lineTo(geom.ox + geom.W, Y);
  }
  g.stroke();
  g.restore();
}

export function drawPixelGrid(g: G, geom: CanvasGeometry, w: number, h: number): void {
  if (showsPixelGrid(geom)) drawGrid(g, geom, w, h, 1, 1, "rgba(255,255,255,.12)");
}

function dashedLine(g: G, x0: number, y0: number, x1: number, y1: number, colour: string): void {
  g.save();
  g.setLineDash([8, 5]);
  g.strokeStyle = colour;
  g.lineWidth = 1;
  g.beginPath();
  g.moveTo(x0, y0);
  g.lineTo(x1, y1);
  g.stroke();
  g.restore();
}

export interface GuideInputs {
  pic: Pic;
  format: FormatInfo | undefined;
  rule: CellRule | null;
  mixed?: { y0: number; y1: number };
  /** The shown picture's characters, for the character marks. */
  chars?: CharsetData;
}

/** The format guides: cells, characters, the sprite window or sheet, the mixed format's zones. */
export function drawFormatGuides(g: G, geom: CanvasGeometry, { pic, format, rule, mixed, chars }: GuideInputs): void {
  const { w, h } = pic;
  if (rule) {
    if (rule.ch < 8) {
      drawGrid(g, geom, w, h, rule.cw, rule.ch, "rgba(124,140,255,.18)");
      drawGrid(g, geom, w, h, rule.cw, 8, "rgba(124,140,255,.45)");
    } else {
      drawGrid(g, geom, w, h, rule.cw, rule.ch, "rgba(124,140,255,.35)");
    }
  }
  const family = familyOf(format);
  const spriteBitmap = spritesOverBitmap(format);
  if (family === "charset_logo" || spriteBitmap) {
    const cx = 8 / pic.px[0];
    drawGrid(g, geom, w, h, cx, 8 / pic.px[1], "rgba(124,140,255,.3)");
  }
  const report = pic.report as { sprites?: unknown[]; window?: [number, number]; columns?: [number, number]; owns?: (number | null)[] } | null;
  if (spriteBitmap && report?.sprites?.length && report.window && report.columns) {
    const [top, bottom] = report.window;
    const [left, right] = report.columns;
    const X = (sx: number) => geom.ox + (sx / pic.px[0]) * geom.sw;
    const Y = (sy: number) => geom.oy + (sy / pic.px[1]) * geom.sh;
    for (const y of [top, bottom]) if (y > 0 && y < h * pic.px[1]) dashedLine(g, geom.ox, Y(y), geom.ox + geom.W, Y(y), "#ffc040");
    for (const x of [left, right]) if (x > 0 && x < w * pic.px[0]) dashedLine(g, X(x), geom.oy, X(x), geom.oy + geom.H, "#ffc040");
  }
  if (family === "sprite_sheet") drawSpriteSheet(g, geom, pic, report?.owns ?? []);
  if (family === "fli_sprites") {
    g.save();
    g.translate(geom.ox, geom.oy);
    drawFliBandMarks(g, [geom.sw, geom.sh], pic, false);
    g.restore();
  }
  if (family === "chars" || family === "charset_logo") {
    g.save();
    g.translate(geom.ox, geom.oy);
    drawCharacterMarks(g, [geom.sw, geom.sh], pic, chars);
    g.restore();
  }
  if (family === "mixed" && mixed) {
    for (const y of [mixed.y0, mixed.y1]) {
      if (y > 0 && y < h) dashedLine(g, geom.ox, geom.oy + y * geom.sh, geom.ox + geom.W, geom.oy + y * geom.sh, "#40e0ff");
    }
  }
}

function drawSpriteSheet(g: G, geom: CanvasGeometry, pic: Pic, owns: (number | null)[]): void {
  const [sx, sy] = SHEET_SPRITE;
  drawGrid(g, geom, pic.w, pic.h, sx, sy, "rgba(255,64,160,.6)");
  if (sx * geom.sw < 30) return;
  const perRow = Math.floor(pic.w / sx);
  g.save();
  g.font = "10px system-ui";
  g.textBaseline = "middle";
  for (let row = 0; row * sy < pic.h; row++) {
    for (let col = 0; col < perRow; col++) {
      const n = row * perRow + col;
      const x = Math.round(geom.ox + col * sx * geom.sw) + 2;
      const y = Math.round(geom.oy + row * sy * geom.sh) + 2;
      const own = owns[col];
      let tx = x;
      const text = String(n);
      const tw = g.measureText(text).width + 6;
      g.fillStyle = "rgba(0,0,0,.65)";
      g.fillRect(x, y, tw + (typeof own === "number" ? 15 : 0), 15);
      if (typeof own === "number") {
        const [r, gg, b] = pic.palette[own & 15] ?? [0, 0, 0];
        g.fillStyle = `rgb(${r},${gg},${b})`;
        g.fillRect(x + 1, y + 1, 13, 13);
        g.strokeStyle = "#000";
        g.strokeRect(x + 1.5, y + 1.5, 12, 12);
        tx += 15;
      }
      g.fillStyle = "#ff9ad2";
      g.fillText(text, tx + 3, y + 8);
    }
  }
  g.restore();
}

/** Strokes the current path twice: a wide dark line under a narrow light one, so it shows on any colours. */
export function haloStroke(g: G, under: readonly [number, string], over: readonly [number, string]): void {
  for (const [width, colour] of [under, over]) {
    g.lineWidth = width;
    g.strokeStyle = colour;
    g.stroke();
  }
}

export function drawClashes(g: G, geom: CanvasGeometry, clash: readonly { cx: number; cy: number }[], cell: [number, number]): void {
  if (clash.length === 0) return;
  const [cw, ch] = cell;
  g.save();
  g.strokeStyle = "#ff5050";
  g.lineWidth = Math.max(1, Math.min(2, geom.sw / 3));
  for (const { cx, cy } of clash) {
    const x = geom.ox + cx * cw * geom.sw;
    const y = geom.oy + cy * ch * geom.sh;
    g.strokeRect(x + 0.5, y + 0.5, cw * geom.sw - 1, ch * geom.sh - 1);
  }
  g.restore();
}

export function drawMarkedEdits(g: G, geom: CanvasGeometry, marks: MarkedEdits): void {
  if (marks.runs.length === 0) return;
  g.save();
  g.fillStyle = "rgba(255,64,192,.25)";
  for (const r of marks.runs) g.fillRect(geom.ox + r.x0 * geom.sw, geom.oy + r.y * geom.sh, (r.x1 - r.x0) * geom.sw, geom.sh);
  g.lineCap = "square";
  for (const [shift, width, colour] of [[1.5, 3, "rgba(0,0,0,.65)"], [1, 2, "#ff40c0"]] as const) {
    g.strokeStyle = colour;
    g.lineWidth = width;
    g.beginPath();
    for (const s of marks.edges) {
      const mx = s.nx * shift;
      const my = s.ny * shift;
      g.moveTo(Math.round(geom.ox + s.x0 * geom.sw) + mx, Math.round(geom.oy + s.y0 * geom.sh) + my);
      g.lineTo(Math.round(geom.ox + s.x1 * geom.sw) + mx, Math.round(geom.oy + s.y1 * geom.sh) + my);
    }
    g.stroke();
  }
  g.restore();
}

/**
 * A selection outline as marching ants: black under white dashes 4 on 4, the dashes moved one
 * pixel each phase (0-7). Lines lie on pixel edges, on half pixels so a 1-pixel line is sharp.
 */
export function drawSelection(g: G, geom: CanvasGeometry, edges: readonly Segment[], ants: number): void {
  if (edges.length === 0) return;
  g.save();
  g.beginPath();
  for (const s of edges) {
    g.moveTo(Math.round(geom.ox + s.x0 * geom.sw) + 0.5, Math.round(geom.oy + s.y0 * geom.sh) + 0.5);
    g.lineTo(Math.round(geom.ox + s.x1 * geom.sw) + 0.5, Math.round(geom.oy + s.y1 * geom.sh) + 0.5);
  }
  g.lineWidth = 1;
  g.strokeStyle = "rgba(0,0,0,.85)";
  g.stroke();
  g.setLineDash([4, 4]);
  // Every segment starts on a half pixel: the extra half puts the dash ends on whole pixels.
  g.lineDashOffset = -(ants % 8) - 0.5;
  g.strokeStyle = "#fff";
  g.stroke();
  g.restore();
}

/** A floating piece at (x, y): its pixels' outline as marching ants, and its box dashed faintly. */
export function drawFloatingPiece(g: G, geom: CanvasGeometry, at: { x: number; y: number; w: number; h: number }, edges: readonly Segment[], ants: number): void {
  const placed = { ...geom, ox: geom.ox + at.x * geom.sw, oy: geom.oy + at.y * geom.sh };
  drawSelection(g, placed, edges, ants);
  g.save();
  g.setLineDash([2, 3]);
  g.strokeStyle = "rgba(255,255,255,.25)";
  g.lineWidth = 1;
  const x0 = Math.round(placed.ox) + 0.5;
  const y0 = Math.round(placed.oy) + 0.5;
  g.strokeRect(x0, y0, Math.round(placed.ox + at.w * geom.sw) - Math.round(placed.ox), Math.round(placed.oy + at.h * geom.sh) - Math.round(placed.oy));
  g.restore();
}

/** The hatched FLI bug band over x, y, width, height in CSS pixels, with its label when wide enough. */
export function drawFliBand(g: G, x: number, y: number, width: number, height: number, label: boolean): void {
  if (width <= 0 || height <= 0) return;
  g.save();
  g.beginPath();
  g.rect(x, y, width, height);
  g.clip();
  g.fillStyle = "rgba(20,20,24,.72)";
  g.fillRect(x, y, width, height);
  g.strokeStyle = "rgba(255,190,90,.45)";
  g.lineWidth = 1;
  g.beginPath();
  for (let k = 0; k < width + height; k += 7) {
    g.moveTo(x + k - height, y + height);
    g.lineTo(x + k, y);
  }
  g.stroke();
  g.strokeStyle = "rgba(255,190,90,.8)";
  g.beginPath();
  g.moveTo(x + width - 0.5, y);
  g.lineTo(x + width - 0.5, y + height);
  g.stroke();
  if (label && width >= 14) {
    g.font = "11px system-ui";
    const text = "FLI bug";
    const tw = g.measureText(text).width + 8;
    g.translate(x + width / 2, y + Math.min(height / 2, 60));
    g.rotate(-Math.PI / 2);
    g.fillStyle = "rgba(0,0,0,.75)";
    g.fillRect(-tw / 2, -7, tw, 14);
    g.fillStyle = "#ffbe5a";
    g.textAlign = "center";
    g.textBaseline = "middle";
    g.fillText(text, 0, 0);
  }
  g.restore();
}

export function drawFlash(g: G, geom: CanvasGeometry, w: number, pixels: readonly number[]): void {
  g.save();
  g.fillStyle = "rgba(255,40,40,.85)";
  const sw = Math.max(1, geom.sw);
  const sh = Math.max(1, geom.sh);
  for (const i of pixels) g.fillRect(geom.ox + (i % w) * geom.sw, geom.oy + Math.floor(i / w) * geom.sh, sw, sh);
  g.restore();
}

export function drawPictureOutline(g: G, geom: CanvasGeometry): void {
  g.save();
  g.strokeStyle = "rgba(255,255,255,.18)";
  g.lineWidth = 1;
  g.strokeRect(geom.ox - 0.5, geom.oy - 0.5, geom.W + 1, geom.H + 1);
  g.restore();
}
