// The status bar's readout: the pixel under the pointer, or the picture's size.

import { NO_EDIT } from "../engine/document";
import type { FormatInfo, InitReply } from "../engine/shell";
import type { Pic } from "./picture";

export interface PixelReadout {
  /** "x, y " before the swatch. */
  at: string;
  color: number;
  /** After the swatch: the colour index and name, the edit and the cell. */
  text: string;
}

function cellOf(format: FormatInfo | undefined, x: number, y: number): string {
  const cells = format?.cells;
  if (!cells || (cells.kind !== "free" && cells.kind !== "background") || !(cells.cw > 0) || !(cells.ch > 0)) return "";
  return ` · cell ${Math.floor(x / cells.cw)},${Math.floor(y / cells.ch)}`;
}

/** The readout of the pixel at [x, y], or null when the point is off the picture. */
export function pixelReadout(pic: Pic, init: InitReply | null, format: FormatInfo | undefined, [x, y]: [number, number]): PixelReadout | null {
  if (!Number.isInteger(x) || !Number.isInteger(y) || x < 0 || y < 0 || x >= pic.w || y >= pic.h) return null;
  const i = y * pic.w + x;
  const color = (pic.shown[i] ?? 0) & 15;
  const edited = (pic.layer[i] ?? NO_EDIT) !== NO_EDIT ? " (edited)" : "";
  const name = init?.color_names[color] ?? "";
  return { at: `${x}, ${y} `, color, text: `${color} ${name}${edited}${cellOf(format, x, y)}` };
}

/** The widest readout the picture can show, to reserve the bar's room for it. */
export function widestReadout(pic: Pic, init: InitReply | null, format: FormatInfo | undefined): string {
  const names = init?.color_names ?? [];
  const longest = names.reduce((a, b) => (b.length > a.length ? b : a), "");
  return `${pic.w - 1}, ${pic.h - 1} ■ 15 ${longest} (edited)${cellOf(format, pic.w - 1, pic.h - 1)}`;
}

export function sizeReadout(pic: Pic | null): string {
  return pic ? `${pic.w} × ${pic.h}` : "";
}
