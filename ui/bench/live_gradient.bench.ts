// The live gradient's full paintings, timed by hand (npm run bench), not by the tests: each should
// stay under the mark that makes a format slow, 60 ms for a gradient and 30 ms for a light, on a
// 160 × 200 koala and on the largest free-size canvas (384 × 200).

import { bench, describe } from "vitest";
import { EDGES, edgeStyle, fullPainting } from "../test/unit/tools/full_painting";
import { HIRES, KOALA } from "../test/unit/paint/pictures";

for (const [name, w, info] of [["koala 160 × 200", 160, KOALA], ["384 × 200", 384, HIRES]] as const) {
  const { tools, paint } = await fullPainting(w, 200, info);

  describe(`a full painting, ${name}`, () => {
    bench("linear gradient", () => {
      tools.setFill("gradient", { kind: "linear" });
      paint("gradient");
    });
    for (const [label, edge] of EDGES) {
      bench(label, () => {
        tools.setFill("gradient", edgeStyle(edge));
        paint("gradient");
      });
    }
    bench("light, round sun", () => {
      tools.setOptions({ light: { source: "sun", surface: "round", whole: true } });
      paint("light");
    });
  });
}
