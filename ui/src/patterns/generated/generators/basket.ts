// Basket weave: squares of a bricks each, flat and upright in turn.

import type { GeneratedPattern } from "../pattern";
import { FLAT, UPRIGHT, unitLayout } from "../units";

export const basket: GeneratedPattern = {
  id: "basket",
  name: "Basket weave",
  title: "Pairs of bricks, flat and upright in turn, like a woven basket",
  scale: { min: 2, max: 32, def: 4, wide: 4, title: "A brick this many pixels across (its short side)" },
  a: { label: "Bricks", title: "Bricks in each square", min: 2, max: 4, def: 2 },
  ramp: false,
  pitch: (s, a, _b, ax) => [s * a, s * a * ax],
  tiles: "Repeats every two squares.",
  make({ s, a }, ctx) {
    return unitLayout(s, 2 * a, 2 * a, ctx, (m, k, brick) => {
      const i = Math.floor(m / a);
      const c = Math.floor(k / a);
      return (i + c) % 2 === 1 ? brick(m, c * a, UPRIGHT) : brick(i * a, k, FLAT);
    });
  },
};
