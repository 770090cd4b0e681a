// Tartan: a sett of stripes mirrored, crossing warp over weft in a twill or a plain weave.

import { seededRandom } from "../hash";
import { choiceParam, tileSize, valsTile, type GeneratedPattern } from "../pattern";

const SHADES = [0, 1 / 3, 2 / 3, 1];

/** The sett in units: the half sett of a stripes and its mirror image, a shade a unit. */
export function sett(seed: number, a: number, ramp: boolean): number[] {
  const draw = seededRandom(seed, 17);
  const c = 4 * a;
  const bounds = new Set([0, c]);
  while (bounds.size < a + 1) bounds.add(1 + Math.floor(draw() * (c - 1)));
  const edges = [...bounds].sort((p, q) => p - q);
  const half: number[] = [];
  let previous = -1;
  for (let k = 0; k < a; k++) {
    let t = Math.floor(draw() * 4);
    if (t === previous) t = (t + 1 + Math.floor(draw() * 3)) % 4;
    if (!ramp) t = k % 2 === 0 ? 0 : 3;
    previous = t;
    for (let unit = edges[k]!; unit < edges[k + 1]!; unit++) half.push(SHADES[t]!);
  }
  return [...half, ...[...half].reverse()];
}

export const tartan: GeneratedPattern = {
  id: "tartan",
  name: "Tartan",
  title: "Tartan: stripes crossing in a twill weave, each thread over two and under two; through the ramp, a shade a stripe",
  scale: { min: 1, max: 8, def: 3, wide: 2, ramp: 4, title: "The narrowest stripe this many pixels" },
  a: { label: "Stripes", title: "Stripes in each half of the sett (it mirrors)", min: 2, max: 6, def: 4 },
  b: choiceParam("Weave", "Twill (diagonal ribs), or a plain over-and-under", ["Twill", "Plain"], 0),
  ramp: true,
  pitch: (s, a, _b, ax) => [8 * a * s, 8 * a * s * ax],
  tiles: "Repeats every sett, the same across and down.",
  make({ s, a, b, seed }, ctx, ramp) {
    const ax = ctx.ax;
    const units = sett(seed, a, ramp);
    const n = units.length;
    const [w, h] = tileSize(n * s, n * s * ax, false, ctx);
    return valsTile(w, h, (x, y) => {
      const warp = units[Math.floor(x / s) % n]!;
      const weft = units[Math.floor(y / (s * ax)) % n]!;
      const r = Math.floor(y / ax);
      const over = b === 0 ? (((x - r) % 4) + 4) % 4 < 2 : (x + r) % 2 === 0;
      return over ? warp : weft;
    });
  },
};
