// The C64 colours as the panels show them: CSS colours of a palette's entries and their names.

import type { Rgb } from "../engine/settings";

export function rgbCss(rgb: Rgb | undefined): string {
  if (!rgb) return "#000";
  return `rgb(${Math.round(rgb[0])}, ${Math.round(rgb[1])}, ${Math.round(rgb[2])})`;
}

/** "#rrggbb" in lower case. */
export function rgbHex(rgb: Rgb): string {
  return `#${rgb.map((v) => Math.min(255, Math.max(0, Math.round(v))).toString(16).padStart(2, "0")).join("")}`;
}

export function colorName(names: readonly string[], index: number): string {
  return names[index] ?? String(index);
}
