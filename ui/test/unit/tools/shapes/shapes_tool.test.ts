import { describe, expect, it, vi } from "vitest";
import type { ToastAction } from "../../../../src/client/toast";
import { SHAPES_KEY, readShapeOptions, writeShapeOptions } from "../../../../src/tools/shapes/shape_list";
import { takeNextShape, chooseShape, squareEnd } from "../../../../src/tools/shapes";
import { pointerAt, type Pointer } from "../../../../src/tools/tool";
import { recordingContext } from "../../canvas/recording_context";
import { picture } from "../../paint/pictures";
import { COLODORE } from "../../../fixtures/colodore";
import { painting } from "../painting";

async function drawing(pic = picture(16, 16, () => 0), options: Record<string, unknown> = {}) {
  const setup = await painting(pic);
  setup.tools.setOptions({ cellMode: "allow", ...options });
  setup.tools.setTool("shapes");
  const at = (x: number, y: number, mods = {}): Pointer => ({ ...pointerAt(x + 0.5, y + 0.5, pic.w, pic.h, 0, mods), scale: [10, 10] });
  const click = async (x: number, y: number, mods = {}) => {
    setup.router.move(at(x, y, mods));
    setup.router.press(at(x, y, mods));
    await setup.router.release(at(x, y, mods));
  };
  const drag = async (from: [number, number], to: [number, number], mods = {}) => {
    setup.router.press(at(...from, mods));
    setup.router.move(at(...to, mods));
    await setup.router.release(at(...to, mods));
  };
  /** Each paint sent: its label and the pixels it set, as "x,y". */
  const paints = () =>
    setup.flow.engine.ofName("paint").map((p, k) => ({
      label: p.args.label,
      pixels: setup.records()[k]!.map(([i]) => `${i! % pic.w},${Math.floor(i! / pic.w)}`).sort(),
    }));
  const key = (text: string) => setup.router.current().keys!(text, setup.ctx);
  return { ...setup, at, click, drag, paints, key };
}

const pixels = (list: [number, number][]) => list.map(([x, y]) => `${x},${y}`).sort();

describe("the Shapes tool", () => {
  it("paints each finished shape as one paint labelled with its name, mirrored copies included", async () => {
    const { tools, drag, paints } = await drawing();
    await drag([1, 1], [6, 2]);
    tools.setOptions({ shape: "rect", mirror: "h" });
    await drag([1, 5], [3, 6]);
    expect(paints()).toEqual([
      { label: "Line", pixels: pixels([[1, 1], [2, 1], [3, 1], [4, 2], [5, 2], [6, 2]]) },
      { label: "Rectangle", pixels: pixels([[1, 5], [2, 5], [3, 5], [1, 6], [2, 6], [3, 6], [12, 5], [13, 5], [14, 5], [12, 6], [13, 6], [14, 6]]) },
    ]);
  });

  it("a Shift-dragged box on multicolour is square as seen", async () => {
    const { tools, drag, paints } = await drawing(picture(16, 16, () => 0, { px: [2, 1] }), { shape: "box" });
    await drag([0, 0], [3, 9], { shift: true });
    const painted = paints()[0]!;
    expect(painted.label).toBe("Filled box");
    // 5 wide pixels across (10 as seen) for 10 lines down.
    expect(painted.pixels).toHaveLength(50);
    expect(painted.pixels).toContain("4,9");
    // A zero extent counts as positive: 1 wide pixel (2 as seen) and 6 lines become 3 by 6.
    expect(squareEnd([5, 5], [5, 0], [2, 1])).toEqual([7, 0]);
    expect(squareEnd([5, 5], [4, 5], [1, 1])).toEqual([4, 6]);
    void tools;
  });

  it("Shift snaps a line to the clean slopes, and the readout gives its slope as seen", async () => {
    const { router, ctx, at, paints } = await drawing();
    router.press(at(0, 0));
    router.move(at(7, 4, { shift: true }));
    const { g, named } = recordingContext();
    router.current().overlay!(g, [10, 10], ctx, 0);
    expect(named("fillText").map((c) => c.args[0])).toEqual(["8 × 4 · 2:1"]);
    await router.release(at(7, 4, { shift: true }));
    expect(paints()[0]!.pixels).toHaveLength(8);
  });

  it("a polygon closed on its first corner paints closed; Enter with 2 corners paints a line", async () => {
    const { tools, click, key, paints } = await drawing(undefined, { shape: "poly" });
    for (const [x, y] of [[1, 1], [6, 1], [6, 4], [1, 1]] as const) await click(x, y);
    expect(paints()[0]).toEqual({ label: "Polygon", pixels: pixels([[1, 1], [2, 1], [3, 1], [4, 1], [5, 1], [6, 1], [6, 2], [6, 3], [6, 4], [5, 3], [4, 3], [3, 2], [2, 2]]) });
    tools.setOptions({ shape: "polyfill" });
    await click(8, 8);
    await click(12, 10);
    expect(key("Enter")).toBe(true);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(paints()[1]).toEqual({ label: "Filled polygon", pixels: pixels([[8, 8], [9, 9], [10, 9], [11, 9], [12, 10]]) });
  });

  it("a double-click ends a polygon, and its second click starts none", async () => {
    const { click, paints, router, at, ctx } = await drawing(undefined, { shape: "poly" });
    await click(1, 1);
    await click(5, 1);
    await click(5, 5);
    await click(5, 5);
    expect(paints().map((p) => p.label)).toEqual(["Polygon"]);
    // The double-click's second press, right after, starts no polygon.
    router.press(at(5, 5));
    await router.release(at(5, 5));
    expect(router.current().keys!("Enter", ctx)).toBe(false);
    expect(paints()).toHaveLength(1);
  });

  it("Backspace takes corners and bends back; on a curve without bends it drops the curve; Esc drops a polygon", async () => {
    const { tools, drag, click, key, paints, router, at, ctx } = await drawing(undefined, { shape: "curve" });
    await drag([1, 1], [9, 1]);
    expect(key("Backspace")).toBe(true);
    expect(key("Enter")).toBe(false);
    // One bend: the next click paints the curve through it.
    await drag([1, 1], [9, 1]);
    router.move(at(5, 5));
    router.press(at(5, 5));
    await router.release(at(5, 5));
    expect(paints()[0]!.label).toBe("Curve");
    expect(paints()[0]!.pixels).toContain("5,5");
    tools.setOptions({ shape: "poly" });
    await click(1, 1);
    await click(4, 1);
    await click(4, 4);
    expect(key("Backspace")).toBe(true);
    expect(key("Esc")).toBe(true);
    expect(key("Esc")).toBe(false);
    expect(paints()).toHaveLength(1);
    void ctx;
  });

  it("two bends: the first click fixes one, the second paints the curve through both", async () => {
    const stored = new Map<string, string>();
    vi.stubGlobal("localStorage", { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => void stored.set(k, v) });
    writeShapeOptions({ bends: 2 });
    expect(JSON.parse(stored.get(SHAPES_KEY)!)).toEqual({ radius: 4, angles: "clean", snap: false, bends: 2 });
    try {
      const { drag, router, at, paints } = await drawing(undefined, { shape: "curve" });
      await drag([0, 8], [15, 8]);
      router.move(at(4, 4));
      router.press(at(4, 4));
      await router.release(at(4, 4));
      expect(paints()).toEqual([]);
      router.move(at(11, 12));
      router.press(at(11, 12));
      await router.release(at(11, 12));
      expect(paints()[0]!.pixels).toEqual(expect.arrayContaining(["4,4", "11,12", "0,8", "15,8"]));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("switching from Polygon to Rectangle paints the polygon with a notice that offers Undo", async () => {
    const { tools, click, paints, ctx, flow } = await drawing(undefined, { shape: "poly" });
    const notices: { text: string; actions: ToastAction[] }[] = [];
    ctx.reports.connect({ toast: (text, o) => notices.push({ text, actions: o.actions }), dismiss: () => undefined });
    await click(1, 1);
    await click(6, 1);
    await click(6, 5);
    // Polygon and Filled polygon are one drawing.
    chooseShape(ctx, "polyfill");
    expect(paints()).toEqual([]);
    chooseShape(ctx, "rect");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(paints().map((p) => p.label)).toEqual(["Filled polygon"]);
    expect(notices.map((n) => n.text)).toEqual(["Filled polygon kept as drawn."]);
    flow.engine.on("undo", () => ({ json: flow.store.get().doc! }));
    notices[0]!.actions.find((a) => a.label === "Undo")!.run();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(flow.engine.ofName("undo")).toHaveLength(1);
    expect(tools.get().shape).toBe("rect");
  });

  it("leaving the tool paints what is drawn; a drawing with the button down goes", async () => {
    const { tools, click, paints, router, at } = await drawing(undefined, { shape: "poly" });
    await click(1, 1);
    await click(6, 1);
    tools.setTool("pencil");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(paints().map((p) => p.label)).toEqual(["Polygon"]);
    tools.setTool("shapes");
    tools.setOptions({ shape: "ellipse" });
    router.press(at(1, 1));
    router.move(at(8, 6));
    router.cancel();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(paints()).toHaveLength(1);
  });

  it("the shade fill steps the colours under the shape, and says so when every one is at its ramp's end", async () => {
    const { tools, drag, flow } = await drawing(picture(16, 16, () => 1, { palette: COLODORE }));
    tools.setOptions({ shape: "box" });
    tools.setFill("shapes", { kind: "shade" });
    await drag([1, 1], [4, 4]);
    expect(flow.engine.ofName("paint")).toEqual([]);
    expect(flow.store.get().message?.text).toBe("Nothing to shade: the color is already the lightest on the ramp.");
  });

  it("with whole cells a filled shape paints the cells it covers at least half of, or every cell it touches when none", async () => {
    // 16 × 8 koala: 4 × 8 cells.
    const cells = (...xs: number[]) => xs.flatMap((cx) => Array.from({ length: 32 }, (_, k) => `${cx * 4 + (k % 4)},${Math.floor(k / 4)}`)).sort();
    for (const [from, to, painted] of [
      [[0, 0], [4, 4], cells(0)],
      [[3, 2], [4, 3], cells(0, 1)],
    ] as const) {
      const { drag, paints } = await drawing(picture(16, 8, () => 0), { shape: "box", wholeCells: true });
      await drag([...from], [...to]);
      expect(paints()[0]!.pixels).toEqual(painted);
    }
  });

  it("Shift+] and Shift+[ step the dither mix of a filled shape; an outlined one leaves the keys", async () => {
    const { tools, key, flow } = await drawing();
    for (const owner of ["shapes", "fill"]) tools.setFill(owner, { kind: "dither", dither: "bayer4", level: 0.5 });
    tools.setOptions({ shape: "rect" });
    expect(key("Shift+]")).toBe(false);
    tools.setOptions({ shape: "disc" });
    expect(key("Shift+]")).toBe(true);
    expect(tools.get().fills.shapes!.level).toBe(9 / 16);
    expect(tools.get().fills.fill!.level).toBe(0.5);
    expect(flow.store.get().message?.text).toBe("Dither mix: 9/16 (56%)");
  });

  it("Shift+U takes the next shape and the tool; the options are read from their key", async () => {
    const { tools, ctx } = await drawing();
    tools.setTool("pencil");
    tools.setOptions({ shape: "polyfill" });
    takeNextShape(ctx);
    expect([tools.get().tool, tools.get().shape]).toEqual(["shapes", "line"]);
    expect(readShapeOptions('{"radius": 70, "angles": "iso", "snap": "yes", "bends": 2}')).toEqual({ radius: 4, angles: "iso", snap: false, bends: 2 });
    expect(readShapeOptions("not json")).toEqual({ radius: 4, angles: "clean", snap: false, bends: 1 });
  });
});
