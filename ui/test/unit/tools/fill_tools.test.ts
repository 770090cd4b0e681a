import { describe, expect, it } from "vitest";
import { cellsArea, fillArea, wholeCellsOf } from "../../../src/paint/fill_area";
import { fill, fillAt, replaceAt } from "../../../src/tools/fill";
import { COLODORE } from "../../fixtures/colodore";
import { settle } from "../client/flow_harness";
import { drawn, picture } from "../paint/pictures";
import { painting } from "./painting";

const ones = (area: Uint8Array | null) => (area ? [...area.keys()].filter((i) => area[i]) : []);

describe("the area a fill click picks", () => {
  // Two 1-areas joined only through column 2, which the selection leaves out.
  const pic = drawn(["11011", "11011", "11111"]);
  const sel = Uint8Array.from(drawn(["11011", "11011", "11011"]).shown);

  it("the area clicked is only the part of the colour reached from the click inside the selection", () => {
    expect(ones(fillArea(pic.shown, 5, 3, 0, 0, "contig", null))).toEqual([0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14]);
    expect(ones(fillArea(pic.shown, 5, 3, 0, 0, "contig", sel))).toEqual([0, 1, 5, 6, 10, 11]);
    // A click outside the selection fills nothing.
    expect(fillArea(pic.shown, 5, 3, 2, 2, "contig", sel)).toBeNull();
  });

  it("that colour everywhere and the selection keep to the selection; nothing selected is the whole picture", () => {
    expect(ones(fillArea(pic.shown, 5, 3, 0, 0, "color", sel))).toEqual([0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14]);
    expect(ones(fillArea(pic.shown, 5, 3, 2, 0, "color", null))).toEqual([2, 7]);
    expect(ones(fillArea(pic.shown, 5, 3, 2, 0, "all", null))).toHaveLength(15);
    expect(ones(fillArea(pic.shown, 5, 3, 0, 0, "all", sel))).toHaveLength(12);
  });

  it("whole cells: the cells covered at least half; when none is, every cell touched", () => {
    // 8 × 8 in 4 × 4 cells: the area covers 8 of cell 0's 16 pixels and 2 of cell 1's.
    const area = new Uint8Array(64);
    for (let y = 0; y < 4; y++) for (let x = 0; x < 2; x++) area[y * 8 + x] = 1;
    area[4] = area[12] = 1;
    expect(wholeCellsOf(area, 8, 8, 4, 4, null)).toEqual([[0, 0]]);
    // Under half of each: both touched cells.
    const spots = new Uint8Array(64);
    for (const i of [0, 4, 5, 12, 13]) spots[i] = 1;
    expect(wholeCellsOf(spots, 8, 8, 4, 4, null)).toEqual([[0, 0], [4, 0]]);
    // Half of a cell's pixels inside the selection counts: 4 of the 8 selected in the second cell.
    const sel = new Uint8Array(64);
    for (let y = 0; y < 2; y++) for (let x = 0; x < 8; x++) sel[y * 8 + x] = 1;
    expect(wholeCellsOf(spots, 8, 8, 4, 4, sel)).toEqual([[4, 0]]);
    for (let x = 4; x < 8; x++) sel[x] = 0;
    expect(ones(cellsArea([[4, 0]], 8, 8, 4, 4, sel))).toEqual([12, 13, 14, 15]);
  });
});

describe("the Fill tool", () => {
  it("fills the area clicked in the primary colour, the secondary with the right button, as one bulk paint", async () => {
    const { flow, tools, ctx, at, records } = await painting(picture(8, 8, (x) => (x < 4 ? 0 : 1)));
    tools.setOptions({ cellMode: "allow" });
    flow.store.set({ primary: 5, secondary: 6 });
    await fillAt(at(1, 1), ctx);
    await fillAt(at(6, 1, 2), ctx);
    await settle();
    const [left, right] = records();
    expect(left!.map(([i]) => i)).toEqual(ones(fillArea(picture(8, 8, (x) => (x < 4 ? 0 : 1)).shown, 8, 8, 1, 1, "contig", null)));
    expect(new Set(left!.map(([, v]) => v))).toEqual(new Set([5]));
    expect(new Set(right!.map(([, v]) => v))).toEqual(new Set([6]));
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual(["Fill", "Fill"]);
  });

  it("with whole cells, an area under half of every cell it touches fills all those cells", async () => {
    // 16 × 8 koala: a 2 × 2 spot of colour 3 across two 4 × 8 cells.
    const pic = picture(16, 8, (x, y) => (x >= 3 && x <= 4 && y >= 2 && y <= 3 ? 3 : 0));
    const { flow, tools, ctx, at, records } = await painting(pic);
    tools.setOptions({ cellMode: "allow", wholeCells: true });
    flow.store.set({ primary: 5 });
    await fillAt(at(3, 2), ctx);
    await settle();
    const painted = records()[0]!;
    expect(painted.map(([i]) => i!).sort((a, b) => a - b)).toEqual(
      Array.from({ length: 64 }, (_, k) => Math.floor(k / 8) * 16 + (k % 8)),
    );
    expect(new Set(painted.map(([, v]) => v))).toEqual(new Set([5]));
  });

  it("a shade fill on colours at their ramp's end says so and sends nothing", async () => {
    // White is the grey ramp's lightest.
    const { flow, tools, ctx, at } = await painting(picture(8, 8, () => 1, { palette: COLODORE }));
    tools.setFill("fill", { kind: "shade" });
    await fillAt(at(1, 1), ctx);
    await settle();
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    expect(flow.store.get().message?.text).toBe("Nothing to shade: the color is already the lightest on the ramp.");
    // Darker with the right button: one step down the grey ramp, labelled as a shade fill.
    await fillAt(at(1, 1, 2), ctx);
    await settle();
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual(["Shade fill"]);
  });
});

describe("the Fill tool's keys", () => {
  it("Shift+] and Shift+[ step its dither mix a level; other styles leave the keys", async () => {
    const { flow, tools, ctx } = await painting();
    tools.setOptions({ tool: "fill" });
    expect(fill.keys!("Shift+]", ctx)).toBe(false);
    tools.setFill("fill", { kind: "dither", dither: "bayer4", level: 0.5 });
    expect(fill.keys!("Shift+]", ctx)).toBe(true);
    expect(tools.get().fills.fill!.level).toBe(9 / 16);
    expect(fill.keys!("{", ctx)).toBe(true);
    expect(tools.get().fills.fill!.level).toBe(0.5);
    expect(flow.store.get().message?.text).toBe("Dither mix: 8/16 (50%)");
  });
});

describe("the Replace color tool", () => {
  it("on a pixel already in the paint colour sends nothing; else one paint named by both colours", async () => {
    const { flow, tools, ctx, at, records } = await painting(picture(8, 8, (x) => (x % 2 ? 2 : 0)));
    tools.setOptions({ cellMode: "allow" });
    flow.store.set({ primary: 2, secondary: 7 });
    expect(await replaceAt(at(1, 0), ctx)).toBe(0);
    await settle();
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    await replaceAt(at(1, 0, 2), ctx);
    await settle();
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual(["Replace red with yellow"]);
    expect(records()[0]!.map(([i]) => i)).toEqual(Array.from({ length: 32 }, (_, k) => 2 * k + 1));
  });
});
