// The open warp's life: opening it on the selection, editing its steps by their controls and
// handles with an undo history of its own, dropping it when the picture or the selection changes
// under it, and applying it: the result becomes the selection, an extrusion's parts are saved as
// selections, and with "Pixels too" the selected pixels move with it as one paint.

import type { InterfaceStore } from "../../client/interface_store";
import type { Questions } from "../../client/question";
import { createStore } from "../../client/store";
import { CellLimitModel } from "../../paint/cell_limit_model";
import { clearValueNow } from "../../paint/edit_actions";
import type { StrokeReports } from "../../paint/stroke_report";
import type { ToolStateStore } from "../../paint/tool_state";
import { boundsOf, warpSpace, type Point } from "../../paint/warp/outline";
import type { WarpStep } from "../../paint/warp/steps";
import type { Edges } from "../../paint/warp/trace";
import { dragTo, gripAt, handlesOf, startDrag, type Drag, type Grip, type HandleFrame } from "./handles";
import { extrudeQuestionText, extrusionName, partsToSave, pulledBack, replaceText } from "./warp_apply";
import { drawWarp } from "./warp_overlay";
import * as state from "./warp_state";
import { boxCorners, warpOptions, withTilt, type StepKind, type WarpOptions } from "./warp_steps";

export const SELECT_TO_WARP = "Select something to warp first: the Warp tool bends and extrudes the selection.";
export const NOTHING_LEFT = "The warp leaves nothing to select: change it, or Cancel (Esc).";
export const DROPPED_PICTURE = "The warp was dropped: the picture changed size or format.";
export const DROPPED_SELECTION = "The warp was dropped: the selection changed.";
export const STILL_WARPING = "The warp is still being made: Enter applies it, Esc drops it.";

export interface WarpDeps {
  store: InterfaceStore;
  tools: ToolStateStore;
  reports: StrokeReports;
  questions: Pick<Questions, "confirm" | "askText">;
  /** Draws the canvas again. */
  redraw(): void;
  now?(): number;
}

const anySet = (mask: Uint8Array) => mask.some((v) => v !== 0);

/** What the warp reads of a pointer record: its place in picture pixels, its keys and the canvas's scale. */
interface Pointer {
  fx: number;
  fy: number;
  shift: boolean;
  alt: boolean;
  scale?: [number, number];
}

export type Warps = ReturnType<typeof createWarps>;

export function createWarps(deps: WarpDeps) {
  const { store, tools, reports, questions } = deps;
  const now = deps.now ?? (() => Date.now());
  let warp: state.OpenWarp | null = null;
  /** Raised by every change of the open warp, for the views. */
  const view = createStore({ version: 0 });
  let drag: { d: Drag; steps: WarpStep[]; frame: HandleFrame; moved: boolean; label: string } | null = null;
  let hovered: { grip: Grip; at: Point } | null = null;
  let lastCss = 1;
  let applying = false;
  let lastEscape = -Infinity;
  let settingSelection = false;

  const options = (): WarpOptions => warpOptions(tools.get().warp);
  const keepOptions = (partial: Partial<WarpOptions>) => tools.setOptions({ warp: { ...tools.get().warp, ...partial } });

  function changed(): void {
    // What lay under the pointer belongs to the steps as they were.
    if (!drag) hovered = null;
    view.set({ version: view.get().version + 1 });
    deps.redraw();
  }

  function close(): void {
    warp = null;
    drag = null;
    hovered = null;
    changed();
  }

  function drop(message?: string): void {
    if (!warp) return;
    close();
    if (message) store.say(message);
  }

  function open(): boolean {
    if (warp) return true;
    const { pic, doc } = store.get();
    const mask = tools.get().sel.mask;
    if (!pic || !doc || !mask || mask.length !== pic.w * pic.h || !anySet(mask)) {
      store.say(SELECT_TO_WARP, "error");
      return false;
    }
    const space = warpSpace(pic.w, pic.h, pic.px, doc.settings.frame.aspect);
    // A text's outlines kept with the selection are bent as they are, in warp units.
    const kept = tools.get().sel.outlines;
    const outlines = kept ? kept.lines.map((line) => line.map(([x, y]) => [x * space.ux, y * space.uy] as Point)) : null;
    warp = state.openWarp(pic, new Uint8Array(mask), space, options().edges, outlines, kept?.label ?? "");
    changed();
    return true;
  }

  // What the handles need: the active step's input box, the face's box, the snapping points.

  function frameOf(w: state.OpenWarp, css: number): HandleFrame | null {
    const result = state.resultOf(w);
    const face = boundsOf(result.face);
    const box = boundsOf(result.ins[w.active] ?? []) ?? face;
    if (!box || !face) return null;
    const snaps: Point[] = w.steps.flatMap((s) => (s.kind === "radial" || s.kind === "ring" ? [s.center] : []));
    snaps.push([(face[0] + face[2]) / 2, (face[1] + face[3]) / 2]);
    return { css, box, face, snaps };
  }

  const cssOf = (p: Pointer, w: state.OpenWarp) => (p.scale ? w.space.ux / p.scale[0] : lastCss);
  const warpPoint = (p: Pointer, w: state.OpenWarp): Point => [p.fx * w.space.ux, p.fy * w.space.uy];

  function gripUnder(p: Pointer): Grip | null {
    const w = warp;
    const step = w?.steps[w.active];
    if (!w || !step) return null;
    lastCss = cssOf(p, w);
    const frame = frameOf(w, lastCss);
    return frame ? gripAt(step, frame, warpPoint(p, w)) : null;
  }

  // The pointer.

  function down(p: Pointer): void {
    if (!warp) {
      open();
      return;
    }
    const w = warp;
    const grip = gripUnder(p);
    const step = w.steps[w.active];
    const frame = frameOf(w, lastCss);
    if (!grip || !step || !frame) return;
    drag = { d: startDrag(grip, warpPoint(p, w), step), steps: w.steps, frame, moved: false, label: grip.label };
    changed();
  }

  function move(p: Pointer): void {
    const w = warp;
    if (!w || !drag) return;
    const made = dragTo(drag.d, warpPoint(p, w), { shift: p.shift, alt: p.alt }, drag.frame);
    if (!made) return;
    if (JSON.stringify(made) !== JSON.stringify(drag.d.step)) drag.moved = true;
    w.steps = drag.steps.map((s, i) => (i === w.active ? made : s));
    w.result = null;
    changed();
  }

  function release(): void {
    const w = warp;
    const held = drag;
    drag = null;
    if (w && held?.moved) {
      w.undo.push({ steps: held.steps, active: w.active, edges: w.edges, label: held.label });
      w.redo = [];
    }
    changed();
  }

  /** The drag called off: the step as it was at the press. */
  function dropDrag(): boolean {
    const w = warp;
    const held = drag;
    if (!w || !held) return false;
    drag = null;
    w.steps = held.steps;
    w.result = null;
    changed();
    return true;
  }

  function hover(p: Pointer | null): void {
    const grip = p && warp ? gripUnder(p) : null;
    hovered = grip && p && warp ? { grip, at: warpPoint(p, warp) } : null;
  }

  function cursor(p: Pointer): string {
    if (!warp) return "crosshair";
    if (drag) return "grabbing";
    const grip = gripUnder(p);
    if (!grip) return "default";
    return "shape" in grip || grip.id === "turn" ? "grab" : "move";
  }

  // Applying.

  async function saveParts(w: state.OpenWarp, parts: NonNullable<state.WarpResult["parts"]>): Promise<boolean> {
    const list = () => store.get().doc?.selections ?? [];
    let typed = w.name || extrusionName(list());
    for (;;) {
      const name = await questions.askText({ title: "Extrude", text: extrudeQuestionText(parts), ok: "Extrude", input: { value: typed, label: "Name" } });
      if (name === undefined || warp !== w) return false;
      const { names, masks, remove } = partsToSave(name, parts);
      const replace = replaceText(list(), names, remove);
      if (replace && !(await questions.confirm({ title: "Replace the selections?", text: replace, ok: "Replace" }))) {
        typed = name;
        continue;
      }
      const { pic, doc } = store.get();
      if (warp !== w || !pic || !doc || pic.w !== w.space.w || pic.h !== w.space.h) return false;
      const body = new Uint8Array(masks.length * pic.w * pic.h);
      masks.forEach((m, k) => body.set(m, k * pic.w * pic.h));
      const px: [number, number] = [pic.px[0], pic.px[1]];
      const done = await store.apply("save_selections", { names, remove, label: `Extrude “${name}”`, w: pic.w, h: pic.h, px }, body);
      if (!done || warp !== w) return false;
      store.say(`Extruded: saved ${names.join(", ")} (Select ▸ Load selection, or the Selections panel).`);
      return true;
    }
  }

  /** The paint of "Pixels too": the old place cleared, each pixel of the shape from where it came. */
  function pixelsModel(w: state.OpenWarp, result: state.WarpResult): CellLimitModel | null {
    const { pic, doc } = store.get();
    const clear = clearValueNow({ store, tools });
    if (!pic || !doc || !clear || pic.w !== w.space.w || pic.h !== w.space.h) return null;
    const model = new CellLimitModel({ pic, settings: doc.settings, info: store.formatInfo(doc.settings.format) }, { mode: tools.get().cellMode, mask: null });
    const { w: W } = w.space;
    for (let i = 0; i < w.base.length; i++) if (w.base[i]) model.set(i % W, Math.floor(i / W), clear(Math.floor(i / W)));
    const target = result.parts ? result.parts.face : result.whole;
    const from = pulledBack(target, w.steps, result.ins, w.base, w.space);
    for (let i = 0; i < from.length; i++) {
      const source = from[i]!;
      if (source >= 0) model.set(i % W, Math.floor(i / W), pic.shown[source]! & 15);
    }
    return model;
  }

  async function apply(): Promise<boolean> {
    const w = warp;
    if (!w || applying) return false;
    const result = state.resultOf(w);
    if (!anySet(result.whole)) {
      store.say(NOTHING_LEFT, "error");
      return false;
    }
    applying = true;
    try {
      if (result.parts && !(await saveParts(w, result.parts))) return false;
      if (warp !== w) return false;
      const model = options().pixels ? pixelsModel(w, result) : null;
      close();
      settingSelection = true;
      try {
        tools.setSel({ mask: result.whole });
      } finally {
        settingSelection = false;
      }
      if (model) await reports.commit(model, "Warp", true);
      return true;
    } finally {
      applying = false;
    }
  }

  /** The tool framework calls the warp off: a drag just escaped goes back, else the warp is applied. */
  function cancel(): void {
    if (drag && now() - lastEscape < 200) {
      dropDrag();
      return;
    }
    if (drag) release();
    if (!warp) return;
    void apply().then((done) => {
      if (!done && warp && tools.get().tool !== "warp") {
        tools.setTool("warp");
        store.say(STILL_WARPING);
      }
    });
  }

  /** Enter, Esc, Del and Backspace while a warp is open; whether the key was taken. */
  function key(text: string): boolean {
    if (!warp || /(^|\+)(Ctrl|Cmd|Alt|Meta)\+/.test(text) || !["warp", "hand", "zoom"].includes(tools.get().tool)) return false;
    const plain = text.replace(/^Shift\+/, "");
    if (plain === "Enter") void apply();
    else if (plain === "Esc") {
      lastEscape = now();
      if (!dropDrag()) drop();
    } else if (plain === "Del" || plain === "Backspace") removeStep();
    else return false;
    return true;
  }

  // Editing the steps.

  function edit(run: (w: state.OpenWarp) => void): void {
    if (!warp) return;
    run(warp);
    changed();
  }

  const addStep = (kind: StepKind) => edit((w) => state.addStep(w, kind, options()));
  const removeStep = () => edit((w) => state.removeActive(w));
  const setActive = (i: number) =>
    edit((w) => {
      if (i >= 0 && i < w.steps.length) w.active = i;
    });

  /** The active step takes new fields; a change of style, type, mode, light or tones is kept in the options too. */
  function changeStep(label: string, fields: Partial<WarpStep>): void {
    const step = warp?.steps[warp.active];
    if (!step) return;
    const next = { ...step, ...fields } as WarpStep;
    const keep: Partial<WarpOptions> = {};
    if (next.kind === "envelope" && "style" in fields) keep.style = next.style;
    if (next.kind === "radial" && "type" in fields) keep.radial = next.type;
    if (next.kind === "extrude") {
      if ("mode" in fields) keep.mode = next.mode;
      if ("light" in fields) keep.light = next.light;
      if ("tones" in fields) keep.tones = next.tones;
    }
    if (Object.keys(keep).length > 0) keepOptions(keep);
    edit((w) => state.changeActive(w, label, next));
  }

  function setTilt(v: number): boolean {
    const step = warp?.steps[warp.active];
    if (step?.kind !== "corners") return false;
    const quad = withTilt(step.quad, v);
    if (typeof quad === "string") {
      store.say(quad, "error");
      return false;
    }
    changeStep("Tilt", { quad });
    return true;
  }

  function resetCorners(): void {
    const w = warp;
    const step = w?.steps[w.active];
    if (!w || step?.kind !== "corners") return;
    const result = state.resultOf(w);
    const box = boundsOf(result.ins[w.active] ?? []);
    if (box) changeStep("Reset the corners", { quad: boxCorners(box) });
  }

  function setEdges(edges: Edges): void {
    keepOptions({ edges });
    edit((w) => {
      if (w.edges !== edges) state.change(w, edges === "smooth" ? "Smooth edges" : "Pixel edges", w.steps, w.active, edges);
    });
  }

  // Undo and redo while warping.

  function undo(): void {
    if (!warp) return;
    if (!state.undoWarp(warp)) drop();
    else changed();
  }

  function redo(): void {
    if (warp && state.redoWarp(warp)) changed();
  }

  // Drawing.

  function overlay(g: CanvasRenderingContext2D, scale: [number, number], withHandles: boolean): void {
    const w = warp;
    if (!w) return;
    const result = state.resultOf(w);
    const step = w.steps[w.active] ?? null;
    lastCss = w.space.ux / scale[0];
    const frame = step && withHandles ? frameOf(w, lastCss) : null;
    const grip = drag?.d.grip ?? hovered?.grip ?? null;
    const label = grip ? { text: ("tip" in grip && grip.tip) || grip.label, at: drag?.d.press ?? hovered!.at } : null;
    drawWarp(
      g,
      scale,
      w,
      result,
      frame && step ? { step, box: frame.box, face: frame.face, handles: handlesOf(step, frame), label: withHandles ? label : null, css: lastCss } : null,
    );
  }

  // The picture and the selection changing under the warp.

  /** Follows another picture of the same document and shape; else drops the warp, silently without a picture. */
  function followPicture(): boolean {
    const w = warp;
    const { pic, doc } = store.get();
    if (!w || pic === w.pic) return true;
    if (!pic || !doc) {
      close();
      return false;
    }
    const space = warpSpace(pic.w, pic.h, pic.px, doc.settings.frame.aspect);
    if (pic.doc === w.pic.doc && space.w === w.space.w && space.h === w.space.h && space.ux === w.space.ux && space.uy === w.space.uy) {
      w.pic = pic;
      return true;
    }
    drop(DROPPED_PICTURE);
    return false;
  }

  store.subscribe(() => void followPicture());
  tools.subscribe((t, previous) => {
    // A picture of another size drops the selection too: that is the picture's change.
    if (warp && t.selVersion !== previous.selVersion && !settingSelection && followPicture()) drop(DROPPED_SELECTION);
    // Choosing the Warp tool with a selection opens a warp on it.
    if (!warp && t.tool === "warp" && previous.tool !== "warp" && t.sel.mask && anySet(t.sel.mask)) open();
  });

  return {
    view,
    isOpen: () => warp !== null,
    current: () => warp,
    result: () => (warp ? state.resultOf(warp) : null),
    options,
    open,
    drop,
    apply,
    cancel,
    key,
    down,
    move,
    release,
    hover,
    cursor,
    dragging: () => drag !== null,
    addStep,
    removeStep,
    setActive,
    changeStep,
    setTilt,
    resetCorners,
    setEdges,
    undo,
    redo,
    undoTitle: () => (warp ? state.undoTitle(warp) : null),
    redoTitle: () => (warp ? state.redoTitle(warp) : null),
    overlay,
  };
}
