import { describe, expect, it } from "vitest";
import { createCanvasState } from "../../../src/canvas/canvas_state";
import type { Pic } from "../../../src/client/picture";
import { createCharsetData } from "../../../src/paint/charset_data";
import { snap, snapAll, snapCellAt } from "../../../src/tools/snap";
import { pointerAt } from "../../../src/tools/tool";
import { settle } from "../client/flow_harness";
import { picture, withReport } from "../paint/pictures";
import { painting } from "./painting";

function charsReport(mode: string, shared: number[]) {
  return {
    kind: "chars", mode, shared, per_char: false, fallback: 1, reserved: 0, limit: 256, max: 256, glyphs: 3, over: 0,
    cells: [3, 1], lone: [], changed: [], clashes: 0, overflow: 0, warnings: [],
  };
}

/** Hires cells side by side on background 0: `cells[k]` gives the pixels of cell k set in colour 1. */
function hiresCells(cells: ((x: number, y: number) => boolean)[]): Pic {
  const pic = picture(8 * cells.length, 8, (x, y) => (cells[Math.floor(x / 8)]!(x % 8, y) ? 1 : 0));
  return withReport(pic, charsReport("hires", [0]));
}

async function snapping(pic: Pic) {
  const p = await painting(pic);
  const ctx = { ...p.ctx, chars: createCharsetData(p.flow.store), send: p.flow.engine.send, canvas: createCanvasState() };
  const click = async (x: number, y: number, mods = {}) => {
    snap.down!(pointerAt(x + 0.5, y + 0.5, pic.w, pic.h, 0, mods), ctx);
    await settle();
  };
  const said = () => p.flow.store.get().message?.text;
  return { ...p, ctx, click, said };
}

const dot = (x: number, y: number) => x === 0 && y === 0;
const twoDots = (x: number, y: number) => y === 0 && x < 2;
const blank = () => false;

describe("the Snap tool on the character formats", () => {
  it("a cell whose character two cells share says so and sends nothing; the blank is always there", async () => {
    const { click, said, flow } = await snapping(hiresCells([dot, dot, blank]));
    await click(3, 3);
    expect(said()).toBe("Cell 0, 0 already shares its character with 1 other cell.");
    await click(17, 3);
    expect(said()).toBe("Cell 2, 0 is blank: that character is always there.");
    expect(flow.engine.ofName("paint")).toHaveLength(0);
  });

  it("a lone cell takes the nearest character another cell has, as one paint \"Snap cell\"", async () => {
    const { click, said, flow, records } = await snapping(hiresCells([dot, dot, twoDots]));
    await click(17, 0);
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual(["Snap cell"]);
    expect(records()[0]).toEqual([[17, 0]]);
    expect(said()).toBe("Cell 2, 0: 1 pixel changed, now like 2 other cells.");
  });

  it("Alt+click reveals the cell's character in the Characters panel instead", async () => {
    const { click, ctx, flow } = await snapping(hiresCells([dot, twoDots]));
    await click(9, 0, { alt: true });
    expect(ctx.chars.selection.get()).toMatchObject({ sel: { key: "00000000000000c0", cell: 1 }, reveal: 1 });
    expect(flow.engine.ofName("paint")).toHaveLength(0);
  });

  it("Snap all with no lone cell says so and records nothing", async () => {
    const { ctx, said, flow } = await snapping(hiresCells([dot, dot, blank]));
    await snapAll(ctx);
    await settle();
    expect(said()).toBe("No cell has a character of its own.");
    expect(flow.engine.ofName("paint")).toHaveLength(0);
  });

  it("Snap all gives every lone cell a character at least two cells use, in one paint", async () => {
    const three = (x: number, y: number) => y === 0 && x < 3;
    const { ctx, said, flow } = await snapping(hiresCells([dot, dot, twoDots, three]));
    await snapAll(ctx);
    await settle();
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual(["Snap all lone cells"]);
    expect(said()).toBe("2 cells snapped to characters other cells have: 3 pixels changed.");
  });

  it("on mcchars the grid is 4 pixels wide and the last partial column has no hover", async () => {
    const pic = withReport(picture(10, 8, () => 0), charsReport("multi", [0, 1, 2]));
    const { ctx } = await snapping(pic);
    expect(snapCellAt(ctx, 4, 7)).toEqual([1, 0]);
    expect(snapCellAt(ctx, 7, 0)).toEqual([1, 0]);
    expect(snapCellAt(ctx, 8, 0)).toBeNull();
    expect(snapCellAt(ctx, 0, 8)).toBeNull();
  });
});

describe("the Snap tool on the charset logo", () => {
  const logoReport = { mode: "ecm", reserved: 0, limit: 64, max: 64, glyphs: 3, over: 0, cells: [2, 1], lone: [[1, 0]], changed: [], warnings: [] };
  const logo = () => withReport(picture(16, 8, (x, y) => (x === 8 && y === 0 ? 0 : 1)), logoReport);

  it("turns ecm_snap's glyph into edits labelled \"Snap cell\"", async () => {
    const { click, flow, said, records } = await snapping(logo());
    flow.engine.on("ecm_snap", () => ({ json: { cx: 1, cy: 0, px: Array(64).fill(1), changed: 1, like: 0 } }));
    await click(9, 1);
    expect(flow.engine.ofName("ecm_snap")[0]!.args).toEqual({ x: 9, y: 1 });
    // The conversion has the pixel set, so clearing it is an edit.
    expect(records()).toEqual([[[8, 1]]]);
    expect(flow.engine.ofName("paint")[0]!.args.label).toBe("Snap cell");
    expect(said()).toBe("Cell 1, 0: 1 pixel changed, now blank.");
  });

  it("an unchanged cell says what it shares; a failure is said as an error", async () => {
    const { click, flow, said } = await snapping(logo());
    flow.engine.on("ecm_snap", () => ({ json: { cx: 0, cy: 0, px: [], changed: 0, like: 0 } }));
    await click(1, 1);
    expect(said()).toBe("Cell 0, 0 is blank or full: those glyphs are always there.");
    flow.engine.on("ecm_snap", () => ({ error: "no picture" }));
    await click(1, 1);
    expect(flow.store.get().message).toMatchObject({ kind: "error" });
    expect(flow.engine.ofName("paint")).toHaveLength(0);
  });
});
