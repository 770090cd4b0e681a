// A Hilbert curve through an n × n square of cells, each square joined to the next along a row.

import { cellBits, lineParam, tileSize, type GeneratedPattern } from "../pattern";

/** The cell of index t along the Hilbert curve of an n × n square, from (0, 0) to (n − 1, 0). */
export function hilbertCell(n: number, t: number): [number, number] {
  let x = 0;
  let y = 0;
  for (let k = 1; k < n; k *= 2) {
    const rx = (t >> 1) & 1;
    const ry = (t ^ rx) & 1;
    if (ry === 0) {
      if (rx === 1) {
        x = k - 1 - x;
        y = k - 1 - y;
      }
      [x, y] = [y, x];
    }
    x += k * rx;
    y += k * ry;
    t >>= 2;
  }
  return [x, y];
}

export const hilbert: GeneratedPattern = {
  id: "hilbert",
  name: "Hilbert curve",
  title: "A Hilbert curve: one line winding through every cell of a square, square after square",
  scale: { min: 1, max: 16, def: 3, title: "The gaps between the lines this many pixels" },
  a: lineParam(),
  b: { label: "Order", title: "How many times the curve folds: each square 2 to 64 cells across", min: 1, max: 6, def: 4 },
  ramp: false,
  pitch: (s, a, _b, ax) => [s + a, (s + a) * ax],
  tiles: "One square repeated, each joined to the next along a row.",
  make({ s, a, b }, ctx) {
    const n = 2 ** b;
    const p = s + a;
    const ph = p * ctx.ax;
    const [w, h] = tileSize(n * p, n * ph, false, ctx);
    const east = new Uint8Array(n * n);
    const south = new Uint8Array(n * n);
    let [px, py] = hilbertCell(n, 0);
    for (let t = 1; t < n * n; t++) {
      const [x, y] = hilbertCell(n, t);
      // A step west or north links the cell it reaches.
      if (x === px + 1) east[py * n + px] = 1;
      else if (x === px - 1) east[y * n + x] = 1;
      else if (y === py + 1) south[py * n + px] = 1;
      else south[y * n + x] = 1;
      [px, py] = [x, y];
    }
    east[n - 1] = 1;
    return cellBits(w, h, p, ph, (m, k, column, row) => {
      const cell = (k % n) * n + (m % n);
      return (column < a && row < a) || (row < a && !!east[cell]) || (column < a && !!south[cell]);
    });
  },
};
