// Fractals of squares, repeated: a Sierpinski triangle, a Sierpinski carpet or Cantor dust.

import { bitsTile, choiceParam, tileSize, type GeneratedPattern } from "../pattern";

/** Whether square (i, j) of a fractal of order o is set: 0 triangle, 1 carpet, 2 Cantor dust. */
export function fractalSquare(kind: number, order: number, i: number, j: number): boolean {
  if (kind === 0) {
    const N = 2 ** order;
    const r = j % N;
    const e = (i % (2 * N)) - (N - 1 - r);
    const half = Math.floor(e / 2);
    return e >= 0 && e <= 2 * r + 1 && (half & (r - half)) === 0;
  }
  let x = i;
  let y = j;
  for (let d = 0; d < order; d++) {
    const dx = x % 3;
    const dy = y % 3;
    if (kind === 1 ? dx === 1 && dy === 1 : dx === 1 || dy === 1) return false;
    x = Math.floor(x / 3);
    y = Math.floor(y / 3);
  }
  return true;
}

export const fractal: GeneratedPattern = {
  id: "fractal",
  name: "Fractal",
  title: "A Sierpinski triangle, a Sierpinski carpet or Cantor dust, repeated",
  scale: { min: 1, max: 8, def: 1, title: "Its smallest square this many pixels across" },
  a: choiceParam("Kind", "Which fractal", ["Triangle", "Carpet", "Cantor dust"], 0),
  b: { label: "Order", title: "How many times it divides", min: 1, max: 6, def: 4 },
  ramp: false,
  pitch: (s, _a, _b, ax) => [s, s * ax],
  tiles: "One fractal repeated.",
  make({ s, a, b }, ctx) {
    const uh = s * ctx.ax;
    const triangle = a === 0;
    const order = triangle ? b : Math.min(b, 5);
    const N = triangle ? 2 ** order : 3 ** order;
    const [w, h] = tileSize(triangle ? s * 2 * N : s * N, N * uh, false, ctx);
    return bitsTile(w, h, (x, y) => {
      const j = Math.floor(y / uh) % N;
      const i = Math.floor(x / s) % (triangle ? 2 * N : N);
      return fractalSquare(a, order, i, j);
    });
  },
};
