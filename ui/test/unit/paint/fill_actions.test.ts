import { describe, expect, it } from "vitest";
import { FILL_SELECTION, fillWithFillStyle, SHADE_SELECTION } from "../../../src/paint/fill_actions";
import { NO_TILE_YET } from "../../../src/paint/fills/fill_style";
import { SELECT_FIRST } from "../../../src/paint/edit_actions";
import { COLODORE } from "../../fixtures/colodore";
import { settle } from "../client/flow_harness";
import { painting } from "../tools/painting";
import { picture } from "./pictures";

async function filling(color: (x: number, y: number) => number, select: (x: number, y: number) => boolean = () => true) {
  const parts = await painting(picture(8, 8, color, { palette: COLODORE }));
  parts.tools.setSel({ mask: Uint8Array.from({ length: 64 }, (_, i) => (select(i % 8, Math.floor(i / 8)) ? 1 : 0)) });
  return parts;
}

describe("Fill with fill style", () => {
  it("paints the Fill tool's style into the selection, the primary colour first, as one bulk paint", async () => {
    const { flow, tools, ctx, records } = await filling(() => 0, (x) => x < 4);
    tools.setOptions({ cellMode: "allow" });
    tools.setFill("fill", { kind: "pattern" });
    flow.store.set({ primary: 5, secondary: 6 });
    await fillWithFillStyle(ctx);
    await settle();
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual([FILL_SELECTION]);
    const sent = new Map(records()[0]! as [number, number][]);
    expect(sent.size).toBe(32);
    for (const [i, v] of sent) expect(v).toBe(((i % 8) + Math.floor(i / 8)) % 2 === 0 ? 5 : 6);
  });

  it("a gradient runs over the selection's box; an edge gradient from the selection's own edge", async () => {
    const { flow, tools, ctx, records } = await filling(() => 0, (x, y) => x >= 2 && x < 6 && y >= 2 && y < 6);
    tools.setOptions({ cellMode: "allow" });
    tools.setFill("fill", { kind: "linear", angle: 0, ramp: [1, 2], dither: "none" });
    await fillWithFillStyle(ctx);
    await settle();
    const linear = new Map(records()[0]! as [number, number][]);
    expect([2, 3, 4, 5].map((x) => linear.get(2 * 8 + x))).toEqual([1, 1, 2, 2]);
    tools.setFill("fill", { kind: "edge", ramp: [1, 2], edge: { side: "outside", from: "all", rings: "square", reach: "width", width: 1, dx: 0, dy: 0, fade: false } });
    await fillWithFillStyle(ctx);
    await settle();
    expect(flow.engine.ofName("paint")).toHaveLength(2);
    // Measured inside the selection whatever the side: its rim starts the ramp, its middle ends it.
    const shown = flow.store.get().pic!.shown;
    expect([[2, 2], [5, 2], [5, 5], [3, 3], [4, 4], [1, 1]].map(([x, y]) => shown[y! * 8 + x!])).toEqual([1, 1, 1, 2, 2, 0]);
  });

  it("a shade style is Shade selection: one step lighter for every selected pixel", async () => {
    const { flow, tools, ctx, records } = await filling((x) => [2, 6, 0, 1][x % 4]!);
    tools.setOptions({ cellMode: "allow" });
    tools.setFill("fill", { kind: "shade" });
    await fillWithFillStyle(ctx);
    await settle();
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual([SHADE_SELECTION]);
    const sent = new Map(records()[0]! as [number, number][]);
    expect(sent.get(0)).toBe(10);
    expect(sent.get(1)).toBe(14);
    expect(sent.get(2)).toBe(11);
    expect(sent.has(3)).toBe(false);
  });

  it("white pixels shaded up: nothing to shade, said in its one-colour, lightest form", async () => {
    const { flow, tools, ctx } = await filling(() => 1);
    tools.setFill("fill", { kind: "shade" });
    await fillWithFillStyle(ctx);
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    expect(flow.store.get().message?.text).toBe("Nothing to shade: the color is already the lightest on the ramp.");
  });

  it("says why it can't: no selection, no tile", async () => {
    const { flow, tools, ctx } = await filling(() => 0);
    tools.setFill("fill", { kind: "tile" });
    await fillWithFillStyle(ctx);
    expect(flow.store.get().message).toMatchObject({ text: NO_TILE_YET, kind: "error" });
    tools.setSel({ mask: null });
    tools.setFill("fill", { kind: "solid" });
    await fillWithFillStyle(ctx);
    expect(flow.store.get().message).toMatchObject({ text: SELECT_FIRST, kind: "error" });
    expect(flow.engine.ofName("paint")).toHaveLength(0);
  });
});
