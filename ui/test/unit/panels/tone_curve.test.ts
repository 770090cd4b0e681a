import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { CurvePoint } from "../../../src/engine/settings";
import {
  addInWidestGap,
  addPoint,
  curvePath,
  curveTangents,
  displayedPoints,
  evalToneCurve,
  hitPoint,
  movePoint,
  removePoint,
  toCurve,
} from "../../../src/panels/tone_curve";

interface CurveCase {
  name: string;
  points: CurvePoint[];
  tangents: number[];
  samples: [number, number][];
}

// The same table is checked against the engine's curve by the engine's tests.
const table: { cases: CurveCase[] } = JSON.parse(readFileSync(new URL("../../fixtures/tone_curves.json", import.meta.url), "utf8"));

describe("the tone curve evaluates as the engine's does", () => {
  it("has cases", () => expect(table.cases.length).toBeGreaterThan(8));
  for (const c of table.cases) {
    it(c.name, () => {
      const tangents = curveTangents(c.points);
      expect(tangents).toEqual(c.tangents.map(Math.fround));
      for (const [x, y] of c.samples) expect([x, evalToneCurve(c.points, tangents, x)]).toEqual([x, Math.fround(y)]);
    });
  }
});

describe("curve edits", () => {
  const s: CurvePoint[] = [[0, 0], [0.5, 0.6], [1, 1]];

  it("an empty curve shows its two ends, and the drawn path runs through 101 samples", () => {
    expect(displayedPoints([])).toEqual([[0, 0], [1, 1]]);
    const path = curvePath([[0, 0], [1, 1]]);
    expect(path.split(" L")).toHaveLength(101);
    expect(path.startsWith("M0 100.00 L1 99.00")).toBe(true);
    expect(path.endsWith("L100 0.00")).toBe(true);
  });

  it("adds in x order, refusing a 17th point and one within 0.01 in x", () => {
    expect(addPoint(s, 0.25, 2)).toEqual({ points: [[0, 0], [0.25, 1], [0.5, 0.6], [1, 1]], at: 1 });
    expect(addPoint(s, 0.505, 0.3)).toBeNull();
    const sixteen = Array.from({ length: 16 }, (_, i): CurvePoint => [i / 15, i / 15]);
    expect(addPoint(sixteen, 0.03, 0.5)).toBeNull();
  });

  it("moves a point no closer than 0.01 to its neighbours, the first short of the second", () => {
    expect(movePoint(s, 1, 0, 0.3)[1]).toEqual([0.01, 0.3]);
    expect(movePoint(s, 1, 2, -1)[1]).toEqual([0.99, 0]);
    expect(movePoint(s, 0, 0.8, 0.2)[0]).toEqual([0.49, 0.2]);
    expect(movePoint(s, 2, -1, 0.5)[2]).toEqual([0.51, 0.5]);
  });

  it("never removes the ends", () => {
    expect(removePoint(s, 0)).toEqual(s);
    expect(removePoint(s, 2)).toEqual(s);
    expect(removePoint(s, 1)).toEqual([[0, 0], [1, 1]]);
  });

  it("hits the nearest point within 0.0468; ties keep the earlier one", () => {
    expect(hitPoint(s, 0.52, 0.62)).toBe(1);
    expect(hitPoint(s, 0.55, 0.6)).toBeNull();
    expect(hitPoint([[0.4, 0.5], [0.44, 0.5]], 0.42, 0.5)).toBe(0);
  });

  it("adds halfway across the widest gap, on the curve", () => {
    const added = addInWidestGap([[0, 0], [0.2, 0.2], [1, 1]]);
    expect(added?.at).toBe(2);
    expect(added?.points[2]![0]).toBeCloseTo(0.6, 9);
    expect(addInWidestGap([[0, 0], [0.5, 0.5], [1, 1]])?.at).toBe(1);
  });

  it("maps the box's edges to 0 and 1 with the margin outside", () => {
    const rect = { left: 0, top: 0, width: 106, height: 106 };
    expect(toCurve(3, 103, rect).map((v) => Math.round(v * 1e9) / 1e9)).toEqual([0, 0]);
    expect(toCurve(103, 3, rect).map((v) => Math.round(v * 1e9) / 1e9)).toEqual([1, 1]);
  });
});
