// What one cell of the current format may hold, built afresh from the rendered picture and the
// settings; never sends a command.

import type { FormatInfo } from "../engine/shell";
import type { FormatId, Settings } from "../engine/settings";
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

/** The sprite colours each pixel of an FLI-with-sprites picture can show (a 16-bit mask per pixel). */
export interface FliSpriteMasks {
  hires: boolean;
  w: number;
  at: Uint16Array;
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

export const BITMAP_SPRITE_FORMATS: ReadonlySet<FormatId> = new Set([
  "hiresspr", "hiresbdr", "hiresfull", "hiresbdr-ntsc", "hiresfull-ntsc",
  "koalaspr", "koalabdr", "koalafull", "koalabdr-ntsc", "koalafull-ntsc",
] as FormatId[]);
export const FLI_SPRITE_FORMATS: ReadonlySet<FormatId> = new Set(["hiresfli", "koalafli"] as FormatId[]);
const CHAR_FORMATS: ReadonlySet<string> = new Set(["hireschars", "mcchars", "ecmchars"]);
const NO_RULE: ReadonlySet<string> = new Set([
  "ecm", "sprites", "hires16", "hires16full", "hires16pal", "mixed", "chunky160", "chunky80", "hires240",
]);

export function bit(c: number): number {
  return 1 << (c & 15);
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

type Which = "bg" | "border";

/** Each line's entry of a line-colour list (koalafli's backgrounds come in pairs of lines). */
export function lineValues(settings: Settings, which: Which, lines: number): (number | null)[] {
  const list = settings.lines?.[which] ?? [];
  const at = (e: number) => (e >= 0 && e < list.length ? (list[e] ?? null) : null);
  const out: (number | null)[] = [];
  for (let y = 0; y < lines; y++) {
    if (settings.format === "koalafli" && which === "bg") {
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
export function spriteCover(pic: RulePicture, format: string): SpriteCover | null {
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
    hires: format.startsWith("hires"),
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

/** The sprite colours each pixel of an FLI-with-sprites picture shows; null before its report. */
export function fliSpriteMasks(pic: RulePicture): FliSpriteMasks | null {
  const report = pic.report as { kind?: string; bands?: unknown; owns?: unknown; shared?: unknown } | null;
  if (!report || !Array.isArray(report.bands) || !Array.isArray(report.owns) || !Array.isArray(report.shared)) return null;
  const hires = report.kind === "hires";
  const { w, h } = pic;
  const pw = hires ? 1 : 2;
  const shared = (bit(colorsOf(report.shared[0]) ?? 0) | bit(colorsOf(report.shared[1]) ?? 0)) & 0xffff;
  const at = new Uint16Array(w * h);
  const left = [0, 24, 72, 120, 168, 216, 264];
  const right = [24, 72, 120, 168, 216, 264, 312];
  (report.bands as [number, number][]).forEach(([sprite, top], n) => {
    const own = colorsOf((report.owns as unknown[])[n]);
    if (sprite < 0 || sprite > 6) return;
    for (let y = Math.max(0, top); y < Math.min(h, top + 42); y++) {
      for (let hx = left[sprite]!; hx < right[sprite]!; hx += pw) {
        const x = Math.floor(hx / pw);
        if (x >= w) break;
        // Sprite 6's own colour does not reach its last two lines right of 304.
        const carry = sprite === 6 && hx >= 304 && y >= top + 40;
        at[y * w + x] = (at[y * w + x] ?? 0) | shared | (own !== null && !carry ? bit(own) : 0);
      }
    }
  });
  return { hires, w, at };
}

function capitalized(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** The rule of the current format, or null where the format has no cell limits (or its report hasn't come). */
export function cellRule(pic: RulePicture, settings: Settings | null, info: FormatInfo | undefined): CellRule | null {
  if (!settings || !info) return null;
  const format = settings.format as string;
  if (NO_RULE.has(format)) return null;
  const base = { shared: 0, nShared: 1, badline: false, free: 0 };
  const background = colorsOf(settings.cells.bg) ?? colorsOf(pic.bg) ?? 0;
  const reserve = colorsOf(settings.cells.reserve);
  const h = pic.h;
  const report = pic.report as Record<string, unknown> | null;

  if (BITMAP_SPRITE_FORMATS.has(settings.format)) {
    const ks = spriteCover(pic, format);
    if (!ks) return null;
    const smaller = ks.window[0] > 0 || ks.window[1] < h || ks.columns[0] > 0 || ks.columns[1] < pic.w;
    if (ks.hires) {
      const sides = ks.columns[0] > 0 || ks.columns[1] < pic.w;
      const borders = smaller ? `; in the borders, black alone${sides ? " (beside the bitmap, column 39’s background)" : ""}` : "";
      return {
        ...base, cw: 8, ch: 8, limit: 2, ks,
        border: smaller ? { x0: ks.columns[0], x1: ks.columns[1], y0: ks.window[0], y1: ks.window[1], free: bit(0) } : undefined,
        what: `a hires 8 × 8 cell (2 colors; a sprite’s colors over it are free${borders})`,
      };
    }
    const limit = reserve === null ? 3 : 2;
    return {
      ...base, cw: 8, ch: 8, size: "4 × 8", limit, ks,
      free: bit(background) | (reserve === null ? 0 : bit(reserve)),
      border: smaller ? { x0: ks.columns[0], x1: ks.columns[1], y0: ks.window[0], y1: ks.window[1], free: bit(background) } : undefined,
      what: `a Koala 4 × 8 cell (the background${reserve === null ? "" : ", the fixed color"} and ${limit} more; a sprite’s colors over it are free${smaller ? "; in the borders, the background alone" : ""})`,
    };
  }
  if (settings.format === "hiresfli" || settings.format === "koalafli") {
    const fs = fliSpriteMasks(pic);
    if (!fs) return null;
    if (settings.format === "hiresfli") {
      return {
        ...base, cw: 8, ch: 2, limit: 2, fs,
        what: "a hires FLI 8 × 2 cell (2 colors; each 4 × 2 block one of them or a sprite’s color; x 0-23 the sprite’s colors only)",
      };
    }
    const bgs = (report?.bgs as unknown[] | undefined) ?? [];
    const reportBg = colorsOf(report?.bg) ?? 0;
    const lines = Array.from({ length: h }, (_, y) => colorsOf(bgs[y]) ?? reportBg);
    const varied = lines.some((c) => c !== lines[0]);
    return {
      ...base, cw: 4, ch: 2, limit: 3, shared: 4, fs,
      lineBg: varied ? lines : undefined,
      free: varied ? 0 : bit(lines[0] ?? reportBg),
      what: `a Koala FLI 4 × 2 cell (${varied ? "each line’s background" : "the background"}, 2 of its own and one per 4 × 8; a 2 × 2 block all one sprite color is free; x 0-11 the sprite’s colors only)`,
    };
  }
  if (CHAR_FORMATS.has(format)) {
    if (!report || report.kind !== "chars") return null;
    const shared = (report.shared as unknown[] | undefined) ?? [];
    if (report.mode === "hires") {
      return {
        ...base, cw: 8, ch: 8, limit: 1, free: bit(colorsOf(shared[0]) ?? 0),
        why: "the background and one color of its own",
        what: "a hires character (8 × 8: the background and one color of its own)",
      };
    }
    if (report.mode === "multi") {
      const free = [0, 1, 2].reduce((m, k) => m | bit(colorsOf(shared[k]) ?? 0), 0);
      return {
        ...base, cw: 4, ch: 8, limit: 1, free,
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
      ...base, cw: 8, ch: 8, limit: 2,
      legal: (mask) => popcount(mask) <= 1 || (popcount(mask) === 2 && (mask & backgrounds) !== 0),
      why: "one of the four backgrounds and one color",
      what: "an ECM character (8 × 8: one of the four backgrounds and one color of its own)",
    };
  }
  if (format === "koalascpu") {
    return reserve === null
      ? {
          ...base, cw: 4, ch: 1, shared: 8, badline: true, limit: 4, nShared: 3,
          what: "a SuperCPU 4 × 1 cell (3 colors per 4 × 8 and its own background; one background across a badline)",
        }
      : {
          ...base, cw: 4, ch: 1, shared: 8, badline: true, limit: 3, nShared: 2, free: bit(reserve),
          what: "a SuperCPU 4 × 1 cell (the fixed color, 2 per 4 × 8 and its own background; one background across a badline)",
        };
  }
  const lineBg = lineList(settings, info, "bg", background, h) ?? undefined;
  if (format === "fli") {
    return {
      ...base, cw: 4, ch: 1, limit: 3, shared: 8, merge: 196,
      free: lineBg ? 0 : bit(background), lineBg,
      what: `a multicolor FLI 4 × 1 cell (${lineBg ? "its line’s background" : "the background"}, 2 of its own and one per 4 × 8)`,
    };
  }
  if (format === "afli") {
    return { ...base, cw: 8, ch: 1, limit: 2, merge: 196, what: `a ${info.name} 8 × 1 cell` };
  }
  const cells = info.cells;
  if (format === "koala" || cells.kind === "background") {
    const cw = cells.kind === "background" ? cells.cw : 4;
    const ch = cells.kind === "background" ? cells.ch : 8;
    const limit = (cells.kind === "background" ? cells.colors : 3) - (reserve === null ? 0 : 1);
    return {
      ...base, cw, ch, limit, lineBg,
      free: (lineBg ? 0 : bit(background)) | (reserve === null ? 0 : bit(reserve)),
      what: `a ${cw} × ${ch} cell (${lineBg ? "each line’s background" : "the background"}${reserve === null ? "" : ", the fixed color"} and ${limit} more)`,
    };
  }
  if (cells.kind === "free") {
    return { ...base, cw: cells.cw, ch: cells.ch, limit: cells.colors, what: `a ${info.name} ${cells.cw} × ${cells.ch} cell` };
  }
  return null;
}

/** Why a format has no rule, for the Cells control. */
export function cellLimitNote(settings: Settings | null, info: FormatInfo | undefined): string {
  const name = info?.name ?? settings?.format ?? "";
  const format = (settings?.format ?? "") as string;
  if (info?.cells.kind === "none") return `No cell limits in ${name}: every pixel can be any color.`;
  if (BITMAP_SPRITE_FORMATS.has(format as FormatId) || FLI_SPRITE_FORMATS.has(format as FormatId) || CHAR_FORMATS.has(format)) {
    return `${name}: converting…`;
  }
  if (format === "ecm") return "Charset logo: two colors everywhere (letter and ink), no cell limits; the glyph count is the limit.";
  if (format === "sprites") return "Sprite sheet: each sprite has its fixed four colors, no cell limits.";
  return `No cell limits are checked in ${name}.`;
}

/** The rule's description as the Cells control's tooltip shows it. */
export function ruleTitle(rule: CellRule): string {
  return `${capitalized(rule.what)}.`;
}
