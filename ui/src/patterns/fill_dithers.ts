// The dither choices the fills offer, with their levels, and the rules that keep a fill's mix
// level on the method's own steps.

export interface FillDither {
  value: string;
  label: string;
  levels: number;
  title: string;
}

export const FillDithers: readonly FillDither[] = [
  { value: "bayer2", label: "Bayer 2 × 2", levels: 4, title: "Ordered: a few clean, even mixes" },
  { value: "bayer4", label: "Bayer 4 × 4", levels: 16, title: "Ordered: the classic crosshatch look" },
  { value: "bayer8", label: "Bayer 8 × 8", levels: 64, title: "Ordered: many fine steps" },
  { value: "checker", label: "Checker only (50%)", levels: 2, title: "Nothing but the checkerboard between the two colors" },
  {
    value: "hand",
    label: "Hand-shaded",
    levels: 2,
    title:
      "Flat steps with a short checker seam where one color turns into the next, as C64 artists shade (a gradient, a light, a soft edge); a mix: the checker",
  },
  { value: "hand4", label: "Hand-shaded, more tones", levels: 4, title: "Hand-shaded with 25% and 75% diagonal lines in the seams too" },
  { value: "cluster4", label: "Clustered dots 4 × 4", levels: 16, title: "Halftone: the pixels grow in dots" },
  { value: "cluster8", label: "Clustered dots 8 × 8 (45°)", levels: 64, title: "Halftone on a 45° screen, like print" },
  {
    value: "hlines",
    label: "Horizontal lines (PAL blend)",
    levels: 16,
    title: "Whole lines first: line mixes of colors of the same brightness blend on a PAL screen",
  },
  { value: "vlines", label: "Vertical lines", levels: 16, title: "Whole columns first" },
  { value: "diag", label: "Diagonal lines", levels: 16, title: "Whole diagonals first" },
  { value: "blue", label: "Blue noise", levels: 64, title: "Even, without a pattern to see" },
  { value: "noise", label: "Random (white noise)", levels: 64, title: "Grainy, like Deluxe Paint's dithered gradients" },
];

/** A fill dithers "none" as bayer4; any other method stays. */
export function fillDitherMethod(method: string): string {
  return method === "none" ? "bayer4" : method;
}

/** The levels of the method a fill dithers with; 16 for a method outside the list. */
export function ditherLevels(method: string): number {
  const m = fillDitherMethod(method);
  return FillDithers.find((d) => d.value === m)?.levels ?? 16;
}

/** The level clamped to 0..1 and put on a whole number of the method's steps. */
export function snapLevel(method: string, level: number): number {
  const levels = ditherLevels(method);
  const v = Number.isFinite(level) ? Math.min(1, Math.max(0, level)) : 0;
  return Math.round(v * levels) / levels;
}
