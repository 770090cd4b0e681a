// A sunburst: rays round a centre in the two colours in turn, or the lines between them, a sun in
// the middle.

import { contourHit } from "../lines";
import { choiceParam, tileSize, type GeneratedPattern } from "../pattern";

export const sunburst: GeneratedPattern = {
  id: "sunburst",
  name: "Sunburst",
  title: "Rays from a center, the two colors in turn (or lines between them), a sun in the middle; through the ramp, each ray shaded across",
  scale: { min: 4, max: 64, def: 16, wide: 16, ramp: 8, title: "This many rays round the center" },
  a: choiceParam("Style", "Rays of the two colors, or lines between them", ["Rays", "Lines"], 0),
  b: { label: "Center", title: "The center's height: 0% the picture's top, 100% its bottom (a rising sun)", min: 0, max: 100, def: 50, unit: "%" },
  ramp: true,
  focus: (pw, ph, _a, b) => [pw / 2, (ph * b) / 100],
  tiles: "Made for the picture, round its center (it doesn't repeat).",
  make({ s, a, b }, ctx, ramp) {
    const ax = ctx.ax;
    const [w, h] = tileSize(1, 1, true, ctx);
    const cx = (ctx.pw * ax) / 2;
    const cy = (ctx.ph * b) / 100;
    const k = (2 * s) / (2 * Math.PI);
    const sun = Math.max(2, (4 * s) / (2 * Math.PI));
    const vals = new Float64Array(w * h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const dx = (x + 0.5) * ax - cx;
        const dy = y + 0.5 - cy;
        const r2 = dx * dx + dy * dy;
        let v: number;
        if (Math.sqrt(r2) < sun) v = 1;
        else {
          const q = (Math.atan2(dy, dx) + Math.PI) * k;
          if (ramp) {
            const g = q / 2 - Math.floor(q / 2);
            v = 1 - Math.abs(2 * g - 1);
          } else if (a === 1) v = contourHit(q, (-dy * ax * k) / r2, (dx * k) / r2) ? 1 : 0;
          else v = Math.floor(q) % 2 === 1 ? 1 : 0;
        }
        vals[y * w + x] = v;
      }
    }
    return ramp ? { w, h, vals } : { w, h, bits: Uint8Array.from(vals) };
  },
};
