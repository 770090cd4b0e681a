import { describe, expect, it } from "vitest";
import { defaultFillStyle, NO_TILE_YET } from "../../../src/paint/fills/fill_style";
import { generatedColor } from "../../../src/patterns/generated/sampling";
import { thresholdAt } from "../../../src/patterns/thresholds";
import { choosePencilOption, stepPencilMix } from "../../../src/tools/pencil_options";
import { COLODORE } from "../../fixtures/colodore";
import { settle } from "../client/flow_harness";
import { picture } from "../paint/pictures";
import { painting } from "./painting";

const sent = (records: () => number[][][], k = 0) => new Map(records()[k]! as [number, number][]);

async function stroke(router: Awaited<ReturnType<typeof painting>>["router"], at: Awaited<ReturnType<typeof painting>>["at"], points: [number, number][], button = 0, mods = {}) {
  router.press(at(...points[0]!, button, mods));
  for (const p of points.slice(1)) router.move(at(...p, button, mods));
  await router.release(at(...points.at(-1)!, button, mods));
  await settle();
}

describe("the Pencil painting its fill style", () => {
  it("a pattern is counted from the picture's top left: two strokes line up; the right button swaps its colours", async () => {
    const { flow, tools, router, at, records } = await painting(picture(16, 16, () => 0));
    tools.setOptions({ cellMode: "allow", brush: 3, pixelPerfect: false });
    choosePencilOption(tools, "paints", "pattern");
    flow.store.set({ primary: 1, secondary: 2 });
    await stroke(router, at, [[3, 3], [6, 3]]);
    await stroke(router, at, [[4, 9], [4, 12]]);
    await stroke(router, at, [[12, 12]], 2);
    const [a, b, c] = [sent(records, 0), sent(records, 1), sent(records, 2)];
    expect(a.size).toBe(18);
    expect(b.size).toBe(18);
    for (const [i, v] of [...a, ...b]) expect(v).toBe(((i % 16) + Math.floor(i / 16)) % 2 === 0 ? 1 : 2);
    for (const [i, v] of c) expect(v).toBe(((i % 16) + Math.floor(i / 16)) % 2 === 0 ? 2 : 1);
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual(["Pencil", "Pencil", "Pencil"]);
  });

  it("a mirror image takes the colour of its source pixel", async () => {
    const { flow, tools, router, at, records } = await painting(picture(8, 8, () => 0));
    tools.setOptions({ cellMode: "allow", mirror: "h" });
    choosePencilOption(tools, "paints", "pattern");
    flow.store.set({ primary: 1, secondary: 2 });
    await stroke(router, at, [[1, 1]]);
    // (1, 1) is set in the checkerboard; its image (6, 1) is clear there but takes the same colour.
    expect(sent(records)).toEqual(new Map([[9, 1], [14, 1]]));
  });

  it("the dither mix paints the paint colour below its level, the other colour (or nothing) elsewhere; Shift+] steps the level", async () => {
    const { flow, tools, router, at, records, ctx } = await painting(picture(8, 8, () => 0));
    tools.setOptions({ cellMode: "allow", brush: 4 });
    choosePencilOption(tools, "paints", "dither");
    tools.setFill("pencil", { level: 0.25, dither: "bayer4" });
    flow.store.set({ primary: 5, secondary: 6 });
    await stroke(router, at, [[1, 1]]);
    const first = sent(records, 0);
    expect(first.size).toBe(16);
    // Koala's pixels are wide: its wide-pixel table, the diagonal one.
    expect(ctx.grid.get()).toMatchObject({ wide: true, pattern: "diagonal" });
    for (const [i, v] of first) expect(v).toBe(thresholdAt(ctx.grid.get(), "bayer4", i % 8, Math.floor(i / 8)) < 0.25 ? 5 : 6);
    expect([...first.values()].filter((v) => v === 5)).toHaveLength(4);
    tools.setFill("pencil", { mixClear: true });
    expect(stepPencilMix(tools, 1)).toBe(true);
    expect(tools.get().fills.pencil!.level).toBe(5 / 16);
    await stroke(router, at, [[5, 5]]);
    expect([...sent(records, 1).values()]).toEqual([5, 5, 5, 5, 5]);
    choosePencilOption(tools, "paints", "primary");
    expect(stepPencilMix(tools, 1)).toBe(false);
  });

  it("a tile paints its own colours and leaves its clear pixels; the right button erases; without a tile, a warning", async () => {
    const { flow, tools, router, at, records } = await painting(picture(8, 8, () => 0, { layer: new Uint8Array(64).fill(3) }));
    tools.setOptions({ cellMode: "allow", brush: 2 });
    choosePencilOption(tools, "paints", "tile");
    await stroke(router, at, [[2, 2]]);
    expect(flow.store.get().message).toMatchObject({ text: NO_TILE_YET, kind: "error" });
    expect(records()).toHaveLength(0);
    tools.setFill("pencil", { tile: { name: "", w: 2, h: 1, pix: "7.", scale: 1, ox: 0, oy: 0, from: null, wide: false, tied: false, grid: "wide" } });
    await stroke(router, at, [[2, 2]]);
    expect(sent(records, 0)).toEqual(new Map([[18, 7], [26, 7]]));
    await stroke(router, at, [[5, 5]], 2);
    expect([...sent(records, 1).values()]).toEqual([255, 255, 255, 255]);
    expect(flow.engine.ofName("paint")[1]!.args.label).toBe("Eraser");
  });

  it("a generated fill paints its pattern, sampled at the pixels' pattern coordinates", async () => {
    const { flow, tools, router, at, records, ctx } = await painting(picture(16, 16, () => 0));
    tools.setOptions({ cellMode: "allow", brush: 5 });
    choosePencilOption(tools, "paints", "generated");
    tools.setFill("pencil", { gen: { ...defaultFillStyle("pencil").gen, id: "bricks" } });
    flow.store.set({ primary: 1, secondary: 2 });
    await stroke(router, at, [[7, 7]]);
    const painted = sent(records);
    expect(painted.size).toBe(25);
    const style = tools.get().fills.pencil!;
    for (const [i, v] of painted) expect(v, `at ${i % 16},${Math.floor(i / 16)}`).toBe(generatedColor(style, ctx.grid.get(), i % 16, Math.floor(i / 16), 1, 2));
    // Koala's bricks: a mortar row on top of each course of 4 × 2 rows, and both colours in the stroke.
    expect(new Set(painted.values())).toEqual(new Set([1, 2]));
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual(["Pencil"]);
  });

  it("the soft brush paints where its falloff is above the dither threshold: a full centre, a dithered edge", async () => {
    const { tools, router, at, records } = await painting(picture(16, 16, () => 0));
    tools.setOptions({ cellMode: "allow", brush: 9, soft: true });
    tools.setFill("pencil", { dither: "bayer4" });
    await stroke(router, at, [[8, 8]]);
    const painted = sent(records);
    // The brush covers 4..12 both ways; its centre's 3 × 3 is always painted, its corners never.
    for (let y = 7; y <= 9; y++) for (let x = 7; x <= 9; x++) expect(painted.has(y * 16 + x)).toBe(true);
    for (const [x, y] of [[4, 4], [12, 4], [4, 12], [12, 12]] as const) expect(painted.has(y * 16 + x)).toBe(false);
    const ring = [...painted.keys()].filter((i) => Math.hypot((i % 16) + 0.5 - 8.5, Math.floor(i / 16) + 0.5 - 8.5) > 3);
    expect(ring.length).toBeGreaterThan(0);
    expect(painted.size).toBeLessThan(69);
  });
});

describe("the Pencil's Shade", () => {
  /** Columns of red (2), white (1), grey (12) and light blue (14) in a koala picture of the real palette. */
  const shadePic = () => picture(8, 8, (x) => [2, 1, 12, 14][x % 4]!, { palette: COLODORE });

  it("steps each pixel once a stroke along its family: lighter with the left button, darker with the right", async () => {
    const { flow, tools, router, at, records } = await painting(shadePic());
    tools.setOptions({ cellMode: "allow", pencilMode: "shade" });
    await stroke(router, at, [[0, 0], [0, 2], [0, 0]]);
    expect(sent(records, 0)).toEqual(new Map([[0, 10], [8, 10], [16, 10]]));
    expect(flow.engine.ofName("paint")[0]!.args.label).toBe("Shade");
    await stroke(router, at, [[4, 4]], 2);
    expect(sent(records, 1)).toEqual(new Map([[36, 9]]));
    // White is the lightest of the grays: nothing steps, nothing is sent.
    await stroke(router, at, [[1, 0]]);
    expect(records()).toHaveLength(2);
  });

  it("keeping the cells, a step goes on to the next colour that way the cell can take", async () => {
    const { tools, router, at, records } = await painting(shadePic());
    tools.setOptions({ cellMode: "keep", pencilMode: "shade" });
    // The cell holds 2, 1, 12 and 14 over the background 0 (it clashes already): red's next steps 10 and 15 can't
    // come in, white can.
    await stroke(router, at, [[0, 1]]);
    expect(sent(records)).toEqual(new Map([[8, 1]]));
  });

  it("the ramp is the first pixel's, all stroke long", async () => {
    const { tools, router, at, records } = await painting(shadePic());
    tools.setOptions({ cellMode: "allow", pencilMode: "shade", shadeRamp: "" });
    // From grey (12, a gray) across light blue (14): both step along the grays; light blue joins them at light grey.
    await stroke(router, at, [[2, 0], [3, 0]]);
    expect(sent(records)).toEqual(new Map([[2, 15], [3, 15]]));
  });

  it("a Shift+click shade line doesn't step the last stroke's end again", async () => {
    const { tools, router, at, records } = await painting(shadePic());
    tools.setOptions({ cellMode: "allow", pencilMode: "shade" });
    await stroke(router, at, [[0, 0]]);
    await stroke(router, at, [[0, 3]], 0, { shift: true });
    expect(sent(records, 1)).toEqual(new Map([[8, 10], [16, 10], [24, 10]]));
  });
});
