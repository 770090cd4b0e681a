// A parallax starfield: layers of stars, the far ones small, many and dim, the near ones few, big
// and bright.

import { cellHash } from "../hash";
import { tileSize, type GeneratedPattern } from "../pattern";
import { putStar } from "./stars";

export const layers: GeneratedPattern = {
  id: "layers",
  name: "Star layers",
  title: "A parallax starfield: layers of stars, the far ones small, many and dim, the near ones few, big and bright (through the ramp, a shade a layer)",
  scale: { min: 4, max: 48, def: 16, wide: 12, title: "The nearest stars about this many pixels apart (each layer behind twice as close)" },
  a: { label: "Layers", title: "How many layers of stars", min: 2, max: 4, def: 3 },
  b: { label: "Density", title: "How many places in each layer get a star", min: 5, max: 100, def: 40, unit: "%" },
  ramp: true,
  tiles: "Made for the picture, wrapping round.",
  make({ s, a, b, seed }, ctx, ramp) {
    const ax = ctx.ax;
    const [w, h] = tileSize(s, s * ax, true, ctx);
    const tile = { w, h, vals: new Float64Array(w * h) };
    for (let d = 0; d < a; d++) {
      const p = Math.max(3, Math.round(s / 2 ** (a - 1 - d)));
      const ph = p * ax;
      const value = ramp ? (d + 1) / a : 1;
      const arm = d === a - 1 ? (a === 4 ? 2 : 1) : a === 4 && d === a - 2 ? 1 : 0;
      for (let k = 0; k < Math.ceil(h / ph); k++) {
        for (let m = 0; m < Math.ceil(w / p); m++) {
          if (cellHash(seed, m, k, 10 + d) >= b / 100) continue;
          const x = m * p + Math.floor(cellHash(seed, m, k, 20 + d) * p);
          const y = k * ph + Math.floor(cellHash(seed, m, k, 30 + d) * ph);
          putStar(tile, x, y, arm, ax, value);
        }
      }
    }
    return ramp ? tile : { w, h, bits: Uint8Array.from(tile.vals, (v) => (v > 0 ? 1 : 0)) };
  },
};
