// A starfield: single pixels, crosses and a few sparkles at hashed places.

import { cellHash } from "../hash";
import { mod, tileSize, type GeneratedPattern } from "../pattern";

/** A star at (x, y) with arms of `arm` pixels left and right and arm × ax rows up and down, wrapping. */
export function putStar(tile: { w: number; h: number; vals: Float64Array }, x: number, y: number, arm: number, ax: number, value: number): void {
  const put = (px: number, py: number) => {
    const i = mod(py, tile.h) * tile.w + mod(px, tile.w);
    tile.vals[i] = Math.max(tile.vals[i]!, value);
  };
  put(x, y);
  for (let d = 1; d <= arm; d++) {
    put(x - d, y);
    put(x + d, y);
  }
  for (let d = 1; d <= arm * ax; d++) {
    put(x, y - d);
    put(x, y + d);
  }
}

export const stars: GeneratedPattern = {
  id: "stars",
  name: "Starfield",
  title: "Scattered stars: single pixels, crosses and a few bright sparkles",
  scale: { min: 3, max: 32, def: 8, title: "The stars about this many pixels apart" },
  a: { label: "Density", title: "How many places get a star", min: 5, max: 100, def: 45, unit: "%" },
  b: { label: "Big", title: "The share of crosses and sparkles", min: 0, max: 100, def: 20, unit: "%" },
  ramp: false,
  tiles: "Made for the picture, wrapping round.",
  make({ s, a, b, seed }, ctx) {
    const ax = ctx.ax;
    const uh = s * ax;
    const [w, h] = tileSize(s, uh, true, ctx);
    const tile = { w, h, vals: new Float64Array(w * h) };
    for (let k = 0; k < h / uh; k++) {
      for (let m = 0; m < w / s; m++) {
        if (cellHash(seed, m, k, 1) >= a / 100) continue;
        const x = m * s + Math.floor(cellHash(seed, m, k, 2) * s);
        const y = k * uh + Math.floor(cellHash(seed, m, k, 3) * uh);
        const v = cellHash(seed, m, k, 4);
        putStar(tile, x, y, v >= b / 100 ? 0 : v < b / 400 ? 2 : 1, ax, 1);
      }
    }
    return { w, h, bits: Uint8Array.from(tile.vals) };
  },
};
