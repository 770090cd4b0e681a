// The bookkeeping of a whole picture under a cell rule: the colour count of every cell, and whether
// a change keeps the picture within the rule.

import { NO_EDIT as UNEDITED } from "../engine/document";
import { bit as bitOf, maskColors, currentColor, popcount as popcountOf, showsSpriteColor, type CellRule, type RulePicture } from "./cell_rules";
import type { Cost, UnitGuard } from "./guard";
import { HiresSpriteGuard } from "./guards/bitmap_sprites";
import { FliSpriteGuard } from "./guards/fli_sprites";

// Read for every pixel booked: held as the module's own constants, not looked up each time.
const NO_EDIT = UNEDITED;
const bit = bitOf;
const popcount = popcountOf;

function subsetsUpTo(colors: number[], k: number): number[] {
  const out: number[] = [0];
  const walk = (from: number, mask: number, left: number) => {
    for (let i = from; i < colors.length; i++) {
      const m = mask | bit(colors[i]!);
      out.push(m);
      if (left > 1) walk(i + 1, m, left - 1);
    }
  };
  if (k > 0) walk(0, 0, k);
  return out;
}

export class CellGuard {
  readonly ncx: number;
  readonly ncy: number;
  /** Raised with every booked change. */
  ver = 0;
  private readonly counts: Int32Array;
  /** Each cell's colours present, kept with the counts. */
  private readonly masks: Uint16Array;
  private readonly badCache = new Map<number, number>();
  /** The sprite formats' own guard, which every question goes to. */
  private readonly units: UnitGuard | null;
  /** The FLI-with-sprites guard, which can also solve a unit's best colouring. */
  readonly fli: FliSpriteGuard | null;
  readonly hiresSprites: HiresSpriteGuard | null;

  constructor(
    readonly pic: RulePicture,
    readonly rule: CellRule,
    /** False for a guard asked only where cells are and what can never go in: its cells count nothing. */
    counting = true,
  ) {
    const { w, h } = pic;
    this.ncx = Math.floor(w / rule.cw);
    this.ncy = rule.merge !== undefined && rule.merge < h ? rule.merge / rule.ch + 1 : Math.floor(h / rule.ch);
    this.fli = rule.fs ? new FliSpriteGuard(pic, rule.fs) : null;
    this.hiresSprites = !rule.fs && rule.ks?.hires ? new HiresSpriteGuard(pic, rule.ks) : null;
    this.units = this.fli ?? this.hiresSprites;
    this.counts = new Int32Array(this.units ? 0 : this.ncx * this.ncy * 16);
    this.masks = new Uint16Array(this.units ? 0 : this.ncx * this.ncy);
    if (this.units || !counting) return;
    const { base, layer } = pic;
    const right = Math.min(w, this.ncx * rule.cw);
    for (let y = 0; y < h; y++) {
      const row = this.rowOf(y);
      if (row >= this.ncy) continue;
      const lineBg = rule.lineBg?.[y];
      for (let x = 0; x < right; x++) {
        const i = y * w + x;
        const v = layer[i] ?? NO_EDIT;
        const c = (v === NO_EDIT ? (base[i] ?? 0) : v) & 15;
        if (c === lineBg || (rule.ks && this.isSprites(i, c))) continue;
        const cell = row * this.ncx + Math.floor(x / rule.cw);
        this.counts[cell * 16 + c]!++;
        this.masks[cell]! |= 1 << c;
      }
    }
  }

  // Geometry.

  rowOf(line: number): number {
    const { merge, ch } = this.rule;
    if (merge !== undefined && merge < this.pic.h && line >= merge) return merge / ch;
    return Math.floor(line / ch);
  }

  cellTop(row: number): number {
    return row * this.rule.ch;
  }

  cellH(top: number): number {
    const { merge, ch } = this.rule;
    return merge !== undefined && top === merge && merge < this.pic.h ? this.pic.h - merge : ch;
  }

  /** The index of the cell holding (x, y), row by row; −1 outside the cell grid. */
  cellOf(x: number, y: number): number {
    return this.cellIndex(x, y);
  }

  private cellIndex(x: number, y: number): number {
    if (x < 0 || y < 0 || x >= this.pic.w || y >= this.pic.h) return -1;
    const cx = Math.floor(x / this.rule.cw);
    const cy = this.rowOf(y);
    if (cx >= this.ncx || cy >= this.ncy) return -1;
    return cy * this.ncx + cx;
  }

  /** The top-left pixel of the cell holding (x, y), or null outside the cell grid. */
  cellAt(x: number, y: number): [number, number] | null {
    const cell = this.cellIndex(x, y);
    if (cell < 0) return null;
    return [(cell % this.ncx) * this.rule.cw, this.cellTop(Math.floor(cell / this.ncx))];
  }

  inBorder(x: number, y: number): boolean {
    if (this.units) return this.units.inBorder(y * this.pic.w + x);
    const b = this.rule.border;
    return !!b && (x < b.x0 || x >= b.x1 || y < b.y0 || y >= b.y1);
  }

  limitAt(x: number, y: number): number {
    return this.inBorder(x, y) ? 0 : this.rule.limit;
  }

  freeAt(x: number, y: number): number {
    return this.inBorder(x, y) ? this.rule.border!.free : this.rule.free | this.spriteFree(x, y);
  }

  freeOn(x: number, y: number): number {
    const lb = this.rule.lineBg?.[y];
    return this.freeAt(x, y) | (lb === undefined ? 0 : bit(lb));
  }

  private spriteFree(x: number, y: number): number {
    return this.fli ? this.fli.sprAt(y * this.pic.w + x) : 0;
  }

  isSprites(i: number, c: number): boolean {
    return showsSpriteColor(this.rule.ks, i, c);
  }

  /** −1 when the pixel's colour takes no place (its line's background, its sprite's colour). */
  counted(x: number, y: number, c: number): number {
    if (this.rule.lineBg && this.rule.lineBg[y] === c) return -1;
    if (this.rule.ks && this.isSprites(y * this.pic.w + x, c)) return -1;
    return c & 15;
  }

  // Cell masks.

  private rawMask(cell: number): number {
    return this.masks[cell]!;
  }

  /** The colours present in the cell of (x, y), as if one pixel of `minus` became `plus` (−1: none). */
  all(x: number, y: number, minus = -1, plus = -1): number {
    const cell = this.cellIndex(x, y);
    if (cell < 0) return 0;
    const counts = this.units ? this.byCount(x, y) : null;
    let m = 0;
    for (let c = 0; c < 16; c++) {
      const n = (counts ? counts[c]! : this.counts[cell * 16 + c]!) - (c === minus ? 1 : 0) + (c === plus ? 1 : 0);
      if (n > 0) m |= 1 << c;
    }
    return m;
  }

  colors(x: number, y: number, minus = -1, plus = -1): number {
    return this.all(x, y, minus, plus) & ~this.freeAt(x, y);
  }

  private cellColors(cell: number): number {
    const x = (cell % this.ncx) * this.rule.cw;
    const y = this.cellTop(Math.floor(cell / this.ncx));
    return this.rawMask(cell) & ~this.freeAt(x, y);
  }

  private fits(mask: number): boolean {
    return this.rule.legal ? this.rule.legal(mask | this.rule.free) : popcount(mask) <= this.rule.limit;
  }

  overLimit(row: number, column: number): boolean {
    const sprites = this.fli ?? this.hiresSprites;
    if (sprites) {
      // The sprite formats' guards judge units: a cell clashes when its unit can't show as painted.
      const x = column * this.rule.cw;
      const y = this.cellTop(row);
      if (x >= this.pic.w || y >= this.pic.h) return false;
      return sprites.badness(sprites.unitOf(y * this.pic.w + x)) > 0;
    }
    const cell = row * this.ncx + column;
    return cell >= 0 && cell < this.ncx * this.ncy && !this.fits(this.cellColors(cell));
  }

  // Shared groups.

  private groupCells(cell: number): number[] {
    const r = this.rule.shared;
    const cx = cell % this.ncx;
    const k = Math.floor(Math.floor(cell / this.ncx) / r);
    const out: number[] = [];
    for (let row = k * r; row < Math.min(this.ncy, k * r + r); row++) out.push(row * this.ncx + cx);
    return out;
  }

  /** The top-left pixels of the cells of the shared group holding (x, y); the cell alone without sharing. */
  groupOf(x: number, y: number): [number, number][] {
    const cell = this.cellIndex(x, y);
    if (cell < 0) return [];
    const cells = this.rule.shared ? this.groupCells(cell) : [cell];
    return cells.map((c) => [(c % this.ncx) * this.rule.cw, this.cellTop(Math.floor(c / this.ncx))]);
  }

  private groupFits(cell: number): boolean {
    const { limit, nShared } = this.rule;
    const masks = this.groupCells(cell).map((c) => this.cellColors(c));
    const union = masks.reduce((a, b) => a | b, 0);
    for (const s of subsetsUpTo(maskColors(union), nShared)) {
      if (masks.every((m) => popcount(m & ~s) <= limit - nShared)) return true;
    }
    return false;
  }

  /** The colours the badline cell of a column's group may take as the line's one background. */
  private badlineCandidates(cell: number): number {
    const key = cell;
    const cached = this.badCache.get(key);
    if (cached !== undefined) return cached;
    const { limit, nShared } = this.rule;
    const cells = this.groupCells(cell);
    const masks = cells.map((c) => this.cellColors(c));
    const union = masks.reduce((a, b) => a | b, 0);
    let out = 0;
    for (const s of subsetsUpTo(maskColors(union), nShared)) {
      if (!masks.slice(1).every((m) => popcount(m & ~s) <= limit - nShared)) continue;
      const first = (masks[0] ?? 0) & ~s;
      if (first === 0) out = 0xffff;
      else if (popcount(first) === 1) out |= first;
    }
    this.badCache.set(key, out);
    return out;
  }

  private badlineFirstCell(cell: number): number {
    return this.groupCells(cell)[0]!;
  }

  private badlineCommon(cell: number): number {
    const first = this.badlineFirstCell(cell);
    const row = Math.floor(first / this.ncx);
    let common = 0xffff;
    for (let cx = 0; cx < this.ncx; cx++) common &= this.badlineCandidates(row * this.ncx + cx);
    return common;
  }

  private dropBadlineCache(cell: number): void {
    this.badCache.delete(this.badlineFirstCell(cell));
  }

  // Booking.

  private book(x: number, y: number, from: number, to: number): void {
    const cell = this.cellIndex(x, y);
    if (cell < 0) return;
    const a = this.counted(x, y, from);
    const b = this.counted(x, y, to);
    if (a === b) return;
    if (a >= 0 && --this.counts[cell * 16 + a]! === 0) this.masks[cell]! &= ~(1 << a);
    if (b >= 0 && this.counts[cell * 16 + b]!++ === 0) this.masks[cell]! |= 1 << b;
    this.ver++;
    if (this.rule.badline) this.dropBadlineCache(cell);
  }

  /** Books a change without any test. */
  force(x: number, y: number, from: number, to: number): void {
    if (this.units) {
      if (x >= 0 && y >= 0 && x < this.pic.w && y < this.pic.h) this.units.force(y * this.pic.w + x, to & 15);
      this.ver++;
      return;
    }
    this.book(x, y, from & 15, to & 15);
  }

  private cellState(cell: number) {
    const mask = this.cellColors(cell);
    return {
      n: popcount(mask),
      fits: this.fits(mask),
      group: this.rule.shared ? this.groupFits(cell) : true,
      bad: this.rule.badline ? this.badlineCandidates(this.badlineFirstCell(cell)) : 0,
      common: this.rule.badline ? this.badlineCommon(cell) : 0,
    };
  }

  private passes(x: number, y: number, cell: number, before: ReturnType<CellGuard["cellState"]>, strict: boolean): boolean {
    const after = this.cellState(cell);
    // Border pixels were tested against the border's colours before booking.
    if (this.inBorder(x, y)) return true;
    let ok: boolean;
    if (this.rule.legal) ok = after.fits || (!strict && !before.fits && after.n <= before.n);
    else ok = after.n <= this.rule.limit || (!strict && after.n <= before.n);
    if (!ok) return false;
    if (this.rule.shared && !(after.group || (!strict && !before.group))) return false;
    if (this.rule.badline) {
      if (!(after.bad !== 0 || (!strict && before.bad === 0))) return false;
      if (!(after.common !== 0 || (!strict && before.common === 0))) return false;
    }
    return true;
  }

  /** Accepts or refuses one pixel change; an accepted change is booked. */
  take(x: number, y: number, from: number, to: number, strict = false): boolean {
    if (this.units) return this.unitsTake([[x, y]], [to & 15], strict, "one");
    const cell = this.cellIndex(x, y);
    if (cell < 0) return true;
    from &= 15;
    to &= 15;
    const a = this.counted(x, y, from);
    const b = this.counted(x, y, to);
    if (this.inBorder(x, y)) {
      if (b < 0 || this.freeAt(x, y) & bit(to)) {
        this.book(x, y, from, to);
        return true;
      }
      return false;
    }
    if (a === b && !strict) return true;
    if (!this.rule.shared && !this.rule.badline) return this.takeInCell(x, y, cell, from, to, strict);
    const before = this.cellState(cell);
    this.book(x, y, from, to);
    if (this.passes(x, y, cell, before, strict)) return true;
    this.book(x, y, to, from);
    return false;
  }

  /** `take` where a cell answers for itself alone (no shared colours, no badlines), off the border. */
  private takeInCell(x: number, y: number, cell: number, from: number, to: number, strict: boolean): boolean {
    const before = this.cellColors(cell);
    this.book(x, y, from, to);
    if (this.cellPasses(before, this.cellColors(cell), strict)) return true;
    this.book(x, y, to, from);
    return false;
  }

  /** Whether a lone cell that held the colours `before` may hold those `after` (`passes` for such a cell). */
  private cellPasses(before: number, after: number, strict: boolean): boolean {
    const n = popcount(after);
    return this.rule.legal
      ? this.fits(after) || (!strict && !this.fits(before) && n <= popcount(before))
      : n <= this.rule.limit || (!strict && n <= popcount(before));
  }

  /** One change of many pixels, accepted or refused as a whole. */
  takeMany(pixels: readonly [number, number][], colors: readonly number[], colorOf: (x: number, y: number) => number, strict = false): boolean {
    if (this.units) return this.unitsTake(pixels, colors.map((c) => c & 15), strict, "each");
    if (pixels.some(([x, y], k) => this.inBorder(x, y) && !(this.freeAt(x, y) & bit(colors[k]!)))) return false;
    if (!this.rule.shared && !this.rule.badline) return this.takeManyInCells(pixels, colors, colorOf, strict);
    const cells = new Map<number, { x: number; y: number; before: ReturnType<CellGuard["cellState"]> }>();
    for (const [x, y] of pixels) {
      const cell = this.cellIndex(x, y);
      if (cell >= 0 && !cells.has(cell)) cells.set(cell, { x, y, before: this.cellState(cell) });
    }
    const from = pixels.map(([x, y]) => colorOf(x, y) & 15);
    pixels.forEach(([x, y], k) => this.book(x, y, from[k]!, colors[k]! & 15));
    for (const [cell, { x, y, before }] of cells) {
      if (!this.passes(x, y, cell, before, strict)) {
        pixels.forEach(([px, py], k) => this.book(px, py, colors[k]! & 15, from[k]!));
        return false;
      }
    }
    return true;
  }

  /** `takeMany` where each cell answers for itself alone: its colours before, then after all are booked. */
  private takeManyInCells(pixels: readonly [number, number][], colors: readonly number[], colorOf: (x: number, y: number) => number, strict: boolean): boolean {
    // Each cell met, with the first of its pixels and its colours before.
    const slot = new Map<number, number>();
    const cells: number[] = [];
    const firsts: number[] = [];
    const before: number[] = [];
    for (let k = 0; k < pixels.length; k++) {
      const [x, y] = pixels[k]!;
      const cell = this.cellIndex(x, y);
      if (cell < 0 || slot.has(cell)) continue;
      slot.set(cell, cells.length);
      cells.push(cell);
      firsts.push(k);
      before.push(this.cellColors(cell));
    }
    const from = pixels.map(([x, y]) => colorOf(x, y) & 15);
    for (let k = 0; k < pixels.length; k++) this.book(pixels[k]![0], pixels[k]![1], from[k]!, colors[k]! & 15);
    for (let j = 0; j < cells.length; j++) {
      const [x, y] = pixels[firsts[j]!]!;
      // Border pixels were tested against the border's colours before booking.
      if (this.inBorder(x, y) || this.cellPasses(before[j]!, this.cellColors(cells[j]!), strict)) continue;
      for (let k = 0; k < pixels.length; k++) this.book(pixels[k]![0], pixels[k]![1], colors[k]! & 15, from[k]!);
      return false;
    }
    return true;
  }

  /** Many pixels to one colour, taken one by one; at the first refusal those taken are booked back. */
  takeBlock(pixels: readonly [number, number][], color: number, colorOf: (x: number, y: number) => number, strict = false): boolean {
    if (this.units) return this.unitsTake(pixels, pixels.map(() => color & 15), strict, "all");
    const done: [number, number, number][] = [];
    for (const [x, y] of pixels) {
      const from = colorOf(x, y) & 15;
      if (!this.take(x, y, from, color, strict)) {
        for (const [dx, dy, df] of done.reverse()) this.book(dx, dy, color & 15, df);
        return false;
      }
      done.push([x, y, from]);
    }
    return true;
  }

  private unitsTake(pixels: readonly [number, number][], colors: readonly number[], strict: boolean, how: "one" | "each" | "all"): boolean {
    const w = this.pic.w;
    const list: number[] = [];
    const values: number[] = [];
    pixels.forEach(([x, y], k) => {
      if (x < 0 || y < 0 || x >= w || y >= this.pic.h) return;
      list.push(y * w + x);
      values.push(colors[k]!);
    });
    if (list.length === 0) return true;
    const units = this.units!;
    const ok =
      how === "one" ? units.take(list[0]!, values[0]!, strict)
      : how === "all" ? units.takeAll(list, values[0]!, strict)
      : units.takeEach(list, values, strict);
    if (ok) this.ver++;
    return ok;
  }

  /** Both pixels of a wide pixel (the hires-with-sprites guard). */
  takePair(x: number, y: number, color: number, strict = false): boolean {
    if (!this.hiresSprites) return this.take(x, y, this.colorAtGuard(x, y), color, strict);
    const ok = this.hiresSprites.takePair(y * this.pic.w + x, color & 15, strict);
    if (ok) this.ver++;
    return ok;
  }

  /** Whether the border shows the colour at a pixel, its wide pixel's partner in the pair colour. */
  borderShows(i: number, color: number, pairColor: number): boolean {
    if (this.hiresSprites) return this.hiresSprites.showable(i, color, pairColor);
    const x = i % this.pic.w;
    const y = Math.floor(i / this.pic.w);
    return !this.inBorder(x, y) || (this.freeAt(x, y) & bit(color)) !== 0 || this.isSprites(i, color);
  }

  private colorAtGuard(x: number, y: number): number {
    return currentColor(this.pic, y * this.pic.w + x);
  }

  /** The cost of painting many pixels in one colour (a whole sprite pixel). */
  costMany(pixels: readonly [number, number][], to: number): Cost {
    if (!this.units) return pixels.length ? this.cost(pixels[0]![0], pixels[0]![1], this.colorAtGuard(pixels[0]![0], pixels[0]![1]), to) : "free";
    return this.units.cost(pixels.map(([x, y]) => y * this.pic.w + x), to & 15);
  }

  /** The cost that doesn't hang on what the cell holds: "free", "never", or null when it does. */
  private fixedCost(x: number, y: number, to: number): Cost | null {
    if (this.cellIndex(x, y) < 0) return "free";
    if (this.inBorder(x, y)) return this.freeAt(x, y) & bit(to) || this.isSprites(y * this.pic.w + x, to) ? "free" : "never";
    if (this.counted(x, y, to) < 0 || this.freeAt(x, y) & bit(to)) return "free";
    if (this.rule.legal && !this.rule.legal(this.rule.free | bit(to))) return "never";
    return null;
  }

  /** Whether the pixel can never take the colour, whatever its cell holds (a cost of "never"); books nothing. */
  never(x: number, y: number, to: number): boolean {
    if (this.units) return this.cost(x, y, to, to) === "never";
    return this.fixedCost(x, y, to) === "never";
  }

  cost(x: number, y: number, from: number, to: number): Cost {
    if (this.units) return x < 0 || y < 0 || x >= this.pic.w || y >= this.pic.h ? "free" : this.units.cost([y * this.pic.w + x], to & 15);
    const fixed = this.fixedCost(x, y, to);
    if (fixed !== null) return fixed;
    const cell = this.cellIndex(x, y);
    const mask = this.cellColors(cell);
    if (!this.fits(mask)) {
      // Free when the colour is among the cell's `limit` most counted (the lower colour first on equal counts).
      const t = to & 15;
      if (!(mask & bit(t))) return "full";
      const n = this.counts[cell * 16 + t]!;
      let ahead = 0;
      for (let m = mask & ~bit(t); m !== 0; m &= m - 1) {
        const c = 31 - Math.clz32(m & -m);
        const k = this.counts[cell * 16 + c]!;
        if (k > n || (k === n && c < t)) ahead++;
      }
      return ahead < this.rule.limit ? "free" : "full";
    }
    if (mask & bit(to) || (from & 15) === (to & 15)) return "free";
    const ver = this.ver;
    if (!this.take(x, y, from, to)) return "full";
    if (this.ver !== ver) this.book(x, y, to & 15, from & 15);
    return "room";
  }

  /** How many pixels of each colour the cell of (x, y) counts. */
  byCount(x: number, y: number): number[] {
    const cell = this.cellIndex(x, y);
    if (cell < 0) return new Array(16).fill(0);
    if (this.units) {
      // The sprite formats' guards keep colours, not counts: count the cell's pixels.
      const out = new Array<number>(16).fill(0);
      const [x0, y0] = this.cellAt(x, y)!;
      const colors = (this.fli ?? this.hiresSprites)!.colors;
      for (let py = y0; py < Math.min(this.pic.h, y0 + this.cellH(y0)); py++) {
        for (let px = x0; px < Math.min(this.pic.w, x0 + this.rule.cw); px++) out[colors[py * this.pic.w + px]!]!++;
      }
      return out;
    }
    return Array.from(this.counts.subarray(cell * 16, cell * 16 + 16));
  }
}
