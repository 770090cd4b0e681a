import { describe, expect, it } from "vitest";
import { defaultGeometry, fillPainter, gradientPosition, paintRamp, rampColor, shapePosition, tileColor, type FillEnv } from "../../../../src/paint/fills/fill_color";
import { checkedTile, defaultFillStyle, EMPTY_TILE, fillRefusal, isGradient, NO_TILE_YET, readFillStyle, type FillStyle } from "../../../../src/paint/fills/fill_style";
import { formatFacts, START_GRID, type PatternGrid } from "../../../../src/patterns/pattern_grid";
import { thresholdAt } from "../../../../src/patterns/thresholds";
import { COLODORE } from "../../../fixtures/colodore";
import { formatRow } from "../../../fixtures/formats";

const style = (over: Partial<FillStyle>): FillStyle => ({ ...defaultFillStyle("fill"), ...over });
const env = (over: Partial<FillEnv> = {}): FillEnv => ({ grid: { ...START_GRID }, shape: [1, 1], paint: 1, other: 2, ...over });
const box = (a: [number, number], b: [number, number]) => ({ a, b });

describe("gradient positions", () => {
  it("linear is 0 at A and 1 at B, along the line and not across it; the pixel shape scales it", () => {
    const g = box([0.5, 0.5], [10.5, 0.5]);
    expect(gradientPosition("linear", g, [1, 1], 0, 0)).toBe(0);
    expect(gradientPosition("linear", g, [1, 1], 10, 0)).toBe(1);
    expect(gradientPosition("linear", g, [1, 1], 5, 7)).toBe(0.5);
    const slanted = box([0.5, 0.5], [4.5, 4.5]);
    expect(gradientPosition("linear", slanted, [2, 1], 4, 4)).toBe(1);
    expect(gradientPosition("linear", slanted, [2, 1], 4, 0)).toBeCloseTo(64 / 80, 12);
  });

  it("radial by distance, diamond along plus across, conical by the angle from A–B", () => {
    const g = box([0.5, 0.5], [4.5, 0.5]);
    expect(gradientPosition("radial", g, [1, 1], 3, 4)).toBeCloseTo(Math.hypot(3, 4) / 4, 12);
    expect(gradientPosition("diamond", g, [1, 1], 1, 2)).toBeCloseTo(3 / 4, 12);
    expect(gradientPosition("diamond", g, [1, 1], -2, -1)).toBeCloseTo(3 / 4, 12);
    expect(gradientPosition("conical", g, [1, 1], 3, 0)).toBe(0);
    expect(gradientPosition("conical", g, [1, 1], 0, 3)).toBeCloseTo(0.25, 12);
    expect(gradientPosition("conical", g, [1, 1], -3, 0)).toBeCloseTo(0.5, 12);
    expect(gradientPosition("conical", g, [1, 1], 0, -3)).toBeCloseTo(0.75, 12);
  });

  it("shaping: cycles and offset, repeat keeps the fraction (a whole number counts 1), mirror folds, the bias bends", () => {
    const s = style({ repeat: "repeat", cycles: 2 });
    expect([0, 0.25, 0.5, 0.75, 1].map((p) => shapePosition(s, p))).toEqual([0, 0.5, 1, 0.5, 1]);
    const m = style({ repeat: "mirror", cycles: 2 });
    expect([0, 0.25, 0.5, 0.75, 1].map((p) => shapePosition(m, p))).toEqual([0, 0.5, 1, 0.5, 0]);
    expect(shapePosition(style({}), 1.7)).toBe(1);
    expect(shapePosition(style({ offset: 0.25 }), 0.5)).toBe(0.75);
    expect(shapePosition(style({ bias: 1 }), 0.25)).toBe(0.5);
    expect(shapePosition(style({ bias: -1 }), 0.5)).toBe(0.25);
  });

  it("a ramp colour dithers between neighbours; one colour paints everywhere; repeat × 2 ends on the last colour", () => {
    expect(rampColor([3], 0.7, 0.2)).toBe(3);
    expect(rampColor([1, 2, 3], 0.25, 0.4)).toBe(2);
    expect(rampColor([1, 2, 3], 0.25, 0.6)).toBe(1);
    expect(rampColor([1, 2, 3], 1, 0.99)).toBe(3);
    const twice = style({ kind: "linear", ramp: [1, 2, 3], repeat: "repeat", cycles: 2, dither: "none" });
    const paint = fillPainter(twice, env({ geometry: box([0.5, 0.5], [8.5, 0.5]) }));
    expect([0, 2, 4, 6, 8].map((x) => paint(x, 0))).toEqual([1, 2, 3, 2, 3]);
  });

  it("dither none paints bands: each threshold is 0.5", () => {
    const bands = fillPainter(style({ kind: "linear", ramp: [1, 2], dither: "none" }), env({ geometry: box([0.5, 0.5], [9.5, 0.5]) }));
    expect(Array.from({ length: 10 }, (_, x) => bands(x, x % 3))).toEqual([1, 1, 1, 1, 1, 2, 2, 2, 2, 2]);
  });

  it("the default geometry: a linear gradient across the box at its angle, the others from its centre", () => {
    expect(defaultGeometry({ kind: "linear", angle: 0 }, [1, 1], [0, 0, 9, 3])).toEqual({ a: [0, 2], b: [10, 2] });
    expect(defaultGeometry({ kind: "linear", angle: 90 }, [2, 1], [0, 0, 9, 3]).a[1]).toBeCloseTo(0, 12);
    const radial = defaultGeometry({ kind: "radial", angle: 0 }, [1, 1], [0, 0, 5, 7]);
    expect(radial.a).toEqual([3, 4]);
    expect(radial.b).toEqual([8, 4]);
  });

  it("a ramp following the paint colours is their automatic ramp; Reverse turns it round", () => {
    const follows = style({ kind: "linear", rampColors: true });
    expect(paintRamp(follows, { paint: 0, other: 1, palette: COLODORE })).toEqual(expect.arrayContaining([0, 11, 12, 15, 1]));
    expect(paintRamp(follows, { paint: 6, other: 6, palette: COLODORE, reverse: true })).toEqual([6, 6]);
    expect(paintRamp(style({ ramp: [1, 2, 3] }), { paint: 0, other: 1, reverse: true })).toEqual([3, 2, 1]);
  });
});

describe("the colour of a pixel", () => {
  it("patterns are sampled at pattern coordinates: scale 2 on a multicolour sprite picture is 2 × 2 wide pixels", () => {
    const grid: PatternGrid = { ...START_GRID, ...formatFacts(formatRow("koalaspr", { px: [1, 1] })) };
    const checker = style({ kind: "pattern", pattern: { ...defaultFillStyle().pattern, scale: 2 } });
    const paint = fillPainter(checker, env({ grid }));
    // Hires pixels 0-3 are wide pixels 0 and 1: one pattern cell, two lines tall.
    expect([0, 1, 2, 3, 4, 5, 6, 7].map((x) => paint(x, 0))).toEqual([1, 1, 1, 1, 2, 2, 2, 2]);
    expect([0, 1, 2, 3].map((y) => paint(0, y))).toEqual([1, 1, 2, 2]);
  });

  it("fills side by side line up: each is counted from the picture's top left", () => {
    const tile = { ...EMPTY_TILE, w: 3, h: 2, pix: "12.3a5", ox: 1, oy: 0 };
    const left = fillPainter(style({ kind: "tile", tile }), env());
    const right = fillPainter(style({ kind: "tile", tile }), env({ paint: 9 }));
    for (let y = 0; y < 4; y++) for (let x = 10; x < 14; x++) expect(right(x, y)).toBe(left(x, y));
    expect([1, 2, 3, 4].map((x) => left(x, 0))).toEqual([1, 2, -1, 1]);
    expect([1, 2, 3].map((x) => left(x, 1))).toEqual([3, 10, 5]);
    expect(tileColor({ ...tile, scale: 2 }, 2, 2)).toBe(3);
    expect(tileColor(EMPTY_TILE, 0, 0)).toBe(-1);
  });

  it("the dither mix: the paint colour where the threshold is below the level kept on the method's steps", () => {
    const mix = fillPainter(style({ kind: "dither", dither: "none", level: 0.26 }), env());
    let painted = 0;
    for (let y = 0; y < 4; y++) {
      for (let x = 0; x < 4; x++) {
        const c = mix(x, y);
        expect(c).toBe(thresholdAt(START_GRID, "bayer4", x, y) < 0.25 ? 1 : 2);
        if (c === 1) painted++;
      }
    }
    expect(painted).toBe(4);
    expect(fillPainter(style({ kind: "dither", mixClear: true, level: 0 }), env())(0, 0)).toBe(-1);
  });

  it("solid and shade paint the paint colour; a pattern's clear leaves the pixel", () => {
    expect(fillPainter(style({ kind: "solid" }), env({ paint: 7 }))(3, 3)).toBe(7);
    expect(fillPainter(style({ kind: "shade" }), env({ paint: 7 }))(3, 3)).toBe(7);
    const clear = style({ kind: "pattern", pattern: { ...defaultFillStyle().pattern, clear: true } });
    expect([fillPainter(clear, env())(0, 0), fillPainter(clear, env())(1, 0)]).toEqual([1, -1]);
  });
});

describe("fill styles as stored", () => {
  it("each owner's default differs only in its kind; the gradient follows the paint colours", () => {
    expect(defaultFillStyle("pencil").kind).toBe("pattern");
    expect(defaultFillStyle("gradient")).toMatchObject({ kind: "linear", rampColors: true });
    expect(defaultFillStyle("shapes")).toMatchObject({ kind: "solid", ramp: [0, 6, 14, 3, 1], dither: "bayer4", angle: 90, level: 0.5 });
    expect(["linear", "edge", "mystery"].map(isGradient)).toEqual([true, true, true]);
    expect(["solid", "shade", "tile"].map(isGradient)).toEqual([false, false, false]);
  });

  it("loading lays a stored style over the default, one level deeper for its pattern and edge; a bad tile is the empty tile", () => {
    const read = readFillStyle("fill", {
      kind: "radial", angle: "wide", extra: 1, ramp: [3, 99, 4],
      pattern: { scale: 2 }, edge: { width: 12, side: 5 }, gen: { seed: 7, sets: { maze: { a: 1 } } },
      tile: { w: 65, h: 1, pix: "0".repeat(65) },
    });
    expect(read).toMatchObject({ kind: "radial", angle: 90, extra: 1, ramp: [3, 4] });
    expect(read.pattern).toMatchObject({ rows: ["#.", ".#"], scale: 2 });
    expect(read.edge).toMatchObject({ width: 12, side: "inside", rings: "round" });
    expect(read.gen).toMatchObject({ id: "maze", seed: 7, sets: { maze: { a: 1 } } });
    expect(read.tile).toEqual(EMPTY_TILE);
  });

  it.each([
    ["a whole tile", { w: 2, h: 1, pix: "a." }, true],
    ["65 wide", { w: 65, h: 1, pix: "0".repeat(65) }, false],
    ["pixels short", { w: 2, h: 2, pix: "000" }, false],
    ["a character outside", { w: 1, h: 1, pix: "g" }, false],
    ["scale 9", { w: 1, h: 1, pix: "0", scale: 9 }, false],
    ["a point of text", { w: 1, h: 1, pix: "0", from: ["a", 1] }, false],
    ["from a point", { w: 1, h: 1, pix: "0", from: [2, 3] }, true],
  ])("the tile check: %s", (_name, tile, ok) => {
    expect(checkedTile({ name: "t", ...tile }).w > 0).toBe(ok);
  });

  it("an empty tile can't paint; a generated fill can", () => {
    expect(fillRefusal(style({ kind: "tile" }))).toBe(NO_TILE_YET);
    expect(fillRefusal(style({ kind: "generated" }))).toBeNull();
    expect(fillRefusal(style({ kind: "tile", tile: { ...EMPTY_TILE, w: 1, h: 1, pix: "5" } }))).toBeNull();
  });
});
