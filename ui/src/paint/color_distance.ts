// Colour decisions in the interface: squared CIELAB distance (D65 white) between palette colours.

import type { Rgb } from "../engine/settings";

function linear(c: number): number {
  const v = c / 255;
  return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
}

function f(t: number): number {
  return t > 216 / 24389 ? Math.cbrt(t) : (t * 24389) / 27 / 116 + 16 / 116;
}

export function rgbToLab([r8, g8, b8]: Rgb): [number, number, number] {
  const r = linear(r8);
  const g = linear(g8);
  const b = linear(b8);
  const x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.9505;
  const y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.089;
  const fy = f(y);
  return [116 * fy - 16, 500 * (f(x) - fy), 200 * (fy - f(z))];
}

/** A 16 × 16 table of squared distances between the palette's colours. */
export function distanceTable(palette: readonly Rgb[]): Float64Array {
  const labs = Array.from({ length: 16 }, (_, i) => rgbToLab(palette[i] ?? [0, 0, 0]));
  const out = new Float64Array(256);
  for (let a = 0; a < 16; a++) {
    for (let b = 0; b < 16; b++) {
      const [l1, a1, b1] = labs[a]!;
      const [l2, a2, b2] = labs[b]!;
      out[a * 16 + b] = (l1 - l2) ** 2 + (a1 - a2) ** 2 + (b1 - b2) ** 2;
    }
  }
  return out;
}
