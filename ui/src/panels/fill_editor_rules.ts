// What the fill-style editors show and do, apart from drawing: the cell sizes of their samples, the
// pattern's cell flips and new sizes, the tile's heading and grid notes, and the dither mix's levels.

import type { FillPattern, PatternTile } from "../paint/fills/fill_style";
import { colorCount, TILE_MAX } from "../paint/fills/my_patterns";
import { ditherLevels, fillDitherMethod, snapLevel } from "../patterns/fill_dithers";
import type { PatternGrid } from "../patterns/pattern_grid";

/** The pattern editor's cell: min(24, max(3, floor(min(288 / width, 192 / height)))) pixels. */
export function patternCell(w: number, h: number): number {
  return Math.min(24, Math.max(3, Math.floor(Math.min(288 / Math.max(1, w), 192 / Math.max(1, h)))));
}

/** The pattern with one cell flipped, named "yours". */
export function flipCell(p: FillPattern, column: number, row: number): FillPattern {
  const rows = p.rows.map((text, r) => (r !== row ? text : [...text].map((ch, c) => (c === column ? (ch === "#" ? "." : "#") : ch)).join("")));
  return { ...p, rows, name: "yours" };
}

/** The pattern sizes "Size…" offers, columns × rows. */
export const PATTERN_SIZES: readonly [number, number][] = [[2, 2], [4, 4], [8, 8], [16, 16], [8, 4], [4, 8], [4, 2], [2, 4]];

/** The pattern's rows repeated into a new size, named "yours". */
export function resizedPattern(p: FillPattern, w: number, h: number): FillPattern {
  const rows = Array.from({ length: h }, (_, r) => {
    const text = p.rows[r % Math.max(1, p.rows.length)] ?? "";
    return Array.from({ length: w }, (_, c) => (text.length > 0 ? text[c % text.length]! : ".")).join("");
  });
  return { ...p, rows, name: "yours" };
}

/** The tile editor's pixel: min(16, max(1, floor(min(296 / (w × ax), 120 / h)))). */
export function tileCell(tile: Pick<PatternTile, "w" | "h">, ax: number): number {
  return Math.min(16, Math.max(1, Math.floor(Math.min(296 / (Math.max(1, tile.w) * ax), 120 / Math.max(1, tile.h)))));
}

/** The tile button's sample: max(8, round(24 / ax)) × 8 pattern positions. */
export function tileButtonColumns(ax: number): number {
  return Math.max(8, Math.round(24 / ax));
}

/** A thumbnail's pixel in My patterns: max(1, floor(36 / max(w × ax, h))). */
export function thumbCell(tile: Pick<PatternTile, "w" | "h">, ax: number): number {
  return Math.max(1, Math.floor(36 / Math.max(tile.w * ax, tile.h)));
}

export const NO_TILE = "No pattern yet: select a small tile you painted, then use it as the fill pattern.";
export const MY_PATTERNS_EMPTY =
  "None yet: select a tile you painted and use it as the fill pattern. Each one picked up is kept here (in this browser).";
export const TILE_HINT = `It paints its own colors (clear pixels paint nothing), in the format's own pixels (up to ${TILE_MAX} × ${TILE_MAX}), and keeps to the color cells like any paint (the Cells option).`;

export function tileHeading(tile: PatternTile): string {
  if (tile.w <= 0) return "Pattern in its own colors";
  return `Pattern in its own colors: ${tile.name || "picked up"} (${tile.w} × ${tile.h}, ${colorCount(tile)})`;
}

/** The title of one of My patterns. */
export function myPatternTitle(tile: PatternTile): string {
  return `Use “${tile.name}” (${tile.w} × ${tile.h}, ${colorCount(tile)})`;
}

/** The note on a tile picked up on another grid, or null. */
export function gridNote(tile: Pick<PatternTile, "wide" | "tied" | "from">, grid: Pick<PatternGrid, "wide" | "tie" | "band">): string | null {
  if (tile.from === null) return null;
  if (tile.wide !== grid.wide) {
    return tile.wide
      ? "Picked up in multicolor's wide pixels: here each is one of this format's pixels as it is, so it shows half as wide."
      : "Picked up in narrow pixels: here each is one of this format's wide pixels as it is, so it shows twice as wide.";
  }
  if (grid.tie && !tile.tied) {
    return "Picked up in pixels all one width: here every 4 hires columns are Hires 240's 3 pixels (1, 1, 2 wide), so every third of its pixels shows twice as wide.";
  }
  if (grid.band) {
    const lines = `lines ${grid.band[0]} to ${grid.band[1] - 1}`;
    return tile.tied
      ? `Picked up in the hires band's tied pixels (1, 1, 2 wide): outside the band (${lines}) each is one pixel, so its 2-wide ones show narrow there.`
      : `In the hires band (${lines}) every 4 columns are 3 pixels (1, 1, 2 wide): there every third of its pixels shows twice as wide.`;
  }
  if (!grid.tie && tile.tied) {
    return "Picked up in Hires 240's tied pixels (1, 1, 2 wide): here each is one of this format's pixels, so its 2-wide ones show narrow.";
  }
  return null;
}

/** The dither mix's level buttons: i / min(16, levels) for i = 0 .. min(16, levels). */
export function mixLevelButtons(method: string): number[] {
  const n = Math.min(16, ditherLevels(fillDitherMethod(method)));
  return Array.from({ length: n + 1 }, (_, i) => i / n);
}

/** A level set from the editor, kept on the method's levels. */
export function mixLevel(method: string, level: number): number {
  return snapLevel(fillDitherMethod(method), Math.min(1, Math.max(0, level)));
}

/** The dither mix's sample: max(8, round(56 / (pixel width × gx))) × 16 picture pixels. */
export function mixSampleColumns(pixelWidth: number, gx: number): number {
  return Math.max(8, Math.round(56 / Math.max(1e-9, pixelWidth * gx)));
}

/** The offset steppers cycle within the pattern's width and height. */
export function cycledOffset(v: number, size: number): number {
  return size > 0 ? ((Math.round(v) % size) + size) % size : 0;
}

/**
 * What the charset logo's count is measured against, from the render's report: its character
 * `limit` and the `reserved` ones; null without them or on a picture whole characters don't fill.
 */
export function charsetBudget(report: unknown, w: number, h: number): { limit: number; reserved: number } | null {
  const r = report as { limit?: unknown; reserved?: unknown } | null;
  if (typeof r !== "object" || r === null || typeof r.limit !== "number" || typeof r.reserved !== "number") return null;
  if (w <= 0 || h <= 0 || w % 8 !== 0 || h % 8 !== 0) return null;
  return { limit: r.limit, reserved: r.reserved };
}

/** The count of the characters the fill needs against the limit, and whether it is over. */
export function charsetCountLine(n: number, limit: number): { text: string; over: boolean } {
  const over = n > limit;
  return { text: `${n} of ${limit} characters over the whole picture${over ? `: ${n - limit} too many` : ""}`, over };
}
