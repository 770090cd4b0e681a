// Rings round the picture's middle: lines, bands, or two sets of bands in a moiré.

import { regionEdges } from "../bits";
import { choiceParam, distance, tileSize, type GeneratedPattern } from "../pattern";

export const rings: GeneratedPattern = {
  id: "rings",
  name: "Rings",
  title: "Rings round the picture's middle: lines, bands, or two sets of bands crossing in a moiré",
  scale: { min: 2, max: 32, def: 8, ramp: 12, title: "The rings this many pixels apart" },
  a: choiceParam("Style", "Thin rings, bands of the two colors, or a moiré of two sets of bands", ["Rings", "Bands", "Moiré"], 0),
  b: { label: "Apart", title: "A moiré’s two middles this far apart (a share of the picture’s width)", min: 0, max: 100, def: 30, unit: "%" },
  ramp: true,
  focus: (pw, ph) => [pw / 2, ph / 2],
  tiles: "Made for the picture, round its middle (it doesn't repeat).",
  make({ s, a, b }, ctx, ramp) {
    const ax = ctx.ax;
    const [w, h] = tileSize(1, 1, true, ctx);
    const c = s * ax;
    const mx = (ctx.pw * ax) / 2;
    const my = ctx.ph / 2;
    const moire = a === 2;
    const d = moire ? (b / 200) * ctx.pw * ax : 0;
    const m = Math.max(2, ctx.n);
    const labels = new Float64Array(w * h);
    const vals = new Float64Array(w * h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const X = (x + 0.5) * ax;
        const Y = y + 0.5;
        const M = distance(X - (mx - d), Y - my);
        const T = distance(X - (mx + d), Y - my);
        const i = y * w + x;
        if (moire) {
          vals[i] = 0.5 + 0.25 * (Math.cos((2 * Math.PI * M) / (2 * c)) + Math.cos((2 * Math.PI * T) / (2 * c)));
          labels[i] = (Math.floor(M / c) ^ Math.floor(T / c)) & 1;
        } else {
          // Rising over m − 1 rings, then falling.
          const C = M / (c * (m - 1));
          const E = C - 2 * Math.floor(C / 2);
          vals[i] = E > 1 ? 2 - E : E;
          labels[i] = Math.floor(M / c);
        }
      }
    }
    if (ramp) return { w, h, vals };
    if (a === 0) return { w, h, bits: regionEdges(labels, w, h, false) };
    return { w, h, bits: Uint8Array.from(labels, (label) => label % 2) };
  },
};
