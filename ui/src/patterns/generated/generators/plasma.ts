// The demo-scene plasma: waves summed over the picture, warped by two slower waves.

import { normalise } from "../bits";
import { seededRandom } from "../hash";
import { tileSize, type GeneratedPattern } from "../pattern";

interface Wave {
  kx: number;
  ky: number;
  phase: number;
}

export const plasma: GeneratedPattern = {
  id: "plasma",
  name: "Plasma",
  title: "The demo-scene plasma: waves summed and warped; dithered between the two colors, or through the ramp",
  scale: { min: 4, max: 96, def: 24, ramp: 40, title: "The blobs about this many pixels across" },
  a: { label: "Waves", title: "How many waves are summed", min: 2, max: 8, def: 4 },
  b: { label: "Warp", title: "How much the waves are bent", min: 0, max: 100, def: 40, unit: "%" },
  ramp: true,
  tiles: "Made for the picture, wrapping round.",
  make({ s, a, b, seed }, ctx) {
    const ax = ctx.ax;
    const [w, h] = tileSize(1, 1, true, ctx);
    const C = w * ax;
    const H = h;
    const draw = seededRandom(seed, 13);
    const f = s * ax * 2;
    // Whole cycles across and down, so that the plasma wraps round the tile.
    const wave = (lambda: number): Wave => {
      const angle = draw() * 2 * Math.PI;
      const frequency = (0.7 + 0.6 * draw()) / lambda;
      let kx = Math.round(Math.cos(angle) * frequency * C);
      const ky = Math.round(Math.sin(angle) * frequency * H);
      if (kx === 0 && ky === 0) kx = 1;
      return { kx, ky, phase: draw() * 2 * Math.PI };
    };
    const waves = Array.from({ length: a }, () => wave(f));
    const warps = [wave(2 * f), wave(2 * f)];
    const at = (v: Wave, X: number, Y: number) => Math.sin(2 * Math.PI * ((v.kx * X) / C + (v.ky * Y) / H) + v.phase);
    const bend = (b / 100) * f * 0.35;
    const vals = new Float64Array(w * h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const X = (x + 0.5) * ax;
        const Y = y + 0.5;
        const mx = X + bend * at(warps[0]!, X, Y);
        const my = Y + bend * at(warps[1]!, X, Y);
        vals[y * w + x] = waves.reduce((sum, v) => sum + at(v, mx, my), 0);
      }
    }
    return { w, h, vals: normalise(vals) };
  },
};
