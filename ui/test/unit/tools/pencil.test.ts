import { describe, expect, it } from "vitest";
import { formatRow } from "../../fixtures/formats";
import { createToolRouter, toolById, toolGroups, TOOLS } from "../../../src/tools/registry";
import { pointerAt } from "../../../src/tools/tool";
import { sprayCount } from "../../../src/tools/pencil";
import { settle } from "../client/flow_harness";
import { painting } from "./painting";
import { picture, settingsFor } from "../paint/pictures";

describe("the Pencil and the Eraser", () => {
  it("a drag is one stroke, one paint, with the pixels of the line between the points", async () => {
    const { flow, tools, router, at, records } = await painting();
    tools.setOptions({ cellMode: "allow" });
    flow.store.set({ primary: 5 });
    router.press(at(1, 0));
    router.move(at(1, 3));
    await router.release(at(1, 3));
    await settle();
    expect(records()).toHaveLength(1);
    expect(new Map(records()[0]! as [number, number][])).toEqual(new Map([[1, 5], [9, 5], [17, 5], [25, 5]]));
    expect(flow.engine.ofName("paint")[0]!.args.label).toBe("Pencil");
  });

  it("the right button paints the secondary; the mirror paints the other side too", async () => {
    const { flow, tools, router, at, records } = await painting();
    tools.setOptions({ cellMode: "allow", mirror: "h" });
    flow.store.set({ secondary: 6 });
    router.press(at(1, 2, 2));
    await router.release(at(1, 2, 2));
    await settle();
    expect(new Map(records()[0]! as [number, number][])).toEqual(new Map([[17, 6], [22, 6]]));
  });

  it("Alt-click with the Pencil picks the colour and paints nothing", async () => {
    const { flow, router, at } = await painting();
    router.press(at(2, 0, 0, { alt: true }));
    await router.release(at(2, 0, 0, { alt: true }));
    router.press(at(3, 0, 2, { alt: true }));
    await router.release(at(3, 0, 2, { alt: true }));
    await settle();
    expect([flow.store.get().primary, flow.store.get().secondary]).toEqual([2, 3]);
    expect(flow.engine.ofName("paint")).toHaveLength(0);
  });

  it("the Eraser sends 255 where there are hand edits", async () => {
    const { flow, tools, router, at, records } = await painting();
    const pic = flow.store.get().pic!;
    const layer = new Uint8Array(pic.layer);
    layer[9] = 3;
    flow.store.set({ pic: { ...pic, layer } });
    tools.setTool("eraser");
    router.press(at(1, 1));
    await router.release(at(1, 1));
    await settle();
    expect(records()).toEqual([[[9, 255]]]);
    expect(flow.engine.ofName("paint")[0]!.args.label).toBe("Eraser");
  });

  it("Shift+click draws the straight line from the last stroke's end", async () => {
    const { flow, tools, router, at, records } = await painting();
    tools.setOptions({ cellMode: "allow", pixelPerfect: false });
    router.press(at(0, 0));
    await router.release(at(0, 0));
    flow.store.set({ primary: 5 });
    router.press(at(3, 0, 0, { shift: true }));
    await router.release(at(3, 0, 0, { shift: true }));
    await settle();
    expect(records()[1]!.map(([i]) => i).sort()).toEqual([0, 1, 2, 3]);
  });

  it("whole cells: a click paints its whole 4 × 8 cell", async () => {
    const { flow, tools, router, at, records } = await painting();
    tools.setOptions({ wholeCells: true });
    flow.store.set({ primary: 5 });
    router.press(at(5, 3));
    await router.release(at(5, 3));
    await settle();
    const painted = records()[0]!;
    expect(painted).toHaveLength(32);
    expect(painted.every(([i, v]) => i! % 8 >= 4 && v === 5)).toBe(true);
  });
});

describe("turned mirrors at size 1", () => {
  it("each turned copy draws its own line, so on wide pixels a horizontal stroke turns into an unbroken vertical one", async () => {
    const { flow, tools, router } = await painting();
    flow.store.set({ pic: { ...picture(16, 32, () => 0, { px: [2, 1] }), doc: flow.store.documentGeneration() } });
    tools.setOptions({ mirror: "r4", cellMode: "allow", pixelPerfect: false });
    flow.store.set({ primary: 5 });
    const at = (x: number, y: number) => pointerAt(x + 0.5, y + 0.5, 16, 32, 0);
    router.press(at(9, 16));
    router.move(at(11, 16));
    await router.release(at(11, 16));
    await settle();
    const body = flow.engine.ofName("paint")[0]!.body!;
    const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
    const pixels = Array.from({ length: body.length / 5 }, (_, k) => view.getUint32(5 * k, true));
    // The quarter turn below the centre: one column, every line from the first to the last.
    const quarter = pixels.filter((i) => Math.floor(i / 16) > 17);
    expect(new Set(quarter.map((i) => i % 16))).toEqual(new Set([7]));
    const below = quarter.map((i) => Math.floor(i / 16)).sort((a, b) => a - b);
    expect(below.length).toBeGreaterThanOrEqual(5);
    expect(below.at(-1)! - below[0]! + 1).toBe(below.length);
  });
});

describe("the mirror centre", () => {
  const scaled = (fx: number, fy: number) => ({ ...pointerAt(fx, fy, 8, 8, 0), scale: [10, 10] as [number, number] });

  it("a press on its handle moved more than 4 screen pixels moves it and paints nothing", async () => {
    const { flow, tools, brush, router } = await painting();
    tools.setOptions({ mirror: "h", cellMode: "allow" });
    router.press(scaled(4, 4));
    router.move(scaled(2.9, 4));
    await router.release(scaled(2.9, 4));
    await settle();
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    expect(brush.get().center).toEqual([3 / 8, 0.5]);
    expect(flow.store.get().message?.text).toBe("Symmetry center: 3, 4 (the middle: 4, 4).");
  });

  it("moved 4 screen pixels or less it paints a normal stroke", async () => {
    const { flow, tools, brush, router } = await painting();
    tools.setOptions({ mirror: "h", cellMode: "allow" });
    flow.store.set({ primary: 5 });
    router.press(scaled(4.1, 4.1));
    router.move(scaled(4.3, 4.2));
    await router.release(scaled(4.3, 4.2));
    await settle();
    expect(flow.engine.ofName("paint")).toHaveLength(1);
    expect(brush.get().center).toBeNull();
  });
});

describe("the Pencil's modes", () => {
  it("a brush picked up from the selection paints its own pixels as Brush", async () => {
    const { flow, tools, ctx, router, at, records } = await painting();
    const { useSelectionAsBrush } = await import("../../../src/paint/brush_actions");
    tools.setOptions({ cellMode: "allow", secondaryClear: false });
    tools.setSel({ mask: new Uint8Array(64).map((_, i) => (i === 1 || i === 2 ? 1 : 0)) });
    expect(useSelectionAsBrush(ctx)).toBe(true);
    expect(flow.store.get().message?.text).toBe(
      "Brush: 2 × 1 pixels (Pencil). Edit ▸ Brush ▸ Usual brush goes back to the square or round one.",
    );
    expect(tools.get().sel.mask).toBeNull();
    router.press(at(4, 4));
    await router.release(at(4, 4));
    await settle();
    expect(records()[0]).toEqual([[36, 1], [37, 2]]);
    expect(flow.engine.ofName("paint")[0]!.args.label).toBe("Brush");
  });

  it("spray: flow 30 at size 10 puts about 23.6 pixels a second, the fraction carried from tick to tick", () => {
    let carry = 1;
    let total = 0;
    for (let k = 0; k < 5; k++) {
      const [n, left] = sprayCount(carry, 0.2, 10, 30, 1);
      total += n;
      carry = left;
    }
    expect(total).toBe(24);
    expect(carry).toBeCloseTo(0.5619, 3);
    // A tick's time is clamped to 0.03..0.2 seconds.
    expect(sprayCount(0, 5, 10, 30, 1)[0]).toBe(4);
  });

  it("spray: a press puts its first pixel down at once, committed as Spray", async () => {
    const { flow, tools, router, at } = await painting();
    tools.setOptions({ pencilMode: "spray", cellMode: "allow" });
    flow.store.set({ primary: 5 });
    router.press(at(3, 3));
    await router.release(at(3, 3));
    await settle();
    expect(flow.engine.ofName("paint")[0]!.args.label).toBe("Spray");
  });

  it("cell colour: the pixels of the pressed colour in each cell passed take the paint colour", async () => {
    const { flow, tools, router, at, records } = await painting();
    tools.setOptions({ pencilMode: "cells", cellMode: "allow" });
    flow.store.set({ primary: 5 });
    router.press(at(1, 0));
    router.move(at(5, 0));
    await router.release(at(5, 0));
    await settle();
    const sent = records()[0]!;
    expect(sent.map(([i]) => i! % 8).sort()).toEqual(new Array(8).fill(1).concat(new Array(8).fill(5)));
    expect(flow.engine.ofName("paint")[0]!.args.label).toBe("Cell color");
  });

  it("cell colour: pressing on the paint colour says so and paints nothing", async () => {
    const { flow, tools, router, at } = await painting();
    tools.setOptions({ pencilMode: "cells" });
    flow.store.set({ primary: 2 });
    router.press(at(2, 0));
    await router.release(at(2, 0));
    await settle();
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    expect(flow.store.get().message?.text).toBe("Cell color: press on the color to change (this pixel is red already).");
  });
});

describe("the tool table", () => {
  it("holds 21 tools, each built: the Line colors tool is chosen on koala", async () => {
    const { flow, tools } = await painting();
    expect(TOOLS).toHaveLength(21);
    expect(toolById("nothing").id).toBe("pencil");
    expect(tools.setTool("lines")).toBeNull();
    expect(tools.get().tool).toBe("lines");
    expect(flow.store.get().message).toBeNull();
    expect(tools.setTool("picker")).toBeNull();
    expect(tools.get().tool).toBe("picker");
  });

  it("shows the format's tools in their groups, and gives way to the Pencil when the format drops the tool", async () => {
    const { flow, tools } = await painting();
    expect(toolGroups(formatRow("koala")).map((g) => g.length)).toEqual([1, 5, 9, 1, 3]);
    expect(toolGroups(formatRow("koalaspr"))[3]!.map((t) => t.id)).toEqual(["sprites"]);
    expect(toolGroups(formatRow("mixed"))).toHaveLength(4);
    tools.setOptions({ tool: "lines" });
    const doc = flow.store.get().doc!;
    flow.store.set({ doc: { ...doc, settings: settingsFor("ecm") } });
    expect(tools.get().tool).toBe("pencil");
  });
});

describe("the Pencil on the FLI-with-sprites formats", () => {
  it("with Sprite pixels a band colour at the left paints sprite 0's whole 2 × 2 pixel; without, the cell's room is made", async () => {
    const { initReply } = await import("../../fixtures/records");
    const { SPECIAL, withReport } = await import("../paint/pictures");
    for (const snap of [true, false]) {
      const { flow, tools, router, records } = await painting();
      const init = initReply();
      flow.store.set({ init: { ...init, formats: [...init.formats, { ...SPECIAL("hiresfli"), name: "Hires FLI + sprites" }] } });
      flow.store.set({ doc: { ...flow.store.get().doc!, settings: settingsFor("hiresfli") } });
      const pic = withReport(picture(320, 2, (x) => (x < 24 ? 3 : 1)), {
        kind: "hires", bands: [[0, 0], [1, 0]], owns: [3, 4], shared: [5, 6], bg: 0, bgs: [],
      });
      flow.store.set({ pic: { ...pic, doc: flow.store.documentGeneration() }, primary: 5 });
      tools.setOptions({ spriteSnap: snap, cellMode: "keep" });
      const p = pointerAt(2.5, 0.5, 320, 2, 0);
      router.press(p);
      await router.release(p);
      await settle();
      const sent = records()[0] ?? [];
      // Keep cell colors refuses half a sprite pixel; snapped, the whole of it goes in.
      expect(sent.map(([i]) => i).sort((a, b) => a! - b!)).toEqual(snap ? [2, 3, 322, 323] : []);
    }
  });
});

describe("pixel-perfect on whole sprite pixels", () => {
  it("the corner sprite pixel of an L is left out; the others are painted whole", async () => {
    const { initReply } = await import("../../fixtures/records");
    const { SPECIAL, withReport } = await import("../paint/pictures");
    const { flow, tools, router, records } = await painting();
    const init = initReply();
    flow.store.set({ init: { ...init, formats: [...init.formats, SPECIAL("hiresfli")] } });
    flow.store.set({ doc: { ...flow.store.get().doc!, settings: settingsFor("hiresfli") } });
    const pic = withReport(picture(320, 4, (x) => (x < 24 ? 3 : 1)), {
      kind: "hires", bands: [[0, 0], [1, 0]], owns: [3, 4], shared: [5, 6], bg: 0, bgs: [],
    });
    flow.store.set({ pic: { ...pic, doc: flow.store.documentGeneration() }, primary: 4 });
    tools.setOptions({ cellMode: "allow", pixelPerfect: true, spriteSnap: true });
    const at = (x: number, y: number) => pointerAt(x + 0.5, y + 0.5, 320, 4, 0);
    router.press(at(24, 0));
    router.move(at(31, 0));
    router.move(at(31, 3));
    await router.release(at(31, 3));
    await settle();
    const painted = (records()[0] ?? []).map(([i]) => i!).sort((a, b) => a - b);
    const expected: number[] = [];
    for (const y of [0, 1]) for (let x = 24; x < 28; x++) expected.push(y * 320 + x);
    for (const y of [2, 3]) for (let x = 28; x < 32; x++) expected.push(y * 320 + x);
    expect(painted).toEqual(expected.sort((a, b) => a - b));
  });
});

describe("the option rows", () => {
  it("offer Shade, the patterns, the dither mix, the generated fills and Soft", async () => {
    const { pencilOptionRows, eraserOptionRows } = await import("../../../src/tools/pencil_options");
    const { defaultOptions } = await import("../../../src/paint/tool_state");
    const env = { format: "hiresfli", sketch: false, custom: null, hasRule: true, hasSelection: false, round: false };
    const rows = pencilOptionRows(defaultOptions(), env);
    const mode = rows[0]!;
    if (mode.kind !== "choice") throw new Error("the mode comes first");
    expect(mode.choices.map((c) => [c.label, c.disabled])).toEqual([
      ["Draw", null], ["Shade", null], ["Spray", null], ["Cell color", null],
    ]);
    expect(pencilOptionRows(defaultOptions(), { ...env, sketch: true })[0]).toMatchObject({
      choices: [{}, { disabled: "Shade steps the picture’s own colors along a ramp: not on the sketch layer (S draws on the picture again)" }, {}, {}],
    });
    const paints = rows.find((r) => r.kind === "choice" && r.key === "paints");
    if (paints?.kind !== "choice") throw new Error("Paints is shown in draw mode");
    expect(paints.value).toBe("primary");
    expect(paints.choices.map((c) => [c.label, c.disabled])).toEqual([
      ["Primary color", null], ["Pattern", null], ["Pattern in its own colors", null], ["Dither mix", null],
      ["Generated (maze, bricks…)", null],
    ]);
    const soft = rows.find((r) => r.kind === "check" && r.key === "soft");
    expect(soft?.kind === "check" && soft.disabled).toBeNull();
    // With Soft on, the soft edge's dither; not while the pencil paints a dither mix, whose own dither it is.
    const softly = pencilOptionRows({ ...defaultOptions(), soft: true, brush: 5 }, env);
    const dither = softly.find((r) => r.kind === "choice" && r.key === "softDither");
    expect(dither).toMatchObject({ title: "The soft edge's dither", value: "bayer4" });
    expect(dither?.kind === "choice" && dither.choices).toHaveLength(13);
    const fills = { ...defaultOptions().fills, pencil: { ...defaultOptions().fills.pencil!, kind: "dither" as const } };
    const mixing = pencilOptionRows({ ...defaultOptions(), soft: true, brush: 5, pencilPattern: true, fills }, env);
    expect(mixing.some((r) => r.kind === "choice" && r.key === "softDither")).toBe(false);
    expect(mixing.find((r) => r.kind === "choice" && r.key === "paints")).toMatchObject({ value: "dither" });
    const snap = rows.find((r) => r.kind === "check" && r.key === "spriteSnap");
    expect(snap?.kind === "check" && snap.title).toContain("(2 × 2 pixels at x 0-23, 4 × 2 beyond)");
    expect(rows.map((r) => (r.kind === "shared" ? r.id : r.kind === "button" ? r.id : null)).filter(Boolean)).toEqual([
      "size", "mirror", "cells", "wholeCells", "brushFromSelection",
    ]);
    // Shade's own rows: no Paints, whole cells disabled with its reason, Sprite pixels with its.
    const shade = pencilOptionRows({ ...defaultOptions(), pencilMode: "shade", shadeRamp: "Gone" }, { ...env, savedRamps: { Sky: [6, 14, 3], Gray: [0, 1] } });
    expect(shade.some((r) => r.kind === "choice" && r.key === "paints")).toBe(false);
    // Its ramp: a stored ramp no longer offered shows as the automatic one; a saved ramp named as a ready-made one isn't offered.
    const ramp = shade.find((r) => r.kind === "choice" && r.key === "shadeRamp");
    if (ramp?.kind !== "choice") throw new Error("Shade offers its ramp");
    expect(ramp.value).toBe("");
    expect(ramp.choices.map((c) => c.label)).toEqual([
      "Auto: its own family", "All 16 by lightness", "Gray", "Blue", "Purple", "Red", "Brown to gold", "Green", "Cyan", "Acid", "Fire",
      "Sunset", "Chrome", "Rainbow", "Night", "Neon", "★ Sky",
    ]);
    // Shown as a list, each ramp with its colours.
    expect(ramp.list).toBe(true);
    expect(ramp.choices.find((c) => c.label === "Night")!.colors).toEqual([0, 6, 11, 4, 14]);
    expect(ramp.choices.at(-1)!.colors).toEqual([6, 14, 3]);
    const whole = shade.find((r) => r.kind === "shared" && r.id === "wholeCells");
    expect(whole?.kind === "shared" && whole.disabled).toBe("Shade steps each pixel along its ramp: not whole cells (the Fill tool’s Shade steps whole cells)");
    const shadeSnap = shade.find((r) => r.kind === "check" && r.key === "spriteSnap");
    expect(shadeSnap?.kind === "check" && shadeSnap.title.endsWith("\n(Shade steps each pixel’s own color: it doesn’t snap)")).toBe(true);
    // The Eraser: size, shape, soft, sprite pixels, mirror, whole cells.
    expect(eraserOptionRows(defaultOptions(), env).map((r) => (r.kind === "shared" ? r.id : "key" in r ? r.key : r.kind))).toEqual([
      "size", "round", "soft", "spriteSnap", "mirror", "wholeCells",
    ]);
  });
});
