// What one cell of the current format may hold, built afresh from the rendered picture and the
// settings; never sends a command.

import { isMulticolor } from "../engine/format_family";
import type { FormatFamily, FormatInfo } from "../engine/shell";
import type { Settings } from "../engine/settings";
import type { Pic } from "../client/picture";
import { NO_EDIT } from "../engine/document";

/** What a rule needs of the rendered picture. */
export type RulePicture = Pick<Pic, "w" | "h" | "px" | "palette" | "base" | "layer" | "bg" | "report">;

export interface Border {
  x0: number;
  x1: number;
  y0: number;
  y1: number;
  free: number;
}

/** The sprites over a bitmap-with-sprites picture. */
export interface SpriteCover {
  hires: boolean;
  window: [number, number];
  columns: [number, number];
  /** The index of the sprite over each pixel, −1 where none. */
  cover: Int16Array;
  colors: number[][];
  kinds: ("hires" | "mc")[];
}

/** The sprite colours an FLI-with-sprites picture can show, per line pair: sprite 0's and the blocks' of sprites 1-6. */
export interface FliSpriteMasks {
  hires: boolean;
  w: number;
  bg: number;
  /** Each line's background (200 entries). */
  bgs: number[];
  /** Per line pair: the colours sprite 0 can show there (16-bit masks). */
  s0: Uint16Array;
  /** Per line pair and sprite-pixel column 0-71 (4 hires pixels each, from x 24): the colours shown behind. */
  blk: Uint16Array;
}

export interface FliBand {
  n: number;
  sprite: number;
  top: number;
  y0: number;
  y1: number;
  x0: number;
  x1: number;
  own: number;
  /** Sprite 6's zone where its own colour does not show: [x0, x1, y0, y1] in picture pixels, or null. */
  carry: [number, number, number, number] | null;
}

export interface FliBandMap {
  list: FliBand[];
  pw: number;
  /** 7 × h entries: the band of each sprite and line, −1 where none. */
  at: Int16Array;
}

export interface CellRule {
  cw: number;
  ch: number;
  limit: number;
  free: number;
  shared: number;
  nShared: number;
  badline: boolean;
  legal?: (mask: number) => boolean;
  merge?: number;
  lineBg?: number[];
  border?: Border;
  ks?: SpriteCover;
  fs?: FliSpriteMasks;
  size?: string;
  why?: string;
  what: string;
}

export function bit(c: number): number {
  return 1 << (c & 15);
}

/** The colours of a 16-bit mask, lowest first. */
export function maskColors(mask: number): number[] {
  const out: number[] = [];
  for (let c = 0; c < 16; c++) if (mask & (1 << c)) out.push(c);
  return out;
}

export function popcount(mask: number): number {
  let n = 0;
  for (let m = mask; m; m &= m - 1) n++;
  return n;
}

/** The pixel's hand edit when it has one, else the conversion's colour. */
export function currentColor(pic: Pick<Pic, "base" | "layer">, i: number): number {
  const v = pic.layer[i] ?? NO_EDIT;
  return (v === NO_EDIT ? (pic.base[i] ?? 0) : v) & 15;
}

export type Which = "bg" | "border";

/** Multicolour FLI + sprites sets its backgrounds two lines at a time. */
export const pairedBackgrounds = (format: string): boolean => format === "koalafli";

/**
 * The background pair of a line of a picture with paired backgrounds, as [first, last]: line 0
 * alone, then 1-2, 3-4 …, the last line alone.
 */
export function backgroundPair(y: number, lines: number): [number, number] {
  const start = y === 0 || y % 2 === 1 ? y : y - 1;
  return [start, start > 0 && start + 1 < lines - 1 ? start + 1 : start];
}

/** Each line's entry of a line-colour list (koalafli's backgrounds come in pairs of lines). */
export function lineValues(settings: Settings, which: Which, lines: number): (number | null)[] {
  const list = settings.lines?.[which] ?? [];
  const at = (e: number) => (e >= 0 && e < list.length ? (list[e] ?? null) : null);
  const out: (number | null)[] = [];
  for (let y = 0; y < lines; y++) {
    if (pairedBackgrounds(settings.format) && which === "bg") {
      if (y === 0) out.push(at(0));
      else if (y % 2 === 1) out.push(at(y) ?? (y + 1 < lines - 1 ? at(y + 1) : null));
      else out.push(at(y - 1) ?? at(y));
    } else {
      out.push(at(y));
    }
  }
  return out;
}

/** The line colours with the fallback where a line sets none; null when no line sets one. */
export function lineList(settings: Settings, info: FormatInfo, which: Which, fallback: number, lines: number): number[] | null {
  if (!(which === "bg" ? info.line_bg : info.line_border)) return null;
  const values = lineValues(settings, which, lines);
  if (!values.some((v) => v !== null)) return null;
  return values.map((v) => (v === null ? fallback : v & 15));
}

function colorsOf(value: unknown): number | null {
  return typeof value === "number" && Number.isInteger(value) ? value & 15 : null;
}

/** Builds the sprite cover of a bitmap-with-sprites picture from its report. */
export function spriteCover(pic: RulePicture, info: FormatInfo): SpriteCover | null {
  const report = pic.report as { sprites?: unknown; dropped?: unknown; shared?: unknown; window?: unknown; columns?: unknown } | null;
  if (!report || !Array.isArray(report.sprites) || !Array.isArray(report.dropped)) return null;
  const { w, h } = pic;
  const pw = Math.max(1, pic.px?.[0] ?? 1);
  const cover = new Int16Array(w * h).fill(-1);
  const shared = Array.isArray(report.shared) ? report.shared : [];
  const colors: number[][] = [];
  const kinds: ("hires" | "mc")[] = [];
  report.sprites.forEach((s: { x: number; y: number; kind: "hires" | "mc"; own: number }, i: number) => {
    const own = (s.own ?? 0) & 15;
    kinds.push(s.kind === "mc" ? "mc" : "hires");
    colors.push(s.kind === "mc" ? [colorsOf(shared[0]) ?? 0, colorsOf(shared[1]) ?? 0, own] : [own]);
    const x0 = Math.floor(s.x / pw);
    const x1 = x0 + Math.floor(24 / pw);
    for (let y = Math.max(0, s.y); y < Math.min(h, s.y + 21); y++) {
      for (let x = Math.max(0, x0); x < Math.min(w, x1); x++) cover[y * w + x] = i;
    }
  });
  const pair = (v: unknown, d: [number, number]): [number, number] =>
    Array.isArray(v) && v.length === 2 && v.every((n) => Number.isFinite(n)) ? [v[0], v[1]] : d;
  return {
    hires: !isMulticolor(info),
    window: pair(report.window, [0, h]),
    columns: pair(report.columns, [0, w]),
    cover,
    colors,
    kinds,
  };
}

export function showsSpriteColor(ks: SpriteCover | undefined, i: number, c: number): boolean {
  if (!ks) return false;
  const s = ks.cover[i] ?? -1;
  return s >= 0 && (ks.colors[s] ?? []).includes(c & 15);
}

const SPRITE_LEFT = [0, 24, 72, 120, 168, 216, 264];
const SPRITE_RIGHT = [24, 72, 120, 168, 216, 264, 312];

interface FliReport {
  kind?: string;
  bands?: unknown;
  owns?: unknown;
  shared?: unknown;
  bg?: unknown;
  bgs?: unknown;
}

function fliReport(pic: RulePicture): (FliReport & { bands: unknown[]; owns: unknown[]; shared: unknown[] }) | null {
  const report = pic.report as FliReport | null;
  if (!report || !Array.isArray(report.bands) || !Array.isArray(report.owns) || !Array.isArray(report.shared)) return null;
  return report as FliReport & { bands: unknown[]; owns: unknown[]; shared: unknown[] };
}

/** The sprite column of a hires x: 0 for sprite 0, 1-6 for the expanded sprites, 7 from 312 on. */
export function spriteColumn(hx: number): number {
  return hx < 24 ? 0 : Math.min(7, 1 + Math.floor((hx - 24) / 48));
}

const bandMaps = new WeakMap<object, FliBandMap>();

/** Where each band of an FLI-with-sprites picture lies; cached per picture. */
export function fliBandMap(pic: RulePicture): FliBandMap | null {
  const report = fliReport(pic);
  if (!report) return null;
  const cached = bandMaps.get(pic);
  if (cached) return cached;
  const pw = report.kind === "hires" ? 1 : 2;
  const { w, h } = pic;
  const at = new Int16Array(7 * h).fill(-1);
  const list: FliBand[] = [];
  report.bands.forEach((entry, n) => {
    if (!Array.isArray(entry)) return;
    const [sprite, top] = entry as number[];
    if (!Number.isInteger(sprite) || !Number.isInteger(top) || sprite! < 0 || sprite! > 6) return;
    const y0 = Math.max(0, top!);
    const y1 = Math.min(h, top! + 42);
    const x0 = Math.floor(SPRITE_LEFT[sprite!]! / pw);
    const x1 = Math.min(w, Math.floor(SPRITE_RIGHT[sprite!]! / pw));
    const cy0 = Math.max(y0, top! + 40);
    const carry: FliBand["carry"] =
      sprite === 6 && cy0 < y1 && Math.floor(304 / pw) < x1 ? [Math.floor(304 / pw), x1, cy0, y1] : null;
    list.push({ n, sprite: sprite!, top: top!, y0, y1, x0, x1, own: colorsOf(report.owns[n]) ?? 0, carry });
    for (let y = y0; y < y1; y++) at[sprite! * h + y] = n;
  });
  const map = { list, pw, at };
  bandMaps.set(pic, map);
  return map;
}

/** The band under a pixel, or null. */
export function bandAt(pic: RulePicture, x: number, y: number): FliBand | null {
  const map = fliBandMap(pic);
  if (!map || y < 0 || y >= pic.h) return null;
  const s = spriteColumn(x * map.pw);
  if (s > 6) return null;
  const n = map.at[s * pic.h + y] ?? -1;
  return map.list.find((b) => b.n === n) ?? null;
}

function inCarry(band: FliBand, x: number, y: number): boolean {
  const c = band.carry;
  return !!c && x >= c[0] && x < c[1] && y >= c[2] && y < c[3];
}

/** The sprite colours a pixel can show: both shared colours and its band's own; 0 where no band is. */
export function spriteColorsAt(pic: RulePicture, x: number, y: number): number {
  const report = fliReport(pic);
  const band = bandAt(pic, x, y);
  if (!report || !band) return 0;
  const shared = bit(colorsOf(report.shared[0]) ?? 0) | bit(colorsOf(report.shared[1]) ?? 0);
  return shared | (inCarry(band, x, y) ? 0 : bit(band.own));
}

const maskCache = new WeakMap<object, FliSpriteMasks>();

/** What the sprites of an FLI-with-sprites picture can show, per line pair; null before its report. */
export function fliSpriteMasks(pic: RulePicture): FliSpriteMasks | null {
  const report = fliReport(pic);
  if (!report) return null;
  const cached = maskCache.get(report);
  if (cached && cached.w === pic.w) return cached;
  const hires = report.kind === "hires";
  const bg = colorsOf(report.bg) ?? 0;
  const bgsList = Array.isArray(report.bgs) ? report.bgs : [];
  const bgs = Array.from({ length: 200 }, (_, y) => colorsOf(bgsList[y]) ?? bg);
  const shared = bit(colorsOf(report.shared[0]) ?? 0) | bit(colorsOf(report.shared[1]) ?? 0);
  const s0 = new Uint16Array(100);
  const blk = new Uint16Array(100 * 72);
  report.bands.forEach((entry, n) => {
    if (!Array.isArray(entry)) return;
    const [sprite, top] = entry as number[];
    if (!Number.isInteger(sprite) || !Number.isInteger(top) || sprite! < 0 || sprite! > 6) return;
    const own = bit(colorsOf(report.owns[n]) ?? 0);
    for (let pair = 0; pair < 100; pair++) {
      const line = pair * 2;
      if (line < top! || line >= top! + 42) continue;
      if (sprite === 0) {
        s0[pair] = shared | own;
        continue;
      }
      const last = line + 2 >= top! + 42;
      for (let k = 0; k < 12; k++) {
        const col = (sprite! - 1) * 12 + k;
        // Sprite 6's own colour does not reach columns 304-311 on its band's last line pair.
        blk[pair * 72 + col] = shared | (sprite === 6 && last && col >= 70 ? 0 : own);
      }
    }
  });
  const masks = { hires, w: pic.w, bg, bgs, s0, blk };
  maskCache.set(report, masks);
  return masks;
}

function capitalized(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** What every family's rule is built from. */
interface RuleInputs {
  pic: RulePicture;
  settings: Settings;
  info: FormatInfo;
  /** The picture's background: the Format panel's, else the render's. */
  background: number;
  /** The fixed colour, or null. */
  reserve: number | null;
}

const BASE = { shared: 0, nShared: 1, badline: false, free: 0 };
/** The FLI formats' lines 196-199 are one row of cells. */
const FLI_LAST_ROW = 196;

/** The catalogue's own cells (the plain bitmaps, AFLI): "background" cells keep the background free. */
function catalogueRule({ pic, settings, info, background, reserve }: RuleInputs): CellRule | null {
  const cells = info.cells;
  if (cells.kind === "background") {
    const lineBg = lineList(settings, info, "bg", background, pic.h) ?? undefined;
    const { cw, ch } = cells;
    const limit = cells.colors - (reserve === null ? 0 : 1);
    return {
      ...BASE, cw, ch, limit, lineBg,
      free: (lineBg ? 0 : bit(background)) | (reserve === null ? 0 : bit(reserve)),
      what: `a ${cw} × ${ch} cell (${lineBg ? "each line’s background" : "the background"}${reserve === null ? "" : ", the fixed color"} and ${limit} more)`,
    };
  }
  if (cells.kind === "free") {
    return { ...BASE, cw: cells.cw, ch: cells.ch, limit: cells.colors, what: `a ${info.name} ${cells.cw} × ${cells.ch} cell` };
  }
  return null;
}

function spriteBitmapRule({ pic, info, background, reserve }: RuleInputs): CellRule | null {
  const ks = spriteCover(pic, info);
  if (!ks) return null;
  const smaller = ks.window[0] > 0 || ks.window[1] < pic.h || ks.columns[0] > 0 || ks.columns[1] < pic.w;
  if (ks.hires) {
    const sides = ks.columns[0] > 0 || ks.columns[1] < pic.w;
    const borders = smaller ? `; in the borders, black alone${sides ? " (beside the bitmap, column 39’s background)" : ""}` : "";
    return {
      ...BASE, cw: 8, ch: 8, limit: 2, ks,
      border: smaller ? { x0: ks.columns[0], x1: ks.columns[1], y0: ks.window[0], y1: ks.window[1], free: bit(0) } : undefined,
      what: `a hires 8 × 8 cell (2 colors; a sprite’s colors over it are free${borders})`,
    };
  }
  const limit = reserve === null ? 3 : 2;
  return {
    ...BASE, cw: 8, ch: 8, size: "4 × 8", limit, ks,
    free: bit(background) | (reserve === null ? 0 : bit(reserve)),
    border: smaller ? { x0: ks.columns[0], x1: ks.columns[1], y0: ks.window[0], y1: ks.window[1], free: bit(background) } : undefined,
    what: `a Koala 4 × 8 cell (the background${reserve === null ? "" : ", the fixed color"} and ${limit} more; a sprite’s colors over it are free${smaller ? "; in the borders, the background alone" : ""})`,
  };
}

function fliSpriteRule({ pic }: RuleInputs): CellRule | null {
  const fs = fliSpriteMasks(pic);
  if (!fs) return null;
  if (fs.hires) {
    return {
      ...BASE, cw: 8, ch: 2, limit: 2, fs,
      what: "a hires FLI 8 × 2 cell (2 colors; each 4 × 2 block one of them or a sprite’s color; x 0-23 the sprite’s colors only)",
    };
  }
  const reportBg = fs.bg;
  const lines = Array.from({ length: pic.h }, (_, y) => fs.bgs[y] ?? reportBg);
  const varied = lines.some((c) => c !== lines[0]);
  return {
    ...BASE, cw: 4, ch: 2, limit: 3, shared: 4, fs,
    lineBg: varied ? lines : undefined,
    free: varied ? 0 : bit(lines[0] ?? reportBg),
    what: `a Koala FLI 4 × 2 cell (${varied ? "each line’s background" : "the background"}, 2 of its own and one per 4 × 8; a 2 × 2 block all one sprite color is free; x 0-11 the sprite’s colors only)`,
  };
}

/** AFLI's cells are the catalogue's; multicolour FLI shares a colour in each 4 × 8 besides its lines' own. */
function fliRule(inputs: RuleInputs): CellRule | null {
  const { pic, settings, info, background } = inputs;
  if (info.cells.kind === "free") {
    const rule = catalogueRule(inputs);
    return rule && { ...rule, merge: FLI_LAST_ROW };
  }
  const lineBg = lineList(settings, info, "bg", background, pic.h) ?? undefined;
  return {
    ...BASE, cw: 4, ch: 1, limit: 3, shared: 8, merge: FLI_LAST_ROW,
    free: lineBg ? 0 : bit(background), lineBg,
    what: `a multicolor FLI 4 × 1 cell (${lineBg ? "its line’s background" : "the background"}, 2 of its own and one per 4 × 8)`,
  };
}

function charsRule({ pic }: RuleInputs): CellRule | null {
  const report = pic.report as Record<string, unknown> | null;
  if (!report || report.kind !== "chars") return null;
  const shared = (report.shared as unknown[] | undefined) ?? [];
  if (report.mode === "hires") {
    return {
      ...BASE, cw: 8, ch: 8, limit: 1, free: bit(colorsOf(shared[0]) ?? 0),
      why: "the background and one color of its own",
      what: "a hires character (8 × 8: the background and one color of its own)",
    };
  }
  if (report.mode === "multi") {
    const free = [0, 1, 2].reduce((m, k) => m | bit(colorsOf(shared[k]) ?? 0), 0);
    return {
      ...BASE, cw: 4, ch: 8, limit: 1, free,
      legal: (mask) => {
        const own = mask & ~free;
        return popcount(own) <= 1 && (own & ~0xff) === 0;
      },
      why: "a multicolor cell’s own color is one of 0-7",
      what: "a multicolor character (4 × 8: the three shared colors and one of its own, 0-7)",
    };
  }
  const backgrounds = [0, 1, 2, 3].reduce((m, k) => m | (colorsOf(shared[k]) === null ? 0 : bit(colorsOf(shared[k])!)), 0);
  return {
    ...BASE, cw: 8, ch: 8, limit: 2,
    legal: (mask) => popcount(mask) <= 1 || (popcount(mask) === 2 && (mask & backgrounds) !== 0),
    why: "one of the four backgrounds and one color",
    what: "an ECM character (8 × 8: one of the four backgrounds and one color of its own)",
  };
}

function scpuRule({ reserve }: RuleInputs): CellRule {
  return reserve === null
    ? {
        ...BASE, cw: 4, ch: 1, shared: 8, badline: true, limit: 4, nShared: 3,
        what: "a SuperCPU 4 × 1 cell (3 colors per 4 × 8 and its own background; one background across a badline)",
      }
    : {
        ...BASE, cw: 4, ch: 1, shared: 8, badline: true, limit: 3, nShared: 2, free: bit(reserve),
        what: "a SuperCPU 4 × 1 cell (the fixed color, 2 per 4 × 8 and its own background; one background across a badline)",
      };
}

const noRule = (): null => null;

/** Each family's rule; a row without a family takes the catalogue's cells. */
const FAMILY_RULES: Readonly<Record<FormatFamily, (inputs: RuleInputs) => CellRule | null>> = {
  bitmap: catalogueRule,
  bitmap_sprites: spriteBitmapRule,
  fli_sprites: fliSpriteRule,
  fli: fliRule,
  chars: charsRule,
  charset_logo: noRule,
  sprite_sheet: noRule,
  color16: noRule,
  mixed: noRule,
  hires240: noRule,
  scpu: scpuRule,
};

/** The rule of the current format, or null where the format has no cell limits (or its report hasn't come). */
export function cellRule(pic: RulePicture, settings: Settings | null, info: FormatInfo | undefined): CellRule | null {
  if (!settings || !info) return null;
  const background = colorsOf(settings.cells.bg) ?? colorsOf(pic.bg) ?? 0;
  const reserve = colorsOf(settings.cells.reserve);
  return (FAMILY_RULES[info.family] ?? catalogueRule)({ pic, settings, info, background, reserve });
}

/** The families whose rule waits for the render's report. */
const RULE_FROM_REPORT: ReadonlySet<FormatFamily> = new Set(["bitmap_sprites", "fli_sprites", "chars"]);

/** Why a format has no rule, for the Cells control. */
export function cellLimitNote(settings: Settings | null, info: FormatInfo | undefined): string {
  const name = info?.name ?? settings?.format ?? "";
  if (info?.cells.kind === "none") return `No cell limits in ${name}: every pixel can be any color.`;
  if (info && RULE_FROM_REPORT.has(info.family)) return `${name}: converting…`;
  if (info?.family === "charset_logo") return "Charset logo: two colors everywhere (letter and ink), no cell limits; the glyph count is the limit.";
  if (info?.family === "sprite_sheet") return "Sprite sheet: each sprite has its fixed four colors, no cell limits.";
  return `No cell limits are checked in ${name}.`;
}

/** The rule's description as the Cells control's tooltip shows it. */
export function ruleTitle(rule: CellRule): string {
  return `${capitalized(rule.what)}.`;
}
