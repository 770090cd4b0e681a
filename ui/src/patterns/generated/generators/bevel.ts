// Raised bricks or tiles lit from the top left: a light edge, a dark edge and mortar round a face.

import { choiceParam, tileSize, valsTile, type GeneratedPattern } from "../pattern";

export const bevel: GeneratedPattern = {
  id: "bevel",
  name: "Bevel tiles",
  title: "Raised bricks or tiles lit from the top left: a light edge, a shadowed edge and mortar round each face (dithered, or three ramp colors)",
  scale: { min: 3, max: 32, def: 8, wide: 8, ramp: 8, title: "A tile this many pixels tall (bricks twice as long)" },
  a: choiceParam("Shape", "Bricks in a running bond, or square tiles", ["Bricks", "Tiles"], 0),
  b: { label: "Bevel", title: "The light and dark edges this many pixels wide", min: 1, max: 4, def: 1, unit: " px" },
  ramp: true,
  pitch: (s, a, _b, ax) => [a === 0 ? 2 * s : s, s * ax],
  tiles: "Repeats every tile (bricks: every two rows).",
  make({ s, a, b }, ctx) {
    const ax = ctx.ax;
    const bricks = a === 0;
    const L = bricks ? 2 * s : s;
    const course = s * ax;
    const [w, h] = tileSize(L, bricks ? 2 * course : course, false, ctx);
    const ey = Math.max(1, Math.min(b, Math.floor((s - 2) / 2)));
    const ex = Math.max(1, Math.min(b, Math.floor((L - 2) / 2)));
    return valsTile(w, h, (x, y) => {
      const k = Math.floor(y / course);
      const xi = (x + (bricks && k % 2 === 1 ? s : 0)) % L;
      const yi = y - k * course;
      if (xi === 0 || yi === 0) return 0;
      const top = Math.floor((yi - 1) / ax);
      const bottom = Math.floor((course - 1 - yi) / ax);
      const left = xi - 1;
      const right = L - 1 - xi;
      const light = top < ey || left < ex;
      const dark = bottom < ey || right < ex;
      if (light && dark) return Math.min(top, left) <= Math.min(bottom, right) ? 1 : 0;
      if (light) return 1;
      return dark ? 0 : 0.5;
    });
  },
};
