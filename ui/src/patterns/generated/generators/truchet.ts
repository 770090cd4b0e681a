// Truchet tiles: two quarter arcs in every cell, turned by the cell's hash.

import { thicken } from "../bits";
import { cellHash } from "../hash";
import { lineHit } from "../lines";
import { bitsTile, choiceParam, distance, lineParam, tileSize, type GeneratedPattern } from "../pattern";

export const truchet: GeneratedPattern = {
  id: "truchet",
  name: "Truchet",
  title: "Truchet tiles: quarter arcs joining into winding curves",
  scale: { min: 4, max: 32, def: 8, wide: 8, title: "Each tile this many pixels wide" },
  a: choiceParam("Style", "Arcs, or the regions between them in the two colors", ["Arcs", "Filled"], 0),
  b: lineParam(),
  ramp: false,
  pitch: (s, _a, _b, ax) => [s, s * ax],
  tiles: "Made for the picture, wrapping round.",
  make({ s, a, b, seed }, ctx) {
    const ax = ctx.ax;
    const U = s * ax;
    const [w, h] = tileSize(2 * s, 2 * U, true, ctx);
    const tile = bitsTile(w, h, (x, y) => {
      const m = Math.floor(x / s);
      const k = Math.floor(y / U);
      const j = cellHash(seed, m, k) < 0.5;
      const cx = (x - m * s + 0.5) * ax;
      const cy = y - k * U + 0.5;
      const corners: [number, number][] = j ? [[0, 0], [U, U]] : [[U, 0], [0, U]];
      const [dx, dy] = corners
        .map(([ox, oy]): [number, number] => [cx - ox, cy - oy])
        .reduce((p, q) => (distance(...q) < distance(...p) ? q : p));
      const R = distance(dx, dy);
      if (a === 1) return (R < U / 2) !== ((m + k) % 2 === 1) !== !j;
      return lineHit(R - U / 2, (ax * dx) / R, dy / R);
    });
    return a === 1 ? tile : { w, h, bits: thicken(tile.bits!, w, h, b) };
  },
};
