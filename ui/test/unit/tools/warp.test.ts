import { describe, expect, it } from "vitest";
import { createQuestions } from "../../../src/client/question";
import type { SelectionInfo } from "../../../src/engine/shell";
import type { Box, Point } from "../../../src/paint/warp/outline";
import type { CornersStep, RingStep, WarpStep } from "../../../src/paint/warp/steps";
import { dragTo, gripAt, handlesOf, startDrag, type HandleFrame } from "../../../src/tools/warp/handles";
import { extrusionName, partsToSave, replaceText } from "../../../src/tools/warp/warp_apply";
import * as state from "../../../src/tools/warp/warp_state";
import { stepDefaults, stepName, tiltOf, warpOptions, withTilt, TILT_FOLDS } from "../../../src/tools/warp/warp_steps";
import { createWarps, DROPPED_PICTURE, DROPPED_SELECTION, STILL_WARPING } from "../../../src/tools/warp/warps";
import { settle } from "../client/flow_harness";
import { picture } from "../paint/pictures";
import { painting } from "./painting";

const options = warpOptions({});
const space = { w: 40, h: 30, ux: 1, uy: 1 };

function boxMask(x0: number, y0: number, x1: number, y1: number): Uint8Array {
  const mask = new Uint8Array(space.w * space.h);
  for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) mask[y * space.w + x] = 1;
  return mask;
}

const openOn = (mask: Uint8Array) => state.openWarp(picture(40, 30, () => 1), mask, space, "pixel");

describe("the step chain", () => {
  it("keeps one Extrude, last: a second only selects it, other steps go just before it", () => {
    const w = openOn(boxMask(5, 5, 24, 9));
    state.addStep(w, "extrude", options);
    state.addStep(w, "corners", options);
    expect(w.steps.map(stepName)).toEqual(["Corners", "Extrude"]);
    expect(w.active).toBe(0);
    state.addStep(w, "extrude", options);
    expect([w.steps.length, w.active, w.undo.length]).toEqual([2, 1, 2]);
    state.addStep(w, "radial", options);
    expect(w.steps.map(stepName)).toEqual(["Corners", "Spherize", "Extrude"]);
    expect(w.undo.map((u) => u.label)).toEqual(["Add Extrude", "Add Corners", "Add Spherize"]);
  });

  it("takes its defaults from the box of what comes into the step", () => {
    const box: Box = [5, 5, 25, 10];
    expect(stepDefaults("ring", box, options)).toEqual({ kind: "ring", center: [15, 7.5], outer: 7.5, inner: 2.5, start: -270, sweep: 360, insideOut: false });
    expect(stepDefaults("ring", [0, 0, 100, 4], options)).toMatchObject({ outer: 100 / (2 * Math.PI) + 2, inner: 100 / (2 * Math.PI) - 2 });
    expect(stepDefaults("radial", box, options)).toEqual({ kind: "radial", type: "spherize", center: [15, 7.5], radius: Math.hypot(20, 5) / 2, amount: 0.6, wave: 4 });
    expect(stepDefaults("extrude", box, { ...options, mode: "point", tones: 2 })).toEqual({
      kind: "extrude", mode: "point", offset: [3, 3], point: [15, 7.5], depth: 0.25, light: 315, tones: 2,
    });
    expect(stepDefaults("extrude", [0, 0, 10, 60], options)).toMatchObject({ offset: [10, 10] });
    expect(stepDefaults("corners", null, options)).toEqual({ kind: "corners", quad: [[0, 0], [1, 0], [1, 1], [0, 1]] });
  });

  it("names a step by its style or type, a Spherize below 0 a Pinch", () => {
    const radial = stepDefaults("radial", null, options) as Extract<WarpStep, { kind: "radial" }>;
    expect([stepName({ ...radial, amount: -0.2 }), stepName({ ...radial, type: "ripple" })]).toEqual(["Pinch", "Ripple"]);
    expect(stepName(stepDefaults("envelope", null, { ...options, style: "squeeze" }))).toBe("Squeeze");
  });

  it("has its own undo and redo, a change of edges tracing again, and nothing left to undo drops the warp", () => {
    const w = openOn(boxMask(5, 5, 24, 9));
    expect(state.undoTitle(w)).toBe("Undo: drop the warp");
    state.addStep(w, "ring", options);
    state.removeActive(w);
    expect([w.steps.length, w.active, state.undoTitle(w)]).toEqual([0, -1, "Undo Remove Ring"]);
    expect(state.undoWarp(w)).toBe(true);
    expect([w.steps.map(stepName), state.redoTitle(w)]).toEqual([["Ring"], "Redo Remove Ring"]);
    const pixel = w.source;
    state.change(w, "Smooth edges", w.steps, w.active, "smooth");
    expect(w.source).not.toEqual(pixel);
    state.undoWarp(w);
    expect(w.source).toEqual(pixel);
    expect(state.redoWarp(w)).toBe(true);
    expect(w.edges).toBe("smooth");
    expect([state.undoWarp(w), state.undoWarp(w), state.undoWarp(w)]).toEqual([true, true, false]);
    expect(state.redoTitle(w)).toBe("Redo Add Ring");
  });

  it("an Extrude's whole is its face and sides; without one it is the face filled", () => {
    const w = openOn(boxMask(5, 5, 14, 9));
    const count = (m: Uint8Array) => m.reduce((a, v) => a + v, 0);
    expect(count(state.resultOf(w).whole)).toBe(50);
    state.addStep(w, "extrude", options);
    const result = state.resultOf(w);
    expect(count(result.parts!.face)).toBe(50);
    const { face, sides } = result.parts!;
    expect(count(sides)).toBeGreaterThan(0);
    expect(sides.every((v, i) => !(v && face[i]))).toBe(true);
    expect(count(result.whole)).toBe(50 + count(sides));
  });
});

describe("the Corners quad", () => {
  const box: CornersStep["quad"] = [[0, 0], [20, 0], [20, 10], [0, 10]];

  it("shows the top edge's shortfall as Tilt, and sets it keeping both edges on their middles", () => {
    expect(tiltOf(box)).toBe(0);
    const tilted = withTilt(box, 25) as CornersStep["quad"];
    expect(tilted).toEqual([[2.5, 0], [17.5, 0], [20, 10], [0, 10]]);
    expect(tiltOf(tilted)).toBe(25);
    expect(withTilt(tilted, -50)).toEqual([[0, 0], [20, 0], [15, 10], [5, 10]]);
    expect(tiltOf([[0, 0], [20, 0], [15, 10], [5, 10]])).toBe(-50);
    expect(withTilt([[10, 10], [30, 16], [30, 18], [18, 20]], 50)).toBe(TILT_FOLDS);
  });

  const frame: HandleFrame = { css: 0.25, box: [0, 0, 20, 10], face: [0, 0, 20, 10], snaps: [] };
  const corners: CornersStep = { kind: "corners", quad: box };

  it("has an Edge handle on each edge of 20 CSS pixels or more and a Corner at each corner; the nearest is hit", () => {
    const handles = handlesOf(corners, frame);
    expect(handles.map((h) => h.id)).toEqual(["edge0", "edge1", "edge2", "edge3", "corner0", "corner1", "corner2", "corner3"]);
    // Edges of 10 warp units are 40 CSS pixels here; at 0.6 units a CSS pixel the short sides are 16.7 and lose theirs.
    expect(handlesOf(corners, { ...frame, css: 0.6 }).filter((h) => h.shape === "edge").map((h) => h.id)).toEqual(["edge0", "edge2"]);
    expect(gripAt(corners, frame, [1, 1])?.id).toBe("corner0");
    expect(gripAt(corners, frame, [10, 2])?.id).toBe("edge0");
    expect(gripAt(corners, frame, [10, 2.3])?.id).toBe("move");
    expect(gripAt(corners, frame, [10, 5])?.id).toBe("move");
    expect(gripAt(corners, frame, [30, 5])?.id).toBe("turn");
  });

  const drag = (id: string, from: Point, to: Point, keys = { shift: false, alt: false }) => {
    const d = startDrag(gripAt(corners, frame, from)!, from, corners);
    expect(d.grip.id).toBe(id);
    return dragTo(d, to, keys, frame) as CornersStep | null;
  };

  it("moves an edge along its normal, Alt the opposite one too; scales from the middle with Alt; perspective with Shift", () => {
    expect(drag("edge1", [20, 5], [23, 7])!.quad).toEqual([[0, 0], [23, 0], [23, 10], [0, 10]]);
    expect(drag("edge1", [20, 5], [23, 7], { shift: false, alt: true })!.quad).toEqual([[-3, 0], [23, 0], [23, 10], [-3, 10]]);
    expect(drag("corner2", [20, 10], [30, 15], { shift: false, alt: true })!.quad).toEqual([[-10, -5], [30, -5], [30, 15], [-10, 15]]);
    // Shift-dragging the top left corner to the right slides its neighbour on the top edge the other way.
    expect(drag("corner0", [0, 0], [4, 0.5], { shift: true, alt: false })!.quad).toEqual([[4, 0], [16, 0], [20, 10], [0, 10]]);
    // Dragged past the opposite corner, the quad would fold: no change.
    expect(drag("corner0", [0, 0], [25, 12])).toBeNull();
  });

  it("turns about the middle of its diagonal outside the quad, Shift in whole 15° steps", () => {
    const turned = drag("turn", [30, 5], [10, 25], { shift: true, alt: false })!.quad;
    const rounded = turned.map(([x, y]) => [Math.round(x * 1e6) / 1e6, Math.round(y * 1e6) / 1e6]);
    expect(rounded).toEqual([[15, -5], [15, 15], [5, 15], [5, -5]]);
  });
});

describe("the other steps' handles", () => {
  const frame: HandleFrame = { css: 0.25, box: [0, 0, 40, 10], face: [0, 0, 40, 10], snaps: [[50, 50]] };

  it("bends the envelope by the knob's offset over half the width, clamped and rounded to hundredths", () => {
    const step = stepDefaults("envelope", frame.box, options);
    const knob = handlesOf(step, frame)[0]!;
    expect(knob.at).toEqual([30, -4]);
    const d = startDrag(knob, knob.at, step);
    expect(dragTo(d, [13.333, -4], { shift: false, alt: false }, frame)).toMatchObject({ bend: -0.33 });
    expect(dragTo(d, [80, 0], { shift: false, alt: false }, frame)).toMatchObject({ bend: 1 });
  });

  it("adds up the Sweep knob's turns about the centre, within 10 to 360", () => {
    const ring: RingStep = { kind: "ring", center: [0, 0], outer: 20, inner: 10, start: 0, sweep: 90, insideOut: false };
    const knob = handlesOf(ring, frame).find((h) => h.id === "sweep")!;
    const d = startDrag(knob, [0, 24], ring);
    expect(dragTo(d, [-24, 0], { shift: false, alt: false }, frame)).toMatchObject({ sweep: 180 });
    expect(dragTo(d, [0, -24], { shift: false, alt: false }, frame)).toMatchObject({ sweep: 270 });
    expect(dragTo(d, [24, 0], { shift: false, alt: false }, frame)).toMatchObject({ sweep: 360 });
    expect(dragTo(d, [0, 24], { shift: false, alt: false }, frame)).toMatchObject({ sweep: 360 });
    expect(gripAt(ring, frame, [0, 15])?.id).toBe("turn");
    expect(gripAt(ring, frame, [0, 3])?.id).toBe("move");
  });

  it("snaps a vanishing point to a Radial or Ring centre within 10 CSS pixels", () => {
    const step = stepDefaults("extrude", frame.box, { ...options, mode: "point" });
    const point = handlesOf(step, frame).find((h) => h.id === "vanish")!;
    const d = startDrag(point, point.at, step);
    expect(dragTo(d, [49, 48.5], { shift: false, alt: false }, frame)).toMatchObject({ point: [50, 50] });
    expect(dragTo(d, [45, 48], { shift: false, alt: false }, frame)).toMatchObject({ point: [45, 48] });
  });
});

describe("an extrusion's saved parts", () => {
  const named = (...names: string[]): SelectionInfo[] => names.map((name) => ({ name, w: 4, h: 4, px: [1, 1] }));

  it("counts its default name past every saved 'extrusion {n} …', in any case", () => {
    expect(extrusionName(named("Selection 1"))).toBe("Extrusion 1");
    expect(extrusionName(named("EXTRUSION 4 face", "Extrusion 2 sides", "Extrusion 10x", "My extrusion 9 face"))).toBe("Extrusion 5");
  });

  it("saves the parts with pixels and removes the others, asking about the names already taken", () => {
    const on = new Uint8Array([1, 0]);
    const off = new Uint8Array(2);
    const got = partsToSave("Logo", { face: on, sides: on, light: on, middle: off, dark: off, whole: on });
    expect(got.names).toEqual(["Logo face", "Logo sides", "Logo sides light"]);
    expect(got.remove).toEqual(["Logo sides middle", "Logo sides dark"]);
    expect(replaceText(named("logo FACE", "Logo sides"), got.names, got.remove)).toBe("There are already selections called logo FACE, Logo sides: they are replaced.");
    expect(replaceText(named("Logo sides middle", "Logo sides dark"), got.names, got.remove)).toBe(
      "Logo sides middle, Logo sides dark are deleted: this extrusion doesn't make them.",
    );
    expect(replaceText(named("Other"), got.names, got.remove)).toBeNull();
  });
});

describe("the open warp on the page's stores", () => {
  async function warping() {
    const parts = await painting(picture(16, 16, () => 1));
    const questions = createQuestions();
    const warp = createWarps({ store: parts.flow.store, tools: parts.tools, reports: parts.ctx.reports, questions, redraw: () => undefined });
    parts.ctx.warp = warp;
    const mask = new Uint8Array(256);
    for (let i = 0; i < 256; i++) mask[i] = i % 16 >= 4 && i % 16 < 8 && i < 128 ? 1 : 0;
    parts.tools.setSel({ mask });
    return { ...parts, warp, mask, questions };
  }

  it("opens when the Warp tool is chosen with a selection; Hand keeps it, the Pencil applies it", async () => {
    const { tools, warp, mask } = await warping();
    tools.setTool("warp");
    expect(warp.isOpen()).toBe(true);
    warp.addStep("envelope");
    const whole = warp.result()!.whole;
    tools.setTool("hand");
    expect(warp.isOpen()).toBe(true);
    tools.setTool("pencil");
    await settle();
    expect(warp.isOpen()).toBe(false);
    expect(tools.get().sel.mask).toBe(whole);
    expect(whole).not.toEqual(mask);
  });

  it("bends the outlines kept with a text selection as they are, and names the extrusion after the text", async () => {
    const { tools, warp, mask, questions } = await warping();
    // A diamond inside the selected block: tracing the mask would give the block's square outline instead.
    const diamond: [number, number][] = [[6, 1], [7.5, 4], [6, 7], [4.5, 4]];
    tools.setSel({ mask, outlines: { lines: [diamond], label: "Hello there" } });
    tools.setTool("warp");
    expect(warp.current()!.source).toEqual([diamond]);
    warp.addStep("ring");
    const bent = state.resultOf(warp.current()!).face;
    // One outline, the diamond's, bent round the ring (finely divided on the way).
    expect(bent).toHaveLength(1);
    expect(bent[0]!.length).toBeGreaterThan(diamond.length);
    warp.addStep("extrude");
    tools.setTool("pencil");
    expect(questions.store.get().question?.input?.value).toBe("Hello there");
    questions.store.get().question!.answer(false);
    await settle();
  });

  it("a new selection drops the outlines kept with the old one", async () => {
    const { tools, mask } = await warping();
    tools.setSel({ mask, outlines: { lines: [[[1, 1], [2, 1], [2, 2]]], label: "A" } });
    tools.setSel({ float: null });
    expect(tools.get().sel.outlines?.label).toBe("A");
    tools.setSel({ mask: new Uint8Array(mask) });
    expect(tools.get().sel.outlines).toBeUndefined();
  });

  it("takes the Warp tool back when switching away can't apply it: an extrusion left unnamed", async () => {
    const { flow, tools, warp, questions } = await warping();
    tools.setTool("warp");
    warp.addStep("extrude");
    tools.setTool("pencil");
    expect(questions.store.get().question?.title).toBe("Extrude");
    questions.store.get().question!.answer(false);
    await settle();
    expect([warp.isOpen(), tools.get().tool, flow.store.get().message?.text]).toEqual([true, "warp", STILL_WARPING]);
    expect(flow.engine.ofName("save_selections")).toHaveLength(0);
  });

  it("is dropped when the selection or the picture's size changes, and follows a new picture of the same shape", async () => {
    const { flow, tools, warp } = await warping();
    tools.setTool("warp");
    tools.setSel({ mask: new Uint8Array(256).fill(1) });
    expect([warp.isOpen(), flow.store.get().message?.text]).toEqual([false, DROPPED_SELECTION]);
    warp.open();
    const pic = flow.store.get().pic!;
    flow.store.set({ pic: { ...pic, shown: new Uint8Array(pic.shown) } });
    expect(warp.current()?.pic).toBe(flow.store.get().pic);
    flow.store.set({ pic: { ...picture(8, 8, () => 1), doc: pic.doc } });
    expect([warp.isOpen(), flow.store.get().message?.text]).toEqual([false, DROPPED_PICTURE]);
  });
});
