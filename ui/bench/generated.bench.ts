// The generated fills' tiles and their clash share, timed by hand (npm run bench), not by the
// tests: every generator at its defaults on a 320 × 200 hires picture, in two colours and through
// a ramp kept to the cells, and the clash share of those that shade when they don't keep to them.

import { bench, describe } from "vitest";
import { GENERATED_PATTERNS } from "../src/patterns/generated/catalogue";
import { clashShare } from "../src/patterns/generated/sampling";
import { generatedTile } from "../src/patterns/generated/tiles";
import { generatedStyle, pageGrid } from "../test/unit/patterns/generated/grids";

const grid = pageGrid("hires", 320, 200);
const RAMP = [0, 11, 12, 15, 1];
let seed = 1;

for (const ramp of [false, true]) {
  describe(`building a tile, ${ramp ? "through a ramp kept to the cells" : "in two colours"}`, () => {
    for (const g of GENERATED_PATTERNS) {
      // A new seed each time: the cache never holds it.
      bench(g.id, () => void generatedTile(generatedStyle({ id: g.id, ramp, seed: (seed = (seed % 99999) + 1) }), grid, RAMP));
    }
  });
}

describe("the clash share of a ramp fill not kept to the cells", () => {
  for (const g of GENERATED_PATTERNS.filter((p) => p.ramp)) {
    const style = generatedStyle({ id: g.id, ramp: true, keep: false });
    let ver = grid.ver;
    // A new grid version each time: the share is counted again over the cached tile.
    bench(g.id, () => void clashShare(style, { ...grid, ver: ++ver }, RAMP));
  }
});
