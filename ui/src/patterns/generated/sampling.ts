// Painting a generated fill: its tile sampled at pattern coordinates (with the Hires 240 column
// mapping), dithered between the two colours or between ramp levels; the share of pixels a ramp
// fill without cell keeping would push over their cells' limits; and the characters a charset
// needs for the fill over the whole picture.

import { deriveCharset } from "../../paint/charset_model";
import type { FillStyle } from "../../paint/fills/fill_style";
import { fillDitherMethod } from "../fill_dithers";
import { patternColumn, type PatternGrid } from "../pattern_grid";
import { ditherThreshold } from "../thresholds";
import { mod } from "./pattern";
import { generatedTile, keepsCells, inRampMode, type GeneratedFill, type PreparedTile, type TileGrid } from "./tiles";

export type GeneratedStyle = GeneratedFill & Pick<FillStyle, "dither">;
export type SamplingGrid = TileGrid & Pick<PatternGrid, "band" | "wide" | "pattern" | "gx">;

/** The colour at pattern coordinates (column, row), or −1 where nothing is painted. */
export type GeneratedColor = (column: number, row: number, first: number, second: number) => number;

function sampler(tile: PreparedTile, style: GeneratedStyle, grid: SamplingGrid): GeneratedColor {
  const { w, h } = tile;
  const { invert, clear } = style.gen;
  const mapped = (y: number) => grid.tie || (grid.band !== null && y >= grid.band[0] && y < grid.band[1]);
  const ramp = tile.ramp;
  const levels = tile.levels;
  if (ramp && levels) {
    return (x, y) => {
      if (ramp.length <= 1) return ramp[0] ?? -1;
      const i = mapped(y) ? 4 * Math.floor(x / 3) + mod(x, 3) : x;
      const at = mod(y, h) * w + mod(i, w);
      return ramp[levels.frac[at]! > ditherThreshold(grid, style.dither, x, y) ? levels.hi[at]! : levels.lo[at]!]!;
    };
  }
  const { bits, vals } = tile.tile!;
  const method = fillDitherMethod(style.dither);
  return (x, y, first, second) => {
    const tied = mapped(y);
    const third = tied && mod(x, 3) === 2;
    const i = tied ? 4 * Math.floor(x / 3) + mod(x, 3) : x;
    const row = mod(y, h) * w;
    const at = row + mod(i, w);
    let on: boolean;
    if (bits) {
      let bit = bits[at]!;
      // A column that stands for two pixels shows the fourth where only it breaks a run.
      if (third) {
        const next = bits[row + mod(i + 1, w)]!;
        if (next !== bit && bits[row + mod(i - 1, w)] === bit) bit = next;
      }
      on = bit === 1;
    } else on = vals![at]! > ditherThreshold(grid, method, x, y);
    if (on !== invert) return first;
    return clear ? -1 : second;
  };
}

/** The fill made ready to paint on the grid; `ramp` the colours it shades through in ramp mode. */
export function generatedPainter(style: GeneratedStyle, grid: SamplingGrid, ramp: readonly number[] = []): GeneratedColor {
  return sampler(generatedTile(style, grid, ramp), style, grid);
}

/** The colour of one pixel at pattern coordinates; −1 means nothing is painted. */
export function generatedColor(style: GeneratedStyle, grid: SamplingGrid, column: number, row: number, first: number, second: number, ramp: readonly number[] = []): number {
  return generatedPainter(style, grid, ramp)(column, row, first, second);
}

// What is measured over the whole picture, kept with the tile until its grid or colours change.
const measures = new WeakMap<PreparedTile, Map<string, number>>();

function measured(tile: PreparedTile, key: string, measure: () => number): number {
  const known = measures.get(tile) ?? new Map<string, number>();
  measures.set(tile, known);
  const held = known.get(key);
  if (held !== undefined) return held;
  const value = measure();
  known.set(key, value);
  return value;
}

/**
 * The share of pixels that would break the cell limit: in ramp mode without cell keeping, over
 * every whole plan cell of the picture, the pixels of the colours beyond the `limit` most used.
 */
export function clashShare(style: GeneratedStyle, grid: SamplingGrid, ramp: readonly number[] = []): number {
  const cell = grid.plan.cell;
  if (!inRampMode(style) || keepsCells(style, grid) || !cell) return 0;
  const tile = generatedTile(style, grid, ramp);
  return measured(tile, `share|${style.dither}|${grid.ver}`, () => {
    const color = sampler(tile, style, grid);
    const [cw, ch] = cell;
    const { limit, free } = grid.plan;
    let clashing = 0;
    let counted = 0;
    const counts = new Array<number>(16);
    for (let y0 = 0; y0 + ch <= grid.ph; y0 += ch) {
      for (let x0 = 0; x0 + cw <= grid.pw; x0 += cw) {
        counts.fill(0);
        for (let y = y0; y < y0 + ch; y++) for (let x = x0; x < x0 + cw; x++) counts[color(x, y, 0, 0) & 15]!++;
        const used = counts.filter((n, c) => n > 0 && !(free & (1 << c))).sort((p, q) => q - p);
        for (const n of used.slice(limit)) clashing += n;
        counted += cw * ch;
      }
    }
    return counted > 0 ? clashing / counted : 0;
  });
}

/**
 * The characters of a charset logo the fill needs when it paints the whole w × h picture with
 * `first` as the ink (every other pixel paper): its distinct glyphs, the blank and full ones
 * always among them.
 */
export function fillGlyphs(style: GeneratedStyle, grid: SamplingGrid, w: number, h: number, first: number, second: number, ramp: readonly number[] = []): number {
  const tile = generatedTile(style, grid, ramp);
  // Fills that differ only in their two colours' roles share a tile.
  const { invert, clear } = style.gen;
  return measured(tile, `glyphs|${style.dither}|${invert}|${clear}|${grid.ver}|${w}|${h}|${first}|${second}`, () => {
    const color = sampler(tile, style, grid);
    // The logo's set bits are its pixels of colour 0.
    const shown = new Uint8Array(w * h);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) shown[y * w + x] = color(patternColumn(grid, x, y), y, first, second) === first ? 0 : 1;
    return deriveCharset({ w, h, shown }, null).chars.length;
  });
}
