import { describe, expect, it } from "vitest";
import { DEFAULT_EDGE, type EdgeOptions } from "../../../../src/paint/fills/fill_style";
import { edgeDistances, edgeField, wallDistances } from "../../../../src/paint/fills/edge_field";
import { python } from "../../../fixtures/python";

/** scipy's distance transforms of the cells that are not walls: edt with a sampling, cdt chessboard and taxicab. */
function scipy(walls: Uint8Array, w: number, h: number, sampling: [number, number]): { edt: number[]; chessboard: number[]; taxicab: number[] } {
  const script = `
import json, sys
import numpy as np
from scipy import ndimage
a = json.loads(sys.stdin.read())
free = np.array(a["walls"], dtype=np.uint8).reshape(a["h"], a["w"]) == 0
print(json.dumps({
  "edt": ndimage.distance_transform_edt(free, sampling=a["sampling"]).ravel().tolist(),
  "chessboard": ndimage.distance_transform_cdt(free, metric="chessboard").ravel().tolist(),
  "taxicab": ndimage.distance_transform_cdt(free, metric="taxicab").ravel().tolist(),
}))`;
  const input = JSON.stringify({ walls: [...walls], w, h, sampling });
  return python(script, input);
}

/** A small seeded generator, for masks of scattered walls. */
function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (Math.imul(a, 1664525) + 1013904223) >>> 0;
    return a / 4294967296;
  };
}

describe("the distances to the nearest wall", () => {
  it.each([
    ["square pixels", 23, 17, [1, 1], 0.08, 1],
    ["wide pixels: across counts double", 31, 12, [2, 1], 0.05, 2],
    ["tall pixels", 9, 20, [1, 1.5], 0.1, 3],
    ["one wall", 15, 15, [1, 1], 0, 4],
  ] as const)("equal scipy's distance transforms: %s", (_name, w, h, sampling, share, seed) => {
    const next = random(seed);
    const walls = Uint8Array.from({ length: w * h }, () => (next() < share ? 1 : 0));
    walls[Math.floor(h / 2) * w + 3] = 1;
    const truth = scipy(walls, w, h, [sampling[1], sampling[0]]);
    const round = wallDistances(walls, w, h, "round", sampling);
    round.forEach((d, i) => expect(d).toBeCloseTo(truth.edt[i]!, 9));
    expect([...wallDistances(walls, w, h, "square")]).toEqual(truth.chessboard);
    expect([...wallDistances(walls, w, h, "diamond")]).toEqual(truth.taxicab);
  });

  it("without a wall every distance is unbounded", () => {
    expect([...wallDistances(new Uint8Array(6), 3, 2, "round")].every((d) => d === Infinity)).toBe(true);
    expect([...wallDistances(new Uint8Array(6), 3, 2, "square")].every((d) => d === Infinity)).toBe(true);
  });
});

describe("the edge field", () => {
  const W = 30;
  const H = 24;
  /** A 10 × 8 block at (10, 8). */
  const block = Uint8Array.from({ length: W * H }, (_, i) => (i % W >= 10 && i % W < 20 && Math.floor(i / W) >= 8 && Math.floor(i / W) < 16 ? 1 : 0));
  const field = (options: Partial<EdgeOptions>, shape: [number, number] = [1, 1], angle = 0) =>
    edgeField({ area: block, w: W, h: H, options: { ...DEFAULT_EDGE, ...options }, shape, angle });

  it("inside, the pixels next to the edge start the ramp; the middle is as deep as the width allows", () => {
    const d = edgeDistances({ area: block, w: W, h: H, options: { ...DEFAULT_EDGE, rings: "square" }, shape: [1, 1], angle: 0 });
    expect(d[8 * W + 10]).toBe(0);
    expect(d[11 * W + 13]).toBe(3);
    expect(Number.isNaN(d[0]!)).toBe(true);
    const p = field({ rings: "square", width: 2 });
    expect([p[11 * W + 10], p[11 * W + 11], p[11 * W + 12], p[11 * W + 14]]).toEqual([0, 0.5, 1, 1]);
  });

  it("outside with reach width 6 gives exactly the 6-pixel ring round the area, nothing farther out", () => {
    for (const rings of ["square", "diamond", "round"] as const) {
      const p = field({ side: "outside", rings, width: 6 });
      for (let y = 0; y < H; y++) {
        for (let x = 0; x < W; x++) {
          const i = y * W + x;
          const dx = Math.max(10 - x, 0, x - 19);
          const dy = Math.max(8 - y, 0, y - 15);
          const d = rings === "square" ? Math.max(dx, dy) : rings === "diamond" ? dx + dy : Math.hypot(dx, dy);
          const inRing = !block[i] && d < 7 - 1e-9;
          expect(!Number.isNaN(p[i]!), `${rings} at ${x}, ${y}`).toBe(inRing);
        }
      }
      expect(p[8 * W + 9]).toBe(0);
      expect(p[8 * W + 4]).toBeCloseTo(5 / 6, 12);
    }
  });

  it("reach whole spreads the ramp over the deepest pixel; a shift moves the walls and subtracts nothing", () => {
    const whole = field({ rings: "square", reach: "whole" });
    expect(whole[11 * W + 13]).toBe(1);
    expect(whole[8 * W + 10]).toBe(0);
    const shifted = edgeDistances({ area: block, w: W, h: H, options: { ...DEFAULT_EDGE, rings: "square", dx: 2, dy: 0 }, shape: [1, 1], angle: 0 });
    // The area moved 2 right: its old left columns are walls now; the next column is 1 from them.
    expect([shifted[10 * W + 10], shifted[10 * W + 11], shifted[10 * W + 12]]).toEqual([0, 0, 1]);
  });

  it("from one side, the distance is measured back along the angle", () => {
    // The light comes from the left (angle 0: the ray runs left): depth grows from the left edge.
    const d = edgeDistances({ area: block, w: W, h: H, options: { ...DEFAULT_EDGE, from: "one", reach: "whole" }, shape: [1, 1], angle: 0 });
    expect([10, 11, 12, 19].map((x) => d[12 * W + x])).toEqual([0, 1, 2, 9]);
    // At 90° it is measured up from the top edge.
    const down = edgeDistances({ area: block, w: W, h: H, options: { ...DEFAULT_EDGE, from: "one", reach: "whole" }, shape: [1, 1], angle: 90 });
    expect([8, 9, 15].map((y) => down[y * W + 14])).toEqual([0, 1, 7]);
    // Past the reach, inside counts as the width deep.
    const near = edgeDistances({ area: block, w: W, h: H, options: { ...DEFAULT_EDGE, from: "one", width: 3 }, shape: [1, 1], angle: 0 });
    expect(near[12 * W + 19]).toBe(3);
  });
});
