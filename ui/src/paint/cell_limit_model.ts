// What every paint tool draws into: the format's cell limits applied pixel by pixel under the
// chosen mode while a stroke is drawn, and the finished stroke sent as one paint request.

import { NO_EDIT as UNEDITED } from "../engine/document";
import { hasSprites } from "../engine/format_family";
import type { Settings } from "../engine/settings";
import type { FormatInfo } from "../engine/shell";
import type { Pic } from "../client/picture";
import { CellGuard } from "./cell_guard";
import { bit as bitOf, cellRule, currentColor as currentColorOf, maskColors, type CellRule } from "./cell_rules";
import { distanceTable } from "./color_distance";
import { hiresPairSet, outsideUnderSprites, plannedSprites, widePartner } from "./model/bitmap_sprites";
import { makeRoomFli, plannedFli, snapSet } from "./model/fli_sprites";
import type { BandGroup, MixedBand, ModelSteps, RecolorUndo } from "./model/steps";
import { chunkySet, tiedPixels } from "./model/tied_pixels";
import { applyLocally } from "./paint_edits";
import { PixelRequests, PixelValues } from "./pixel_values";

// Read for every pixel a model touches: held as the module's own constants, not looked up each time.
const NO_EDIT = UNEDITED;
const bit = bitOf;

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
  /** Collect sketch-layer changes: no cells, no palette. */
  sketch?: boolean;
}

/** What a model reads besides the picture. */
export interface ModelContext {
  pic: Pic;
  settings: Settings;
  info: FormatInfo | undefined;
}

const PAINTED_COST = 1e12;

export class CellLimitModel implements ModelSteps {
  readonly pic: Pic;
  readonly mode: CellMode;
  readonly rule: CellRule | null;
  readonly guard: CellGuard | null;
  readonly mask: Uint8Array | null;
  readonly changes: PixelValues;
  readonly asked = new PixelRequests();
  readonly askedAt: PixelValues;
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
  readonly band: MixedBand | null;
  readonly blocksDone = new Set<number>();
  readonly snaps: boolean;
  private readonly options: ModelOptions;
  private distances: Float64Array | null = null;
  /** The model this one was planned or replayed from. */
  origin: CellLimitModel | null = null;
  /** The number of the commit, from a counter shared by all models. */
  seq = 0;
  /** The mode came from the report's "Recolor + sprites" action. */
  fromAction = false;
  /** FLI + sprites, mode "sprites": sprite pixels painted in a colour their band could be given. */
  readonly bandGroups: BandGroup[] = [];
  /** Bands whose own colour the engine kept, with the colour the stroke asked for them, most shown first. */
  give: { band: number; color: number }[] = [];
  /** A sentence the report says in place of the note. */
  sayFull: string | null = null;
  private judged: CellGuard | null | undefined;

  constructor(
    readonly context: ModelContext,
    options: ModelOptions,
  ) {
    const { pic, settings, info } = context;
    this.pic = pic;
    this.changes = new PixelValues(pic.w * pic.h);
    this.askedAt = new PixelValues(pic.w * pic.h);
    this.mode = options.sketch ? "allow" : modeInForce(options.mode, info);
    this.rule = cellRule(pic, settings, info);
    this.guard = this.rule && (this.mode === "recolor" || this.mode === "keep") ? new CellGuard(pic, this.rule) : null;
    this.mask = options.mask && options.mask.length === pic.w * pic.h ? options.mask : null;
    this.cellsOption = options.cells;
    this.options = options;
    this.pairs = !!this.rule?.ks && !this.rule.ks.hires;
    const tied = tiedPixels(info, settings, pic.h);
    this.tie = tied.tie;
    this.band = tied.band;
    this.snaps = !!options.snap && !!this.rule?.fs;
  }

  judge(): CellGuard | null {
    if (this.judged === undefined) this.judged = this.guard ?? (this.rule ? new CellGuard(this.pic, this.rule) : null);
    return this.judged;
  }

  /** The requests to replay: `asked`, with each band group collapsed to the pixel the tool hit. */
  get replay(): [number, number][] {
    if (this.bandGroups.length === 0) return [...this.asked];
    const out: [number, number][] = [];
    let k = 0;
    for (const g of this.bandGroups) {
      for (; k < g.start; k++) out.push(this.asked.at(k)!);
      out.push([g.i, g.v]);
      k = g.end;
    }
    for (; k < this.asked.length; k++) out.push(this.asked.at(k)!);
    return out;
  }

  distance(a: number, b: number): number {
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

  colorXY = (x: number, y: number) => this.colorAt(y * this.pic.w + x);

  outside(i: number): boolean {
    if (this.mask === null || this.mask[i]) return false;
    return this.rule?.ks ? outsideUnderSprites(this, this.rule.ks, this.mask, i) : true;
  }

  private inPicture(x: number, y: number): boolean {
    return Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0 && x < this.pic.w && y < this.pic.h;
  }

  /** Offers one pixel; gives whether it went in (possibly with its cell recoloured). */
  set(x: number, y: number, value: number): boolean {
    if (!this.inPicture(x, y)) return false;
    const i = y * this.pic.w + x;
    if (this.outside(i)) return false;
    if (this.options.sketch) {
      this.record(i, value);
      this.changes.set(i, value);
      return true;
    }
    if (this.cellsOption) return this.setCell(x, y, value);
    if (value !== NO_EDIT && (value & 0x30 || this.pic.bgmark?.[i])) this.bgAt.set(i, value);
    const plain = value === NO_EDIT ? NO_EDIT : value & 15;
    if (this.snaps) {
      const snapped = snapSet(this, x, y, plain);
      if (snapped !== null) return snapped;
    }
    const band = this.band;
    if (band && (y < band.y0 || y >= band.y1)) return chunkySet(this, x, y, plain);
    if (this.rule?.ks?.hires && this.guard && plain !== NO_EDIT) {
      const taken = hiresPairSet(this, x, y, plain);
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
    return this.pairs ? widePartner(this, this.rule!.ks!, x, y) : null;
  }

  record(i: number, value: number): void {
    this.asked.add(i, value);
    this.askedAt.set(i, value);
    if (value !== NO_EDIT) this.painted.add(value);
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
  repaint(context: ModelContext, mode: CellMode, requests: Iterable<readonly [number, number]> = this.asked, keepSelection = true): CellLimitModel {
    const again = new CellLimitModel(context, { ...this.options, mode, mask: keepSelection ? this.mask : null });
    again.origin = this;
    const w = context.pic.w;
    for (const [i, v] of requests) again.set(i % w, Math.floor(i / w), this.bgAt.get(i) ?? v);
    return again;
  }

  snapshot(pixels: number[]): [number, number | undefined][] {
    return pixels.map((i) => [i, this.changes.get(i)]);
  }

  restore(saved: [number, number | undefined][]): void {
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
  single(x: number, y: number, value: number): boolean {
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
      const got = makeRoomFli(this, x, y, value);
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

  /** The block's pixels that may be offered: in the picture, inside the selection, not left out. */
  private blockPixels(pixels: readonly [number, number][], values: readonly number[]): { kept: [number, number][]; keptValues: number[] } {
    const kept: [number, number][] = [];
    const keptValues: number[] = [];
    pixels.forEach(([x, y], k) => {
      const v = values[k]!;
      if (v < 0 || !this.inPicture(x, y) || this.outside(y * this.pic.w + x)) return;
      kept.push([x, y]);
      keptValues.push(v);
    });
    return { kept, keptValues };
  }

  /** Books the block when the guard takes its changing pixels all together; else changes nothing. */
  private bookBlock(kept: readonly [number, number][], keptValues: readonly number[]): boolean {
    const guard = this.guard!;
    const w = this.pic.w;
    const changing: number[] = [];
    const plainPixels: [number, number][] = [];
    const plainColors: number[] = [];
    for (let k = 0; k < kept.length; k++) {
      const p = kept[k]!;
      const v = keptValues[k]!;
      if (this.valueAt(p[1] * w + p[0]) === v) continue;
      changing.push(k);
      if (v === NO_EDIT) continue;
      plainPixels.push(p);
      plainColors.push(v & 15);
    }
    if (!guard.takeMany(plainPixels, plainColors, this.colorXY)) return false;
    for (const k of changing) {
      const [x, y] = kept[k]!;
      const v = keptValues[k]!;
      const i = y * w + x;
      if (v === NO_EDIT) guard.force(x, y, this.colorAt(i), (this.pic.base[i] ?? 0) & 15);
      this.changes.set(i, v === NO_EDIT ? v : v & 15);
    }
    kept.forEach(([x, y], k) => {
      const i = y * this.pic.w + x;
      const v = keptValues[k]!;
      this.asked.add(i, v === NO_EDIT ? v : v & 15);
      this.askedAt.set(i, v);
      if (v !== NO_EDIT) this.painted.add(v & 15);
    });
    return true;
  }

  /** Offers many pixels as one block: all go in together, or each is offered alone. */
  paintBlock(pixels: readonly [number, number][], values: readonly number[]): boolean {
    const start = this.asked.length;
    const { kept, keptValues } = this.blockPixels(pixels, values);
    if (kept.length === 0) return false;
    const all255 = keptValues.every((v) => v === NO_EDIT);
    let ok = true;
    if (!this.guard || all255 || !this.bookBlock(kept, keptValues)) {
      kept.forEach(([x, y], k) => (ok = this.set1(x, y, keptValues[k]!) && ok));
    }
    this.blockRuns.push([start, this.asked.length]);
    return ok;
  }

  /** Offers many pixels as one block that the cells take whole or not at all (nothing is recoloured); gives whether it went in. */
  takeWhole(pixels: readonly [number, number][], values: readonly number[]): boolean {
    const start = this.asked.length;
    const { kept, keptValues } = this.blockPixels(pixels, values);
    if (kept.length === 0 || !this.guard || !this.bookBlock(kept, keptValues)) return false;
    this.blockRuns.push([start, this.asked.length]);
    return true;
  }

  private set1(x: number, y: number, value: number): boolean {
    const i = y * this.pic.w + x;
    if (value !== NO_EDIT && (value & 0x30 || this.pic.bgmark?.[i])) this.bgAt.set(i, value);
    return this.single(x, y, value === NO_EDIT ? value : value & 15);
  }

  // Making room (mode "recolor").

  nearest(c: number, choices: number[]): number {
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

  recolor(x: number, y: number, to: number, undo: RecolorUndo): void {
    const i = y * this.pic.w + x;
    const from = this.colorAt(i);
    undo.push([i, from, this.changes.get(i)]);
    this.guard!.force(x, y, from, to);
    this.changes.set(i, to);
    this.recolored.add(i);
  }

  undoRecolor(undo: RecolorUndo): void {
    for (const [i, from, value] of undo.reverse()) {
      const x = i % this.pic.w;
      const y = Math.floor(i / this.pic.w);
      this.guard!.force(x, y, this.colorAt(i), from);
      if (value === undefined) this.changes.delete(i);
      else this.changes.set(i, value);
      this.recolored.delete(i);
    }
  }

  /** The pixels of the cell of (x, y), row by row, as indices; null outside the cell grid. */
  private cellIndices(x: number, y: number): number[] | null {
    const g = this.guard!;
    const at = g.cellAt(x, y);
    if (!at) return null;
    const [x0, y0] = at;
    const w = this.pic.w;
    const out: number[] = [];
    for (let py = y0; py < Math.min(this.pic.h, y0 + g.cellH(y0)); py++) {
      for (let px = x0; px < Math.min(w, x0 + this.rule!.cw); px++) out.push(py * w + px);
    }
    return out;
  }

  /** Recolours each pixel not outside whose colour isn't kept (nor free of its cell) to its nearest kept one. */
  private flatten(pixels: readonly number[], keep: readonly number[], free: number, sprites: boolean, undo: RecolorUndo): void {
    const w = this.pic.w;
    const lineBg = this.rule!.lineBg;
    for (const i of pixels) {
      const c = this.colorAt(i);
      if (this.outside(i) || keep.includes(c) || (free & bit(c)) !== 0) continue;
      const px = i % w;
      const py = (i - px) / w;
      if (!sprites && this.guard!.counted(px, py, c) < 0) continue;
      this.recolor(px, py, this.nearestOf(c, keep, free, lineBg?.[py])!, undo);
    }
  }

  private makeRoom(x: number, y: number, value: number): boolean {
    const g = this.guard!;
    const rule = this.rule!;
    if (g.inBorder(x, y)) return false;
    const cell = this.cellIndices(x, y);
    if (!cell) return false;
    const w = this.pic.w;
    const i0 = y * w + x;
    const free = g.freeAt(x, y);
    const others = cell.filter((i) => i !== i0);
    // Colours present, in the order first met, and those that must stay.
    const order: number[] = [];
    const byColor: number[][] = [];
    let stay = 0;
    for (const i of others) {
      const c = this.colorAt(i);
      const px = i % w;
      if (free & bit(c) || g.counted(px, (i - px) / w, c) < 0) continue;
      const list = byColor[c];
      if (list) list.push(i);
      else {
        byColor[c] = [i];
        order.push(c);
      }
      if (this.outside(i)) stay |= bit(c);
    }
    let stayCount = 0;
    for (const c of order) if (stay & bit(c)) stayCount++;
    if (stayCount + (stay & bit(value) ? 0 : 1) > rule.limit && !(free & bit(value))) return false;
    const lineBg = rule.lineBg;
    const current = this.colorAt(i0);
    const hasValue = byColor[value] !== undefined;
    // The colours a dropped colour's pixels may take (the free ones come after them).
    const targetsWithout = (c: number) => {
      const out = order.filter((k) => k !== c);
      if (!hasValue) out.push(value);
      return out;
    };

    // Drop the colour that loses least.
    let bestC = -1;
    let bestCost = 0;
    for (const c of order) {
      if (c === value || stay & bit(c)) continue;
      const targets = targetsWithout(c);
      let cost = this.painted.has(c) ? PAINTED_COST : 0;
      // What a pixel loses hangs on its line's background alone: worked out once a background.
      const lossOn: number[] = [];
      for (const i of byColor[c]!) {
        const lb = lineBg?.[(i - (i % w)) / w];
        const loss = (lossOn[lb ?? 16] ??= this.distance(c, this.nearestOf(c, targets, free, lb)!) + 1);
        cost += loss;
      }
      if (bestC < 0 || cost < bestCost) {
        bestC = c;
        bestCost = cost;
      }
    }
    const undo: RecolorUndo = [];
    if (bestC >= 0) {
      const targets = targetsWithout(bestC);
      for (const i of byColor[bestC]!) {
        const px = i % w;
        const py = (i - px) / w;
        this.recolor(px, py, this.nearestOf(bestC, targets, free, lineBg?.[py])!, undo);
      }
      if (g.take(x, y, current, value, true)) return true;
    }
    // Flatten the cell to the new colour and its most frequent colours.
    const ranked = order.filter((c) => c !== value).sort((a, b) => byColor[b]!.length - byColor[a]!.length);
    for (let k = Math.min(rule.limit - 1, ranked.length); k >= 1; k--) {
      this.flatten(others, [value, ...ranked.slice(0, k)], free, false, undo);
      if (g.take(x, y, current, value, true)) return true;
    }
    // Flatten to the new colour and the free colours alone: the cell, its shared group, and in the
    // bitmap-with-sprites formats the cell with the pixels showing sprite colours too.
    const flattenings: { pixels: number[]; sprites: boolean }[] = [{ pixels: others, sprites: false }];
    if (rule.shared) {
      const group = g.groupOf(x, y).flatMap(([cx, cy]) => this.cellIndices(cx, cy) ?? []);
      flattenings.push({ pixels: group.filter((i) => i !== i0), sprites: false });
    }
    if (rule.ks) flattenings.push({ pixels: others, sprites: true });
    for (const { pixels, sprites } of flattenings) {
      this.flatten(pixels, [value], free, sprites, undo);
      if (g.take(x, y, current, value, true)) return true;
    }
    this.undoRecolor(undo);
    return g.take(x, y, current, value);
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
    const wanted = new PixelValues(w * this.pic.h);
    // Asked only where the cells are and what never goes in (the FLI guards count their own).
    const fresh = new CellGuard(this.pic, rule, false);
    this.askedAt.each((i, v) => {
      const x = i % w;
      const y = Math.floor(i / w);
      if (v !== NO_EDIT && !rule.fs && fresh.never(x, y, v & 15)) plan.refusedAsk.push([i, v & 15]);
      else wanted.set(i, v);
    });
    const target = (i: number) => {
      const v = wanted.get(i);
      return v === undefined ? original(i) : v === NO_EDIT ? (this.pic.base[i] ?? 0) & 15 : v & 15;
    };
    if (rule.fs) return plannedFli(this, plan, wanted, target, fresh);
    // The sprite formats' bitmaps and the shared rules: each refused request takes the nearest colour it can.
    if (rule.ks) return plannedSprites(this, this.settled(plan, wanted, target), wanted, target);
    if (rule.shared) return this.settled(plan, wanted, target);
    return this.plannedCells(plan, wanted, fresh);
  }

  /**
   * The plain cells' plan: each cell reached keeps the colours its targets lose least by (the
   * colours that must stay among them), and each target it can't keep takes its nearest kept one.
   */
  private plannedCells(plan: CellLimitModel, wanted: PixelValues, fresh: CellGuard): CellLimitModel {
    const rule = this.rule!;
    const { w, h } = this.pic;
    const { base, layer } = this.pic;
    const lineBg = rule.lineBg;
    // Each pixel's colour as planned: its last request, else its colour now.
    const targets = new Uint8Array(w * h);
    for (let i = 0; i < targets.length; i++) {
      const v = layer[i] ?? NO_EDIT;
      targets[i] = (v === NO_EDIT ? (base[i] ?? 0) : v) & 15;
    }
    // The cells reached, in the order of their first request.
    const cellSeen = new Uint8Array(fresh.ncx * fresh.ncy);
    const cells: number[] = [];
    wanted.each((i, v) => {
      targets[i] = v === NO_EDIT ? (base[i] ?? 0) & 15 : v & 15;
      const cell = fresh.cellOf(i % w, Math.floor(i / w));
      if (cell < 0 || cellSeen[cell]) return;
      cellSeen[cell] = 1;
      cells.push(cell);
    });
    // The colour each recoloured pixel takes, in the order decided: −1 where none, 16 where nothing was left to take.
    const outcome = new Int8Array(w * h).fill(-1);
    const decided: number[] = [];
    const pixels: number[] = [];
    const present: number[] = [];
    const mustStay: number[] = [];
    for (const cell of cells) {
      const x0 = (cell % fresh.ncx) * rule.cw;
      const y0 = fresh.cellTop(Math.floor(cell / fresh.ncx));
      pixels.length = 0;
      for (let y = y0; y < Math.min(h, y0 + fresh.cellH(y0)); y++) {
        for (let x = x0; x < Math.min(w, x0 + rule.cw); x++) pixels.push(y * w + x);
      }
      const free = fresh.freeAt(x0, y0);
      present.length = 0;
      mustStay.length = 0;
      for (const i of pixels) {
        const c = targets[i]!;
        if (free & bit(c) || lineBg?.[Math.floor(i / w)] === c) continue;
        if (!present.includes(c)) present.push(c);
        if (this.outside(i) && !mustStay.includes(c)) mustStay.push(c);
      }
      let kept = present;
      if (present.length > rule.limit) {
        if (mustStay.length >= rule.limit) kept = mustStay;
        else {
          kept = this.leastLoss(pixels, targets, present, mustStay, free) ?? present;
        }
      }
      for (const i of pixels) {
        const c = targets[i]!;
        const lb = lineBg?.[Math.floor(i / w)];
        if (free & bit(c) || lb === c || kept.includes(c) || this.outside(i)) continue;
        outcome[i] = this.nearestOf(c, kept, free, lb) ?? 16;
        decided.push(i);
      }
    }
    wanted.each((i, v) => {
      const got = outcome[i]!;
      if (got < 0 || got === 16) plan.changes.set(i, v === NO_EDIT ? v : v & 15);
      else {
        plan.changes.set(i, got === ((base[i] ?? 0) & 15) && v === NO_EDIT ? NO_EDIT : got);
        plan.recolored.add(i);
      }
      plan.askedAt.set(i, v);
      plan.asked.add(i, v);
    });
    for (const i of decided) {
      if (wanted.has(i)) continue;
      const got = outcome[i]!;
      // A cell that may keep no colour at all (a limit of 0) leaves no colour to take: kept as it always was.
      plan.changes.set(i, got === 16 ? (undefined as unknown as number) : got);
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
      plan.asked.add(i, v);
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
   * The colours a cell keeps that lose least: the must-stay colours and the best of the others, each
   * pixel scored by its distance to its nearest colour kept, free or its line's background, summed
   * in pixel order (the first of equal sums wins).
   */
  private leastLoss(pixels: readonly number[], targets: Uint8Array, present: readonly number[], mustStay: readonly number[], free: number): number[] | null {
    const w = this.pic.w;
    const lineBg = this.rule!.lineBg;
    const n = pixels.length;
    // Small lists, one a cell: plain arrays cost less to make than typed ones.
    const colors: number[] = [];
    // The distance to the line's background, Infinity where the line has none.
    const toLine: number[] = [];
    for (let k = 0; k < n; k++) {
      const i = pixels[k]!;
      const c = targets[i]!;
      const lb = lineBg?.[Math.floor(i / w)];
      colors.push(c);
      toLine.push(lb === undefined ? Infinity : this.distance(c, lb));
    }
    // Worked out for the colours the cell's pixels have alone.
    let seen = 0;
    for (let k = 0; k < n; k++) seen |= 1 << colors[k]!;
    const cellColors = maskColors(seen);
    // The distance to the nearest free or must-stay colour, then to the nearest of a set besides.
    const toKept: number[] = new Array<number>(16).fill(Infinity);
    for (const c of cellColors) for (const k of [...maskColors(free), ...mustStay]) toKept[c] = Math.min(toKept[c]!, this.distance(c, k));
    const nearest: number[] = new Array<number>(16).fill(Infinity);
    const others = present.filter((c) => !mustStay.includes(c));
    let best: number[] | null = null;
    let bestScore = Infinity;
    // Every set of `more` of the others, in the order of their first items (as `combinations` gives them).
    const more = this.rule!.limit - mustStay.length;
    if (more < 0 || more > others.length) return null;
    const pick = Array.from({ length: more }, (_, j) => j);
    for (;;) {
      for (const c of cellColors) {
        let d = toKept[c]!;
        for (const j of pick) d = Math.min(d, this.distance(c, others[j]!));
        nearest[c] = d;
      }
      let score = 0;
      // The terms are never negative: a sum that reaches the best can't beat it.
      for (let k = 0; k < n && score < bestScore; k++) score += Math.min(nearest[colors[k]!]!, toLine[k]!);
      if (score < bestScore) {
        bestScore = score;
        best = [...mustStay, ...pick.map((j) => others[j]!)];
      }
      let j = more - 1;
      while (j >= 0 && pick[j] === others.length - more + j) j--;
      if (j < 0) return best;
      pick[j]!++;
      for (let q = j + 1; q < more; q++) pick[q] = pick[q - 1]! + 1;
    }
  }

  /** `nearest` over the set, then the free colours, then the line's background (the first of equals). */
  private nearestOf(c: number, set: readonly number[], free: number, lineBg: number | undefined): number | undefined {
    let best: number | undefined;
    let bestD = Infinity;
    for (const k of set) {
      const d = this.distance(c, k);
      if (best === undefined || d < bestD) {
        bestD = d;
        best = k;
      }
    }
    for (let m = free & 0xffff; m !== 0; m &= m - 1) {
      const k = 31 - Math.clz32(m & -m);
      const d = this.distance(c, k);
      if (best === undefined || d < bestD) {
        bestD = d;
        best = k;
      }
    }
    if (lineBg !== undefined && (best === undefined || this.distance(c, lineBg) < bestD)) best = lineBg;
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
