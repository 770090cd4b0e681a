// An open warp: the selection as outlines, its chain of steps with the one being edited, its own
// undo history, and the result of running the chain, cached until the steps change.

import type { Pic } from "../../client/picture";
import { extrude, type ExtrudeParts } from "../../paint/warp/extrude";
import { fillOutlines } from "../../paint/warp/fill";
import { boundsOf, type Outline, type WarpSpace } from "../../paint/warp/outline";
import { warpForward, type WarpStep } from "../../paint/warp/steps";
import { traceMask, type Edges } from "../../paint/warp/trace";
import { stepDefaults, stepName, type StepKind, type WarpOptions } from "./warp_steps";

export interface WarpResult {
  /** For each step, the outlines that come into it. */
  ins: Outline[][];
  /** The outlines after every step but the Extrude. */
  face: Outline[];
  /** The mask to select. */
  whole: Uint8Array;
  parts: ExtrudeParts | null;
}

export interface WarpEntry {
  steps: WarpStep[];
  active: number;
  edges: Edges;
  label: string;
}

export interface OpenWarp {
  pic: Pic;
  space: WarpSpace;
  /** The selection at the start. */
  base: Uint8Array;
  edges: Edges;
  source: Outline[];
  /** Outlines kept with the selection (a text's letters): used as they are, never traced. */
  kept: Outline[] | null;
  /** The name an extrusion of kept outlines starts with (the text), or "". */
  name: string;
  steps: WarpStep[];
  active: number;
  undo: WarpEntry[];
  redo: WarpEntry[];
  result: WarpResult | null;
}

export function openWarp(pic: Pic, base: Uint8Array, space: WarpSpace, edges: Edges, kept: Outline[] | null = null, name = ""): OpenWarp {
  const source = kept ?? traceMask(base, space, edges);
  return { pic, space, base, edges, source, kept, name, steps: [], active: -1, undo: [], redo: [], result: null };
}

export function resultOf(w: OpenWarp): WarpResult {
  if (w.result) return w.result;
  let outlines = w.source;
  const ins: Outline[][] = [];
  let last: WarpStep | null = null;
  for (const step of w.steps) {
    ins.push(outlines);
    if (step.kind === "extrude") last = step;
    else outlines = warpForward(outlines, step);
  }
  const parts = last?.kind === "extrude" ? extrude(outlines, last, w.space) : null;
  w.result = { ins, face: outlines, whole: parts ? parts.whole : fillOutlines(outlines, w.space), parts };
  return w.result;
}

/** The index of the Extrude, or −1. */
export const extrudeAt = (w: Pick<OpenWarp, "steps">) => w.steps.findIndex((s) => s.kind === "extrude");

/** Keeps the present state in the undo list under a label, then sets the new one. */
export function change(w: OpenWarp, label: string, steps: WarpStep[], active: number, edges = w.edges): void {
  w.undo.push({ steps: w.steps, active: w.active, edges: w.edges, label });
  w.redo = [];
  restore(w, { steps, active, edges, label });
}

function restore(w: OpenWarp, to: WarpEntry): void {
  if (to.edges !== w.edges) {
    w.edges = to.edges;
    w.source = w.kept ?? traceMask(w.base, w.space, to.edges);
  }
  w.steps = to.steps;
  w.active = to.active;
  w.result = null;
}

/** Adds a step of a kind (an Extrude at the end, once; others at the end or just before the Extrude). */
export function addStep(w: OpenWarp, kind: StepKind, options: WarpOptions): void {
  const at = extrudeAt(w);
  if (kind === "extrude" && at >= 0) {
    if (w.active !== at) {
      w.active = at;
      w.result = null;
    }
    return;
  }
  const place = kind === "extrude" || at < 0 ? w.steps.length : at;
  const result = resultOf(w);
  const incoming = place < result.ins.length ? result.ins[place]! : result.face;
  const step = stepDefaults(kind, boundsOf(incoming), options);
  const steps = [...w.steps.slice(0, place), step, ...w.steps.slice(place)];
  change(w, `Add ${stepName(step)}`, steps, place);
}

export function removeActive(w: OpenWarp): boolean {
  const step = w.steps[w.active];
  if (!step) return false;
  const steps = w.steps.filter((_, i) => i !== w.active);
  change(w, `Remove ${stepName(step)}`, steps, Math.min(w.active, steps.length - 1));
  return true;
}

/** The active step takes new fields, as one undo entry. */
export function changeActive(w: OpenWarp, label: string, step: WarpStep): void {
  if (w.active < 0) return;
  change(w, label, w.steps.map((s, i) => (i === w.active ? step : s)), w.active);
}

/** Undo inside the warp; false when its list is empty (the warp is dropped). */
export function undoWarp(w: OpenWarp): boolean {
  const entry = w.undo.pop();
  if (!entry) return false;
  w.redo.push({ steps: w.steps, active: w.active, edges: w.edges, label: entry.label });
  restore(w, entry);
  return true;
}

export function redoWarp(w: OpenWarp): boolean {
  const entry = w.redo.pop();
  if (!entry) return false;
  w.undo.push({ steps: w.steps, active: w.active, edges: w.edges, label: entry.label });
  restore(w, entry);
  return true;
}

export function undoTitle(w: OpenWarp): string {
  const last = w.undo.at(-1);
  return last ? `Undo ${last.label}` : "Undo: drop the warp";
}

export function redoTitle(w: OpenWarp): string | null {
  const next = w.redo.at(-1);
  return next ? `Redo ${next.label}` : null;
}

export const NOTHING_TO_REDO = "Nothing to redo in the warp";
