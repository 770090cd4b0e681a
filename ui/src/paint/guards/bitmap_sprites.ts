// The guard of the hires bitmap-with-sprites formats: 8 × 8 cells of two colours with the sprites
// behind, whose colours are free over them, and the open borders' leaking background. It keeps its
// own copy of the colours and judges a change by a unit's badness, which may not grow.

import { bit, maskColors, currentColor, type RulePicture, type SpriteCover } from "../cell_rules";
import type { Cost, UnitGuard } from "../guard";

/** Hires bitmap with sprites behind: 8 × 8 cells of two colours, the sprites' colours free over them. */
export class HiresSpriteGuard implements UnitGuard {
  readonly colors: Uint8Array;
  private readonly w: number;
  private readonly h: number;
  private readonly across: number;
  private readonly sides: boolean;
  private readonly lastColumn: number;
  /** The unit that judges each pixel: its own cell, or for a side-border pixel the cell whose colour leaks there. */
  private readonly judgeOf: Int32Array;
  private readonly judged = new Map<number, number[]>();
  private readonly bad = new Map<number, number>();
  private readonly cellCache = new Map<number, [number, number]>();

  constructor(
    pic: RulePicture,
    private readonly ks: SpriteCover,
  ) {
    this.w = pic.w;
    this.h = pic.h;
    this.across = Math.ceil(pic.w / 8);
    this.colors = new Uint8Array(pic.w * pic.h);
    for (let i = 0; i < this.colors.length; i++) this.colors[i] = currentColor(pic, i);
    this.sides = ks.columns[0] > 0 || ks.columns[1] < pic.w;
    this.lastColumn = Math.floor((ks.columns[1] - 1) / 8);
    this.judgeOf = new Int32Array(pic.w * pic.h);
    for (let i = 0; i < this.colors.length; i++) {
      const u = this.leakCell(i) ?? this.unitOf(i);
      this.judgeOf[i] = u;
      let list = this.judged.get(u);
      if (!list) this.judged.set(u, (list = []));
      list.push(i);
    }
  }

  unitOf(i: number): number {
    const x = i % this.w;
    const y = Math.floor(i / this.w);
    return Math.floor(y / 8) * this.across + Math.floor(x / 8);
  }

  inBorder(i: number): boolean {
    const x = i % this.w;
    const y = Math.floor(i / this.w);
    const { window, columns } = this.ks;
    return y < window[0] || y >= window[1] || x < columns[0] || x >= columns[1];
  }

  /** The cell whose background shows at a side-border pixel, or null (the border shows black there). */
  private leakCell(i: number): number | null {
    if (!this.sides || !this.inBorder(i)) return null;
    const x = i % this.w;
    const y = Math.floor(i / this.w);
    const { window, columns } = this.ks;
    if (y < window[0] || y >= window[1]) return null;
    // The right border shows the last column's cell of its line, the left border the one of the line above.
    const line = x >= columns[1] ? y : x < columns[0] ? y - 1 : -1;
    if (line < window[0]) return null;
    return Math.floor(line / 8) * this.across + this.lastColumn;
  }

  private sprite(i: number): number {
    return this.ks.cover[i] ?? -1;
  }

  private spriteColors(i: number): number {
    const s = this.sprite(i);
    return s < 0 ? 0 : (this.ks.colors[s] ?? []).reduce((m, c) => m | bit(c), 0);
  }

  private multi(i: number): boolean {
    const s = this.sprite(i);
    return s >= 0 && this.ks.kinds[s] === "mc";
  }

  /** Whether a pixel shows a colour of the sprite covering it. */
  mine(i: number): boolean {
    return (this.spriteColors(i) & bit(this.colors[i]!)) !== 0;
  }

  has(i: number, c: number): boolean {
    return this.colors[i] === (c & 15);
  }

  private partner(i: number): number {
    const x = i % this.w;
    const p = x ^ 1;
    return p < this.w ? i - x + p : -1;
  }

  private cellPixels(u: number): number[] {
    const x0 = (u % this.across) * 8;
    const y0 = Math.floor(u / this.across) * 8;
    const out: number[] = [];
    for (let y = y0; y < Math.min(this.h, y0 + 8); y++) for (let x = x0; x < Math.min(this.w, x0 + 8); x++) out.push(y * this.w + x);
    return out;
  }

  /** The two colours the cell's bitmap uses: the foreground (1-bits, in front) and the 0-bits' colour. */
  cellColors(u: number): [number, number] {
    const cached = this.cellCache.get(u);
    if (cached) return cached;
    const first = new Array<number>(16).fill(0);
    const second = new Array<number>(16).fill(0);
    const border = new Array<number>(16).fill(0);
    const all = new Array<number>(16).fill(0);
    const inside = this.cellPixels(u).filter((i) => !this.inBorder(i));
    for (const i of inside) {
      const c = this.colors[i]!;
      all[c]!++;
      if (!this.mine(i)) first[c]!++;
      if (this.multi(i)) {
        const p = this.partner(i);
        if (p < 0 || this.sprite(p) !== this.sprite(i)) continue;
        const mp = this.mine(p);
        if (this.mine(i) !== mp && !this.mine(i)) second[c]! += 1;
        else if (this.mine(i) && mp && this.colors[p] !== c) second[c]! += 0.5;
      }
    }
    const leaks = (this.judged.get(u) ?? []).filter((i) => this.inBorder(i) && this.judgeOf[i] === u && this.leakCell(i) === u);
    for (const i of leaks) {
      const c = this.colors[i]!;
      all[c]!++;
      if (!this.mine(i)) {
        first[c]!++;
        border[c]!++;
      }
    }
    const ranked = (t: number[]) =>
      Array.from({ length: 16 }, (_, c) => c)
        .filter((c) => t[c]! > 0)
        .sort((a, b) => t[b]! - t[a]! || a - b);
    const taken = ranked(first).slice(0, 2);
    for (const c of ranked(second)) if (taken.length < 2 && !taken.includes(c)) taken.push(c);
    if (taken.length === 0) taken.push(ranked(all)[0] ?? 0);
    let pair: [number, number] = [taken[0]!, taken[1] ?? taken[0]!];
    const [a, b] = pair;
    if (a !== b) {
      if (leaks.length > 0) {
        if (border[b]! + second[a]! < border[a]! + second[b]!) pair = [b, a];
      } else if (second[b]! > second[a]!) pair = [b, a];
    }
    this.cellCache.set(u, pair);
    return pair;
  }

  /** The colour the border shows at a border pixel: the leaking cell's 0-bits colour, else black. */
  borderBg(i: number): number {
    const leak = this.leakCell(i);
    return leak === null ? 0 : this.cellColors(leak)[1];
  }

  /** Bad pixels among a set judged against allowed colours; multicolour sprite pixels go in pairs. */
  private judgeSet(pixels: readonly number[], allowed: (i: number) => number, front: number): number {
    let bad = 0;
    const seen = new Set<number>();
    const set = new Set(pixels);
    for (const i of pixels) {
      if (seen.has(i)) continue;
      seen.add(i);
      if (!this.multi(i)) {
        if (!(allowed(i) & bit(this.colors[i]!)) && this.colors[i] !== front) bad++;
        continue;
      }
      const p = this.partner(i);
      const pairPixels = p >= 0 && set.has(p) && this.sprite(p) === this.sprite(i) ? [i, p] : [i];
      for (const q of pairPixels) seen.add(q);
      // Both pixels are the foreground, or else one colour the wide sprite pixel or the 0-bits show.
      const rest = pairPixels.filter((q) => this.colors[q] !== front);
      if (rest.length === 0) continue;
      let least = rest.length;
      for (const a of maskColors(allowed(i))) least = Math.min(least, rest.filter((q) => this.colors[q] !== a).length);
      bad += least;
    }
    return bad;
  }

  badness(u: number): number {
    const cached = this.bad.get(u);
    if (cached !== undefined) return cached;
    const pixels = this.judged.get(u) ?? [];
    const inside = pixels.filter((i) => !this.inBorder(i));
    const edge = pixels.filter((i) => this.inBorder(i));
    let bad = 0;
    if (inside.length > 0 || edge.some((i) => this.leakCell(i) === u)) {
      const [f, b] = this.cellColors(u);
      bad += this.judgeSet(inside, (i) => bit(b) | this.spriteColors(i), f);
      bad += this.judgeSet(edge, (i) => bit(this.leakCell(i) === u ? b : 0) | this.spriteColors(i), -1);
    } else {
      bad += this.judgeSet(edge, (i) => bit(0) | this.spriteColors(i), -1);
    }
    this.bad.set(u, bad);
    return bad;
  }

  /** Whether the colour can show at a pixel, with its wide pixel's partner in the pair colour. */
  showable(i: number, c: number, pairColor: number): boolean {
    c &= 15;
    if (this.inBorder(i)) {
      const bg = this.borderBg(i);
      const spr = this.spriteColors(i);
      if (this.multi(i)) return (c === bg || (spr & bit(c)) !== 0) && (pairColor & 15) === c;
      return c === bg || (spr & bit(c)) !== 0;
    }
    const [f, b] = this.cellColors(this.unitOf(i));
    return c === f || c === b || (this.spriteColors(i) & bit(c)) !== 0;
  }

  force(i: number, to: number): void {
    if (i < 0 || i >= this.colors.length) return;
    this.colors[i] = to & 15;
    const u = this.judgeOf[i]!;
    this.bad.delete(u);
    this.cellCache.delete(u);
    // A last-column cell's colour leaks into the border, whose pixels it judges itself.
    const own = this.unitOf(i);
    if (own !== u) {
      this.bad.delete(own);
      this.cellCache.delete(own);
    }
  }

  private judge(pixels: readonly number[], colors: readonly number[], strict: boolean): boolean {
    const list = pixels.map((i, k) => [i, colors[k]! & 15] as const).filter(([i]) => i >= 0 && i < this.colors.length);
    const units = new Map<number, number>();
    for (const [i] of list) {
      const u = this.judgeOf[i]!;
      if (!units.has(u)) units.set(u, this.badness(u));
    }
    const before = list.map(([i]) => this.colors[i]!);
    for (const [i, c] of list) this.force(i, c);
    const ok = [...units].every(([u, was]) => {
      const now = this.badness(u);
      return now === 0 || (!strict && now <= was);
    });
    if (!ok) list.forEach(([i], k) => this.force(i, before[k]!));
    return ok;
  }

  take(i: number, to: number, strict: boolean): boolean {
    return this.judge([i], [to], strict);
  }

  /** Both pixels of a wide pixel. */
  takePair(i: number, to: number, strict: boolean): boolean {
    const p = this.partner(i);
    return this.judge(p < 0 ? [i] : [i, p], p < 0 ? [to] : [to, to], strict);
  }

  takeAll(pixels: readonly number[], to: number, strict: boolean): boolean {
    return this.judge(pixels, pixels.map(() => to), strict);
  }

  /** Each cell judged by itself; a change that touches the border is refused. */
  takeEach(pixels: readonly number[], colors: readonly number[], strict: boolean): boolean {
    if (pixels.some((i) => this.inBorder(i))) return false;
    return this.judge(pixels, colors, strict);
  }

  cost(pixels: readonly number[], to: number): Cost {
    to &= 15;
    const list = pixels.filter((i) => i >= 0 && i < this.colors.length);
    if (list.length === 0 || list.every((i) => this.colors[i] === to)) return "free";
    if (list.some((i) => this.inBorder(i) && to !== this.borderBg(i) && !(this.spriteColors(i) & bit(to)))) return "never";
    const u = this.unitOf(list[0]!);
    const [f, b] = this.cellColors(u);
    const free = to === f || to === b || list.every((i) => (this.spriteColors(i) & bit(to)) !== 0);
    const saved = list.map((i) => this.colors[i]!);
    if (!this.takeAll(list, to, false)) return "full";
    list.forEach((i, k) => this.force(i, saved[k]!));
    return free ? "free" : "room";
  }
}
