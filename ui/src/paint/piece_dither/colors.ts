// The colour science of the piece ditherer, worked out once per palette: sRGB decoding (a table
// for whole values), CIELAB with the D65 white divisors 0.9505 and 1.089, its inverse to linear
// light, and sRGB encoding. Distances are squared Lab distances.

import type { Rgb } from "../../engine/settings";

export type Vec3 = [number, number, number];

function decode(v: number): number {
  const c = v / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

const DECODED = Float64Array.from({ length: 256 }, (_, v) => decode(v));

/** An sRGB channel 0..255 (whole or not) in linear light. */
export function toLinear(v: number): number {
  return Number.isInteger(v) && v >= 0 && v <= 255 ? DECODED[v]! : decode(v);
}

/** A linear channel back to sRGB 0..255. */
export function toSrgb(v: number): number {
  const c = v <= 0.0031308 ? 12.92 * v : 1.055 * Math.max(0, v) ** (1 / 2.4) - 0.055;
  return c * 255;
}

const f = (t: number) => (t > 0.008856 ? Math.cbrt(t) : 7.787 * t + 16 / 116);

/** Linear RGB to Lab. */
export function linearToLab([r, g, b]: readonly number[]): Vec3 {
  const x = (0.4124 * r! + 0.3576 * g! + 0.1805 * b!) / 0.9505;
  const y = 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
  const z = (0.0193 * r! + 0.1192 * g! + 0.9505 * b!) / 1.089;
  const fy = f(y);
  return [116 * fy - 16, 500 * (f(x) - fy), 200 * (fy - f(z))];
}

const finv = (t: number) => (t > 0.206893 ? t * t * t : (t - 16 / 116) / 7.787);

/** Lab back to linear RGB. */
export function labToLinear([l, a, bb]: readonly number[]): Vec3 {
  const fy = (l! + 16) / 116;
  const x = finv(fy + a! / 500) * 0.9505;
  const y = finv(fy);
  const z = finv(fy - bb! / 200) * 1.089;
  return [
    3.2406255 * x - 1.537208 * y - 0.4986286 * z,
    -0.9689307 * x + 1.8757561 * y + 0.0415175 * z,
    0.0557101 * x - 0.2040211 * y + 1.0569959 * z,
  ];
}

/** The luminance (linear Y) of a Lab lightness. */
export function lightnessToY(l: number): number {
  return finv((l + 16) / 116);
}

/** The Lab lightness of a luminance. */
export function yToLightness(y: number): number {
  return 116 * f(y) - 16;
}

export function labDistance(p: readonly number[], q: readonly number[]): number {
  return (p[0]! - q[0]!) ** 2 + (p[1]! - q[1]!) ** 2 + (p[2]! - q[2]!) ** 2;
}

/** The palette's linear and Lab values. */
export interface PaletteScience {
  linear: Vec3[];
  lab: Vec3[];
}

const kept = new WeakMap<readonly Rgb[], PaletteScience>();

export function paletteScience(pal: readonly Rgb[]): PaletteScience {
  let science = kept.get(pal);
  if (!science) {
    const linear = Array.from({ length: 16 }, (_, c): Vec3 => {
      const [r, g, b] = pal[c] ?? [0, 0, 0];
      return [toLinear(r), toLinear(g), toLinear(b)];
    });
    science = { linear, lab: linear.map(linearToLab) };
    kept.set(pal, science);
  }
  return science;
}

/** The first of the candidates with the least distance to a Lab colour. */
export function nearestOf(lab: readonly number[], candidates: readonly number[], science: PaletteScience): number {
  let best = candidates[0] ?? 0;
  let bestD = Infinity;
  for (const c of candidates) {
    const d = labDistance(lab, science.lab[c]!);
    if (d < bestD) {
      bestD = d;
      best = c;
    }
  }
  return best;
}
