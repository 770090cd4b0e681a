// A stone wall: courses of stones of random lengths, some two courses tall, their joints kept
// from standing over the joints above.

import { seededRandom } from "../hash";
import { mod, tileSize, type GeneratedPattern } from "../pattern";
import { mortarLines } from "../units";

/** Each unit's stone number, u across by f courses down. */
export function layStones(u: number, f: number, seed: number, longest: number, tall: number): Int32Array {
  const stone = new Int32Array(u * f).fill(-1);
  const draw = seededRandom(seed, 7);
  const at = (c: number, r: number) => stone[r * u + mod(c, u)]!;
  let number = 0;
  for (let r = 0; r < f; r++) {
    const c0 = Math.floor(draw() * u);
    for (let j = 0; j < u; j++) {
      const c = (c0 + j) % u;
      if (at(c, r) !== -1) continue;
      const wanted = 2 + Math.floor(draw() * (longest - 1));
      let high = r < f - 1 && draw() < tall;
      // The run of free units from here, within the columns this course's scan has still to pass.
      const free = (both: boolean) => {
        let e = 0;
        while (e < u - j && at(c + e, r) === -1 && (!both || at(c + e, r + 1) === -1)) e++;
        return e;
      };
      let e = free(high);
      if (high && e < 2) {
        high = false;
        e = free(false);
      }
      let length = Math.min(wanted, e);
      if (r > 0 && at(c + length - 1, r - 1) !== at(c + length, r - 1)) {
        if (length < e) length++;
        else if (length > 2) length--;
      }
      for (let k = 0; k < length; k++) {
        stone[r * u + mod(c + k, u)] = number;
        if (high) stone[(r + 1) * u + mod(c + k, u)] = number;
      }
      number++;
    }
  }
  return stone;
}

export const stone: GeneratedPattern = {
  id: "stone",
  name: "Stone wall",
  title: "Stones of random sizes, one or two courses tall, their joints seldom over one another; one-pixel mortar",
  scale: { min: 2, max: 32, def: 4, wide: 4, title: "A course this many pixels tall at the least (stones two courses tall too)" },
  a: { label: "Longest", title: "The longest stone, in the least course’s heights", min: 2, max: 8, def: 4, unit: "×" },
  b: { label: "Tall", title: "The share of stones two courses tall", min: 0, max: 60, def: 25, unit: "%" },
  ramp: false,
  pitch: (s, _a, _b, ax) => [s, s * ax],
  tiles: "Made for the picture, wrapping round.",
  make({ s, a, b, seed }, ctx) {
    const uh = s * ctx.ax;
    const [w, h] = tileSize(s, uh, true, ctx);
    const u = w / s;
    const stones = layStones(u, h / uh, seed, a, b / 100);
    return mortarLines(w, h, s, uh, (c, r) => stones[r * u + c]!);
  },
};
