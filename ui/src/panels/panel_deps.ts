// What every side panel is handed: the interface store and the roads to the engine.

import type { InterfaceStore } from "../client/interface_store";
import type { SendCommand } from "../client/command";
import type { RunInTurn } from "../client/turn";
import type { Questions } from "../client/question";
import type { ToolStateStore } from "../paint/tool_state";
import type { BrushStateStore } from "../paint/brush";
import type { SavedSelections } from "../paint/saved_selections";
import type { SheetRoleData } from "../paint/sheet_roles";
import type { ViewOptions } from "../canvas/view_options";
import type { SketchLayer } from "../canvas/sketch_stroke";
import type { RampsWindow } from "./ramps/window_state";
import type { CanvasState } from "../canvas/canvas_state";
import type { CharsetData } from "../paint/charset_data";
import type { StrokeReports } from "../paint/stroke_report";

export interface PanelDeps {
  store: InterfaceStore;
  send: SendCommand;
  inTurn: RunInTurn;
  /** The ask dialog, for the steps that confirm first. */
  questions: Questions;
  tools: ToolStateStore;
  brush: BrushStateStore;
  selections: SavedSelections;
  sheetRoles: SheetRoleData;
  /** The shown picture's characters and the selected one. */
  chars: CharsetData;
  /** The canvas's preview and flashed pixels. */
  canvas: CanvasState;
  /** Where notices over the canvas go. */
  reports: StrokeReports;
  views: ViewOptions;
  sketch: SketchLayer;
  /** Key names as the platform writes them. */
  adaptKeys(text: string): string;
  /** The Ramps window, which the paint palette's button opens and closes. */
  rampsWindow: RampsWindow;
  toggleRamps(): void;
  /** Whether painted pixels follow a changed sprite colour: the Sprites tool's Painted choice on FLI + sprites. */
  fliFollow(): boolean;
  /** Opens a picture as the new source (keep) or as a new document. */
  openSource(keep: boolean): void;
}
