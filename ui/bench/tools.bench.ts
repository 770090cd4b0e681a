// The selection and shape tools' hot paths, timed by hand (npm run bench), not by the tests: one
// click of the magnetic lasso (the live wire grown over every corner) on 320 × 200 and 384 × 272
// pictures, and a filled ellipse over a whole koala picture painted through the cell limits.

import { bench, describe } from "vitest";
import { defaultOptions } from "../src/paint/tool_state";
import { buildEdgeMap, shownLabs } from "../src/tools/magnetic/edge_map";
import { growWire, wirePath } from "../src/tools/magnetic/live_wire";
import { boxOf } from "../src/tools/shapes/boxes";
import { paintShape } from "../src/tools/shapes/shape_paint";
import { geometryPixels } from "../src/tools/shapes/shape_pixels";
import type { ToolContext } from "../src/tools/tool";
import { COLODORE } from "../test/fixtures/colodore";
import { KOALA, picture, settingsFor } from "../test/unit/paint/pictures";

/** A dithered gradient with flat shapes over it: many weak edges and some strong ones. */
function shown(w: number, h: number): Uint8Array {
  const bayer = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5];
  const out = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const level = (x / w) * 7;
      const low = Math.floor(level);
      let c = (level - low) * 16 > bayer[(y % 4) * 4 + (x % 4)]! ? low + 1 : low;
      if (Math.hypot(x - w / 3, y - h / 2) < h / 4) c = 1;
      if (x > (2 * w) / 3 && y > h / 5 && y < (4 * h) / 5) c = 14;
      out[y * w + x] = c;
    }
  }
  return out;
}

describe("one click of the magnetic lasso", () => {
  for (const [w, h] of [[320, 200], [384, 272]] as const) {
    const map = buildEdgeMap(w, h, shownLabs(shown(w, h), COLODORE), [1, 1]);
    const root = Math.floor(h / 2) * (w + 1) + Math.floor(w / 4);
    bench(`${w} × ${h}: the live wire from a corner to all`, () => void wirePath(growWire(map, root), (w + 1) * (h + 1) - 1));
    bench(`${w} × ${h}: the edge map`, () => void buildEdgeMap(w, h, shownLabs(shown(w, h), COLODORE), [1, 1]));
  }
});

describe("a filled ellipse over a whole koala picture", () => {
  const pic = picture(160, 200, (x, y) => [0, 2, 5, 6][(Math.floor(x / 3) + Math.floor(y / 5)) % 4]!, { palette: COLODORE, px: [2, 1] });
  const settings = settingsFor("koala");
  const ctx = {
    store: { get: () => ({ doc: { settings }, pic, primary: 7, secondary: 0, init: null }), formatInfo: () => KOALA },
    tools: { get: () => ({ ...defaultOptions(), sel: { mask: null, float: null } }) },
    brush: { get: () => ({ round: false, custom: null, center: null }) },
    grid: { get: () => ({ wide: true, pattern: "classic" }) },
    ramps: { saved: () => ({}) },
  } as unknown as ToolContext;
  const pixels = geometryPixels({ kind: "box", box: boxOf([0, 0], [159, 199]), outline: "ellipse", filled: true, radius: 0 }, pic.px);
  bench("the ellipse's pixels", () => void geometryPixels({ kind: "box", box: boxOf([0, 0], [159, 199]), outline: "ellipse", filled: true, radius: 0 }, pic.px));
  bench("painted in the primary colour, recolouring the cells", () => void paintShape(ctx, pic, { pixels, filled: true, paint: 7, other: 0, dir: 1, sketch: false }));
  bench("painted in the primary colour, recolouring the cells, and planned", () => {
    const painted = paintShape(ctx, pic, { pixels, filled: true, paint: 7, other: 0, dir: 1, sketch: false });
    if ("model" in painted) painted.model.planned();
  });
});
