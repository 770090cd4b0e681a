// A pasted 320 × 200 photo-like picture (run with npm run bench; CI doesn't): its mapping to the
// nearest allowed colours, and its dither on the client as the piece moves, ordered and diffused.

import { bench, describe } from "vitest";
import { mapToPalette } from "../src/paint/paste_picture";
import { START_GRID } from "../src/patterns/pattern_grid";
import { COLODORE } from "../test/fixtures/colodore";

const [W, H] = [320, 200];

/** Smooth gradients with seeded noise: many distinct colours, as a photo has. */
function photo(): Uint8Array {
  let seed = 11;
  const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
  const rgba = new Uint8Array(4 * W * H);
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const n = (random() - 0.5) * 24;
      rgba.set([(x * 255) / W + n, (y * 255) / H + n, ((x + y) * 128) / (W + H) + 64 + n, 255], 4 * (y * W + x));
    }
  }
  return rgba;
}

const rgba = photo();
const colors = { palette: COLODORE, allowed: null };
let x = 0;
const at = (method: string) => ({ method, amount: 1, spread: 0.15, x: x++ % 64, y: 0, grid: { ...START_GRID, wide: true }, px: [2, 1] as const });

describe("a 320 × 200 paste", () => {
  bench("mapToPalette, nearest", () => void mapToPalette(rgba, W, H, colors));
  bench("client dither, bayer4", () => void mapToPalette(rgba, W, H, colors, at("bayer4")));
  bench("client dither, floyd", () => void mapToPalette(rgba, W, H, colors, at("floyd")));
});
