import { describe, expect, it } from "vitest";
import { generatedPatternOf } from "../../../../src/patterns/generated/catalogue";
import { alignedScale, characterScale, defaultScale, fittingScales, generatedParams } from "../../../../src/patterns/generated/scale_choice";
import { tileSetup } from "../../../../src/patterns/generated/tiles";
import { generatedStyle, pageGrid } from "./grids";

const g = generatedPatternOf;
const CELL = [4, 8] as const;
const NO_PLAN = { cell: null, limit: 2, free: 0, charset: false };

describe("the scales a generated fill draws at", () => {
  it("defaults: the wide default or the default over ax on wide pixels, the ramp's share in ramp mode", () => {
    expect([defaultScale(g("bricks"), 1, false), defaultScale(g("bricks"), 2, false)]).toEqual([4, 4]);
    expect([defaultScale(g("maze"), 2, false), defaultScale(g("hex"), 2, false), defaultScale(g("voronoi"), 2, false)]).toEqual([1, 4, 6]);
    // contours: 32, wide 24; in ramp mode 48 of 32.
    expect([defaultScale(g("contours"), 1, true), defaultScale(g("contours"), 2, true)]).toEqual([48, 36]);
    expect([defaultScale(g("plasma"), 1, true), defaultScale(g("plasma"), 2, true), defaultScale(g("plasma"), 2, false)]).toEqual([40, 20, 12]);
    // Clamped to the range: tartan's 2 on wide pixels at 4 of 3 rounds to 3.
    expect(defaultScale(g("tartan"), 2, true)).toBe(3);
  });

  it("aligned on a 4 × 8 cell: a scale whose period divides the cell or is divided by it, the larger of two equally near", () => {
    const bricks = { a: 2, b: 0 };
    expect(fittingScales(g("bricks"), bricks, CELL, 1)).toEqual([2, 4, 8, 16, 24, 32]);
    expect([3, 5, 6, 12, 16].map((scale) => alignedScale(g("bricks"), { scale, ...bricks }, CELL, 1, true))).toEqual([4, 4, 8, 16, 16]);
    // The maze's period s + 2: 4, 8 and 16 fit, so scales 2, 6 and 14; 4 lies half way.
    expect(fittingScales(g("maze"), { a: 2, b: 30 }, CELL, 1)).toEqual([2, 6, 14]);
    expect(alignedScale(g("maze"), { scale: 4, a: 2, b: 30 }, CELL, 1, true)).toBe(6);
    // Without align, a cell or a period, the wanted scale.
    expect(alignedScale(g("maze"), { scale: 4, a: 2, b: 30 }, CELL, 1, false)).toBe(4);
    expect(alignedScale(g("maze"), { scale: 4, a: 2, b: 30 }, null, 1, true)).toBe(4);
    expect(alignedScale(g("plasma"), { scale: 25, a: 4, b: 40 }, CELL, 1, true)).toBe(25);
    // A period that nothing fits: every scale fits, and the wanted one stays.
    expect(fittingScales(g("maze"), { a: 2, b: 30 }, [5, 11], 1)).toHaveLength(16);
  });

  it("the page's koala grid aligns the maze's default: period s + 2 on 4 × 8 cells with wide pixels", () => {
    const setup = tileSetup(generatedStyle(), pageGrid("koala", 160, 200), []);
    // Wide pixels: the default 2 over ax 2 is 1; period 3 across fits nothing, 2 (period 4, 8) does.
    expect(setup.input.s).toBe(2);
    expect(setup.ctx).toMatchObject({ ax: 2, cell: [4, 8] });
  });

  it("a charset's character: the first scale whose period is the cell, else the largest that divides it", () => {
    expect(characterScale(g("maze"), { a: 2, b: 30 }, [8, 8], 1)).toBe(6);
    expect(characterScale(g("bricks"), { a: 2, b: 0 }, [8, 8], 1)).toBe(4);
    expect(characterScale(g("meander"), { a: 1, b: 0 }, [8, 8], 1)).toBe(2);
    expect(characterScale(g("plasma"), { a: 4, b: 40 }, [8, 8], 1)).toBeNull();
    const charset = { cell: [8, 8] as const, limit: 2, free: 0, charset: true };
    expect(generatedParams({ sets: {} }, g("maze"), 1, false, charset)).toEqual({ scale: 6, a: 2, b: 30 });
    // The page's plan for the charset logo is its 8 × 8 character.
    expect(pageGrid("ecm", 320, 64).plan).toEqual(charset);
  });

  it("the user's scale and parameters from sets, kept within the ranges; the defaults for the rest", () => {
    const sets = { maze: { scale: 5, a: 3 }, bricks: { scale: 99, a: -4, b: "x" }, hex: "no" };
    expect(generatedParams({ sets }, g("maze"), 1, false, NO_PLAN)).toEqual({ scale: 5, a: 3, b: 30 });
    expect(generatedParams({ sets }, g("bricks"), 1, false, NO_PLAN)).toEqual({ scale: 32, a: 1, b: 0 });
    expect(generatedParams({ sets }, g("hex"), 2, false, NO_PLAN)).toEqual({ scale: 4, a: 0, b: 1 });
    expect(generatedParams({ sets: { stone: { a: 2.6 } } }, g("stone"), 1, false, NO_PLAN)).toEqual({ scale: 4, a: 3, b: 25 });
  });
});
