import { describe, expect, it } from "vitest";
import { edgePixels, nearestOf, stampCorner, stampCoverage, stampDistance, type CoverageStamp, type StampEnv } from "../../../src/paint/coverage_stamp";
import { defaultFillStyle } from "../../../src/paint/fills/fill_style";
import { START_GRID } from "../../../src/patterns/pattern_grid";
import { PALETTE } from "../../fixtures/records";
import { drawn, settingsFor } from "./pictures";

const env = (rows: string[]): StampEnv => ({
  pic: drawn(rows), settings: settingsFor("bitmap_free" as string), info: undefined, grid: START_GRID, palette: PALETTE, mode: "allow", mask: null,
});

const stamp = (coverage: number[], w: number, over: Partial<CoverageStamp> = {}): CoverageStamp => ({
  coverage: Float32Array.from(coverage), w, h: coverage.length / w, x0: 1, y0: 1, paint: 1, other: 2, style: defaultFillStyle("text"),
  edges: "hard", outline: false, shadow: false, sketch: false, ...over,
});

const changes = (made: ReturnType<typeof stampCoverage>) => ("model" in made ? [...made.model.changes].sort((a, b) => a[0] - b[0]) : made);

describe("the coverage stamp", () => {
  it("with hard edges paints coverage 0.5 and leaves 0.49", () => {
    const made = stampCoverage(env(["0000", "0000", "0000"]), stamp([0.49, 0.5], 2));
    expect(changes(made)).toEqual([[6, 1]]);
  });

  it("puts the shadow right and below, and the outline over it where they meet", () => {
    // One solid pixel in a 1 × 1 stamp: its 8 neighbours are the outline; the shadow's one pixel is among them.
    const both = edgePixels(Float32Array.from([1]), 1, 1, true, true);
    expect(both.size).toBe(8);
    expect(edgePixels(Float32Array.from([1]), 1, 1, false, true)).toEqual(new Map([["1,1", true]]));
    const made = stampCoverage(env(["000", "000", "000"]), stamp([1], 1, { outline: true, shadow: true }));
    expect(changes(made)).toEqual([[0, 2], [1, 2], [2, 2], [3, 2], [4, 1], [5, 2], [6, 2], [7, 2], [8, 2]]);
  });

  it("blends a soft edge to the colour nearest the mix, leaves the faint and paints the full", () => {
    const e = env(["0000"]);
    const made = stampCoverage({ ...e }, stamp([0.05, 0.5, 0.98], 3, { y0: 0, x0: 0, edges: "blend", paint: 1 }));
    const got = changes(made) as [number, number][];
    expect(got.map(([i]) => i)).toEqual([1, 2]);
    expect(got[1]).toEqual([2, 1]);
    // Colour 15 half over colour 0: the colour nearest their mix by the weighted distance.
    const blended = stampCoverage(e, stamp([0.5], 1, { y0: 0, x0: 0, edges: "blend", paint: 15 }));
    const mix = [0, 1, 2].map((c) => (PALETTE[15]![c]! + PALETTE[0]![c]!) / 2);
    expect(changes(blended)).toEqual([[0, nearestOf(mix, PALETTE, PALETTE.map((_, i) => i))]]);
    expect(nearestOf(mix, PALETTE, PALETTE.map((_, i) => i))).toBe(7);
  });

  it("weighs the distance 2, 4, 3", () => {
    expect(stampDistance([1, 0, 0], [0, 0, 0])).toBe(2);
    expect(stampDistance([0, 1, 0], [0, 0, 0])).toBe(4);
    expect(stampDistance([0, 0, 2], [0, 0, 0])).toBe(12);
  });
});

describe("a stamp's corner", () => {
  const at = (xs: number[]) => ({ x: 20, y: 20, fx: 20.5, fy: 20.5, snap: { xs, ys: [], tx: 2, ty: 2 } });
  it.each([
    { why: "centred on the pointer's pixel without guides", p: { x: 20, y: 20, fx: 20.5, fy: 20.5 }, outline: false, shadow: false, want: [15, 17] },
    { why: "no guide within reach", p: at([10, 30]), outline: false, shadow: false, want: [15, 17] },
    { why: "its left edge onto a guide", p: at([14]), outline: false, shadow: false, want: [14, 17] },
    { why: "its outline's left edge onto it", p: at([14]), outline: true, shadow: false, want: [15, 17] },
    { why: "its right edge onto a guide", p: at([26]), outline: false, shadow: false, want: [16, 17] },
    { why: "its shadow's right edge onto it", p: at([26]), outline: false, shadow: true, want: [15, 17] },
  ])("$why", ({ p, outline, shadow, want }) => expect(stampCorner(10, 6, p, outline, shadow)).toEqual(want));
});
