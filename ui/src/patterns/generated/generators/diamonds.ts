// Diamonds: their outlines, a checkerboard of them, or argyle.

import { bitsTile, choiceParam, tileSize, type GeneratedPattern } from "../pattern";

export const diamonds: GeneratedPattern = {
  id: "diamonds",
  name: "Diamonds",
  title: "Diamonds: outlined, checkered, or argyle (checkered, with stitches)",
  scale: { min: 2, max: 32, def: 8, wide: 8, title: "A diamond this many pixels across, half way" },
  a: choiceParam("Style", "Their outlines, a checkerboard of them, or argyle", ["Outlines", "Checkered", "Argyle"], 2),
  ramp: false,
  pitch: (s) => [s, null],
  tiles: "Repeats every diamond.",
  make({ s, a }, ctx) {
    const ax = ctx.ax;
    const P = 2 * s * ax;
    const [w, h] = tileSize(2 * s, P, false, ctx);
    const outline = (X: number, y: number, phase: number) => {
      const q = (v: number) => Math.floor(v / P + phase);
      return q(X + y) !== q(X + ax + y) || q(X - y) !== q(X + ax - y);
    };
    const checker = (X: number, Y: number) => (Math.floor((X + Y) / P) + Math.floor((X - Y) / P)) % 2 !== 0;
    return bitsTile(w, h, (x, y) => {
      const X = (x + 0.5) * ax;
      const Y = y + 0.5;
      if (a === 0) return outline(X, y, 0);
      if (a === 1) return checker(X, Y);
      return checker(X, Y) !== outline(X, y, 0.5);
    });
  },
};
