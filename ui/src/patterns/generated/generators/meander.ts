// The Greek key: one line turning into a square spiral and out again, key after key.

import { thicken } from "../bits";
import { wrapLine } from "../lines";
import { lineParam, tileSize, type GeneratedPattern } from "../pattern";

/** The key's corners in units, from its start to the next key's. */
const KEY: readonly (readonly [number, number])[] = [[0, 3], [0, 0], [3, 0], [3, 2], [2, 2], [2, 1], [1, 1], [1, 3], [4, 3]];

export const meander: GeneratedPattern = {
  id: "meander",
  name: "Greek key",
  title: "A Greek key (meander): one line turning into a square spiral and out again, band under band",
  scale: { min: 2, max: 16, def: 4, wide: 2, title: "The lines this many pixels apart" },
  a: lineParam(),
  ramp: false,
  pitch: (s, _a, _b, ax) => [4 * s, 4 * s * ax],
  tiles: "Repeats every key across and every band down.",
  make({ s, a }, ctx) {
    const uh = s * ctx.ax;
    const [w, h] = tileSize(4 * s, 4 * uh, false, ctx);
    const bits = new Uint8Array(w * h);
    for (let ky = 0; ky < h; ky += 4 * uh) {
      for (let kx = 0; kx < w; kx += 4 * s) {
        for (let i = 1; i < KEY.length; i++) {
          const [u0, v0] = KEY[i - 1]!;
          const [u1, v1] = KEY[i]!;
          wrapLine(bits, w, h, kx + u0 * s, ky + v0 * uh, kx + u1 * s, ky + v1 * uh);
        }
      }
    }
    return { w, h, bits: thicken(bits, w, h, a) };
  },
};
