// A grid floor running to the horizon: the retro grid behind many a logo.

import { contourHit } from "../lines";
import { choiceParam, tileSize, type GeneratedPattern } from "../pattern";

export const floor: GeneratedPattern = {
  id: "floor",
  name: "Grid floor",
  title: "A floor of squares running to the horizon: the retro grid behind many a logo (the sky left in the secondary color, or see-through)",
  scale: { min: 4, max: 96, def: 32, wide: 16, title: "A square this many pixels across at the picture's bottom" },
  a: choiceParam("Style", "Lines, or a checkerboard of squares (dithered where they get too small)", ["Lines", "Checkered"], 0),
  b: { label: "Horizon", title: "The horizon's height: 0% the picture's top, 100% its bottom", min: 0, max: 90, def: 45, unit: "%" },
  ramp: false,
  focus: (pw, ph, _a, b) => [pw / 2, (ph * b) / 100 + 0.15 * ph],
  tiles: "Made for the picture: the horizon across it, the lines running to its middle (it doesn't repeat).",
  make({ s, a, b }, ctx) {
    const ax = ctx.ax;
    const [w, h] = tileSize(1, 1, true, ctx);
    const Wp = ctx.pw * ax;
    const hz = Math.round((ctx.ph * b) / 100);
    const f = 0.6 * Wp;
    const k = Math.max(1, ctx.ph - hz) / (s * ax);
    const lines = a === 0;
    const vals = new Float64Array(w * h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        let v = 0;
        if (y === hz && lines) v = 1;
        else if (y > hz) {
          const z = y + 0.5 - hz;
          const bx = (x + 0.5) * ax - Wp / 2;
          const S = (bx * k) / z;
          const T = (f * k) / z;
          const across = (ax * k) / z;
          const M = (-bx * k) / (z * z);
          const C = (f * k) / (z * z);
          const fine = Math.max(across, Math.abs(M));
          if (!lines) v = fine > 1 || C > 1 ? 0.5 : (Math.floor(S) + Math.floor(T)) % 2 !== 0 ? 1 : 0;
          else v = (fine <= 0.5 && contourHit(S, across, M)) || (C <= 1 / 3 && contourHit(T, 0, C)) ? 1 : 0;
        }
        vals[y * w + x] = v;
      }
    }
    return lines ? { w, h, bits: Uint8Array.from(vals) } : { w, h, vals };
  },
};
