// Fish scales, row over row; with more rings, Japanese waves (seigaiha).

import { regionEdges } from "../bits";
import { distance, mod, tileSize, type GeneratedPattern } from "../pattern";

export const scales: GeneratedPattern = {
  id: "scales",
  name: "Fish scales",
  title: "Overlapping scales, row over row; with more rings, Japanese waves (seigaiha)",
  scale: { min: 2, max: 32, def: 8, wide: 8, ramp: 16, title: "A scale this many pixels across, half way" },
  a: { label: "Rings", title: "Arcs in each scale (3 and more: seigaiha, best 16 pixels and more)", min: 1, max: 5, def: 1 },
  ramp: true,
  pitch: (s, _a, _b, ax) => [s, s * ax],
  tiles: "Repeats every scale across and every two rows down.",
  make({ s, a }, ctx, ramp) {
    const ax = ctx.ax;
    const R = s * ax;
    const [w, h] = tileSize(4 * s, 2 * R, false, ctx);
    const rows = h / R;
    const columns = w / (2 * s);
    const labels = new Float64Array(w * h);
    const vals = new Float64Array(w * h);
    for (let y = 0; y < h; y++) {
      const Y = y + 0.5;
      for (let x = 0; x < w; x++) {
        const X = (x + 0.5) * ax;
        let label = -1;
        let value = 0;
        // The lower, nearer rows first: each scale lies over the row above.
        claim: for (const g of [0.8, 0]) {
          for (let k = Math.floor(Y / R) + 1; k >= Math.floor(Y / R) - 1; k--) {
            const o = mod(k, 2) === 1 ? R : 0;
            const j = Math.round((X - o) / (2 * R));
            const T = distance(X - (j * 2 * R + o), Y - k * R);
            if (T >= R - g) continue;
            const C = (T / R) * a;
            value = a > 1 ? Math.min(1, C - Math.min(a - 1, Math.floor(C))) : Math.min(1, C);
            label = (mod(k, rows) * columns + mod(j, columns)) * 8 + Math.min(a - 1, Math.floor((T / R) * a));
            break claim;
          }
        }
        labels[y * w + x] = label;
        vals[y * w + x] = value;
      }
    }
    return ramp ? { w, h, vals } : { w, h, bits: regionEdges(labels, w, h, true) };
  },
};
