// What every paint tool draws into: the format's cell limits applied pixel by pixel under the
// chosen mode while a stroke is drawn, and the finished stroke sent as one paint request.

import { NO_EDIT } from "../engine/document";
import { familyOf, hasSprites } from "../engine/format_family";
import type { Settings } from "../engine/settings";
import type { FormatInfo } from "../engine/shell";
import type { Pic } from "../client/picture";
import { CellGuard } from "./cell_guard";
import { bit, cellRule, currentColor as currentColorOf, maskColors, type CellRule } from "./cell_rules";
import { distanceTable } from "./color_distance";
import { applyLocally } from "./paint_edits";

export type CellMode = "recolor" | "keep" | "allow" | "sprites";

export const CELL_MODES: { value: CellMode; label: string; tip: string }[] = [
  {
    value: "recolor",
    label: "Recolor cells",
    tip:
      "A color a full cell can’t take replaces the cell color that loses least; its pixels take their nearest remaining color. " +
      "Fills, gradients, stamps, text and pastes: each cell keeps the colors that lose least, every pixel its nearest color the cell can have. " +
      "Pixels outside the selection stay as they are",
  },
  { value: "keep", label: "Keep cell colors", tip: "A pixel that would give its cell one color too many is left out" },
  { value: "allow", label: "Allow clashes", tip: "Paint anything; cells with too many colors are outlined red and recolored on export" },
  {
    value: "sprites",
    label: "Recolor + sprites",
    tip:
      "Multicolor / Hires + sprites: sprites are placed and pinned where they let what you paint show as painted, as many as the lines have room for. " +
      "FLI + sprites: a band’s own color, or a shared color no pixel shows yet, becomes a color you paint where that shows more as painted than it costs (never one you set). " +
      "What still can’t show is recolored as in Recolor cells. One undo step",
  },
];

/** The mode in force: "sprites" counts as "recolor" outside the sprite formats. */
export function modeInForce(option: CellMode, info: FormatInfo | undefined): CellMode {
  return option === "sprites" && !hasSprites(info) ? "recolor" : option;
}

export interface ModelOptions {
  mode: CellMode;
  /** The selection: w × h bytes of 0 and 1, used only when its size matches the picture. */
  mask?: Uint8Array | null;
  /** Whole-cells painting: the brush cell and the colour of each of its pixels. */
  cells?: { bw: number; bh: number; ink?: (x: number, y: number, color: number) => number };
  /** Paint whole sprite pixels in the FLI-with-sprites formats. */
  snap?: boolean;
}

/** What a model reads besides the picture. */
export interface ModelContext {
  pic: Pic;
  settings: Settings;
  info: FormatInfo | undefined;
}

const PAINTED_COST = 1e12;

export class CellLimitModel {
  readonly pic: Pic;
  readonly mode: CellMode;
  readonly rule: CellRule | null;
  readonly guard: CellGuard | null;
  readonly mask: Uint8Array | null;
  readonly changes = new Map<number, number>();
  readonly asked: [number, number][] = [];
  readonly askedAt = new Map<number, number>();
  readonly refusedAsk: [number, number][] = [];
  readonly recolored = new Set<number>();
  readonly painted = new Set<number>();
  readonly bgAt = new Map<number, number>();
  readonly blockRuns: [number, number][] = [];
  private readonly cellsDone = new Set<number>();
  private readonly cellsOption: ModelOptions["cells"];
  /** Lines where, in every 4 pixels, the last two are one pixel. */
  private readonly tie: ((y: number) => boolean) | null;
  private readonly pairs: boolean;
  /** Format mixed: the hires band's lines and the chunky block size outside it. */
  readonly band: { y0: number; y1: number; cw: number; ch: number } | null;
  private readonly blocksDone = new Set<number>();
  readonly snaps: boolean;
  private readonly options: ModelOptions;
  private distances: Float64Array | null = null;
  /** The model this one was planned or replayed from. */
  origin: CellLimitModel | null = null;
  /** The number of the commit, from a counter shared by all models. */
  seq = 0;
  /** The mode came from the report's "Recolor + sprites" action. */
  fromAction = false;

  constructor(
    readonly context: ModelContext,
    options: ModelOptions,
  ) {
    const { pic, settings, info } = context;
    this.pic = pic;
    this.mode = modeInForce(options.mode, info);
    this.rule = cellRule(pic, settings, info);
    this.guard = this.rule && (this.mode === "recolor" || this.mode === "keep") ? new CellGuard(pic, this.rule) : null;
    this.mask = options.mask && options.mask.length === pic.w * pic.h ? options.mask : null;
    this.cellsOption = options.cells;
    this.options = options;
    this.pairs = !!this.rule?.ks && !this.rule.ks.hires;
    this.band = null;
    this.tie = null;
    const family = familyOf(info);
    if (family === "hires240") this.tie = () => true;
    if (family === "mixed" && settings.mixed) {
      const [cw, ch] = settings.mixed.chunky.split("x").map(Number) as [number, number];
      const y0 = Math.max(0, Math.min(pic.h, settings.mixed.y0));
      const y1 = Math.max(y0, Math.min(pic.h, settings.mixed.y1));
      this.band = { y0, y1, cw: cw || 1, ch: ch || 1 };
      if (settings.clock === "48") this.tie = (y) => y >= y0 && y < y1;
    }
    this.snaps = !!options.snap && !!this.rule?.fs;
  }

  private distance(a: number, b: number): number {
    this.distances ??= distanceTable(this.pic.palette);
    return this.distances[(a & 15) * 16 + (b & 15)]!;
  }

  /** The value the pixel holds now: its change, else its edit, else 255. */
  valueAt(i: number): number {
    return this.changes.get(i) ?? this.pic.layer[i] ?? NO_EDIT;
  }

  /** The colour the pixel shows now, with the model's changes. */
  colorAt(i: number): number {
    const v = this.valueAt(i);
    return (v === NO_EDIT ? (this.pic.base[i] ?? 0) : v) & 15;
  }

  private colorXY = (x: number, y: number) => this.colorAt(y * this.pic.w + x);

  outside(i: number): boolean {
    if (this.mask === null || this.mask[i]) return false;
    const ks = this.rule?.ks;
    if (!ks) return true;
    // A wide pixel, or a wide sprite pixel, is one unit: a partner inside the selection takes this pixel in.
    const x = i % this.pic.w;
    if ((x ^ 1) >= this.pic.w) return true;
    const partner = i - x + (x ^ 1);
    if (!this.mask[partner]) return true;
    const s = ks.cover[i] ?? -1;
    const shows = s >= 0 && (ks.colors[s] ?? []).includes(this.colorAt(i));
    if (ks.hires) return !(s >= 0 && ks.kinds[s] === "mc" && shows);
    return s >= 0 && ks.kinds[s] === "hires" && shows;
  }

  private inPicture(x: number, y: number): boolean {
    return Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0 && x < this.pic.w && y < this.pic.h;
  }

  /** Offers one pixel; gives whether it went in (possibly with its cell recoloured). */
  set(x: number, y: number, value: number): boolean {
    if (!this.inPicture(x, y)) return false;
    const i = y * this.pic.w + x;
    if (this.outside(i)) return false;
    if (this.cellsOption) return this.setCell(x, y, value);
    if (value !== NO_EDIT && (value & 0x30 || this.pic.bgmark?.[i])) this.bgAt.set(i, value);
    const plain = value === NO_EDIT ? NO_EDIT : value & 15;
    if (this.snaps) {
      const snapped = this.snapSet(x, y, plain);
      if (snapped !== null) return snapped;
    }
    const band = this.band;
    if (band && (y < band.y0 || y >= band.y1)) return this.chunkySet(x, y, plain);
    if (this.rule?.ks?.hires && this.guard && plain !== NO_EDIT) {
      const taken = this.hiresPairSet(x, y, plain);
      if (taken !== null) return taken;
    }
    // Wide and tied pixels are one unit: both go in or neither.
    const partner = this.partnerOf(x, y);
    if (partner !== null && this.inPicture(partner, y) && !this.outside(y * this.pic.w + partner)) {
      const before = this.snapshot([i, y * this.pic.w + partner]);
      if (!this.single(x, y, plain)) return false;
      if (value !== NO_EDIT && value & 0x30) this.bgAt.set(y * this.pic.w + partner, value);
      if (!this.single(partner, y, plain)) {
        this.restore(before);
        this.refusedAsk.push([i, plain]);
        return false;
      }
      return true;
    }
    return this.single(x, y, plain);
  }

  private partnerOf(x: number, y: number): number | null {
    if (this.tie?.(y) && x % 4 >= 2) return x % 4 === 2 ? x + 1 : x - 1;
    if (this.pairs) {
      // Under a hires sprite a pixel painted in another colour than the sprite's own takes its
      // partner along only when the partner does not show the sprite's colour.
      const ks = this.rule!.ks!;
      const i = y * this.pic.w + x;
      const s = ks.cover[i] ?? -1;
      if (s >= 0 && ks.kinds[s] === "hires") {
        const p = i - x + (x ^ 1);
        if ((ks.colors[s] ?? []).includes(this.colorAt(p))) return null;
      }
      return x ^ 1;
    }
    return null;
  }

  /** The hires formats with sprites: wide sprite pixels and the open borders keep their pairs. */
  private hiresPairSet(x: number, y: number, value: number): boolean | null {
    const ks = this.rule!.ks!;
    const g = this.guard!;
    const w = this.pic.w;
    const i = y * w + x;
    const px = x ^ 1;
    if (px >= w) return null;
    const p = i - x + px;
    const s = ks.cover[i] ?? -1;
    const inBorder = g.inBorder(x, y);
    const mcSprite = s >= 0 && ks.kinds[s] === "mc";
    const colors = s >= 0 ? (ks.colors[s] ?? []) : [];
    const takesPartner =
      (mcSprite && colors.includes(value) && colors.includes(this.colorAt(p)) && this.colorAt(p) !== value) || (inBorder && mcSprite);
    if (!takesPartner || this.outside(p)) return null;
    this.record(i, value);
    this.record(p, value);
    const before = this.snapshot([i, p]);
    if (this.valueAt(i) === value && this.valueAt(p) === value) return true;
    if (g.takePair(x, y, value)) {
      this.changes.set(i, value);
      this.changes.set(p, value);
      return true;
    }
    this.restore(before);
    this.refusedAsk.push([i, value]);
    return false;
  }

  private record(i: number, value: number): void {
    this.asked.push([i, value]);
    this.askedAt.set(i, value);
    if (value !== NO_EDIT) this.painted.add(value);
  }

  /** The sprite pixel of an FLI-with-sprites picture holding (x, y): 2 × 2 or 1 × 2 at the left, 4 × 2 or 2 × 2 beyond. */
  spritePixel(x: number, y: number): [number, number][] | null {
    const fs = this.rule?.fs;
    if (!fs) return null;
    const hx = x * (fs.hires ? 1 : 2);
    if (hx >= 312) return null;
    const sw = hx < 24 ? (fs.hires ? 2 : 1) : fs.hires ? 4 : 2;
    const x0 = hx < 24 ? x - (x % sw) : (fs.hires ? 24 : 12) + Math.floor((x - (fs.hires ? 24 : 12)) / sw) * sw;
    const y0 = y - (y % 2);
    const out: [number, number][] = [];
    for (let py = y0; py < Math.min(this.pic.h, y0 + 2); py++) {
      for (let qx = x0; qx < Math.min(this.pic.w, x0 + sw); qx++) out.push([qx, py]);
    }
    return out;
  }

  private spriteColorsHere(x: number, y: number): number {
    const fs = this.rule!.fs!;
    const hx = x * (fs.hires ? 1 : 2);
    if (hx < 24) return fs.s0[Math.floor(y / 2)] ?? 0;
    if (hx >= 312) return 0;
    return fs.blk[Math.floor(y / 2) * 72 + Math.floor((hx - 24) / 4)] ?? 0;
  }

  /** "Sprite pixels": a colour of the sprite there paints the whole sprite pixel; null when it doesn't snap. */
  private snapSet(x: number, y: number, value: number): boolean | null {
    const pixels = this.spritePixel(x, y);
    if (!pixels) return null;
    const w = this.pic.w;
    const i = y * w + x;
    if (value === NO_EDIT) {
      const c = this.colorAt(i);
      if (!pixels.every(([px, py]) => this.colorAt(py * w + px) === c)) return null;
      return this.paintBlock(pixels, pixels.map(() => NO_EDIT));
    }
    if (!(this.spriteColorsHere(x, y) & bit(value))) return null;
    const fs = this.rule!.fs!;
    const left = x * (fs.hires ? 1 : 2) < 24;
    // Outside sprite 0 a colour the bitmap cell shows anyway paints pixel by pixel.
    if (!left && this.fliCell(x, y).some(([px, py]) => this.colorAt(py * w + px) === value)) return null;
    return this.paintBlock(pixels, pixels.map(() => value));
  }

  /** The bitmap cell of an FLI-with-sprites pixel: 8 × 2 (lines 196-199 one) or the 4 × 8 character. */
  private fliCell(x: number, y: number): [number, number][] {
    const hires = this.rule!.fs!.hires;
    const x0 = x - (x % (hires ? 8 : 4));
    const y0 = hires ? Math.min(196, y - (y % 2)) : y - (y % 8);
    const y1 = hires ? (y0 === 196 ? this.pic.h : y0 + 2) : y0 + 8;
    const out: [number, number][] = [];
    for (let py = y0; py < Math.min(this.pic.h, y1); py++) for (let px = x0; px < Math.min(this.pic.w, x0 + (hires ? 8 : 4)); px++) out.push([px, py]);
    return out;
  }

  /** Format mixed outside the hires band: the pixel stands for its chunky block, painted whole once. */
  private chunkySet(x: number, y: number, value: number): boolean {
    const band = this.band!;
    const below = y >= band.y1;
    const top = below ? band.y1 : 0;
    const by = top + Math.floor((y - top) / band.ch) * band.ch;
    const bx = x - (x % band.cw);
    const key = by * this.pic.w + bx;
    if (this.blocksDone.has(key)) return false;
    this.blocksDone.add(key);
    const end = below ? this.pic.h : band.y0;
    const pixels: [number, number][] = [];
    for (let py = by; py < Math.min(end, by + band.ch); py++) {
      for (let px = bx; px < Math.min(this.pic.w, bx + band.cw); px++) pixels.push([px, py]);
    }
    let ok = true;
    for (const [px, py] of pixels) if (!this.outside(py * this.pic.w + px)) ok = this.single(px, py, value) && ok;
    return ok;
  }

  /** Whether the pixel could take the colour now, without booking it. */
  fits(x: number, y: number, color: number): boolean {
    if (!this.inPicture(x, y)) return false;
    if (!this.guard) return true;
    const cost = this.guard.cost(x, y, this.colorAt(y * this.pic.w + x), color & 15);
    return cost === "free" || cost === "room";
  }

  /** Books a pixel the caller already checked. */
  setChecked(x: number, y: number, color: number): void {
    if (!this.inPicture(x, y)) return;
    const i = y * this.pic.w + x;
    this.record(i, color);
    this.guard?.force(x, y, this.colorAt(i), color === NO_EDIT ? (this.pic.base[i] ?? 0) & 15 : color & 15);
    this.changes.set(i, color === NO_EDIT ? NO_EDIT : color & 15);
  }

  /** The colour the pixel has with the model's changes. */
  color(i: number): number {
    return this.colorAt(i);
  }

  /** The layer value the pixel has with the model's changes. */
  edited(i: number): number {
    return this.valueAt(i);
  }

  /** A new model on the picture with this model's changes applied, with the same options. */
  fork(): CellLimitModel {
    return new CellLimitModel({ ...this.context, pic: applyLocally(this.pic, this.changes) }, this.options);
  }

  /** A new model on a (current) picture in another mode, with the requests replayed. */
  repaint(context: ModelContext, mode: CellMode, requests: readonly [number, number][] = this.asked, keepSelection = true): CellLimitModel {
    const again = new CellLimitModel(context, { ...this.options, mode, mask: keepSelection ? this.mask : null });
    again.origin = this;
    const w = context.pic.w;
    for (const [i, v] of requests) again.set(i % w, Math.floor(i / w), this.bgAt.get(i) ?? v);
    return again;
  }

  private snapshot(pixels: number[]): [number, number | undefined][] {
    return pixels.map((i) => [i, this.changes.get(i)]);
  }

  private restore(saved: [number, number | undefined][]): void {
    for (const [i, value] of saved) {
      const now = this.colorAt(i);
      if (value === undefined) this.changes.delete(i);
      else this.changes.set(i, value);
      this.guard?.force(i % this.pic.w, Math.floor(i / this.pic.w), now, this.colorAt(i));
    }
  }

  private setCell(x: number, y: number, value: number): boolean {
    const { bw, bh, ink } = this.cellsOption!;
    const cx = x - (x % bw);
    const cy = y - (y % bh);
    const key = cy * this.pic.w + cx;
    if (this.cellsDone.has(key)) return false;
    this.cellsDone.add(key);
    const pixels: [number, number][] = [];
    const values: number[] = [];
    for (let py = cy; py < Math.min(this.pic.h, cy + bh); py++) {
      for (let px = cx; px < Math.min(this.pic.w, cx + bw); px++) {
        pixels.push([px, py]);
        values.push(ink ? ink(px, py, value) : value);
      }
    }
    return this.paintBlock(pixels, values);
  }

  /** The single-pixel step. */
  private single(x: number, y: number, value: number): boolean {
    const i = y * this.pic.w + x;
    this.record(i, value);
    const current = this.colorAt(i);
    if (this.valueAt(i) === value) return true;
    if (value === NO_EDIT) {
      this.guard?.force(x, y, current, (this.pic.base[i] ?? 0) & 15);
      this.changes.set(i, NO_EDIT);
      return true;
    }
    if (!this.guard) {
      this.changes.set(i, value);
      return true;
    }
    if (current === value || this.guard.take(x, y, current, value)) {
      this.changes.set(i, value);
      return true;
    }
    if (this.mode === "recolor" && this.guard.fli) {
      const got = this.makeRoomFli(x, y, value);
      if (got >= 0) {
        this.changes.set(i, got);
        if (got !== value) this.recolored.add(i);
        return true;
      }
    } else if (this.mode === "recolor" && this.makeRoom(x, y, value)) {
      this.changes.set(i, value);
      return true;
    }
    this.refusedAsk.push([i, value]);
    return false;
  }

  /** Offers many pixels as one block: all go in together, or each is offered alone. */
  paintBlock(pixels: readonly [number, number][], values: readonly number[]): boolean {
    const start = this.asked.length;
    const kept: [number, number][] = [];
    const keptValues: number[] = [];
    pixels.forEach(([x, y], k) => {
      const v = values[k]!;
      if (v < 0 || !this.inPicture(x, y) || this.outside(y * this.pic.w + x)) return;
      kept.push([x, y]);
      keptValues.push(v);
    });
    if (kept.length === 0) return false;
    const all255 = keptValues.every((v) => v === NO_EDIT);
    let ok = true;
    if (!this.guard || all255) {
      kept.forEach(([x, y], k) => (ok = this.set1(x, y, keptValues[k]!) && ok));
    } else {
      const changing = kept.map((p, k) => [p, keptValues[k]!] as const).filter(([[x, y], v]) => this.valueAt(y * this.pic.w + x) !== v);
      const plainChanging = changing.filter(([, v]) => v !== NO_EDIT);
      if (this.guard.takeMany(plainChanging.map(([p]) => p), plainChanging.map(([, v]) => v & 15), this.colorXY)) {
        for (const [[x, y], v] of changing) {
          const i = y * this.pic.w + x;
          if (v === NO_EDIT) this.guard.force(x, y, this.colorAt(i), (this.pic.base[i] ?? 0) & 15);
          this.changes.set(i, v === NO_EDIT ? v : v & 15);
        }
        kept.forEach(([x, y], k) => {
          const i = y * this.pic.w + x;
          const v = keptValues[k]!;
          this.asked.push([i, v === NO_EDIT ? v : v & 15]);
          this.askedAt.set(i, v);
          if (v !== NO_EDIT) this.painted.add(v & 15);
        });
      } else {
        kept.forEach(([x, y], k) => (ok = this.set1(x, y, keptValues[k]!) && ok));
      }
    }
    this.blockRuns.push([start, this.asked.length]);
    return ok;
  }

  private set1(x: number, y: number, value: number): boolean {
    const i = y * this.pic.w + x;
    if (value !== NO_EDIT && (value & 0x30 || this.pic.bgmark?.[i])) this.bgAt.set(i, value);
    return this.single(x, y, value === NO_EDIT ? value : value & 15);
  }

  // Making room (mode "recolor").

  private cellPixels(x: number, y: number): [number, number][] | null {
    const g = this.guard!;
    const at = g.cellAt(x, y);
    if (!at) return null;
    const [x0, y0] = at;
    const out: [number, number][] = [];
    for (let py = y0; py < Math.min(this.pic.h, y0 + g.cellH(y0)); py++) {
      for (let px = x0; px < Math.min(this.pic.w, x0 + this.rule!.cw); px++) out.push([px, py]);
    }
    return out;
  }

  private nearest(c: number, choices: number[]): number {
    let best = choices[0]!;
    let bestD = Infinity;
    for (const k of choices) {
      const d = this.distance(c, k);
      if (d < bestD) {
        bestD = d;
        best = k;
      }
    }
    return best;
  }

  private recolor(x: number, y: number, to: number, undo: [number, number, number | undefined][]): void {
    const i = y * this.pic.w + x;
    const from = this.colorAt(i);
    undo.push([i, from, this.changes.get(i)]);
    this.guard!.force(x, y, from, to);
    this.changes.set(i, to);
    this.recolored.add(i);
  }

  private undoRecolor(undo: [number, number, number | undefined][]): void {
    for (const [i, from, value] of undo.reverse()) {
      const x = i % this.pic.w;
      const y = Math.floor(i / this.pic.w);
      this.guard!.force(x, y, this.colorAt(i), from);
      if (value === undefined) this.changes.delete(i);
      else this.changes.set(i, value);
      this.recolored.delete(i);
    }
  }

  private freeColors(x: number, y: number): number[] {
    const free = this.guard!.freeAt(x, y);
    const out: number[] = [];
    for (let c = 0; c < 16; c++) if (free & bit(c)) out.push(c);
    return out;
  }

  private makeRoom(x: number, y: number, value: number): boolean {
    const g = this.guard!;
    const rule = this.rule!;
    if (g.inBorder(x, y)) return false;
    const cell = this.cellPixels(x, y);
    if (!cell) return false;
    const i0 = y * this.pic.w + x;
    const free = g.freeAt(x, y);
    const others = cell.filter(([px, py]) => !(px === x && py === y));
    // Colours present, in the order first met, and those that must stay.
    const order: number[] = [];
    const byColor = new Map<number, [number, number][]>();
    let stay = 0;
    for (const [px, py] of others) {
      const i = py * this.pic.w + px;
      const c = this.colorAt(i);
      if (free & bit(c) || g.counted(px, py, c) < 0) continue;
      if (!byColor.has(c)) {
        byColor.set(c, []);
        order.push(c);
      }
      byColor.get(c)!.push([px, py]);
      if (this.outside(i)) stay |= bit(c);
    }
    const stayCount = order.filter((c) => stay & bit(c)).length;
    if (stayCount + (stay & bit(value) ? 0 : 1) > rule.limit && !(free & bit(value))) return false;
    const lineBgOf = (py: number) => rule.lineBg?.[py];
    const freeList = this.freeColors(x, y);
    const current = this.colorAt(i0);

    // Drop the colour that loses least.
    let best: { c: number; cost: number } | null = null;
    for (const c of order) {
      if (c === value || stay & bit(c)) continue;
      const targets = [...order.filter((k) => k !== c), ...(order.includes(value) ? [] : [value]), ...freeList];
      let cost = this.painted.has(c) ? PAINTED_COST : 0;
      for (const [, py] of byColor.get(c)!) {
        const lb = lineBgOf(py);
        const to = this.nearest(c, lb === undefined ? targets : [...targets, lb]);
        cost += this.distance(c, to) + 1;
      }
      if (!best || cost < best.cost) best = { c, cost };
    }
    const undo: [number, number, number | undefined][] = [];
    if (best) {
      const targets = [...order.filter((k) => k !== best.c), ...(order.includes(value) ? [] : [value]), ...freeList];
      for (const [px, py] of byColor.get(best.c)!) {
        const lb = lineBgOf(py);
        this.recolor(px, py, this.nearest(best.c, lb === undefined ? targets : [...targets, lb]), undo);
      }
      if (g.take(x, y, current, value, true)) return true;
    }
    // Flatten the cell to the new colour and its most frequent colours.
    const ranked = [...order].filter((c) => c !== value).sort((a, b) => byColor.get(b)!.length - byColor.get(a)!.length);
    for (let k = Math.min(rule.limit - 1, ranked.length); k >= 1; k--) {
      const keep = [value, ...ranked.slice(0, k), ...freeList];
      for (const [px, py] of others) {
        const i = py * this.pic.w + px;
        const c = this.colorAt(i);
        if (this.outside(i) || keep.includes(c) || g.counted(px, py, c) < 0) continue;
        const lb = lineBgOf(py);
        this.recolor(px, py, this.nearest(c, lb === undefined ? keep : [...keep, lb]), undo);
      }
      if (g.take(x, y, current, value, true)) return true;
    }
    // Flatten to the new colour and the free colours alone: the cell, its shared group, and in the
    // bitmap-with-sprites formats the cell with the pixels showing sprite colours too.
    const flattenings: { pixels: [number, number][]; sprites: boolean }[] = [{ pixels: others, sprites: false }];
    if (rule.shared) {
      const group = g.groupOf(x, y).flatMap(([cx, cy]) => this.cellPixels(cx, cy) ?? []);
      flattenings.push({ pixels: group.filter(([px, py]) => !(px === x && py === y)), sprites: false });
    }
    if (rule.ks) flattenings.push({ pixels: others, sprites: true });
    for (const { pixels, sprites } of flattenings) {
      const keep = [value, ...freeList];
      for (const [px, py] of pixels) {
        const i = py * this.pic.w + px;
        const c = this.colorAt(i);
        if (this.outside(i) || keep.includes(c) || (!sprites && g.counted(px, py, c) < 0)) continue;
        const lb = lineBgOf(py);
        this.recolor(px, py, this.nearest(c, lb === undefined ? keep : [...keep, lb]), undo);
      }
      if (g.take(x, y, current, value, true)) return true;
    }
    this.undoRecolor(undo);
    return g.take(x, y, current, value);
  }

  /**
   * Making room in the FLI-with-sprites formats: the unit's best showable colouring with the asked
   * pixel in its colour. Gives the colour the pixel took, or −1 when there is no room.
   */
  private makeRoomFli(x: number, y: number, value: number): number {
    const g = this.guard!;
    const fli = g.fli!;
    const w = this.pic.w;
    const i0 = y * w + x;
    const u = fli.unitOf(i0);
    if (u < 0) return -1;
    const pixels = fli.pixels(u);
    const shows = fli.canShow(i0, value);
    const askedHere = pixels.filter((p) => this.askedAt.has(p)).length;
    const neighbourAsked = fli.spr0Neighbors(u).some((n) => fli.pixels(n).some((p) => this.askedAt.get(p) === value));
    const cost = (p: number, c: number): number => {
      if (p === i0) return shows ? (c === value ? 0 : Infinity) : this.distance(value, c) + 1;
      const asked = this.askedAt.get(p);
      if (asked !== undefined && asked !== NO_EDIT) return c === asked ? 0 : this.distance(asked, c) + 1;
      const current = this.colorAt(p);
      if (c === current) return 0;
      const base = this.distance(current, c) + 1;
      if (this.outside(p)) return base * 1e9;
      if (this.painted.has(current)) return base * 1e6;
      const unedited = (this.pic.layer[p] ?? NO_EDIT) === NO_EDIT && !this.changes.has(p);
      if (!shows && unedited && (askedHere >= 2 || neighbourAsked)) return base * 0.001;
      return base;
    };
    const solved = fli.solve(u, cost);
    if (pixels.some((p, k) => this.outside(p) && solved[k] !== this.colorAt(p))) return -1;
    const undo: [number, number, number | undefined][] = [];
    pixels.forEach((p, k) => {
      if (p !== i0 && solved[k] !== this.colorAt(p)) this.recolor(p % w, Math.floor(p / w), solved[k]!, undo);
    });
    const got = solved[pixels.indexOf(i0)] ?? value;
    if (g.takeBlock([[x, y]], got, this.colorXY)) return got;
    this.undoRecolor(undo);
    return -1;
  }

  /**
   * The model to commit for an operation that paints many pixels at once: each cell reached keeps
   * the colours that lose least and every pixel takes its nearest colour the cell can have. Null
   * when there is nothing to plan (another mode, no guard, nothing recoloured or refused).
   */
  planned(): CellLimitModel | null {
    const g = this.guard;
    const rule = this.rule;
    if (this.mode !== "recolor" || !g || !rule || (this.recolored.size === 0 && this.refusedAsk.length === 0)) return null;
    const plan = new CellLimitModel(this.context, { mode: "allow", mask: this.mask });
    plan.origin = this;
    for (const [i, v] of this.bgAt) plan.bgAt.set(i, v);
    const w = this.pic.w;
    const original = (i: number) => currentColorOf(this.pic, i);
    // The last request of each pixel, without those that can never show there.
    const wanted = new Map<number, number>();
    const fresh = new CellGuard(this.pic, rule);
    for (const [i, v] of this.askedAt) {
      const x = i % w;
      const y = Math.floor(i / w);
      if (v !== NO_EDIT && !rule.fs && fresh.cost(x, y, original(i), v & 15) === "never") plan.refusedAsk.push([i, v & 15]);
      else wanted.set(i, v);
    }
    const target = (i: number) => {
      const v = wanted.get(i);
      return v === undefined ? original(i) : v === NO_EDIT ? (this.pic.base[i] ?? 0) & 15 : v & 15;
    };
    if (rule.fs) return this.plannedFli(plan, wanted, target, fresh);
    // The sprite formats' bitmaps and the shared rules: each refused request takes the nearest colour it can.
    if (rule.ks) return this.plannedSprites(this.settled(plan, wanted, target), wanted, target);
    if (rule.shared) return this.settled(plan, wanted, target);
    const cells = new Map<string, [number, number]>();
    for (const i of wanted.keys()) {
      const at = fresh.cellAt(i % w, Math.floor(i / w));
      if (at) cells.set(`${at[0]},${at[1]}`, at);
    }
    const outcome = new Map<number, number>();
    for (const [x0, y0] of cells.values()) {
      const pixels: number[] = [];
      for (let y = y0; y < Math.min(this.pic.h, y0 + fresh.cellH(y0)); y++) {
        for (let x = x0; x < Math.min(w, x0 + rule.cw); x++) pixels.push(y * w + x);
      }
      const free = fresh.freeAt(x0, y0);
      const counted = (i: number, c: number) => !(free & bit(c)) && rule.lineBg?.[Math.floor(i / w)] !== c;
      const present: number[] = [];
      const mustStay: number[] = [];
      for (const i of pixels) {
        const c = target(i);
        if (!counted(i, c)) continue;
        if (!present.includes(c)) present.push(c);
        if (this.outside(i) && !mustStay.includes(c)) mustStay.push(c);
      }
      let kept = present;
      if (present.length > rule.limit) {
        if (mustStay.length >= rule.limit) kept = mustStay;
        else {
          const others = present.filter((c) => !mustStay.includes(c));
          let best: number[] | null = null;
          let bestScore = Infinity;
          for (const extra of combinations(others, rule.limit - mustStay.length)) {
            const set = [...mustStay, ...extra];
            let score = 0;
            for (const i of pixels) score += this.nearestDistance(target(i), set, free, rule.lineBg?.[Math.floor(i / w)]);
            if (score < bestScore) {
              bestScore = score;
              best = set;
            }
          }
          kept = best ?? present;
        }
      }
      for (const i of pixels) {
        const c = target(i);
        if (!counted(i, c) || kept.includes(c) || this.outside(i)) continue;
        const lb = rule.lineBg?.[Math.floor(i / w)];
        const choices = [...kept, ...maskColors(free), ...(lb === undefined ? [] : [lb])];
        outcome.set(i, this.nearest(c, choices));
      }
    }
    for (const [i, v] of wanted) {
      const got = outcome.get(i);
      if (got === undefined) plan.changes.set(i, v === NO_EDIT ? v : v & 15);
      else {
        plan.changes.set(i, got === ((this.pic.base[i] ?? 0) & 15) && v === NO_EDIT ? NO_EDIT : got);
        plan.recolored.add(i);
      }
      plan.askedAt.set(i, v);
      plan.asked.push([i, v]);
    }
    for (const [i, got] of outcome) {
      if (wanted.has(i)) continue;
      plan.changes.set(i, got);
      plan.recolored.add(i);
    }
    return plan;
  }

  /** FLI with sprites: every unit a request reaches takes its best showable colouring. */
  private plannedFli(plan: CellLimitModel, wanted: Map<number, number>, target: (i: number) => number, fresh: CellGuard): CellLimitModel {
    const fli = fresh.fli!;
    const units = new Set<number>();
    for (const i of wanted.keys()) units.add(fli.unitOf(i));
    const outcome = new Map<number, number>();
    for (const u of units) {
      if (u < 0) continue;
      const pixels = fli.pixels(u);
      const solved = fli.solve(u, (p, c) => {
        const t = target(p);
        return c === t ? 0 : (this.distance(t, c) + 1) * (this.outside(p) ? 1e9 : 1);
      });
      // A unit that could only be shown by changing pixels outside the selection stays as it was.
      if (pixels.some((p, k) => this.outside(p) && solved[k] !== currentColorOf(this.pic, p))) {
        for (const p of pixels) if (wanted.has(p)) outcome.set(p, currentColorOf(this.pic, p));
        continue;
      }
      pixels.forEach((p, k) => {
        if (solved[k] !== target(p)) outcome.set(p, solved[k]!);
      });
    }
    for (const [i, v] of wanted) {
      const got = outcome.get(i);
      plan.askedAt.set(i, v);
      plan.asked.push([i, v]);
      if (got === undefined) plan.changes.set(i, v === NO_EDIT ? v : v & 15);
      else {
        plan.changes.set(i, got === ((this.pic.base[i] ?? 0) & 15) && v === NO_EDIT ? NO_EDIT : got);
        plan.recolored.add(i);
      }
    }
    for (const [i, got] of outcome) {
      if (wanted.has(i) || got === currentColorOf(this.pic, i)) continue;
      plan.changes.set(i, got);
      plan.recolored.add(i);
    }
    return plan;
  }

  /** Shared rules: each refused request takes the nearest colour the pixel can take. */
  private settled(plan: CellLimitModel, wanted: Map<number, number>, target: (i: number) => number): CellLimitModel {
    const w = this.pic.w;
    const guard = new CellGuard(this.pic, this.rule!);
    const current = (i: number) => {
      const v = plan.changes.get(i);
      return v === undefined ? currentColorOf(this.pic, i) : v === NO_EDIT ? (this.pic.base[i] ?? 0) & 15 : v;
    };
    const refused: number[] = [];
    for (const [i, v] of wanted) {
      const x = i % w;
      const y = Math.floor(i / w);
      plan.askedAt.set(i, v);
      plan.asked.push([i, v]);
      if (guard.take(x, y, current(i), target(i))) plan.changes.set(i, v === NO_EDIT ? v : v & 15);
      else refused.push(i);
    }
    for (const i of refused) {
      const x = i % w;
      const y = Math.floor(i / w);
      const asked = target(i);
      const order = Array.from({ length: 16 }, (_, c) => c).sort((a, b) => this.distance(asked, a) - this.distance(asked, b) || a - b);
      const c = order.find((k) => k === current(i) || guard.take(x, y, current(i), k, true));
      if (c === undefined) {
        plan.refusedAsk.push([i, asked]);
        continue;
      }
      plan.changes.set(i, c);
      if (c !== asked) plan.recolored.add(i);
    }
    return plan;
  }

  /**
   * Bitmap with sprites, after settling: each cell reached takes the colour set (of its most
   * frequent colours and those that must stay) that a fresh guard accepts and that is nearest to
   * what was asked; the settled result and the picture before are candidates too.
   */
  private plannedSprites(plan: CellLimitModel, wanted: Map<number, number>, target: (i: number) => number): CellLimitModel {
    const rule = this.rule!;
    const ks = rule.ks!;
    const w = this.pic.w;
    const fresh = new CellGuard(this.pic, rule);
    const before = (i: number) => currentColorOf(this.pic, i);
    const settledColor = (i: number) => {
      const v = plan.changes.get(i);
      return v === undefined ? before(i) : v === NO_EDIT ? (this.pic.base[i] ?? 0) & 15 : v & 15;
    };
    const spriteColors = (i: number) => {
      const s = ks.cover[i] ?? -1;
      return s < 0 ? [] : (ks.colors[s] ?? []);
    };
    const hiresUnder = (i: number) => {
      const s = ks.cover[i] ?? -1;
      return s >= 0 && ks.kinds[s] === "hires";
    };
    const cells = new Map<string, [number, number]>();
    for (const i of wanted.keys()) {
      const x = i % w;
      const y = Math.floor(i / w);
      if (fresh.inBorder(x, y)) continue;
      const at = fresh.cellAt(x, y);
      if (at) cells.set(`${at[0]},${at[1]}`, at);
    }
    for (const [x0, y0] of cells.values()) {
      const pixels: number[] = [];
      for (let y = y0; y < Math.min(this.pic.h, y0 + fresh.cellH(y0)); y++) {
        for (let x = x0; x < Math.min(w, x0 + rule.cw); x++) if (!fresh.inBorder(x, y)) pixels.push(y * w + x);
      }
      const free = fresh.freeAt(x0, y0);
      const counts = new Map<number, number>();
      const stay = new Set<number>();
      for (const i of pixels) {
        const c = target(i);
        if (this.outside(i)) stay.add(before(i));
        if (free & bit(c) || spriteColors(i).includes(c)) continue;
        counts.set(c, (counts.get(c) ?? 0) + 1);
      }
      const frequent = [...counts].sort((a, b) => b[1] - a[1] || a[0] - b[0]).slice(0, 8).map(([c]) => c);
      const pool = [...new Set([...frequent, ...stay])].filter((c) => !(free & bit(c)));
      const k = Math.min(rule.limit, pool.length);
      const assign = (set: number[]): Map<number, number> => {
        const out = new Map<number, number>();
        const done = new Set<number>();
        for (const i of pixels) {
          if (done.has(i)) continue;
          done.add(i);
          if (this.outside(i)) {
            out.set(i, before(i));
            continue;
          }
          const choices = (p: number) => {
            const own = [...set, ...maskColors(free), ...spriteColors(p)];
            // In the hires formats a pixel left out of the selection may take its sprite's colours.
            return ks.hires || !this.outside(p) ? own : [...set, ...maskColors(free)];
          };
          const x = i % w;
          const partner = i - x + (x ^ 1);
          const paired =
            !ks.hires && (x ^ 1) < w && pixels.includes(partner) && !done.has(partner) && !this.outside(partner) &&
            !(hiresUnder(i) && spriteColors(i).includes(target(i))) && !(hiresUnder(partner) && spriteColors(partner).includes(target(partner)));
          if (paired) {
            // A wide pixel is chosen as one: the colour nearest to both halves.
            done.add(partner);
            let best = -1;
            let bestD = Infinity;
            for (const c of choices(i).filter((c) => choices(partner).includes(c))) {
              const d = this.distance(target(i), c) + this.distance(target(partner), c);
              if (d < bestD) {
                bestD = d;
                best = c;
              }
            }
            const c = best < 0 ? target(i) : best;
            out.set(i, c);
            out.set(partner, c);
            continue;
          }
          out.set(i, this.nearest(target(i), choices(i)));
        }
        return out;
      };
      const accepts = (colors: Map<number, number>): boolean => {
        const list = pixels.map((i) => [i % w, Math.floor(i / w)] as [number, number]);
        const values = pixels.map((i) => colors.get(i) ?? before(i));
        const ok = fresh.takeMany(list, values, (x, y) => before(y * w + x), true);
        if (ok) pixels.forEach((i, n) => fresh.force(i % w, Math.floor(i / w), values[n]!, before(i)));
        return ok;
      };
      const score = (colors: Map<number, number>) => pixels.reduce((sum, i) => sum + this.distance(target(i), colors.get(i) ?? before(i)), 0);
      const candidates: Map<number, number>[] = [new Map(pixels.map((i) => [i, settledColor(i)])), new Map(pixels.map((i) => [i, before(i)]))];
      for (const set of combinations(pool, k)) if ([...stay].every((c) => free & bit(c) || set.includes(c))) candidates.push(assign(set));
      let best: Map<number, number> | null = null;
      let bestScore = Infinity;
      for (const candidate of candidates) {
        const sc = score(candidate);
        if (sc < bestScore && accepts(candidate)) {
          bestScore = sc;
          best = candidate;
        }
      }
      if (!best) continue;
      for (const i of pixels) {
        const c = best.get(i)!;
        const asked = wanted.get(i);
        if (c === before(i) && asked === undefined) {
          plan.changes.delete(i);
          continue;
        }
        plan.changes.set(i, asked === NO_EDIT && c === ((this.pic.base[i] ?? 0) & 15) ? NO_EDIT : c);
        if (asked === undefined ? c !== before(i) : c !== target(i)) plan.recolored.add(i);
        else plan.recolored.delete(i);
      }
      // Requests that the chosen colouring now shows are no longer refused.
      const shown = new Set(pixels.filter((i) => wanted.has(i) && best!.get(i) === target(i)));
      for (let n = plan.refusedAsk.length - 1; n >= 0; n--) if (shown.has(plan.refusedAsk[n]![0])) plan.refusedAsk.splice(n, 1);
    }
    // Border pixels go in only where the border shows them.
    for (const [i, v] of wanted) {
      const x = i % w;
      const y = Math.floor(i / w);
      if (!fresh.inBorder(x, y) || v === NO_EDIT) continue;
      const partner = (x ^ 1) < w ? i - x + (x ^ 1) : i;
      if (!fresh.borderShows(i, v & 15, settledColor(partner))) {
        plan.changes.delete(i);
        if (!plan.refusedAsk.some(([r]) => r === i)) plan.refusedAsk.push([i, v & 15]);
      }
    }
    return plan;
  }

  private nearestDistance(c: number, set: number[], free: number, lineBg: number | undefined): number {
    let best = Infinity;
    for (const k of [...set, ...maskColors(free), ...(lineBg === undefined ? [] : [lineBg])]) best = Math.min(best, this.distance(c, k));
    return best;
  }

  /** The recoloured pixels not asked for, and how many of them are the user's own. */
  outcome(): { recolored: number; hand: number } {
    let recolored = 0;
    let hand = 0;
    for (const i of this.recolored) {
      const asked = this.askedAt.get(i);
      if (asked !== undefined && asked === this.changes.get(i)) continue;
      recolored++;
      if ((this.pic.layer[i] ?? NO_EDIT) !== NO_EDIT || asked !== undefined) hand++;
    }
    return { recolored, hand };
  }
}

/** Every set of k of the items, in the order of their first items. */
function* combinations(items: number[], k: number, from = 0, chosen: number[] = []): Generator<number[]> {
  if (chosen.length === k) {
    yield [...chosen];
    return;
  }
  for (let i = from; i <= items.length - (k - chosen.length); i++) {
    chosen.push(items[i]!);
    yield* combinations(items, k, i + 1, chosen);
    chosen.pop();
  }
}

export const SPRITES_ONLY =
  "The sprite formats only: sprites placed, or sprite colors set, where they let what you paint show as painted";

/** The Cells control's tooltip: the rule's cell and the mode's own tooltip, or why there are no limits. */
export function cellsTitle(rule: CellRule | null, mode: CellMode, note: string): string {
  if (!rule) return note;
  const what = `${rule.what.charAt(0).toUpperCase()}${rule.what.slice(1)}.`;
  return `${what}\n${CELL_MODES.find((m) => m.value === mode)?.tip ?? ""}`;
}

/** Why a cell-limit mode can't be chosen now, or null. */
export function cellModeWhy(mode: CellMode, info: FormatInfo | undefined, rule: CellRule | null, note: string): string | null {
  if (!rule) return note;
  if (mode === "sprites" && !hasSprites(info)) return SPRITES_ONLY;
  return null;
}
