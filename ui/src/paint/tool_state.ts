// Everything the tools share and remember: the active tool, the options (kept across restarts in
// local storage), the selection and the clipboard.

import { createStore, type Store } from "../client/store";
import type { CellMode } from "./cell_limit_model";
import { defaultFillStyle, FILL_OWNERS, readFillStyle, type FillStyle } from "./fills/fill_style";
import type { FloatingPiece } from "./piece";
import type { ClearTarget } from "./paint_edits";

export type MirrorMode = "none" | "h" | "v" | "hv" | "r4" | "r8";
export type PencilMode = "draw" | "shade" | "spray" | "cells";

/** Outlines kept with a selection (a text's letters), in picture pixels, with the label they were made from. */
export interface KeptOutlines {
  lines: [number, number][][];
  label: string;
}

export interface Selection {
  mask: Uint8Array | null;
  float: FloatingPiece | null;
  /** Kept only while the mask they came with is the selection. */
  outlines?: KeptOutlines | null;
}

export interface ToolOptions {
  brush: number;
  mirror: MirrorMode;
  cellMode: CellMode;
  wholeCells: boolean;
  pencilPattern: boolean;
  soft: boolean;
  pixelPerfect: boolean;
  spriteSnap: boolean;
  pencilMode: PencilMode;
  shadeRamp: string;
  sprayFlow: number;
  secondaryClear: boolean;
  pasteDither: string;
  pasteAmount: number;
  pasteSimplify: number;
  shape: string;
  fills: Record<string, FillStyle>;
  fillRegion: string;
  gradRegion: string;
  gradReverse: boolean;
  light: Record<string, unknown>;
  lightRegion: string;
  warp: Record<string, unknown>;
  wandAll: boolean;
  selMode: "new" | "add" | "sub" | "and";
  clearTo: ClearTarget;
  transparent: number;
  text: Record<string, unknown>;
  image: Record<string, unknown>;
  ksFaint: boolean;
  lassoMagnetic: boolean;
  ksPlace: Record<string, unknown>;
  ksBudget: boolean;
  lineWhat: string;
}

export interface ToolStateFields extends ToolOptions {
  tool: string;
  sel: Selection;
  selVersion: number;
  clip: { w: number; h: number; pix: Uint8Array; px: [number, number] } | null;
  spritesHidden: boolean;
  /** "Rotate or scale freely…" asked the angle field to take the focus; the field clears it. */
  angleFocus: boolean;
  [stored: string]: unknown;
}

export const TOOLS_KEY = "kelvorin.tools.v2";
const SAVE_DELAY_MS = 300;

export function defaultOptions(): ToolOptions {
  return {
    brush: 1,
    mirror: "none",
    cellMode: "recolor",
    wholeCells: false,
    pencilPattern: false,
    soft: false,
    pixelPerfect: true,
    spriteSnap: true,
    pencilMode: "draw",
    shadeRamp: "",
    sprayFlow: 30,
    secondaryClear: true,
    pasteDither: "nearest",
    pasteAmount: 1,
    pasteSimplify: 0.5,
    shape: "line",
    fills: Object.fromEntries(FILL_OWNERS.map((owner) => [owner, defaultFillStyle(owner)])),
    fillRegion: "contig",
    gradRegion: "all",
    gradReverse: false,
    light: {},
    lightRegion: "all",
    warp: { edges: "smooth", style: "arc", radial: "spherize", mode: "parallel", light: 315, tones: 3, pixels: false },
    wandAll: false,
    selMode: "new",
    clearTo: "lines",
    transparent: -1,
    text: {
      text: "KELVORIN", font: "builtin:8x8", size: 16, scales: { "builtin:3x5": 2, "builtin:8x8": 1 }, spacing: 0,
      bold: false, edges: "hard", outline: false, shadow: false, selects: false,
    },
    image: {
      alpha: "auto", bg: "auto", w: 64, h: 32, colors: "own", dither: "nearest", ditherAmount: 1, ditherSimplify: 0.5,
      edges: "blend", outline: false, shadow: false,
    },
    ksFaint: false,
    lassoMagnetic: false,
    ksPlace: { kind: "auto", color: "painting", most: 64, band: 6, side: "outside" },
    ksBudget: true,
    lineWhat: "bg",
  };
}

const OPTION_KEYS = Object.keys(defaultOptions()) as (keyof ToolOptions)[];
const ONE_LEVEL: ReadonlySet<string> = new Set(["image", "light", "warp", "ksPlace"]);

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function sameType(a: unknown, b: unknown): boolean {
  return typeof a === typeof b && Array.isArray(a) === Array.isArray(b) && (a === null) === (b === null);
}

/** The options as stored, laid over the defaults; a wrongly typed value reads as its default. */
export function loadOptions(text: string | null): Record<string, unknown> {
  const defaults = defaultOptions() as unknown as Record<string, unknown>;
  let stored: unknown = {};
  try {
    stored = text === null ? {} : JSON.parse(text);
  } catch {
    stored = {};
  }
  if (!isRecord(stored)) return defaults;
  const out: Record<string, unknown> = { ...stored, ...defaults };
  for (const [key, value] of Object.entries(stored)) {
    const d = defaults[key];
    if (d === undefined) continue;
    if (ONE_LEVEL.has(key) && isRecord(value)) out[key] = { ...(d as object), ...value };
    else if (key === "text" && isRecord(value)) {
      const dt = d as Record<string, unknown>;
      out[key] = { ...dt, ...value, scales: { ...(dt.scales as object), ...(isRecord(value.scales) ? value.scales : {}) } };
    } else if (key === "fills" && isRecord(value)) {
      const merged: Record<string, unknown> = { ...(d as object) };
      for (const [tool, style] of Object.entries(value)) if (isRecord(style)) merged[tool] = readFillStyle(tool, style);
      out[key] = merged;
    } else if (sameType(value, d)) out[key] = value;
  }
  out.pencilMode = "draw";
  return out;
}

export function savedOptions(state: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of OPTION_KEYS) out[key] = state[key];
  return out;
}

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface ToolStateDeps {
  storage: StorageLike | null;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export type ToolStateStore = ReturnType<typeof createToolState>;

export function createToolState(deps: ToolStateDeps) {
  let text: string | null = null;
  try {
    text = deps.storage?.getItem(TOOLS_KEY) ?? null;
  } catch {
    text = null;
  }
  const store: Store<ToolStateFields> = createStore({
    ...(loadOptions(text) as unknown as ToolOptions),
    tool: "pencil",
    sel: { mask: null, float: null },
    selVersion: 0,
    clip: null,
    spritesHidden: false,
    angleFocus: false,
  } as ToolStateFields);

  /** Asked before a tool change: a refusal reason, or null. */
  let refusal: (id: string) => string | null = () => null;
  let beforeChange: (from: string, to: string) => void = () => undefined;
  let saveTimer: unknown = null;

  store.subscribe(() => {
    if (saveTimer !== null) deps.clearTimer(saveTimer);
    saveTimer = deps.setTimer(() => {
      saveTimer = null;
      try {
        deps.storage?.setItem(TOOLS_KEY, JSON.stringify(savedOptions(store.get())));
      } catch {
        // A full or missing storage keeps the options for this session only.
      }
    }, SAVE_DELAY_MS);
  });

  return {
    get: store.get,
    subscribe: store.subscribe,
    setOptions: (partial: Partial<ToolStateFields>) => store.set(partial),
    /** Merges the partial style into that tool's fill style. */
    setFill(tool: string, partial: Partial<FillStyle>): void {
      const fills = store.get().fills;
      store.set({ fills: { ...fills, [tool]: { ...(fills[tool] ?? defaultFillStyle(tool)), ...partial } } });
    },
    setSel(partial: Partial<Selection>): void {
      const s = store.get();
      // A new mask drops the outlines kept with the old one unless they come with it.
      const outlines = "outlines" in partial ? partial.outlines : "mask" in partial ? null : s.sel.outlines;
      const { outlines: _old, ...sel } = { ...s.sel, ...partial };
      store.set({ sel: outlines ? { ...sel, outlines } : sel, selVersion: s.selVersion + 1 });
    },
    /** Gives the reason a tool can't be chosen, or null once it is the tool. */
    setTool(id: string): string | null {
      const current = store.get().tool;
      if (current === id) return null;
      const why = refusal(id);
      if (why) return why;
      beforeChange(current, id);
      store.set({ tool: id });
      return null;
    },
    setHooks(hooks: { refusal?: (id: string) => string | null; beforeChange?: (from: string, to: string) => void }): void {
      if (hooks.refusal) refusal = hooks.refusal;
      if (hooks.beforeChange) beforeChange = hooks.beforeChange;
    },
  };
}
