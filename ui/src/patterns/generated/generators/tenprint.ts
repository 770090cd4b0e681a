// 10 PRINT: a ╱ or a ╲ in every cell, chosen by the cell's hash.

import { cellHash } from "../hash";
import { cellBits, lineParam, tileSize, type GeneratedPattern } from "../pattern";

export const tenprint: GeneratedPattern = {
  id: "tenprint",
  name: "10 PRINT",
  title: "10 PRINT CHR$(205.5+RND(1)); : GOTO 10, the C64 classic: a ╱ or a ╲ in every cell",
  scale: { min: 2, max: 32, def: 8, title: "Each cell this many pixels wide" },
  a: lineParam(2),
  b: { label: "Balance", title: "The share of ╱ over ╲", min: 0, max: 100, def: 50, unit: "%" },
  ramp: false,
  pitch: (s, _a, _b, ax) => [s, s * ax],
  tiles: "Made for the picture, wrapping round.",
  make({ s, a, b, seed }, ctx) {
    const uh = s * ctx.ax;
    const [w, h] = tileSize(s, uh, true, ctx);
    const u = Math.min(a, s - 1);
    return cellBits(w, h, s, uh, (m, k, column, row) => {
      const q = Math.floor(row / ctx.ax);
      const d = cellHash(seed, m, k) < b / 100 ? s - 1 - column - q : column - q;
      return d >= 0 && d < u;
    });
  },
};
