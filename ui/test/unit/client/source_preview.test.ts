import { describe, expect, it } from "vitest";
import { apply, redrawPlan, rotatedSize, type Framing } from "../../../src/client/source_preview";

const still: Framing = { rotate: 0, flip_h: false, flip_v: false };

function close(actual: [number, number], expected: [number, number]) {
  expect(actual[0]).toBeCloseTo(expected[0], 9);
  expect(actual[1]).toBeCloseTo(expected[1], 9);
}

describe("rotatedSize", () => {
  it.each([
    [400, 300, 0, [400, 300]],
    [400, 300, 90, [300, 400]],
    [400, 300, -90, [300, 400]],
    [400, 300, 180, [400, 300]],
    [400, 300, 630, [300, 400]],
    [100, 100, 45, [142, 142]],
    [10, 1, 30, [10, 6]],
  ])("%i × %i turned %i° is %j", (w, h, degrees, size) => {
    expect(rotatedSize(w, h, degrees)).toEqual(size);
  });
});

describe("redrawPlan", () => {
  const source: [number, number] = [4, 3];
  const cached = { bitmap: { width: 4, height: 3 }, framing: still, full: [4, 3] as [number, number] };

  it("turns a quarter clockwise: old pixel (y', h − 1 − x') lands on (x', y')", () => {
    const plan = redrawPlan(source, cached, { rotate: 90, flip_h: false, flip_v: false });
    expect([plan.width, plan.height]).toEqual([3, 4]);
    // Pixel centres: old (0, 0) → new (2, 0); old (3, 2) → new (0, 3).
    close(apply(plan.matrix, [0.5, 0.5]), [2.5, 0.5]);
    close(apply(plan.matrix, [3.5, 2.5]), [0.5, 3.5]);
  });

  it("mirrors before turning", () => {
    const plan = redrawPlan(source, cached, { rotate: 90, flip_h: true, flip_v: false });
    // Mirrored, old (0, 0) sits at (3, 0); a quarter turn takes it to (2, 3).
    close(apply(plan.matrix, [0.5, 0.5]), [2.5, 3.5]);
  });

  it("undoes the cached framing before applying the new one", () => {
    const turned = { bitmap: { width: 3, height: 4 }, framing: { rotate: 90, flip_h: false, flip_v: false }, full: [3, 4] as [number, number] };
    const plan = redrawPlan(source, turned, still);
    expect([plan.width, plan.height]).toEqual([4, 3]);
    close(apply(plan.matrix, [2.5, 0.5]), [0.5, 0.5]);
  });

  it("works on a cached bitmap scaled down from the full size", () => {
    const half = { bitmap: { width: 200, height: 150 }, framing: still, full: [400, 300] as [number, number] };
    const plan = redrawPlan([400, 300], half, { rotate: 180, flip_h: false, flip_v: false });
    expect([plan.width, plan.height]).toEqual([200, 150]);
    close(apply(plan.matrix, [0, 0]), [200, 150]);
    expect(plan.clip).toHaveLength(4);
  });
});
