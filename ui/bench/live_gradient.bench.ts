// The live gradient's full paintings, timed by hand (npm run bench), not by the tests: each should
// stay under the mark that makes a format slow, 60 ms for a gradient and 30 ms for a light, on a
// 160 × 200 koala and on the largest free-size canvas (384 × 200).

import { bench, describe } from "vitest";
import type { EdgeOptions } from "../src/paint/fills/fill_style";
import { liveGradient } from "../src/tools/live_gradient";
import { pointerAt } from "../src/tools/tool";
import { COLODORE } from "../test/fixtures/colodore";
import { HIRES, KOALA, picture } from "../test/unit/paint/pictures";
import { painting } from "../test/unit/tools/painting";

const EDGES: [string, Partial<EdgeOptions>][] = [
  ["edge round", { rings: "round" }],
  ["edge outside", { side: "outside" }],
  ["edge one side", { from: "one" }],
  ["edge whole", { reach: "whole" }],
];

for (const [name, w, info] of [["koala 160 × 200", 160, KOALA], ["384 × 200", 384, HIRES]] as const) {
  // A photo-like picture of bands and blobs, an oval selected in its middle.
  const pic = picture(w, 200, (x, y) => [0, 6, 11, 4, 12, 14, 5, 15][(Math.floor(x / 7) + Math.floor(y / 9) + ((x * y) % 5)) % 8]!, { palette: COLODORE });
  const parts = await painting(pic);
  const init = parts.flow.store.get().init!;
  parts.flow.store.set({ init: { ...init, formats: [...init.formats.filter((f) => f.id !== info.id), info] } });
  const doc = parts.flow.store.get().doc!;
  parts.flow.store.set({ doc: { ...doc, settings: { ...doc.settings, format: info.id } } });
  const mask = Uint8Array.from({ length: w * 200 }, (_, i) => (((i % w) - w / 2) / (w / 3)) ** 2 + ((Math.floor(i / w) - 100) / 70) ** 2 <= 1 ? 1 : 0);
  parts.tools.setOptions({ cellMode: "recolor", gradRegion: "all", lightRegion: "all", sel: { mask, float: null } });
  const live = liveGradient(parts.ctx);
  const press = pointerAt(w / 2, 100, w, 200, 0);
  const paint = (owner: "gradient" | "light") => {
    live.drop();
    live.start(owner, press);
    live.paintPending();
  };

  describe(`a full painting, ${name}`, () => {
    bench("linear gradient", () => {
      parts.tools.setFill("gradient", { kind: "linear" });
      paint("gradient");
    });
    for (const [label, edge] of EDGES) {
      bench(label, () => {
        parts.tools.setFill("gradient", { kind: "edge", edge: { side: "inside", from: "all", rings: "round", reach: "width", width: 12, dx: 0, dy: 0, fade: false, ...edge } });
        paint("gradient");
      });
    }
    bench("light, round sun", () => {
      parts.tools.setOptions({ light: { source: "sun", surface: "round", whole: true } });
      paint("light");
    });
  });
}
