// Bricks in a running bond: one-pixel mortar, each course shifted along by the bond.

import { bitsTile, choiceParam, gcd, mod, tileSize, type GeneratedPattern } from "../pattern";

const BONDS = [2, 3, 4];

/** A course's shift along and the courses before the bond repeats, for bricks of length L. */
export function bond(length: number, b: number): { shift: number; period: number } {
  const divisor = BONDS[b];
  const shift = divisor === undefined ? 0 : Math.round(length / divisor);
  return { shift, period: shift === 0 ? 1 : length / gcd(length, shift) };
}

export const bricks: GeneratedPattern = {
  id: "bricks",
  name: "Bricks",
  title: "Bricks in a running bond, one-pixel mortar",
  scale: { min: 2, max: 32, def: 4, wide: 4, title: "A brick this many pixels tall (as tall on the screen)" },
  a: { label: "Length", title: "A brick this many times as long as it is tall", min: 1, max: 4, def: 2, unit: "×" },
  b: choiceParam("Bond", "How far each row is shifted along", ["½", "⅓", "¼", "Stacked"], 0),
  ramp: false,
  pitch: (s, a, _b, ax) => [a * s, s * ax],
  tiles: "Repeats every brick (and every few rows).",
  make({ s, a, b }, ctx) {
    const L = a * s;
    const course = s * ctx.ax;
    const { shift, period } = bond(L, b);
    const [w, h] = tileSize(L, course * period, false, ctx);
    return bitsTile(w, h, (x, y) => {
      const k = Math.floor(y / course);
      return y - k * course === 0 || mod(x + k * shift, L) === 0;
    });
  },
};
