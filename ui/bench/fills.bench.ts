// The interface's hot paths for fills, timed by hand (npm run bench), not by the tests: the piece
// ditherer on a whole 320 × 200 picture, and shading a whole koala picture.

import { bench, describe } from "vitest";
import { ditherPiece } from "../src/paint/piece_dither/ditherer";
import { lightness, shadeRampOf } from "../src/paint/ramps/ramps";
import { shadeArea } from "../src/paint/ramps/shading";
import { COLODORE } from "../test/fixtures/colodore";
import { KOALA, picture, settingsFor } from "../test/unit/paint/pictures";

const W = 320;
const H = 200;
/** A photo-like piece: smooth gradients with a little texture. */
const rgb = new Float64Array(W * H * 3);
for (let y = 0; y < H; y++) {
  for (let x = 0; x < W; x++) {
    const i = 3 * (y * W + x);
    rgb[i] = (x / W) * 255;
    rgb[i + 1] = (y / H) * 255;
    rgb[i + 2] = 128 + 100 * Math.sin((x + y) / 17);
  }
}

describe("the piece ditherer, 320 × 200", () => {
  for (const method of ["floyd", "bayer4", "cluster8"]) {
    bench(method, () => void ditherPiece({ rgb, w: W, h: H, method, pal: COLODORE, allowed: null, px: [1, 1] }));
  }
});

describe("shading", () => {
  const light = lightness(COLODORE);
  const pic = picture(160, 200, (x, y) => [0, 2, 5, 6, 11, 14][(Math.floor(x / 3) + Math.floor(y / 5)) % 6]!, { palette: COLODORE });
  const pixels = Array.from({ length: 160 * 200 }, (_, i) => [i, 1] as [number, number]);
  bench("a whole koala, one step lighter, recolouring", () => {
    const { model } = shadeArea({ pic, settings: settingsFor("koala"), info: KOALA }, pixels, {
      mode: "recolor",
      light,
      ramp: (c) => shadeRampOf(c, "", { light, saved: {}, allowed: undefined }),
    });
    model?.planned();
  });
});
