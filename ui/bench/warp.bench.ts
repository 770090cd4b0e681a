// The warp's result, computed again on every move of a handle, on a 320 × 200 picture with a
// ragged selection of about half of it (run with npm run bench; CI doesn't): tracing, each step
// carrying the outlines and the fill, an extrusion's sides, and the pixels pulled back on apply.

import { bench, describe } from "vitest";
import { extrude } from "../src/paint/warp/extrude";
import { fillOutlines } from "../src/paint/warp/fill";
import { warpForward, type BendStep, type ExtrudeStep } from "../src/paint/warp/steps";
import { traceMask } from "../src/paint/warp/trace";
import { pulledBack } from "../src/tools/warp/warp_apply";

const space = { w: 320, h: 200, ux: 1, uy: 1 };
const mask = new Uint8Array(320 * 200);
for (let y = 0; y < 200; y++) {
  for (let x = 0; x < 320; x++) mask[y * 320 + x] = Math.hypot(x - 160, (y - 100) * 1.6) < 110 + 12 * Math.sin(x / 7) * Math.cos(y / 5) ? 1 : 0;
}
const source = traceMask(mask, space, "smooth");
const ring: BendStep = { kind: "ring", center: [160, 100], outer: 95, inner: 30, start: -270, sweep: 360, insideOut: false };
const twirl: BendStep = { kind: "radial", type: "twirl", center: [160, 100], radius: 120, amount: 0.4, wave: 4 };
const arc: BendStep = { kind: "envelope", style: "arc", bend: 0.5, vertical: false };
const deep: ExtrudeStep = { kind: "extrude", mode: "parallel", offset: [24, 18], point: [160, 100], depth: 0.25, light: 315, tones: 3 };

describe("a warp's result on a 320 × 200 picture", () => {
  bench("tracing the selection", () => void traceMask(mask, space, "smooth"));
  for (const [name, step] of [["ring", ring], ["twirl", twirl], ["arc", arc]] as const) {
    bench(`${name}: the outlines carried and filled`, () => void fillOutlines(warpForward(source, step), space));
  }
  const bent = warpForward(source, arc);
  bench("an extrusion 30 pixels deep", () => void extrude(bent, deep, space));
  const whole = fillOutlines(warpForward(source, ring), space);
  bench("ring: the pixels pulled back on apply", () => void pulledBack(whole, [ring], [source], mask, space));
});
