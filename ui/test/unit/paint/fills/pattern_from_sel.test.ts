import { describe, expect, it } from "vitest";
import { createBrushState } from "../../../../src/paint/brush";
import { chooseFillKind, fillChooser } from "../../../../src/paint/fills/fill_chooser";
import { firstTile, renameMyPattern, useMyPattern, useSelectionAsFillPattern } from "../../../../src/paint/fills/pattern_from_sel";
import { rectMask } from "../../../../src/paint/selection_masks";
import { floating } from "../floating_harness";
import { drawn } from "../pictures";
import { toolContext } from "../../tools/tool_context";

async function picked(rows: string[], tool = "pencil") {
  const h = await floating("hires", drawn(rows));
  const ctx = { ...toolContext(h.store, h.tools, createBrushState()), pieces: h.pieces, reports: h.reports };
  const toasts: { text: string; actions: string[]; run: () => void }[] = [];
  ctx.toast = (text, actions) => void toasts.push({ text, actions: actions.map((a) => a.label), run: actions[0]!.run });
  h.tools.setOptions({ tool });
  return { ...h, ctx, toasts };
}

describe("Use selection as fill pattern", () => {
  it("makes the Pencil paint the tile, putting a picked-up brush down", async () => {
    const { ctx, tools, store } = await picked(["1231", "3121"]);
    ctx.brush.set({ custom: { w: 1, h: 1, pix: Uint8Array.from([1]) } });
    tools.setOptions({ pencilMode: "shade" });
    tools.setSel({ mask: rectMask(4, 2, [1, 0], [3, 1]) });
    expect(useSelectionAsFillPattern(ctx)).toBe(true);
    const fill = tools.get().fills.pencil!;
    expect(fill.kind).toBe("tile");
    expect(fill.tile).toMatchObject({ w: 3, h: 2, pix: "231121", ox: 1, oy: 0, from: [1, 0], name: "Pattern 1" });
    expect(tools.get()).toMatchObject({ pencilPattern: true, pencilMode: "draw", sel: { mask: null } });
    expect(ctx.brush.get().custom).toBe(null);
    expect(store.get().message?.text).toBe(
      "Fill pattern (the Pencil): 3 × 2, 3 colors of its own, kept as “Pattern 1”. The brush picked up from the selection is put down, so the Pencil paints the pattern.",
    );
  });

  it("without a selection, or a tool that owns no fill, says so or takes the Fill tool", async () => {
    const { ctx, tools, store } = await picked(["12", "21"], "hand");
    expect(useSelectionAsFillPattern(ctx)).toBe(false);
    expect(store.get().message?.text).toBe("Select the pixels to fill with first.");
    tools.setSel({ mask: rectMask(2, 2, [0, 0], [1, 1]) });
    expect(useSelectionAsFillPattern(ctx)).toBe(true);
    expect(tools.get().tool).toBe("fill");
    expect(store.get().message?.text).toBe(
      "Fill pattern (the Fill tool): 2 × 2, 2 colors of its own, kept as “Pattern 1”. Two colors: its options make it a pattern of the paint colors.",
    );
    expect(tools.get().fills.fill!.kind).toBe("tile");
  });

  it("turns the Shapes tool's outline into its filled shape", async () => {
    const { ctx, tools, store } = await picked(["12", "21"], "shapes");
    tools.setOptions({ shape: "ellipse" });
    tools.setSel({ mask: rectMask(2, 2, [0, 0], [1, 1]) });
    useSelectionAsFillPattern(ctx);
    expect(tools.get().shape).toBe("disc");
    expect(store.get().message?.text).toMatch(/ Shape: Filled ellipse\.$/);
  });

  it("from the pattern editor, a two-colour tile becomes a pattern of the paint colours, which Keep my colors puts back", async () => {
    const { ctx, tools, store, toasts } = await picked(["5665", "6556"], "fill");
    store.set({ primary: 1, secondary: 0 });
    tools.setSel({ mask: rectMask(4, 2, [0, 0], [3, 1]) });
    useSelectionAsFillPattern(ctx, { owner: "fill", asPattern: true });
    const fill = tools.get().fills.fill!;
    expect(fill.kind).toBe("pattern");
    // 5 and 6 are as common: the first is the ink.
    expect(fill.pattern).toMatchObject({ rows: ["#..#", ".##."], from: [0, 0], clear: false });
    expect([store.get().primary, store.get().secondary]).toEqual([5, 6]);
    expect(toasts[0]).toMatchObject({
      text: "Fill pattern (the Fill tool): 4 × 2, in the paint colors, now its own two, kept as “Pattern 1”.",
      actions: ["Keep my colors"],
    });
    toasts[0]!.run();
    expect([store.get().primary, store.get().secondary]).toEqual([1, 0]);
  });

  it("puts a floating piece back, and leaves its see-through colour out", async () => {
    const { ctx, tools, store, pieces } = await picked(["1222", "1222"], "fill");
    tools.setSel({ mask: rectMask(4, 2, [0, 0], [3, 1]) });
    pieces.liftSelection();
    tools.setOptions({ transparent: 2 });
    useSelectionAsFillPattern(ctx);
    expect(tools.get().fills.fill!.tile).toMatchObject({ w: 1, h: 2, pix: "11" });
    expect(pieces.current()).toBe(null);
    expect(store.get().message?.text).toMatch(/ The piece is back where it was\.$/);
  });
});

describe("putting My patterns to use", () => {
  it("choosing Pattern in its own colors with no tile takes the newest, lined up; a rename reaches the tools using it", async () => {
    const { ctx, tools } = await picked(["123", "312"], "fill");
    tools.setSel({ mask: rectMask(3, 2, [1, 0], [2, 1]) });
    useSelectionAsFillPattern(ctx, { owner: "text" });
    const chooser = fillChooser("shapes", tools.get().fills.shapes!, { sketch: false, colors: { paint: 1, other: 0 } });
    expect(chooseFillKind(tools, "shapes", chooser, "tile", () => firstTile(ctx))).toBe(true);
    expect(tools.get().fills.shapes!.tile).toMatchObject({ pix: "2312", ox: 1, oy: 0 });
    const entry = ctx.patterns.mine()[0]!;
    renameMyPattern(ctx, entry, "Bumps");
    expect([tools.get().fills.shapes!.tile.name, tools.get().fills.text!.tile.name]).toEqual(["Bumps", "Bumps"]);
    // Moved off its place, using it again lines it back up.
    tools.setFill("fill", { tile: { ...entry.tile, ox: 0 } });
    useMyPattern(ctx, "fill", ctx.patterns.mine()[0]!, false);
    expect(tools.get().fills.fill!.tile).toMatchObject({ ox: 1, name: "Bumps" });
  });
});
