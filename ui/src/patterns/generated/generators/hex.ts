// A honeycomb: each pixel takes the nearest hexagon centre's label, edges between them.

import { regionEdges, thicken } from "../bits";
import { lineParam, mod, tileSize, type GeneratedPattern } from "../pattern";

export const hex: GeneratedPattern = {
  id: "hex",
  name: "Honeycomb",
  title: "A honeycomb of hexagons",
  scale: { min: 2, max: 32, def: 8, wide: 4, title: "A hexagon this many pixels across, half way (its width is twice this)" },
  b: lineParam(),
  ramp: false,
  pitch: (s) => [2 * s, null],
  tiles: "Repeats every hexagon across and every two rows down.",
  make({ s, b }, ctx) {
    const ax = ctx.ax;
    const W = 2 * s * ax;
    const H = Math.max(2, Math.round((W * Math.sqrt(3)) / 2));
    const [w, h] = tileSize(4 * s, 2 * H, false, ctx);
    const rows = h / H;
    const columns = (w * ax) / W;
    const labels = new Float64Array(w * h);
    for (let y = 0; y < h; y++) {
      const Y = y + 0.5;
      const m0 = Math.floor(Y / H);
      for (let x = 0; x < w; x++) {
        const X = (x + 0.5) * ax;
        let best = Infinity;
        let label = 0;
        for (let m = m0 - 1; m <= m0 + 1; m++) {
          const o = mod(m, 2) === 1 ? W / 2 : 0;
          const near = Math.round((X - o - W / 2) / W);
          for (let j = near - 1; j <= near + 1; j++) {
            const d = (X - (j * W + W / 2 + o)) ** 2 + (Y - (m * H + H / 2)) ** 2;
            if (d < best) {
              best = d;
              label = mod(m, rows) * columns + mod(j, columns);
            }
          }
        }
        labels[y * w + x] = label;
      }
    }
    return { w, h, bits: thicken(regionEdges(labels, w, h, true), w, h, b) };
  },
};
