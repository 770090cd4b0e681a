// A 2:1 isometric grid: lines 2 pixels across for 1 down, as isometric pixel art draws them.

import { bitsTile, choiceParam, mod, tileSize, type GeneratedPattern } from "../pattern";

export const isogrid: GeneratedPattern = {
  id: "isogrid",
  name: "Iso grid",
  title: "A 2:1 isometric grid: lines 2 pixels across for 1 down (1 across on wide pixels), as isometric pixel art draws them",
  scale: { min: 2, max: 32, def: 8, wide: 4, title: "A diamond this many pixels across, half way" },
  a: choiceParam("Style", "Diamonds, or triangles (upright lines through the corners too)", ["Diamonds", "Triangles"], 0),
  ramp: false,
  pitch: (s, _a, _b, ax) => [2 * s, s * ax],
  tiles: "Repeats every diamond.",
  make({ s, a }, ctx) {
    const ax = ctx.ax;
    const H = s * ax;
    const [w, h] = tileSize(2 * s, H, false, ctx);
    const V = H % 2 === 0 ? H / 2 : H;
    return bitsTile(w, h, (x, y) => {
      const f = Math.floor((x * ax) / 2);
      if (mod(f + y, H) === 0 || mod(f - y, H) === 0) return true;
      return a === 1 && ((x * ax) % 2 === 0 || ax > 1) && f % V === 0;
    });
  },
};
