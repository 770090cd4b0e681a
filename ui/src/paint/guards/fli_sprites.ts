// The guard of the FLI-with-sprites formats (hiresfli, koalafli): sprite 0 alone at the left, bands
// of sprite colours elsewhere, which a colour count per cell cannot describe. It keeps its own copy
// of the colours and judges a change by a unit's badness (how far the unit is from showing exactly
// as painted), which may not grow.

import { bit, maskColors, currentColor, popcount, type FliSpriteMasks, type RulePicture } from "../cell_rules";
import type { Cost, UnitGuard } from "../guard";

interface Block {
  pixels: number[];
  /** The sprite colours shown behind (or, for sprite 0, the only colours that show). */
  spr: number;
}

export interface FliUnit {
  kind: "spr0" | "hires" | "koala";
  pixels: number[];
  blocks: Block[];
  /** koala: the blocks of each group (a line pair; the picture's last two pairs are one group). */
  groups: Block[][];
}

/** A colour cost per pixel and colour, for solving. */
export type PixelCost = (i: number, c: number) => number;

/** FLI with sprites: sprite-0 pixels at the left, hires 8 × 2 cells or koala 4 × 8 characters. */
export class FliSpriteGuard implements UnitGuard {
  readonly colors: Uint8Array;
  private readonly w: number;
  private readonly h: number;
  private readonly left: number;
  private readonly units = new Map<number, FliUnit>();
  private readonly bad = new Map<number, number>();
  /** The last solution of a unit, with the change counter it was made at. */
  private readonly shownKept = new Map<number, { ver: number; colors: number[] }>();
  ver = 0;

  constructor(
    pic: RulePicture,
    readonly fs: FliSpriteMasks,
  ) {
    this.w = pic.w;
    this.h = pic.h;
    this.left = fs.hires ? 24 : 12;
    this.colors = new Uint8Array(pic.w * pic.h);
    for (let i = 0; i < this.colors.length; i++) this.colors[i] = currentColor(pic, i);
  }

  get hires(): boolean {
    return this.fs.hires;
  }

  inBorder(_i: number): boolean {
    return false;
  }

  unitOf(i: number): number {
    const x = i % this.w;
    const y = Math.floor(i / this.w);
    if (i < 0 || i >= this.w * this.h) return -1;
    if (x < this.left) return Math.floor(y / 2) * 12 + (this.fs.hires ? Math.floor(x / 2) : x);
    if (this.fs.hires) return 1200 + Math.min(98, Math.floor(y / 2)) * 40 + Math.floor(x / 8);
    return 1200 + Math.floor(y / 8) * 40 + Math.floor(x / 4);
  }

  /** The sprite colours of the 4-hires-pixel column at picture x on a line. */
  private blockSprites(x: number, y: number): number {
    const hx = x * (this.fs.hires ? 1 : 2);
    if (hx < 24 || hx >= 312) return 0;
    return this.fs.blk[Math.floor(y / 2) * 72 + Math.floor((hx - 24) / 4)] ?? 0;
  }

  /** The sprite colours a pixel can show. */
  sprAt(i: number): number {
    const x = i % this.w;
    const y = Math.floor(i / this.w);
    return x < this.left ? (this.fs.s0[Math.floor(y / 2)] ?? 0) : this.blockSprites(x, y);
  }

  canShow(i: number, c: number): boolean {
    return i % this.w >= this.left || (this.sprAt(i) & bit(c)) !== 0;
  }

  private rect(x0: number, y0: number, x1: number, y1: number): number[] {
    const out: number[] = [];
    for (let y = y0; y < Math.min(this.h, y1); y++) for (let x = x0; x < Math.min(this.w, x1); x++) out.push(y * this.w + x);
    return out;
  }

  unit(u: number): FliUnit {
    let unit = this.units.get(u);
    if (unit) return unit;
    if (u < 1200) {
      const pair = Math.floor(u / 12);
      const sw = this.fs.hires ? 2 : 1;
      const x0 = (u % 12) * sw;
      const block = { pixels: this.rect(x0, pair * 2, x0 + sw, pair * 2 + 2), spr: this.fs.s0[pair] ?? 0 };
      unit = { kind: "spr0", pixels: block.pixels, blocks: [block], groups: [[block]] };
    } else if (this.fs.hires) {
      const row = Math.floor((u - 1200) / 40);
      const cc = (u - 1200) % 40;
      const x0 = cc * 8;
      const y0 = row * 2;
      const y1 = row === 98 ? this.h : Math.min(this.h, y0 + 2);
      const blocks: Block[] = [];
      for (let y = y0; y < y1; y += 2) {
        // Column 39 lies beyond the sprites: one block with nothing behind it.
        if (cc === 39) blocks.push({ pixels: this.rect(x0, y, x0 + 8, y + 2), spr: 0 });
        else for (const bx of [x0, x0 + 4]) blocks.push({ pixels: this.rect(bx, y, bx + 4, y + 2), spr: this.blockSprites(bx, y) });
      }
      unit = { kind: "hires", pixels: blocks.flatMap((b) => b.pixels), blocks, groups: [blocks] };
    } else {
      const row = Math.floor((u - 1200) / 40);
      const x0 = ((u - 1200) % 40) * 4;
      const y0 = row * 8;
      const y1 = Math.min(this.h, y0 + 8);
      const groups: Block[][] = [];
      for (let y = y0; y < y1; y += 2) {
        const last = y >= this.h - 4 && this.h >= 4;
        const gy1 = last ? y1 : y + 2;
        const group: Block[] = [];
        for (let py = y; py < gy1; py += 2) {
          for (const bx of [x0, x0 + 2]) group.push({ pixels: this.rect(bx, py, bx + 2, py + 2), spr: this.blockSprites(bx, py) });
        }
        groups.push(group);
        if (last) break;
      }
      const blocks = groups.flat();
      unit = { kind: "koala", pixels: blocks.flatMap((b) => b.pixels), blocks, groups };
    }
    this.units.set(u, unit);
    return unit;
  }

  pixels(u: number): number[] {
    return this.unit(u).pixels;
  }

  private maskOf(pixels: readonly number[]): number {
    let m = 0;
    for (const i of pixels) m |= bit(this.colors[i]!);
    return m;
  }

  private lineBg(i: number): number {
    return this.fs.bgs[Math.floor(i / this.w)] ?? this.fs.bg;
  }

  /** The lines' one background when every line of the unit shares it, else −1. */
  private commonBg(unit: FliUnit): number {
    let common = -2;
    for (const i of unit.pixels) {
      const b = this.lineBg(i);
      if (common === -2) common = b;
      else if (common !== b) return -1;
    }
    return common < 0 ? -1 : common;
  }

  /** A koala group's own colours: not its lines' backgrounds, not blocks all in one sprite colour. */
  private groupOwn(group: Block[]): number {
    let own = 0;
    for (const b of group) {
      const m = this.maskOf(b.pixels);
      if (popcount(m) === 1 && m & b.spr) continue;
      for (const i of b.pixels) {
        const c = this.colors[i]!;
        if (c !== this.lineBg(i)) own |= bit(c);
      }
    }
    return own;
  }

  private hiresChoices(unit: FliUnit): number[] {
    let all = 0;
    for (const b of unit.blocks) all |= this.maskOf(b.pixels);
    return [-1, ...maskColors(all)];
  }

  badness(u: number): number {
    const cached = this.bad.get(u);
    if (cached !== undefined) return cached;
    const unit = this.unit(u);
    let best = 0;
    if (unit.kind === "spr0") {
      const m = this.maskOf(unit.pixels);
      best = m === 0 ? 0 : popcount(m) - (m & unit.blocks[0]!.spr ? 1 : 0);
    } else if (unit.kind === "hires") {
      const choices = this.hiresChoices(unit);
      const masks = unit.blocks.map((b) => this.maskOf(b.pixels));
      best = Infinity;
      for (const f of choices) {
        for (const d of choices) {
          let sum = 0;
          unit.blocks.forEach((b, k) => {
            const rest = masks[k]! & ~(f < 0 ? 0 : bit(f));
            sum += popcount(rest) - (rest & ((d < 0 ? 0 : bit(d)) | b.spr) ? 1 : 0);
          });
          best = Math.min(best, sum);
        }
      }
    } else {
      const owns = unit.groups.map((g) => this.groupOwn(g));
      const common = this.commonBg(unit);
      best = Infinity;
      for (let c = 0; c < 16; c++) {
        if (c === common) continue;
        best = Math.min(best, owns.reduce((s, g) => s + Math.max(0, popcount(g & ~bit(c)) - 2), 0));
      }
    }
    this.bad.set(u, best);
    return best;
  }

  /** How many colour places the unit uses; infinite when it cannot be shown. */
  places(u: number): number {
    const unit = this.unit(u);
    if (unit.kind === "spr0") return this.badness(u) === 0 ? 0 : Infinity;
    if (unit.kind === "hires") {
      const choices = this.hiresChoices(unit);
      const masks = unit.blocks.map((b) => this.maskOf(b.pixels));
      let best = Infinity;
      for (const f of choices) {
        for (const d of choices) {
          const fits = unit.blocks.every((b, k) => {
            const rest = masks[k]! & ~(f < 0 ? 0 : bit(f));
            return rest === 0 || (popcount(rest) === 1 && (rest & ((d < 0 ? 0 : bit(d)) | b.spr)) !== 0);
          });
          if (fits) best = Math.min(best, (f >= 0 ? 1 : 0) + (d >= 0 && d !== f ? 1 : 0));
        }
      }
      return best;
    }
    const owns = unit.groups.map((g) => this.groupOwn(g));
    const common = this.commonBg(unit);
    let best = Infinity;
    for (let c = 0; c < 16; c++) {
      if (c === common || owns.some((g) => popcount(g & ~bit(c)) > 2)) continue;
      const sum = owns.reduce((s, g) => s + popcount(g & ~bit(c)), 0) + (owns.some((g) => g & bit(c)) ? 1 : 0);
      best = Math.min(best, sum);
    }
    return best;
  }

  force(i: number, to: number): void {
    if (i < 0 || i >= this.colors.length) return;
    this.colors[i] = to & 15;
    this.bad.delete(this.unitOf(i));
    this.ver++;
  }

  private judge(pixels: readonly number[], colors: readonly number[], strict: boolean, each: boolean): boolean {
    const inside = pixels.map((i, k) => [i, colors[k]!] as const).filter(([i]) => i >= 0 && i < this.colors.length);
    const units = new Map<number, number>();
    for (const [i] of inside) {
      const u = this.unitOf(i);
      if (!units.has(u)) units.set(u, this.badness(u));
    }
    const before = inside.map(([i]) => this.colors[i]!);
    for (const [i, c] of inside) this.force(i, c);
    let ok: boolean;
    if (each) {
      ok = [...units].every(([u, was]) => {
        const now = this.badness(u);
        return now === 0 || (!strict && now <= was);
      });
    } else {
      let was = 0;
      let now = 0;
      for (const [u, b] of units) {
        was += b;
        now += this.badness(u);
      }
      ok = now === 0 || (!strict && now <= was);
    }
    if (!ok) inside.forEach(([i], k) => this.force(i, before[k]!));
    return ok;
  }

  take(i: number, to: number, strict: boolean): boolean {
    return this.judge([i], [to & 15], strict, true);
  }

  /** Many pixels to one colour, judged by the badness summed over the units touched. */
  takeAll(pixels: readonly number[], to: number, strict: boolean): boolean {
    return this.judge(pixels, pixels.map(() => to & 15), strict, false);
  }

  /** Many pixels, each unit judged by itself. */
  takeEach(pixels: readonly number[], colors: readonly number[], strict: boolean): boolean {
    return this.judge(pixels, colors.map((c) => c & 15), strict, true);
  }

  /** The showable colouring of a unit with the least total cost, as colours of `pixels`(unit). */
  solve(u: number, cost: PixelCost): number[] {
    const unit = this.unit(u);
    const n = unit.pixels.length;
    const at = new Map<number, number>();
    unit.pixels.forEach((i, k) => at.set(i, k));
    const table = new Float64Array(n * 16);
    unit.pixels.forEach((i, k) => {
      for (let c = 0; c < 16; c++) table[k * 16 + c] = cost(i, c);
    });
    const costOf = (i: number, c: number) => table[at.get(i)! * 16 + c]!;
    const out = unit.pixels.map((i) => this.colors[i]!);
    if (unit.kind === "spr0") {
      let best = -1;
      let bestSum = Infinity;
      for (const c of maskColors(unit.blocks[0]!.spr)) {
        const sum = unit.pixels.reduce((s, i) => s + costOf(i, c), 0);
        if (sum < bestSum) {
          bestSum = sum;
          best = c;
        }
      }
      return best < 0 ? out : out.map(() => best);
    }
    const cheapest: number[] = [];
    unit.pixels.forEach((_i, k) => {
      let best = 0;
      for (let c = 1; c < 16; c++) if (table[k * 16 + c]! < table[k * 16 + best]!) best = c;
      if (!cheapest.includes(best)) cheapest.push(best);
    });
    if (unit.kind === "hires") {
      const seconds = (b: Block, d: number) => [d, ...maskColors(b.spr).filter((c) => c !== d)];
      const blockCost = (b: Block, f: number, s: number) => b.pixels.reduce((sum, i) => sum + Math.min(costOf(i, f), costOf(i, s)), 0);
      let best: [number, number] = [cheapest[0]!, cheapest[0]!];
      let bestTotal = Infinity;
      for (const f of cheapest) {
        for (const d of cheapest) {
          let total = 0;
          for (const b of unit.blocks) total += Math.min(...seconds(b, d).map((s) => blockCost(b, f, s)));
          if (total < bestTotal) {
            bestTotal = total;
            best = [f, d];
          }
        }
      }
      const [f, d] = best;
      for (const b of unit.blocks) {
        let s = d;
        let sc = Infinity;
        for (const c of seconds(b, d)) {
          const v = blockCost(b, f, c);
          if (v < sc) {
            sc = v;
            s = c;
          }
        }
        for (const i of b.pixels) out[at.get(i)!] = costOf(i, f) <= costOf(i, s) ? f : s;
      }
      return out;
    }
    const common = this.commonBg(unit);
    const bg = common >= 0 ? common : this.fs.bg;
    let candidates = cheapest.filter((c) => c !== bg);
    if (candidates.length === 0) candidates = [bg === 0 ? 1 : 0];
    const spriteCost = (b: Block): [number, number] => {
      let best = -1;
      let bestSum = Infinity;
      for (const c of maskColors(b.spr)) {
        const sum = b.pixels.reduce((s, i) => s + costOf(i, c), 0);
        if (sum < bestSum) {
          bestSum = sum;
          best = c;
        }
      }
      return [best, bestSum];
    };
    const pixelColor = (i: number, c: number, a: number, b: number): [number, number] => {
      let color = this.lineBg(i);
      let v = costOf(i, color);
      for (const k of [c, a, b]) {
        if (costOf(i, k) < v) {
          v = costOf(i, k);
          color = k;
        }
      }
      return [color, v];
    };
    const blockPaint = (b: Block, c: number, a: number, d: number) => b.pixels.reduce((s, i) => s + pixelColor(i, c, a, d)[1], 0);
    const sprites = unit.blocks.map((b) => spriteCost(b));
    const spriteOf = new Map(unit.blocks.map((b, k) => [b, sprites[k]!] as const));
    // The pairs (a, b) of a group are tried for every c: the pixels' indices and the cheaper of
    // their line background and c are worked out once per c.
    const blockKs = new Map(unit.blocks.map((b) => [b, b.pixels.map((i) => at.get(i)!)] as const));
    const bgOf = unit.pixels.map((i) => this.lineBg(i));
    const lowest = new Float64Array(n);
    const groupBest = (group: Block[], c: number): [number, number, number] => {
      for (let k = 0; k < n; k++) lowest[k] = Math.min(table[k * 16 + bgOf[k]!]!, table[k * 16 + c]!);
      let best: [number, number, number] = [Infinity, candidates[0]!, candidates[0]!];
      for (let ia = 0; ia < candidates.length; ia++) {
        for (let ib = ia; ib < candidates.length; ib++) {
          const a = candidates[ia]!;
          const b = candidates[ib]!;
          let sum = 0;
          for (const blk of group) {
            let paint = 0;
            for (const k of blockKs.get(blk)!) paint += Math.min(lowest[k]!, table[k * 16 + a]!, table[k * 16 + b]!);
            sum += Math.min(spriteOf.get(blk)![1], paint);
            if (sum >= best[0]) break;
          }
          if (sum < best[0]) best = [sum, a, b];
        }
      }
      return best;
    };
    let bestC = candidates[0]!;
    let bestTotal = Infinity;
    for (const c of candidates) {
      const total = unit.groups.reduce((s, g) => s + groupBest(g, c)[0], 0);
      if (total < bestTotal) {
        bestTotal = total;
        bestC = c;
      }
    }
    for (const group of unit.groups) {
      const [, a, b] = groupBest(group, bestC);
      for (const blk of group) {
        const [sc, sv] = spriteOf.get(blk)!;
        if (sc >= 0 && sv < blockPaint(blk, bestC, a, b)) {
          for (const i of blk.pixels) out[at.get(i)!] = sc;
        } else {
          for (const i of blk.pixels) out[at.get(i)!] = pixelColor(i, bestC, a, b)[0];
        }
      }
    }
    return out;
  }

  /** The unit's colouring as it shows now: solved with a cost only for a changed colour. */
  shown(u: number): number[] {
    const kept = this.shownKept.get(u);
    if (kept && kept.ver === this.ver) return kept.colors;
    const colors = this.solve(u, (i, c) => (c === this.colors[i] ? 0 : 1));
    this.shownKept.set(u, { ver: this.ver, colors });
    return colors;
  }

  /** How many pixels of the unit do not show as painted. */
  misshown(u: number): number {
    const solved = this.shown(u);
    return this.pixels(u).reduce((n, i, k) => n + (solved[k] !== this.colors[i] ? 1 : 0), 0);
  }

  /** The sprite-0 units beside a sprite-0 unit. */
  spr0Neighbors(u: number): number[] {
    if (u < 0 || u >= 1200) return [];
    const col = u % 12;
    const pair = Math.floor(u / 12);
    const out: number[] = [];
    if (col > 0) out.push(u - 1);
    if (col < 11) out.push(u + 1);
    if (pair > 0) out.push(u - 12);
    if (pair < 99 && (pair + 1) * 2 < this.h) out.push(u + 12);
    return out;
  }

  /** What painting the pixels in the colour costs. */
  cost(pixels: readonly number[], to: number): Cost {
    to &= 15;
    const list = pixels.filter((i) => i >= 0 && i < this.colors.length);
    if (list.length === 0) return "free";
    if (list.some((i) => !this.canShow(i, to))) return "never";
    const u = this.unitOf(list[0]!);
    const unit = this.unit(u);
    const changed = new Set(list);
    const inUnit = this.maskOf(unit.pixels);
    const alreadyFree = () =>
      (inUnit & bit(to)) !== 0 ||
      (!this.fs.hires && list.every((i) => this.lineBg(i) === to)) ||
      (this.sprAt(list[0]!) & bit(to)) !== 0;
    if (this.badness(u) > 0) {
      const before = this.shown(u);
      const showed = new Set(unit.pixels.filter((i, k) => before[k] === this.colors[i]));
      const saved = list.map((i) => this.colors[i]!);
      for (const i of list) this.force(i, to);
      const after = this.solve(u, (i, c) => (c === this.colors[i] ? 0 : changed.has(i) || !showed.has(i) ? 1 : 1.001));
      list.forEach((i, k) => this.force(i, saved[k]!));
      const stops = unit.pixels.some((i, k) => (changed.has(i) ? after[k] !== to : showed.has(i) && after[k] !== this.colors[i]));
      if (stops) return "full";
      const shows = unit.pixels.some((i, k) => this.colors[i] === to && before[k] === to);
      return shows || (!this.fs.hires && list.every((i) => this.lineBg(i) === to)) || (this.sprAt(list[0]!) & bit(to)) !== 0
        ? "free"
        : "room";
    }
    if (list.every((i) => this.colors[i] === to)) return "free";
    const placesBefore = this.places(u);
    const free = alreadyFree();
    const saved = list.map((i) => this.colors[i]!);
    if (!this.takeAll(list, to, false)) return "full";
    const placesAfter = this.places(u);
    list.forEach((i, k) => this.force(i, saved[k]!));
    return placesAfter <= placesBefore && free ? "free" : "room";
  }
}
