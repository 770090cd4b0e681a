// The status bar's readout: the pixel under the pointer, or the picture's size.

import { spriteAt, type PlaceSprite } from "../paint/sprite_at";
import type { CellRule } from "../paint/cell_rules";
import { NO_EDIT } from "../engine/document";
import type { FormatInfo, InitReply } from "../engine/shell";
import { pictureOnScreen } from "../canvas/screen_border";
import type { Pic } from "./picture";

export interface PixelReadout {
  /** "x, y " before the swatch. */
  at: string;
  color: number;
  /** After the swatch: the colour index and name, the edit and the cell. */
  text: string;
  /**
   * The sprite over the pixel: " · sprite " and its number when it has one, its swatches, the one
   * marked whose colour can't show on this line here (or −1), and the tooltip naming them.
   */
  sprite?: { label: string; colors: number[]; off: number; title: string };
}

/** The own colour's role as the tooltip words it within its list. */
const OWN_ROLES: Readonly<Record<string, string>> = { "Its own color": "its own color", "The band’s own color": "the band’s own color" };

/** The readout's sprite part from the sprite at the pixel. */
export function spriteReadout(sprite: PlaceSprite | null, names: readonly string[]): PixelReadout["sprite"] {
  if (!sprite) return undefined;
  const role = (label: string) => OWN_ROLES[label] ?? label;
  const list = sprite.swatches.map((s) => `${role(s.label)} ${s.color} ${names[s.color] ?? ""}`.trim()).join(", ");
  const off = sprite.swatches.findIndex((s) => s.offHere);
  const why = off >= 0 ? " (its own color can’t show on this line here)" : "";
  const label = sprite.number === undefined ? " · sprite " : ` · sprite ${sprite.number} `;
  return { label, colors: sprite.swatches.map((s) => s.color), off, title: `The ${sprite.name} here: ${list}${why}` };
}

function cellOf(format: FormatInfo | undefined, x: number, y: number): string {
  const cells = format?.cells;
  if (!cells || (cells.kind !== "free" && cells.kind !== "background") || !(cells.cw > 0) || !(cells.ch > 0)) return "";
  return ` · cell ${Math.floor(x / cells.cw)},${Math.floor(y / cells.ch)}`;
}

const TEXT_TOP = 51;

function lineText(line: number): string {
  const hex = Math.abs(line).toString(16).toUpperCase().padStart(2, "0");
  return `line ${line} ${line < 0 ? "-" : ""}$${hex}`;
}

/** Where picture pixel [x, y] shows on the C64 screen: its text column and row, and its raster line. */
export function screenPosition(pic: Pick<Pic, "w" | "h" | "px" | "screen">, [x, y]: [number, number]): string {
  const { left, top } = pictureOnScreen(pic);
  const sx = Math.floor(left + x * pic.px[0]);
  const line = Math.floor(top + y * pic.px[1]);
  const col = Math.floor(sx / 8);
  const row = Math.floor((line - TEXT_TOP) / 8);
  const inCols = col >= 0 && col < 40;
  const inRows = row >= 0 && row < 25;
  const place = inCols && inRows ? `col ${col}, row ${row}` : inRows ? `border, row ${row}` : inCols ? `border, col ${col}` : "border";
  return `${place} · ${lineText(line)}`;
}

/** The longest screen position any pixel of the picture can read. */
export function longestScreenPosition(pic: Pick<Pic, "w" | "h" | "px" | "screen">): string {
  const { top } = pictureOnScreen(pic);
  const lines = [Math.floor(top), Math.floor(top + (pic.h - 1) * pic.px[1])].map(lineText);
  const line = lines.reduce((a, b) => (b.length >= a.length ? b : a));
  // "border, row 24" and "border, col 39" are as long.
  return `col 39, row 24 · ${line}`;
}

/**
 * The readout of the pixel at [x, y], or null when the point is off the picture; with `screen`
 * (the format guides shown) it ends in the pixel's place on the C64 screen.
 */
export function pixelReadout(
  pic: Pic,
  init: InitReply | null,
  format: FormatInfo | undefined,
  [x, y]: [number, number],
  screen = false,
  rule: CellRule | null = null,
): PixelReadout | null {
  if (!Number.isInteger(x) || !Number.isInteger(y) || x < 0 || y < 0 || x >= pic.w || y >= pic.h) return null;
  const i = y * pic.w + x;
  const color = (pic.shown[i] ?? 0) & 15;
  const edited = (pic.layer[i] ?? NO_EDIT) !== NO_EDIT ? " (edited)" : "";
  const name = init?.color_names[color] ?? "";
  const place = screen ? ` · ${screenPosition(pic, [x, y])}` : "";
  const readout: PixelReadout = { at: `${x}, ${y} `, color, text: `${color} ${name}${edited}${cellOf(format, x, y)}${place}` };
  const sprite = rule?.ks || rule?.fs ? spriteReadout(spriteAt(pic, rule, x, y), init?.color_names ?? []) : undefined;
  if (sprite) readout.sprite = sprite;
  return readout;
}

/** The widest readout the picture can show, to reserve the bar's room for it. */
export function widestReadout(pic: Pic, init: InitReply | null, format: FormatInfo | undefined): string {
  const names = init?.color_names ?? [];
  const longest = names.reduce((a, b) => (b.length > a.length ? b : a), "");
  return `${pic.w - 1}, ${pic.h - 1} ■ 15 ${longest} (edited)${cellOf(format, pic.w - 1, pic.h - 1)} · ${longestScreenPosition(pic)}`;
}

export function sizeReadout(pic: Pic | null): string {
  return pic ? `${pic.w} × ${pic.h}` : "";
}
