// The guards of the formats whose sprites a colour count per cell cannot describe: FLI with sprites
// (sprite 0 alone at the left, bands of sprite colours elsewhere) and hires bitmaps with sprites
// behind. Each keeps its own copy of the colours and judges a change by a unit's badness, which
// may not grow.

import type { Cost } from "./cell_guard";
import { bit, currentColor, popcount, type FliSpriteMasks, type RulePicture, type SpriteCover } from "./cell_rules";

export interface UnitGuard {
  take(x: number, y: number, to: number, strict: boolean): boolean;
  takeEach(pixels: readonly [number, number][], colors: readonly number[], strict: boolean): boolean;
  force(x: number, y: number, to: number): void;
  cost(x: number, y: number, to: number): Cost;
  inBorder(x: number, y: number): boolean;
}

abstract class BadnessGuard implements UnitGuard {
  protected readonly colors: Uint8Array;
  private readonly cache = new Map<number, number>();

  constructor(protected readonly pic: RulePicture) {
    this.colors = new Uint8Array(pic.w * pic.h);
    for (let i = 0; i < this.colors.length; i++) this.colors[i] = currentColor(pic, i);
  }

  abstract unitOf(x: number, y: number): number;
  protected abstract computeBadness(unit: number): number;
  inBorder(_x: number, _y: number): boolean {
    return false;
  }

  badness(unit: number): number {
    let b = this.cache.get(unit);
    if (b === undefined) {
      b = this.computeBadness(unit);
      this.cache.set(unit, b);
    }
    return b;
  }

  force(x: number, y: number, to: number): void {
    this.colors[y * this.pic.w + x] = to & 15;
    this.cache.delete(this.unitOf(x, y));
  }

  take(x: number, y: number, to: number, strict: boolean): boolean {
    return this.takeEach([[x, y]], [to], strict);
  }

  /** Every touched unit must show exactly (or, not strict, no worse than before). */
  takeEach(pixels: readonly [number, number][], colors: readonly number[], strict: boolean): boolean {
    const units = new Map<number, number>();
    for (const [x, y] of pixels) {
      const u = this.unitOf(x, y);
      if (u >= 0 && !units.has(u)) units.set(u, this.badness(u));
    }
    const before = pixels.map(([x, y]) => this.colors[y * this.pic.w + x]!);
    pixels.forEach(([x, y], k) => this.force(x, y, colors[k]!));
    for (const [u, was] of units) {
      const now = this.badness(u);
      if (!(now === 0 || (!strict && now <= was))) {
        pixels.forEach(([x, y], k) => this.force(x, y, before[k]!));
        return false;
      }
    }
    return true;
  }

  protected abstract canShow(x: number, y: number, c: number): boolean;
  protected abstract freeThere(x: number, y: number, c: number): boolean;

  cost(x: number, y: number, to: number): Cost {
    if (!this.canShow(x, y, to)) return "never";
    const i = y * this.pic.w + x;
    const from = this.colors[i]!;
    if (from === (to & 15)) return "free";
    if (this.freeThere(x, y, to)) {
      return this.take(x, y, to, false) ? (this.force(x, y, from), "free") : "full";
    }
    if (!this.take(x, y, to, false)) return "full";
    this.force(x, y, from);
    return "room";
  }
}

/** FLI with sprites: sprite-0 pixels at the left, hires 8 × 2 cells or koala 4 × 8 characters. */
export class FliSpriteGuard extends BadnessGuard {
  private readonly hires: boolean;
  private readonly pw: number;
  private readonly left: number;
  private readonly lineBg: number[];

  constructor(pic: RulePicture, private readonly fs: FliSpriteMasks, lineBg: number[] | undefined, background: number) {
    super(pic);
    this.hires = fs.hires;
    this.pw = fs.hires ? 1 : 2;
    this.left = 24 / this.pw;
    this.lineBg = lineBg ?? new Array(pic.h).fill(background);
  }

  private sprite(x: number, y: number): number {
    return this.fs.at[y * this.fs.w + x] ?? 0;
  }

  unitOf(x: number, y: number): number {
    if (x < 0 || y < 0 || x >= this.pic.w || y >= this.pic.h) return -1;
    if (x < this.left) return Math.floor(y / 2) * 12 + Math.floor(x / (2 / this.pw));
    if (this.hires) return 1200 + Math.min(98, Math.floor(y / 2)) * 40 + Math.floor(x / 8);
    return 1200 + Math.floor(y / 8) * 40 + Math.floor(x / 4);
  }

  private rect(unit: number): [number, number, number, number] {
    const { w, h } = this.pic;
    if (unit < 1200) {
      const pair = Math.floor(unit / 12);
      const col = unit % 12;
      const sw = 2 / this.pw;
      return [col * sw, pair * 2, Math.min(w, col * sw + sw), Math.min(h, pair * 2 + 2)];
    }
    const u = unit - 1200;
    if (this.hires) {
      const row = Math.floor(u / 40);
      const y0 = row * 2;
      return [(u % 40) * 8, y0, Math.min(w, (u % 40) * 8 + 8), row === 98 ? h : Math.min(h, y0 + 2)];
    }
    const row = Math.floor(u / 40);
    return [(u % 40) * 4, row * 8, Math.min(w, (u % 40) * 4 + 4), Math.min(h, row * 8 + 8)];
  }

  private maskOf(x0: number, y0: number, x1: number, y1: number, skip?: (x: number, y: number, c: number) => boolean): number {
    let m = 0;
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) {
        const c = this.colors[y * this.pic.w + x]!;
        if (!skip?.(x, y, c)) m |= bit(c);
      }
    }
    return m;
  }

  protected computeBadness(unit: number): number {
    const [x0, y0, x1, y1] = this.rect(unit);
    if (unit < 1200) {
      const m = this.maskOf(x0, y0, x1, y1);
      if (m === 0) return 0;
      return popcount(m) - (m & this.sprite(x0, y0) ? 1 : 0);
    }
    if (this.hires) {
      const blocks: { m: number; spr: number }[] = [];
      for (let y = y0; y < y1; y += 2) {
        for (let x = x0; x < x1; x += 4) {
          const last = x >= 312;
          const bx1 = last ? x1 : Math.min(x1, x + 4);
          blocks.push({ m: this.maskOf(x, y, bx1, Math.min(y1, y + 2)), spr: last ? 0 : this.sprite(x, y) });
          if (last) break;
        }
      }
      const all = blocks.reduce((a, b) => a | b.m, 0);
      const choices = [-1, ...Array.from({ length: 16 }, (_, c) => c).filter((c) => all & bit(c))];
      let best = Infinity;
      for (const f of choices) {
        for (const d of choices) {
          let sum = 0;
          for (const { m, spr } of blocks) {
            const rest = m & ~(f < 0 ? 0 : bit(f));
            sum += popcount(rest) - (rest & ((d < 0 ? 0 : bit(d)) | spr) ? 1 : 0);
          }
          best = Math.min(best, sum);
        }
      }
      return best;
    }
    // A koala character: groups of a line pair (the picture's last two pairs one group), two 2 × 2 blocks each.
    const groups: number[] = [];
    for (let y = y0; y < y1; y += 2) {
      const gy1 = y + 2 >= this.pic.h - 2 ? y1 : Math.min(y1, y + 2);
      let own = 0;
      for (let x = x0; x < x1; x += 2) {
        const bm = this.maskOf(x, y, Math.min(x1, x + 2), gy1);
        if (popcount(bm) === 1 && bm & this.sprite(x, y)) continue;
        own |= this.maskOf(x, y, Math.min(x1, x + 2), gy1, (_px, py, c) => this.lineBg[py] === c);
      }
      groups.push(own);
      if (gy1 === y1) break;
    }
    const lines = this.lineBg.slice(y0, y1);
    const common = lines.every((c) => c === lines[0]) ? lines[0]! : -1;
    let best = Infinity;
    for (let c = 0; c < 16; c++) {
      if (c === common) continue;
      best = Math.min(best, groups.reduce((s, g) => s + Math.max(0, popcount(g & ~bit(c)) - 2), 0));
    }
    return best;
  }

  protected canShow(x: number, y: number, c: number): boolean {
    return x >= this.left || (this.sprite(x, y - (y % 2)) & bit(c)) !== 0;
  }

  protected freeThere(x: number, y: number, c: number): boolean {
    return (this.sprite(x, y) & bit(c)) !== 0 || (!this.hires && this.lineBg[y] === (c & 15));
  }
}

/** Hires bitmap with sprites behind: 8 × 8 cells of two colours, the sprites' colours free over them. */
export class HiresSpriteGuard extends BadnessGuard {
  constructor(pic: RulePicture, private readonly ks: SpriteCover) {
    super(pic);
  }

  unitOf(x: number, y: number): number {
    if (x < 0 || y < 0 || x >= this.pic.w || y >= this.pic.h) return -1;
    return Math.floor(y / 8) * Math.ceil(this.pic.w / 8) + Math.floor(x / 8);
  }

  override inBorder(x: number, y: number): boolean {
    const { window, columns } = this.ks;
    return y < window[0] || y >= window[1] || x < columns[0] || x >= columns[1];
  }

  private spriteColors(i: number): number {
    const s = this.ks.cover[i] ?? -1;
    return s < 0 ? 0 : (this.ks.colors[s] ?? []).reduce((m, c) => m | bit(c), 0);
  }

  /** The two colours the cell's bitmap uses: the most counted of the pixels not showing their sprite. */
  cellColors(unit: number): [number, number] {
    const across = Math.ceil(this.pic.w / 8);
    const x0 = (unit % across) * 8;
    const y0 = Math.floor(unit / across) * 8;
    const counts = new Array(16).fill(0);
    const all = new Array(16).fill(0);
    for (let y = y0; y < Math.min(this.pic.h, y0 + 8); y++) {
      for (let x = x0; x < Math.min(this.pic.w, x0 + 8); x++) {
        const i = y * this.pic.w + x;
        const c = this.colors[i]!;
        all[c]++;
        if (!(this.spriteColors(i) & bit(c)) && !this.inBorder(x, y)) counts[c]++;
      }
    }
    const ranked = Array.from({ length: 16 }, (_, c) => c).filter((c) => counts[c] > 0).sort((a, b) => counts[b] - counts[a] || a - b);
    if (ranked.length === 0) {
      const top = Array.from({ length: 16 }, (_, c) => c).sort((a, b) => all[b] - all[a] || a - b)[0]!;
      return [top, top];
    }
    return [ranked[0]!, ranked[1] ?? ranked[0]!];
  }

  protected computeBadness(unit: number): number {
    const across = Math.ceil(this.pic.w / 8);
    const x0 = (unit % across) * 8;
    const y0 = Math.floor(unit / across) * 8;
    const [f, b] = this.cellColors(unit);
    let bad = 0;
    for (let y = y0; y < Math.min(this.pic.h, y0 + 8); y++) {
      for (let x = x0; x < Math.min(this.pic.w, x0 + 8); x++) {
        const i = y * this.pic.w + x;
        const c = this.colors[i]!;
        const allowed = (this.inBorder(x, y) ? bit(0) : bit(f) | bit(b)) | this.spriteColors(i);
        if (!(allowed & bit(c))) bad++;
      }
    }
    return bad;
  }

  protected canShow(x: number, y: number, c: number): boolean {
    return !this.inBorder(x, y) || c === 0 || (this.spriteColors(y * this.pic.w + x) & bit(c)) !== 0;
  }

  protected freeThere(x: number, y: number, c: number): boolean {
    return (this.spriteColors(y * this.pic.w + x) & bit(c)) !== 0;
  }
}
