// The sprites of the bitmap-with-sprites formats drawn over the picture: each sprite's box and
// label, the sprite-free zones, the pins the raster plan left out, a dragged sprite's ghost, the
// boxes the resolved preview would place, and the per-line sprite budget beside the picture.

import type { ReportSprite, SpriteBitmapReport } from "../engine/shell";
import { SPRITE_H, SPRITE_W, type Pin, type SizedZone } from "../engine/settings";

type G = CanvasRenderingContext2D;

export const HIRES_SPRITE = "#40e0ff";
export const MC_SPRITE = "#ff40a0";
const LEFT_OUT = "#ff3030";
/** The sprites one line can show. */
export const LINE_SPRITES = 8;

/** Where picture space lies on the canvas: the picture's top left, CSS pixels per picture pixel and line, the pixel width in hires pixels. */
export interface SpriteView {
  ox: number;
  oy: number;
  sw: number;
  sh: number;
  /** 2 for the multicolour formats, 1 for hires. */
  pw: number;
}

/** A report is a sprites report when it holds both lists. */
export function spritesReport(report: unknown): SpriteBitmapReport | null {
  const r = report as { sprites?: unknown; dropped?: unknown } | null;
  return r && typeof r === "object" && Array.isArray(r.sprites) && Array.isArray(r.dropped) ? (report as SpriteBitmapReport) : null;
}

const sx = (v: SpriteView, hx: number) => v.ox + (hx / v.pw) * v.sw;
const sy = (v: SpriteView, line: number) => v.oy + line * v.sh;

/** A hires rectangle on screen, rounded. */
function screenRect(v: SpriteView, x: number, y: number, w: number, h: number): [number, number, number, number] {
  const x0 = Math.round(sx(v, x));
  const y0 = Math.round(sy(v, y));
  return [x0, y0, Math.round(sx(v, x + w)) - x0, Math.round(sy(v, y + h)) - y0];
}

/** A 24 × 21 box on the half pixel, one CSS pixel smaller than the box. */
function boxPath(g: G, v: SpriteView, x: number, y: number): void {
  const [X, Y, W, H] = screenRect(v, x, y, SPRITE_W, SPRITE_H);
  g.beginPath();
  g.rect(X + 0.5, Y + 0.5, Math.max(0, W - 1), Math.max(0, H - 1));
}

/** The label every sprite mark shares: 10 px text on a dark box. */
export function drawLabel(g: G, x: number, y: number, text: string, colour: string): void {
  g.save();
  g.font = "10px system-ui";
  const w = g.measureText(text).width + 5;
  g.fillStyle = "rgba(0,0,0,.65)";
  g.fillRect(x, y, w, 13);
  g.fillStyle = colour;
  g.textBaseline = "middle";
  g.fillText(text, x + 2.5, y + 6.5);
  g.restore();
}

export const spriteColour = (s: Pick<ReportSprite, "kind">): string => (s.kind === "mc" ? MC_SPRITE : HIRES_SPRITE);

/** A sprite's label: its pin's id, or its kind when auto-placed, then its hardware sprite. */
export function spriteLabel(s: ReportSprite): string {
  const who = s.pin === null ? (s.kind === "mc" ? "mc" : "h") : String(s.pin_id ?? s.pin + 1);
  return s.slot === null ? who : `${who} · HW ${s.slot}`;
}

export interface ZoneDraw {
  zones: SizedZone[];
  chosen?: number | null;
  /** The rectangle being drawn or dragged, numbered as the zone it replaces (−1: a new one). */
  live?: { index: number; zone: SizedZone } | null;
  editing?: boolean;
}

export interface SpriteBoxes {
  report: SpriteBitmapReport;
  pins: Pin[];
  chosen?: number | null;
  hover?: number | null;
  /** The chosen left-out pin's index. */
  lostPin?: number | null;
  ghost?: { x: number; y: number; ok: boolean } | null;
  faint?: boolean;
  zones?: ZoneDraw;
}

/** The pin index a `dropped` entry names and its reason. */
export function droppedPin(entry: unknown[]): { pin: number; why: string | null } {
  const last = entry.length > 1 ? entry[entry.length - 1] : null;
  return { pin: Number(entry[0]), why: typeof last === "string" && last ? last : null };
}

export function drawSpriteBoxes(g: G, v: SpriteView, b: SpriteBoxes): void {
  const editing = !!b.zones?.editing;
  if (b.zones) drawZones(g, v, b.zones, !!b.faint);
  const labels = v.sh >= 4 && !b.faint;
  g.save();
  b.report.sprites.forEach((s, i) => {
    const chosen = i === b.chosen;
    const hot = chosen || i === b.hover;
    const colour = spriteColour(s);
    g.globalAlpha = (b.faint || editing) && !hot ? 0.35 : 1;
    g.setLineDash(s.pin === null ? [5, 3] : []);
    boxPath(g, v, s.x, s.y);
    if (chosen) {
      g.strokeStyle = "rgba(0,0,0,.75)";
      g.lineWidth = 5;
      g.stroke();
      g.lineWidth = 3;
    } else {
      g.lineWidth = 1;
    }
    g.strokeStyle = colour;
    g.stroke();
    if (labels || hot) {
      const [X, Y] = screenRect(v, s.x, s.y, 0, 0);
      drawLabel(g, X + 2, Y + 2, spriteLabel(s), colour);
    }
  });
  g.globalAlpha = 1;
  g.setLineDash([2, 2]);
  g.strokeStyle = LEFT_OUT;
  for (const entry of b.report.dropped) {
    const { pin } = droppedPin(entry);
    const p = b.pins[pin];
    if (!p) continue;
    g.lineWidth = pin === b.lostPin ? 3 : 1;
    boxPath(g, v, p.x, p.y);
    g.stroke();
  }
  if (b.ghost) {
    g.setLineDash([4, 2]);
    g.lineWidth = 2;
    g.strokeStyle = b.ghost.ok ? "#fff" : LEFT_OUT;
    boxPath(g, v, b.ghost.x, b.ghost.y);
    g.stroke();
  }
  g.restore();
}

function hatch(g: G, x: number, y: number, w: number, h: number, colour: string): void {
  g.save();
  g.beginPath();
  g.rect(x, y, w, h);
  g.clip();
  g.fillStyle = "rgba(40,40,48,.28)";
  g.fillRect(x, y, w, h);
  g.strokeStyle = colour;
  g.lineWidth = 1;
  g.beginPath();
  // Lines rising to the right, every 7 pixels.
  for (let d = -h; d < w; d += 7) {
    g.moveTo(x + d, y + h);
    g.lineTo(x + d + h, y);
  }
  g.stroke();
  g.restore();
}

/** The eight grips of a chosen zone being edited: its corners and the middles of its edges. */
function handles(g: G, x: number, y: number, w: number, h: number): void {
  g.save();
  g.setLineDash([]);
  g.fillStyle = "#fff";
  g.strokeStyle = "#000";
  g.lineWidth = 1;
  for (const fx of [0, 0.5, 1])
    for (const fy of [0, 0.5, 1]) {
      if (fx === 0.5 && fy === 0.5) continue;
      const X = Math.round(x + fx * w) - 3;
      const Y = Math.round(y + fy * h) - 3;
      g.fillRect(X, Y, 6, 6);
      g.strokeRect(X + 0.5, Y + 0.5, 5, 5);
    }
  g.restore();
}

export function drawZones(g: G, v: SpriteView, z: ZoneDraw, faint: boolean): void {
  const live = z.live ?? null;
  if (z.zones.length === 0 && !live) return;
  const editing = !!z.editing;
  const list: { zone: SizedZone; n: number | null; live: boolean }[] = [];
  z.zones.forEach((zone, i) => {
    if (live && i === live.index) return;
    list.push({ zone, n: i + 1, live: false });
  });
  if (live) list.push({ zone: live.zone, n: live.index >= 0 ? live.index + 1 : null, live: true });
  const big = v.sh >= 4;
  for (const { zone, n, live: isLive } of list) {
    const chosen = !isLive && n !== null && n - 1 === z.chosen;
    g.save();
    g.globalAlpha = faint && !editing && !chosen && !isLive ? 0.4 : 1;
    const [X, Y, W, H] = screenRect(v, zone.x, zone.y, zone.w, zone.h);
    hatch(g, X, Y, W, H, isLive ? "rgba(255,255,255,.55)" : "rgba(210,210,220,.45)");
    if (chosen || isLive) {
      g.strokeStyle = "rgba(0,0,0,.75)";
      g.lineWidth = 3;
      g.strokeRect(X + 0.5, Y + 0.5, W - 1, H - 1);
      g.strokeStyle = "#fff";
      g.lineWidth = 1;
      g.strokeRect(X + 0.5, Y + 0.5, W - 1, H - 1);
      if (chosen && editing) handles(g, X, Y, W, H);
    } else {
      g.setLineDash([2, 3]);
      g.strokeStyle = "rgba(220,220,230,.9)";
      g.lineWidth = 1;
      g.strokeRect(X + 0.5, Y + 0.5, W - 1, H - 1);
    }
    if (n !== null && (editing || big) && W >= 18 && H >= 12) drawLabel(g, X + 3, Y + 3, `Zone ${n}`, chosen || isLive ? "#fff" : "#d0d0d8");
    g.restore();
  }
}

/** The boxes of the sprites the resolved preview would place: dark, then dashed in their kind's colour. */
export function drawPlacedBoxes(g: G, v: SpriteView, sprites: readonly Pick<ReportSprite, "x" | "y" | "kind">[]): void {
  g.save();
  g.lineWidth = 2;
  for (const s of sprites) {
    boxPath(g, v, s.x, s.y);
    g.setLineDash([]);
    g.strokeStyle = "rgba(0,0,0,.6)";
    g.stroke();
    g.setLineDash([4, 3]);
    g.strokeStyle = spriteColour(s);
    g.stroke();
  }
  g.restore();
}

export interface LineBudget {
  used: Int16Array;
  capacity: Int16Array;
}

/**
 * How many sprites each line uses and can show: 8, except on the badlines of a picture with open
 * side borders (2 on PAL, 3 on NTSC) and on the lines a zone as wide as the picture covers (none).
 */
export function lineBudget(report: SpriteBitmapReport, zones: readonly SizedZone[], width: number, height: number): LineBudget {
  const used = new Int16Array(height);
  const capacity = new Int16Array(height).fill(LINE_SPRITES);
  for (const s of report.sprites) for (let y = Math.max(0, s.y); y < Math.min(height, s.y + SPRITE_H); y++) used[y]!++;
  if ((report.columns?.[0] ?? 0) > 0) {
    const top = report.window?.[0] ?? 0;
    const badline = report.video === "ntsc" ? 3 : 2;
    for (let i = 0; i < 25; i++) {
      const y = top + 8 * i;
      if (y >= 0 && y < height) capacity[y] = badline;
    }
  }
  for (const z of zones) {
    if (z.x > 0 || z.x + z.w < width) continue;
    for (let y = Math.max(0, z.y); y < Math.min(height, z.y + z.h); y++) capacity[y] = 0;
  }
  return { used, capacity };
}

/** A line's bar: its length as a share of the column and its colour, or null when nothing is drawn. */
export function budgetBar(used: number, capacity: number): { share: number; colour: string } | null {
  if (capacity === 0) return { share: 1, colour: "rgba(200,200,200,.35)" };
  if (used <= 0) return null;
  const colour = used >= capacity ? "#ff5050" : used === capacity - 1 ? "#ffb340" : "#46c98b";
  return { share: Math.min(used, capacity) / capacity, colour };
}

const BUDGET_W = 26;

/** The budget column beside the picture's framed area (its right edge at `right`), or at the canvas's edge when it won't fit. */
export function drawLineBudget(g: G, v: SpriteView, budget: LineBudget, right: number, canvas: [number, number]): void {
  let x = right + 6;
  let back = "rgba(255,255,255,.06)";
  if (x + BUDGET_W > canvas[0] - 2) {
    x = canvas[0] - BUDGET_W - 2;
    back = "rgba(20,20,24,.85)";
  }
  const h = budget.used.length;
  const y0 = Math.max(0, Math.floor(-v.oy / v.sh));
  const y1 = Math.min(h, Math.ceil((canvas[1] - v.oy) / v.sh));
  if (y1 <= y0) return;
  g.save();
  g.fillStyle = back;
  g.fillRect(x, sy(v, y0), BUDGET_W, (y1 - y0) * v.sh);
  const tall = v.sh >= 3 ? v.sh - 1 : v.sh;
  for (let y = y0; y < y1; y++) {
    const bar = budgetBar(budget.used[y]!, budget.capacity[y]!);
    if (!bar) continue;
    g.fillStyle = bar.colour;
    g.fillRect(x, sy(v, y), Math.max(1, BUDGET_W * bar.share), tall);
  }
  g.strokeStyle = "rgba(255,255,255,.35)";
  g.lineWidth = 1;
  g.beginPath();
  g.moveTo(x + BUDGET_W + 0.5, sy(v, y0));
  g.lineTo(x + BUDGET_W + 0.5, sy(v, y1));
  g.stroke();
  g.restore();
}
