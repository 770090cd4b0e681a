// How a fill style shapes a position along its ramp: cycles, offset, repeat or mirror, clamped,
// then the bias. Gradients and generated fills in ramp mode share it.

import type { FillStyle } from "./fill_style";

/** v within lo..hi; d where v isn't a finite number. */
export const clamp = (v: number, lo: number, hi: number, d: number) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : d);

/** A position shaped by the style: cycles, offset, repeat or mirror, clamped, then the bias. */
export function shapePosition(style: Pick<FillStyle, "cycles" | "offset" | "repeat" | "bias">, position: number): number {
  let p = position * clamp(Math.round(style.cycles), 1, 16, 1) + clamp(style.offset, 0, 1, 0);
  if (style.repeat === "repeat") {
    const f = p - Math.floor(p);
    p = f === 0 && p > 0 ? 1 : f;
  } else if (style.repeat === "mirror") {
    p -= 2 * Math.floor(p / 2);
    if (p > 1) p = 2 - p;
  }
  p = clamp(p, 0, 1, 0);
  const bias = clamp(style.bias, -2, 2, 0);
  return bias === 0 ? p : p ** 2 ** -bias;
}
