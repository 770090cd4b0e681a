// Contour lines of smooth noise, like a map; through the ramp, the land shaded by its height.

import { dropSpecks, normalise, regionEdges } from "../bits";
import { gradientNoise, latticeGradients } from "../noise";
import { tileSize, type GeneratedPattern } from "../pattern";

export const contours: GeneratedPattern = {
  id: "contours",
  name: "Contour lines",
  title: "The contour lines of smooth noise, like a map; through the ramp, the land shaded by height",
  scale: { min: 4, max: 96, def: 32, wide: 24, ramp: 48, title: "The hills about this many pixels across" },
  a: { label: "Lines", title: "How many heights get a line", min: 3, max: 24, def: 9 },
  b: { label: "Detail", title: "Finer noise added on (octaves)", min: 1, max: 4, def: 2 },
  ramp: true,
  tiles: "Made for the picture, wrapping round.",
  make({ s, a, b, seed }, ctx, ramp) {
    const ax = ctx.ax;
    const unit = s * ax;
    const [w, h] = tileSize(s, unit, true, ctx);
    const u = w / s;
    const v = h / unit;
    const octaves = Array.from({ length: b }, (_, o) => latticeGradients(u * 2 ** o, v * 2 ** o, seed, o));
    const vals = new Float64Array(w * h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const X = (x + 0.5) * ax;
        const Y = y + 0.5;
        let height = 0;
        for (let o = 0; o < b; o++) {
          const k = 2 ** o;
          height += 0.5 ** o * gradientNoise((X / unit) * k, (Y / unit) * k, octaves[o]!);
        }
        vals[y * w + x] = height;
      }
    }
    normalise(vals);
    if (ramp) return { w, h, vals };
    const levels = vals.map((height) => Math.min(a, Math.floor(height * (a + 1))));
    return { w, h, bits: dropSpecks(regionEdges(levels, w, h, true), w, h, 5) };
  },
};
