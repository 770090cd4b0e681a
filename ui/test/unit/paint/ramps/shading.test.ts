import { describe, expect, it } from "vitest";
import type { Pic } from "../../../../src/client/picture";
import { CellGuard } from "../../../../src/paint/cell_guard";
import { cellRule } from "../../../../src/paint/cell_rules";
import { CellLimitModel, type CellMode } from "../../../../src/paint/cell_limit_model";
import { familyRamp } from "../../../../src/paint/ramps/catalogue";
import { lightness, shadeRampOf } from "../../../../src/paint/ramps/ramps";
import { nothingToShade, shadeArea, ShadeStepper } from "../../../../src/paint/ramps/shading";
import { COLODORE } from "../../../fixtures/colodore";
import { KOALA, SPECIAL, picture, settingsFor, withReport } from "../pictures";

const L = lightness(COLODORE);
const family = { ramp: (c: number) => shadeRampOf(c, "", { light: L, saved: {}, allowed: undefined }), light: L };
const koala = (color: (x: number, y: number) => number) => ({ pic: picture(8, 8, color, { palette: COLODORE }), settings: settingsFor("koala"), info: KOALA });
const all = (pic: Pic, n = 1) => Array.from({ length: pic.w * pic.h }, (_, i) => [i, n] as [number, number]);

/** The colours of each 4 × 8 koala cell of the picture with the model's changes, the background 0 left out. */
function cellColours(m: CellLimitModel): number[][] {
  const out: number[][] = [];
  for (let cx = 0; cx < m.pic.w; cx += 4) {
    const colors = new Set<number>();
    for (let y = 0; y < 8; y++) for (let x = cx; x < cx + 4; x++) colors.add(m.colorAt(y * m.pic.w + x));
    colors.delete(0);
    out.push([...colors].sort((a, b) => a - b));
  }
  return out;
}

describe("shading an area", () => {
  it("steps every pixel one step along its family; whole cells that can take their targets go in at once", () => {
    // Cell 0: background, red and green; cell 1: blue and light grey.
    const ctx = koala((x) => [0, 2, 5, 0, 6, 15, 6, 15][x]!);
    const { model, colors } = shadeArea(ctx, all(ctx.pic), { mode: "keep", ...family });
    expect(colors).toBe(5);
    expect(cellColours(model!)).toEqual([[10, 11, 13], [1, 14]]);
    expect(model!.refusedAsk).toEqual([]);
  });

  it("recolouring: targets a cell can't hold all are set, and the bulk plan keeps every cell legal", () => {
    // Four colours' targets in one cell: 0 → 11, 2 → 10, 5 → 13, 6 → 14.
    const ctx = koala((x) => [0, 2, 5, 6][x % 4]!);
    const { model } = shadeArea(ctx, all(ctx.pic), { mode: "recolor", ...family });
    expect(model!.changes.size).toBe(64);
    const plan = model!.planned() ?? model!;
    const guard = new CellGuard(ctx.pic, cellRule(ctx.pic, ctx.settings, ctx.info)!);
    for (const [i, v] of plan.changes) guard.force(i % 8, Math.floor(i / 8), ctx.pic.base[i]!, v);
    for (let y = 0; y < 8; y++) for (let x = 0; x < 8; x++) expect(guard.overLimit(Math.floor(y / 8), Math.floor(x / 4))).toBe(false);
  });

  it("keeping cell colours, a pixel takes the first step its cell can take; a cell that can take none stays", () => {
    // The cell holds 2, 5 and 6: red's 10 can't come in, but green stepping to 13 where all greens go leaves room.
    const ctx = koala((x) => [2, 5, 6, 6][x % 4]!);
    const { model } = shadeArea(ctx, all(ctx.pic), { mode: "keep", ...family });
    expect(cellColours(model!).every((c) => c.length <= 3)).toBe(true);
    expect(model!.changes.size).toBeGreaterThan(0);
  });

  it("several steps at once, capped to the furthest that fits, or the plain target", () => {
    const ctx = koala(() => 6);
    const two = shadeArea(ctx, [[0, 2], [1, -1], [2, 9]], { mode: "allow", ...family }).model!;
    expect([...two.changes]).toEqual([[0, 3], [1, 0], [2, 1]]);
    const quick = shadeArea(ctx, [[0, 1]], { mode: "recolor", quick: true, ...family }).model!;
    expect(quick.mode).toBe("allow");
    expect(shadeArea(ctx, [[0, 1]], { mode: "keep", quick: true, ...family }).model!.mode).toBe("keep");
  });

  it("nothing to shade gives no model and the colours met", () => {
    // White ends its family; yellow ends a ramp of its own.
    const ctx = koala((x) => (x < 4 ? 1 : 7));
    const { model, colors } = shadeArea(ctx, all(ctx.pic), { mode: "recolor", light: L, ramp: (c) => (c === 7 ? [0, 7] : familyRamp(c)) });
    expect(model).toBeNull();
    expect(colors).toBe(2);
    expect(nothingToShade(1, 1)).toBe("Nothing to shade: the color is already the lightest on the ramp.");
    expect(nothingToShade(2, -1)).toBe("Nothing to shade: the colors are already the darkest on the ramp.");
  });

  it("koalaspr: the two halves of a wide pixel step together, or not at all", () => {
    const pic = withReport(
      picture(16, 24, (x, y) => (y >= 8 && y < 16 ? [2, 5, 6, 11][Math.floor(x / 2) % 4]! : 0), { palette: COLODORE }),
      { sprites: [{ x: 0, y: 0, kind: "mc", own: 7, pin: null, slot: 0 }], dropped: [], shared: [8, 9], window: [8, 16], columns: [0, 16] },
    );
    const ctx = { pic, settings: settingsFor("koalaspr"), info: SPECIAL("koalaspr") };
    // A half alone is left; both halves step.
    const half = shadeArea(ctx, [[9 * 16 + 2, 1]], { mode: "allow", ...family }).model!;
    expect(half.changes.size).toBe(0);
    const both = shadeArea(ctx, [[9 * 16 + 2, 1], [9 * 16 + 3, 1]], { mode: "allow", ...family }).model!;
    expect([...both.changes]).toEqual([[9 * 16 + 2, 13], [9 * 16 + 3, 13]]);
    // Halves stepped opposite ways are left.
    const opposite = shadeArea(ctx, [[9 * 16 + 2, 1], [9 * 16 + 3, -1]], { mode: "allow", ...family }).model!;
    expect(opposite.changes.size).toBe(0);
  });
});

describe("the shading stepper", () => {
  it("steps a pixel once, to a colour its cell can take; a look does not mark it", () => {
    const ctx = koala((x) => [0, 2, 5, 6][x % 4]!);
    const m = new CellLimitModel(ctx, { mode: "allow" as CellMode });
    const stepper = new ShadeStepper(familyRamp(6), L, 1);
    expect(stepper.step(m, 3, 0, false)).toBe(14);
    expect(stepper.step(m, 3, 0)).toBe(14);
    expect(stepper.step(m, 3, 0)).toBeNull();
    stepper.mark(m, 3, 1);
    expect(stepper.step(m, 3, 1)).toBeNull();
    expect(stepper.step(m, -1, 0)).toBeNull();
    const kept = new CellLimitModel(ctx, { mode: "keep" });
    // Light blue, cyan and white would each be a fourth colour in the cell: none fits, so the first step.
    expect(new ShadeStepper(familyRamp(6), L, 1).step(kept, 3, 0)).toBe(14);
  });
});
