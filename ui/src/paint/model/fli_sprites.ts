// The cell-limit model's branches for FLI with sprites: sprite pixels painted whole, room made by
// solving a unit's best showable colouring, and bulk operations planned unit by unit.

import { NO_EDIT } from "../../engine/document";
import type { CellGuard } from "../cell_guard";
import { bandAt, bit, currentColor as currentColorOf } from "../cell_rules";
import { inCarry } from "../sprite_at";
import type { ModelSteps, RecolorUndo } from "./steps";

/** What the sprite-pixel rules read of a model: the picture, its rule and its pixels' colours. */
export type SnapSite = Pick<ModelSteps, "pic" | "rule" | "colorAt">;

/** The sprite pixel of an FLI-with-sprites picture holding (x, y): 2 × 2 or 1 × 2 at the left, 4 × 2 or 2 × 2 beyond. */
export function spritePixel(m: Pick<SnapSite, "pic" | "rule">, x: number, y: number): [number, number][] | null {
  const fs = m.rule?.fs;
  if (!fs) return null;
  const hx = x * (fs.hires ? 1 : 2);
  if (hx >= 312) return null;
  const sw = hx < 24 ? (fs.hires ? 2 : 1) : fs.hires ? 4 : 2;
  const x0 = hx < 24 ? x - (x % sw) : (fs.hires ? 24 : 12) + Math.floor((x - (fs.hires ? 24 : 12)) / sw) * sw;
  const y0 = y - (y % 2);
  const out: [number, number][] = [];
  for (let py = y0; py < Math.min(m.pic.h, y0 + 2); py++) {
    for (let qx = x0; qx < Math.min(m.pic.w, x0 + sw); qx++) out.push([qx, py]);
  }
  return out;
}

function spriteColorsHere(m: Pick<SnapSite, "rule">, x: number, y: number): number {
  const fs = m.rule!.fs!;
  const hx = x * (fs.hires ? 1 : 2);
  if (hx < 24) return fs.s0[Math.floor(y / 2)] ?? 0;
  if (hx >= 312) return 0;
  return fs.blk[Math.floor(y / 2) * 72 + Math.floor((hx - 24) / 4)] ?? 0;
}

/**
 * Whether "Sprite pixels" paints the colour as the whole sprite pixel at (x, y): a colour of the
 * sprite there, and outside sprite 0 not one the bitmap cell shows anyway.
 */
export function snapsWhole(m: SnapSite, x: number, y: number, value: number): boolean {
  if (!m.rule?.fs || !spritePixel(m, x, y) || !(spriteColorsHere(m, x, y) & bit(value))) return false;
  const fs = m.rule.fs;
  const w = m.pic.w;
  const left = x * (fs.hires ? 1 : 2) < 24;
  return left || !fliCell(m, x, y).some(([px, py]) => m.colorAt(py * w + px) === value);
}

/** "Sprite pixels": a colour of the sprite there paints the whole sprite pixel; null when it doesn't snap. */
export function snapSet(m: ModelSteps, x: number, y: number, value: number): boolean | null {
  const pixels = spritePixel(m, x, y);
  if (!pixels) return null;
  const w = m.pic.w;
  if (value === NO_EDIT) {
    const c = m.colorAt(y * w + x);
    if (!pixels.every(([px, py]) => m.colorAt(py * w + px) === c)) return null;
    return m.paintBlock(pixels, pixels.map(() => NO_EDIT));
  }
  if (snapsWhole(m, x, y, value)) return m.paintBlock(pixels, pixels.map(() => value));
  if (m.mode !== "sprites" || !bandCouldShow(m, pixels, x, y, value)) return null;
  // Its band could be given the colour: the whole sprite pixel asks for it, remembered as a group.
  const start = m.asked.length;
  const ok = m.paintBlock(pixels, pixels.map(() => value));
  m.bandGroups.push({ start, end: m.asked.length, i: y * w + x, v: value });
  return ok;
}

/**
 * Whether the band under (x, y) could take the colour as its own where the cell refuses it: its
 * own colour isn't the user's, shows here and holds no painted pixel, and the colour is allowed,
 * not a shared colour and not the band's own already.
 */
function bandCouldShow(m: ModelSteps, pixels: [number, number][], x: number, y: number, value: number): boolean {
  const band = bandAt(m.pic, x, y);
  const report = m.pic.report as { shared?: unknown[]; ownsPainted?: unknown } | null;
  if (!band || !report || inCarry(band.carry, x, y)) return false;
  const fli = m.context.settings.fli;
  if ((fli.owns[band.n] ?? null) !== null) return false;
  const painted = Array.isArray(report.ownsPainted) ? report.ownsPainted[band.n] : 0;
  if (typeof painted === "number" && painted > 0) return false;
  const allowed = m.context.settings.allowed;
  if (allowed.some((a) => a) && !allowed[value]) return false;
  if (value === band.own || (report.shared ?? []).some((c) => typeof c === "number" && (c & 15) === value)) return false;
  const cost = m.judge()?.costMany(pixels, value);
  return cost === "full" || cost === "never";
}

/** The bitmap cell of an FLI-with-sprites pixel: 8 × 2 (lines 196-199 one) or the 4 × 8 character. */
function fliCell(m: Pick<SnapSite, "pic" | "rule">, x: number, y: number): [number, number][] {
  const hires = m.rule!.fs!.hires;
  const x0 = x - (x % (hires ? 8 : 4));
  const y0 = hires ? Math.min(196, y - (y % 2)) : y - (y % 8);
  const y1 = hires ? (y0 === 196 ? m.pic.h : y0 + 2) : y0 + 8;
  const out: [number, number][] = [];
  for (let py = y0; py < Math.min(m.pic.h, y1); py++) for (let px = x0; px < Math.min(m.pic.w, x0 + (hires ? 8 : 4)); px++) out.push([px, py]);
  return out;
}

/**
 * Making room in the FLI-with-sprites formats: the unit's best showable colouring with the asked
 * pixel in its colour. Gives the colour the pixel took, or −1 when there is no room.
 */
export function makeRoomFli(m: ModelSteps, x: number, y: number, value: number): number {
  const g = m.guard!;
  const fli = g.fli!;
  const w = m.pic.w;
  const i0 = y * w + x;
  const u = fli.unitOf(i0);
  if (u < 0) return -1;
  const pixels = fli.pixels(u);
  const shows = fli.canShow(i0, value);
  const askedHere = pixels.filter((p) => m.askedAt.has(p)).length;
  const neighbourAsked = fli.spr0Neighbors(u).some((n) => fli.pixels(n).some((p) => m.askedAt.get(p) === value));
  const cost = (p: number, c: number): number => {
    if (p === i0) return shows ? (c === value ? 0 : Infinity) : m.distance(value, c) + 1;
    const asked = m.askedAt.get(p);
    if (asked !== undefined && asked !== NO_EDIT) return c === asked ? 0 : m.distance(asked, c) + 1;
    const current = m.colorAt(p);
    if (c === current) return 0;
    const base = m.distance(current, c) + 1;
    if (m.outside(p)) return base * 1e9;
    if (m.painted.has(current)) return base * 1e6;
    const unedited = (m.pic.layer[p] ?? NO_EDIT) === NO_EDIT && !m.changes.has(p);
    if (!shows && unedited && (askedHere >= 2 || neighbourAsked)) return base * 0.001;
    return base;
  };
  const solved = fli.solve(u, cost);
  if (pixels.some((p, k) => m.outside(p) && solved[k] !== m.colorAt(p))) return -1;
  const undo: RecolorUndo = [];
  pixels.forEach((p, k) => {
    if (p !== i0 && solved[k] !== m.colorAt(p)) m.recolor(p % w, Math.floor(p / w), solved[k]!, undo);
  });
  const got = solved[pixels.indexOf(i0)] ?? value;
  if (g.takeBlock([[x, y]], got, m.colorXY)) return got;
  m.undoRecolor(undo);
  return -1;
}

/** FLI with sprites: every unit a request reaches takes its best showable colouring. */
export function plannedFli<P extends ModelSteps>(m: ModelSteps, plan: P, wanted: Map<number, number>, target: (i: number) => number, fresh: CellGuard): P {
  const fli = fresh.fli!;
  const units = new Set<number>();
  for (const i of wanted.keys()) units.add(fli.unitOf(i));
  const outcome = new Map<number, number>();
  for (const u of units) {
    if (u < 0) continue;
    const pixels = fli.pixels(u);
    const solved = fli.solve(u, (p, c) => {
      const t = target(p);
      return c === t ? 0 : (m.distance(t, c) + 1) * (m.outside(p) ? 1e9 : 1);
    });
    // A unit that could only be shown by changing pixels outside the selection stays as it was.
    if (pixels.some((p, k) => m.outside(p) && solved[k] !== currentColorOf(m.pic, p))) {
      for (const p of pixels) if (wanted.has(p)) outcome.set(p, currentColorOf(m.pic, p));
      continue;
    }
    pixels.forEach((p, k) => {
      if (solved[k] !== target(p)) outcome.set(p, solved[k]!);
    });
  }
  for (const [i, v] of wanted) {
    const got = outcome.get(i);
    plan.askedAt.set(i, v);
    plan.asked.add(i, v);
    if (got === undefined) plan.changes.set(i, v === NO_EDIT ? v : v & 15);
    else {
      plan.changes.set(i, got === ((m.pic.base[i] ?? 0) & 15) && v === NO_EDIT ? NO_EDIT : got);
      plan.recolored.add(i);
    }
  }
  for (const [i, got] of outcome) {
    if (wanted.has(i) || got === currentColorOf(m.pic, i)) continue;
    plan.changes.set(i, got);
    plan.recolored.add(i);
  }
  return plan;
}
