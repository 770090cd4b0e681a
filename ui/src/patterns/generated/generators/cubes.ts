// Tumbling blocks: 2:1 isometric cubes, each a top, a left and a right face, or their edges.

import { thinCorners } from "../bits";
import { choiceParam, mod, tileSize, valsTile, type GeneratedPattern } from "../pattern";

const cubeHalf = (s: number, ax: number) => Math.max(1, Math.round((s * ax) / 2));

export const cubes: GeneratedPattern = {
  id: "cubes",
  name: "Iso cubes",
  title: "Tumbling blocks: 2:1 isometric cubes (their edges 2 pixels across for 1 down), each a top, a left and a right face in three shades",
  scale: { min: 2, max: 32, def: 12, ramp: 16, title: "A cube this many pixels across, half way (on square pixels, even)" },
  a: choiceParam("Style", "Shaded faces (the left one dithered half way, or through the ramp), or their edges", ["Shaded", "Edges"], 0),
  ramp: true,
  pitch: (s, _a, _b, ax) => [(4 * cubeHalf(s, ax)) / ax, null],
  tiles: "Repeats every cube across and every two rows down.",
  make({ s, a }, ctx) {
    const ax = ctx.ax;
    const h = cubeHalf(s, ax);
    const [w, th] = tileSize((4 * h) / ax, 6 * h, false, ctx);
    if (a === 1) return { w, h: th, bits: edges(w, th, h, ax) };
    return valsTile(w, th, (x, y) => {
      const u = ((x + 0.5) * ax) / 2;
      const Y = y + 0.5;
      const d0 = Math.floor(Y / (3 * h));
      for (const d of [d0, d0 + 1]) {
        const o = mod(d, 2) === 1 ? h : 0;
        const j = Math.round((u - o) / (2 * h));
        const dx = u - (j * 2 * h + o);
        const dy = Y - d * 3 * h;
        if (Math.abs(dx) <= h && Math.abs(dx) - 2 * h <= dy && dy < 2 * h - Math.abs(dx)) {
          if (dy < -Math.abs(dx)) return 1;
          return dx < 0 ? 0.5 : 0;
        }
      }
      return 0;
    });
  },
};

/** Each cube's edges: four 2:1 lines and two upright ones, wrapping, then thinned at the corners. */
function edges(w: number, th: number, h: number, ax: number): Uint8Array {
  const bits = new Uint8Array(w * th);
  const c = (2 * h) / ax;
  const set = (x: number, y: number) => (bits[mod(y, th) * w + mod(x, w)] = 1);
  const slope = (x: number, y: number, rising: boolean) => {
    for (let b = 0; b <= c; b++) set(x + b, y + Math.ceil((rising ? -1 : 1) * ((b * ax) / 2) - 0.5));
  };
  const upright = (x: number, y: number) => {
    for (let b = 0; b <= 2 * h; b++) set(x, y + b);
  };
  for (let m = 0; m < th / (3 * h); m++) {
    for (let j = 0; j < w / (2 * c); j++) {
      const x0 = j * 2 * c + (m % 2 === 1 ? c : 0);
      const y0 = m * 3 * h;
      slope(x0 - c, y0 - h, true);
      slope(x0, y0 - 2 * h, false);
      slope(x0 - c, y0 - h, false);
      slope(x0, y0, true);
      upright(x0, y0);
      upright(x0 - c, y0 - h);
    }
  }
  return thinCorners(bits, w, th);
}
