// What the page is made of: every store, router and table the composition root makes once, handed
// down to the views as properties. Types only: the making is in wiring.ts.

import type { Actions } from "../actions/table";
import type { Action } from "../actions/action";
import type { CanvasHandle } from "../canvas/picture_canvas";
import type { CanvasState } from "../canvas/canvas_state";
import type { Checks } from "../canvas/checks";
import type { CrtSettings } from "../crt/crt_settings";
import type { CrtViewHandle } from "../crt/crt_view";
import type { PreviewWindow } from "../preview/preview_window";
import type { RampsWindow } from "../panels/ramps/window_state";
import type { GuideList } from "../canvas/guide_drag";
import type { SketchSettings } from "../canvas/sketch_layer";
import type { SketchLayer } from "../canvas/sketch_stroke";
import type { ViewOptions } from "../canvas/view_options";
import type { SendCommand } from "../client/command";
import type { InterfaceStore } from "../client/interface_store";
import type { MainWindow } from "../client/main_window";
import type { Messages } from "../client/messages";
import type { Questions } from "../client/question";
import type { Toasts } from "../client/toast";
import type { Runner } from "../client/run";
import type { RunInTurn } from "../client/turn";
import type { Updates } from "../client/update";
import type { FileRoads } from "../files/roads";
import type { BrushStateStore } from "../paint/brush";
import type { StrokeReports } from "../paint/stroke_report";
import type { SavedSelections } from "../paint/saved_selections";
import type { MorphDialog } from "../paint/selection";
import type { SheetRoleData } from "../paint/sheet_roles";
import type { CharsetData } from "../paint/charset_data";
import type { ToolStateStore } from "../paint/tool_state";
import type { ShellOps } from "../platform/shell_ops";
import type { ToolRouter } from "../tools/registry";
import type { ToolContext } from "../tools/tool";
import type { StatusButtons } from "../view/status_bar";

/** The selection and edit operations, reachable before the menus that will offer them. */
export interface EditOperations {
  selectAll(): void;
  deselect(): void;
  inverse(): void;
  clear(): Promise<void>;
  revert(): Promise<void>;
  fillWithSecondary(): Promise<void>;
}

export interface PageParts {
  /** The command client and the chain the document's commands take turns in. */
  send: SendCommand;
  inTurn: RunInTurn;
  store: InterfaceStore;
  shell: ShellOps;
  questions: Questions;
  files: FileRoads;
  win: MainWindow;
  messages: Messages;
  toasts: Toasts;
  /** Key names as the platform writes them. */
  adaptKeys(text: string): string;
  /** The recent files, newest first. */
  recentFiles(): string[];
  openLink(address: string): void;
  /** Whether a modal dialog is open in the page. */
  modalOpen(): boolean;

  tools: ToolStateStore;
  selections: SavedSelections;
  /** The grow and shrink dialog of the selection. */
  morph: MorphDialog;
  sheetRoles: SheetRoleData;
  chars: CharsetData;
  brush: BrushStateStore;
  reports: StrokeReports;
  /** What the tools work on. */
  toolContext: ToolContext;
  router: ToolRouter;
  editOperations: EditOperations;

  views: ViewOptions;
  canvasState: CanvasState;
  sketch: SketchSettings;
  sketchLayer: SketchLayer;
  guides: GuideList;
  checks: Checks;
  crt: CrtSettings;
  preview: PreviewWindow;
  rampsWindow: RampsWindow;
  runner: Runner;
  updates: Updates;
  /** The canvas while it is attached, for inspection. */
  canvas: { current: CanvasHandle | null };
  /** The CRT view while it is open, for inspection. */
  crtView: { current: CrtViewHandle | null };

  actions: Actions;
  /** Every action in the table's order, the first of a key taking it. */
  orderedActions: readonly Action[];
  statusButtons: StatusButtons;
  /** Set by the menu bar, so that the window buttons can close its menus. */
  menuCloser: { close(): void };
}
