// Bricks in a herringbone: two units long, flat and upright in turn, each row a step along.

import { mod, type GeneratedPattern } from "../pattern";
import { FLAT, UPRIGHT, unitLayout } from "../units";

export const herringbone: GeneratedPattern = {
  id: "herringbone",
  name: "Herringbone",
  title: "Bricks in a herringbone, each row a step along",
  scale: { min: 2, max: 32, def: 4, wide: 4, title: "A brick this many pixels tall (twice as long)" },
  ramp: false,
  pitch: (s, _a, _b, ax) => [s, s * ax],
  tiles: "Repeats every four bricks.",
  make({ s }, ctx) {
    return unitLayout(s, 4, 4, ctx, (m, k, brick) => {
      const r = mod(m - k, 4);
      if (r === 0) return brick(m, k, FLAT);
      if (r === 1) return brick(m - 1, k, FLAT);
      if (r === 3) return brick(m, k, UPRIGHT);
      return brick(m, k - 1, UPRIGHT);
    });
  },
};
