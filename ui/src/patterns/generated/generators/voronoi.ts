// Cracked cells: each pixel belongs to the nearest of points scattered over a square grid.

import { regionEdges, thicken } from "../bits";
import { cellHash } from "../hash";
import { distance, lineParam, mod, tileSize, type GeneratedPattern } from "../pattern";

export const voronoi: GeneratedPattern = {
  id: "voronoi",
  name: "Cracked cells",
  title: "Cells around scattered points (Voronoi): cracked mud, stone, a giraffe; through the ramp, shaded to their edges",
  scale: { min: 3, max: 48, def: 12, ramp: 32, title: "The cells about this many pixels across" },
  a: { label: "Jitter", title: "How far the points stray from a square grid", min: 0, max: 100, def: 85, unit: "%" },
  b: lineParam(),
  ramp: true,
  tiles: "Made for the picture, wrapping round.",
  make({ s, a, b, seed }, ctx, ramp) {
    const ax = ctx.ax;
    const i = s * ax;
    const [w, h] = tileSize(s, i, true, ctx);
    const gw = w / s;
    const gh = h / i;
    const J = a / 100;
    const points = new Float64Array(2 * gw * gh);
    for (let gy = 0; gy < gh; gy++) {
      for (let gx = 0; gx < gw; gx++) {
        points[2 * (gy * gw + gx)] = (0.5 + J * (cellHash(seed, gx, gy, 1) - 0.5)) * i;
        points[2 * (gy * gw + gx) + 1] = (0.5 + J * (cellHash(seed, gx, gy, 2) - 0.5)) * i;
      }
    }
    const labels = new Float64Array(w * h);
    const vals = new Float64Array(w * h);
    for (let y = 0; y < h; y++) {
      const Y = y + 0.5;
      const cy = Math.floor(Y / i);
      for (let x = 0; x < w; x++) {
        const X = (x + 0.5) * ax;
        const cx = Math.floor(X / i);
        let first = Infinity;
        let second = Infinity;
        let label = 0;
        for (let dy = -1; dy <= 1; dy++) {
          for (let dx = -1; dx <= 1; dx++) {
            const k = mod(cy + dy, gh) * gw + mod(cx + dx, gw);
            const d = distance(X - ((cx + dx) * i + points[2 * k]!), Y - ((cy + dy) * i + points[2 * k + 1]!));
            if (d < first) {
              second = first;
              first = d;
              label = k;
            } else if (d < second) second = d;
          }
        }
        labels[y * w + x] = label;
        vals[y * w + x] = Math.min(1, (second - first) / (0.7 * i));
      }
    }
    return ramp ? { w, h, vals } : { w, h, bits: thicken(regionEdges(labels, w, h, true), w, h, b) };
  },
};
