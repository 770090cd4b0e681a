// The tool record every editing tool is, the pointer record it gets, and what it may reach.

import type { InterfaceStore } from "../client/interface_store";
import type { GuideSnap } from "../canvas/guides";
import type { SketchLayer } from "../canvas/sketch_stroke";
import type { FormatInfo } from "../engine/shell";
import type { BrushStateStore } from "../paint/brush";
import type { Clipboard } from "../paint/clipboard";
import type { FloatingPieces } from "../paint/floating_piece";
import type { SavedRamps } from "../paint/ramps/saved_ramps";
import type { StrokeReports } from "../paint/stroke_report";
import type { ToolStateStore } from "../paint/tool_state";
import type { PatternGridStore } from "../patterns/pattern_grid";
import type { PatternStores } from "../paint/fills/my_patterns";
import type { ToastAction } from "../client/toast";
import type { SendCommand } from "../client/command";
import type { Pic } from "../client/picture";
import type { IconName } from "../view/icons";
import type { Warps } from "./warp/warps";
import type { CanvasState } from "../canvas/canvas_state";
import type { CharsetData } from "../paint/charset_data";
import type { SpritePreviews } from "../canvas/sprite_previews";

/** A press, move or release in picture coordinates. */
export interface Pointer {
  x: number;
  y: number;
  fx: number;
  fy: number;
  inside: boolean;
  /** 2 for the right button, 0 for any other. */
  button: number;
  shift: boolean;
  alt: boolean;
  ctrl: boolean;
  /** Screen pixels per picture pixel, across and down, when the canvas knows them. */
  scale?: [number, number];
  /** The guides to snap to, while they show, snapping is on and Ctrl is not held. */
  snap?: GuideSnap;
  /** The part of the picture's plane the canvas shows: x0, y0, x1, y1 in picture pixels. */
  view?: [number, number, number, number];
}

/** What a tool works on: the stores, never the DOM. */
export interface ToolContext {
  store: InterfaceStore;
  tools: ToolStateStore;
  brush: BrushStateStore;
  /** Where a finished stroke is committed and reported. */
  reports: StrokeReports;
  /** Where picture pixels lie in pattern coordinates, for every fill. */
  grid: PatternGridStore;
  /** The user's saved ramps. */
  ramps: SavedRamps;
  /** My patterns and the saved two-colour patterns. */
  patterns: PatternStores;
  /** Sends a command that goes straight to the engine (the Text tool's drawings and fonts, the charset logo's snap). */
  send?: SendCommand;
  /** A note with buttons over the canvas; without it the note goes to the status line alone. */
  toast?(text: string, actions: ToastAction[]): void;
  /** The floating piece: lifting, placing, moving and transforming it. */
  pieces: FloatingPieces;
  /** The sketch layer the sketch tools draw on when its drawing is on. */
  sketch?: SketchLayer;
  /** The source framed onto the picture as RGBA bytes, asked of the engine in turn; absent without one. */
  framedSource?: () => Promise<{ w: number; h: number; rgba: Uint8Array }>;
  /** The open warp of the Warp tool, which Hand and Zoom keep open. */
  warp?: Warps;
  /** Copy, Cut and Paste, and the pasted picture's dither. */
  clipboard?: Clipboard;
  /** The shown picture's characters and the selected one, for the Snap tool. */
  chars?: CharsetData;
  /** The canvas's flashed pixels. */
  canvas?: CanvasState;
  /** The bitmap without its sprites and the resolved-clashes preview. */
  previews?: SpritePreviews;
  /** What a tool keeps between its events (a stroke under way), made on first use: one per page and key. */
  session<T>(key: string, make: () => T): T;
}

/** The page's tool sessions. */
export function createToolSessions(): ToolContext["session"] {
  const held = new Map<string, unknown>();
  return <T>(key: string, make: () => T): T => {
    if (!held.has(key)) held.set(key, make());
    return held.get(key) as T;
  };
}

export interface Tool {
  id: string;
  name: string;
  /** Its picture in the tool bar. */
  icon: IconName;
  key: string;
  tip: string;
  /** The formats it serves, by their catalogue row; every format without it. */
  serves?: (format: FormatInfo) => boolean;
  why?: (ctx: ToolContext) => string | null;
  nav?: boolean;
  altPicks?: boolean;
  keepsFloat?: boolean;
  busy?: (ctx: ToolContext) => boolean;
  down?: (p: Pointer, ctx: ToolContext) => void;
  drag?: (p: Pointer, ctx: ToolContext) => void;
  up?: (p: Pointer, ctx: ToolContext) => void | Promise<unknown>;
  hover?: (p: Pointer | null, ctx: ToolContext) => void;
  cancel?: (ctx: ToolContext) => void;
  cursor?: (p: Pointer, ctx: ToolContext) => string;
  /** Alt+wheel over the picture, one step up (+1) or down (−1); without it the brush size changes. */
  altWheel?: (step: number, pic: Pic | null, ctx: ToolContext) => void;
  /** Draws its marks, in CSS pixels from the picture's top left; `ants` is the marching ants' phase. */
  overlay?: (g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext, ants: number) => void;
  /** A key the tool takes before the actions (its key text, "Enter", "Esc"); gives whether it did. */
  keys?: (text: string, ctx: ToolContext) => boolean;
}

/** The pointer record of a position over a picture of w × h pixels. */
export function pointerAt(fx: number, fy: number, w: number, h: number, button: number, mods: { shift?: boolean; alt?: boolean; ctrl?: boolean } = {}): Pointer {
  const x = Math.floor(fx);
  const y = Math.floor(fy);
  return {
    x, y, fx, fy,
    inside: x >= 0 && y >= 0 && x < w && y < h,
    button: button === 2 ? 2 : 0,
    shift: !!mods.shift,
    alt: !!mods.alt,
    ctrl: !!mods.ctrl,
  };
}
