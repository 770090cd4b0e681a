// The brightness view's palettes: each colour as a grey of its own lightness, or of its VIC-II
// luma level's mean lightness.

import type { Rgb } from "../engine/settings";
import { rgbToLab } from "../paint/color_distance";

export type LumaMode = "off" | "lstar" | "levels";

const SLOPE = 3 * (6 / 29) ** 2;

/** A colour's CIE lightness L*, 0-100. */
export function lightness(rgb: Rgb): number {
  return rgbToLab(rgb)[0];
}

/** The 0-255 grey level of a lightness. */
export function greyOf(l: number): number {
  const t = (l + 16) / 116;
  const y = t > 6 / 29 ? t ** 3 : SLOPE * (t - 4 / 29);
  const s = y <= 0.0031308 ? 12.92 * y : 1.055 * y ** (1 / 2.4) - 0.055;
  return Math.min(255, Math.max(0, Math.round(s * 255)));
}

/** The VIC-II's nine luma levels, darkest first. */
export const LUMA_LEVELS: readonly (readonly number[])[] = [
  [0], [6, 9], [2, 11], [4, 8], [12, 14], [5, 10], [3, 15], [7, 13], [1],
];

/** The 16 colours as greys; the palette itself while the view is off. */
export function brightnessPalette(palette: readonly Rgb[], mode: LumaMode): Rgb[] {
  const colors = Array.from({ length: 16 }, (_, i): Rgb => palette[i] ?? [0, 0, 0]);
  if (mode === "off") return colors;
  const l = colors.map(lightness);
  if (mode === "levels") {
    for (const group of LUMA_LEVELS) {
      const mean = group.reduce((sum, c) => sum + l[c]!, 0) / group.length;
      for (const c of group) l[c] = mean;
    }
  }
  return l.map((v): Rgb => {
    const g = greyOf(v);
    return [g, g, g];
  });
}
