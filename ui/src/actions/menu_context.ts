// What every menu's actions are built from: the page's parts, the questions about the document the
// menus share, and the builders of toggles and of the actions of later parts of the program.

import { showsWelcome, type InterfaceStore } from "../client/interface_store";
import type { Questions } from "../client/question";
import type { Toasts } from "../client/toast";
import type { Checks } from "../canvas/checks";
import type { GuideList } from "../canvas/guide_drag";
import type { SketchLayer } from "../canvas/sketch_stroke";
import type { CrtSettings } from "../crt/crt_settings";
import type { Runner } from "../client/run";
import type { Updates } from "../client/update";
import type { PreviewWindow } from "../preview/preview_window";
import type { RampsWindow } from "../panels/ramps/window_state";
import type { ViewOptions, ViewOptionFields } from "../canvas/view_options";
import { spritesOverBitmap as spritesOver } from "../engine/format_family";
import type { FileRoads } from "../files/roads";
import type { BrushStateStore } from "../paint/brush";
import { cellLimitNote, cellRule } from "../paint/cell_rules";
import type { ToolStateStore } from "../paint/tool_state";
import type { SavedSelections } from "../paint/saved_selections";
import type { MorphDialog } from "../paint/selection";
import type { SendCommand } from "../client/command";
import type { RunInTurn } from "../client/turn";
import { NOT_YET } from "../tools/pencil";
import type { ToolRouter } from "../tools/registry";
import type { ToolContext } from "../tools/tool";
import type { Action } from "./action";

export const NO_PICTURE = "Open or start a picture first";
export const NO_FLOAT = "No floating piece: paste one, or drag the selection with the Move tool";
export const PLACE_FIRST = "Place the floating piece first";

export interface ActionDeps {
  store: InterfaceStore;
  tools: ToolStateStore;
  brush: BrushStateStore;
  router: ToolRouter;
  ctx: ToolContext;
  toasts: Toasts;
  questions: Questions;
  files: FileRoads;
  views: ViewOptions;
  sketch: SketchLayer;
  guides: GuideList;
  checks: Checks;
  crt: CrtSettings;
  preview: PreviewWindow;
  rampsWindow: RampsWindow;
  runner: Runner;
  updates: Updates;
  inShell: boolean;
  requestClose(): void;
  openLink(address: string): void;
  /** Raises a window event ("kelvorin-new", ...). */
  emit(name: string, detail?: unknown): void;
  devicePixelRatio(): number;
  showKeys(text: string): string;
  removePref(key: string): void;
  selections: SavedSelections;
  /** The grow and shrink dialog. */
  morph: MorphDialog;
  /** The command client and its chain, for the commands an action sends itself. */
  send: SendCommand;
  inTurn: RunInTurn;
  /** Shift and Alt as held now, for the choices whose mode they pick. */
  modifiers(): { shiftKey: boolean; altKey: boolean };
}

export function menuContext(deps: ActionDeps) {
  const { store, tools } = deps;
  const sk = deps.showKeys;

  const doc = () => store.get().doc;
  const pic = () => store.get().pic;
  const info = () => {
    const d = doc();
    return d ? store.formatInfo(d.settings.format) : undefined;
  };
  const hasPic = () => pic() !== null;
  const floating = () => tools.get().sel.float != null;
  const hasSel = () => tools.get().sel.mask !== null || floating();
  const rule = () => {
    const p = pic();
    const d = doc();
    return p && d ? cellRule(p, d.settings, info()) : null;
  };
  const cellLimits = () => rule() !== null;
  const limitNote = () => cellLimitNote(doc()?.settings ?? null, info());
  const noSelection = () => (hasPic() ? sk("Select something first (Ctrl+A selects everything)") : NO_PICTURE);
  const lineBackgrounds = () => info()?.line_bg === true;
  const hasSource = () => doc()?.source != null;
  const welcome = () => showsWelcome(store.get());

  /** An action of a later part of the program: present, never enabled. */
  const later = (id: string, label: string, extra: Partial<Action> & { offWhy?: () => string | null } = {}): Action => {
    const { offWhy, ...rest } = extra;
    return { id, label, run: () => undefined, ...rest, enabled: () => false, why: () => offWhy?.() ?? NOT_YET, notOffered: () => NOT_YET };
  };
  /** A later action that needs a selection: without one it says so. */
  const laterSel = (id: string, label: string, extra: Partial<Action> = {}) =>
    later(id, label, { ...extra, offWhy: () => (hasSel() ? null : noSelection()) });

  const toggle = (id: string, label: string, get: () => boolean, set: (on: boolean) => void, extra: Partial<Action> = {}): Action => ({
    id,
    label,
    checked: get,
    run: () => set(!get()),
    ...extra,
  });

  type ViewSwitch = { [K in keyof ViewOptionFields]: ViewOptionFields[K] extends boolean ? K : never }[keyof ViewOptionFields];
  const viewToggle = (id: string, label: string, key: ViewSwitch, extra: Partial<Action> = {}): Action =>
    toggle(id, label, () => deps.views.get()[key], (on) => deps.views.set({ [key]: on }), extra);
  const spritesOverBitmap = () => spritesOver(info());

  return { deps, doc, pic, info, hasPic, floating, hasSel, rule, cellLimits, limitNote, noSelection, lineBackgrounds, hasSource, welcome, later, laterSel, toggle, viewToggle, spritesOverBitmap };
}

export type MenuContext = ReturnType<typeof menuContext>;
