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

function linear(channel: number): number {
  const c = Math.min(255, Math.max(0, channel)) / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/** Black or white, whichever reads better on the colour: text drawn on a swatch. */
export function inkOn(rgb: Rgb | undefined): "#000" | "#fff" {
  if (!rgb) return "#fff";
  const luminance = 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
  // Where the contrast with black, (L + 0.05) / 0.05, passes that with white, 1.05 / (L + 0.05).
  return luminance > 0.179 ? "#000" : "#fff";
}
