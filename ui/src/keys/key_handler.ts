// The one key handler on the window: key texts become actions, tool choices and tool keys, while
// text fields, controls and open dialogs keep the keys they need. Beside it the paste handler and
// the click keys.

import type { InterfaceStore } from "../client/interface_store";
import { readPreferences } from "../dialogs/preferences";
import type { ToolStateStore } from "../paint/tool_state";
import { transformCustomBrush } from "../paint/brush_actions";
import { mixLevelText } from "../paint/fills/fill_color";
import { MIX_STEPS, stepPencilMix } from "../tools/pencil_options";
import type { Action } from "../actions/action";
import { actionEnabled, actionForKey, offKeyText } from "../actions/action";
import { available, TOOLS, type ToolRouter } from "../tools/registry";
import type { ToolContext } from "../tools/tool";
import { FOCUSABLE } from "../view/modal";
import { focusKind, keyText, normalKey, routeKey, webViewMustNotAct, type KeyLike } from "./key_text";

export const CRT_NO_PAINTING = "No painting in the CRT view: Alt+1 goes back to the picture.";

const MODIFIERS = new Set(["Control", "Shift", "Alt", "Meta", "AltGraph", "OS", "CapsLock"]);

export interface KeyHandlerDeps {
  store: InterfaceStore;
  tools: ToolStateStore;
  router: ToolRouter;
  ctx: ToolContext;
  /** The actions in the table's order: the first whose keys match is taken. */
  actions(): Iterable<Action>;
  modalOpen(): boolean;
  inShell: boolean;
  /** The sprite sheet's role keys 1-4: whether the key picked a role. */
  roleKey?(e: KeyboardEvent): boolean;
  /** The arrows: moves the floating piece or the selection by a pixel or a cell; whether something moved. */
  nudge?(dx: number, dy: number, byCells: boolean): boolean;
}

const ARROWS: Readonly<Record<string, [number, number]>> = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };


/** The keys the current tool takes before the actions: Esc during a drag, its own keys, the Pencil's brush turns and mix level. */
function toolTakes(text: string, deps: KeyHandlerDeps): boolean {
  if (deps.ctx.warp?.key(text)) return true;
  if (text === "Esc" && deps.router.dragging()) {
    deps.router.cancel();
    return true;
  }
  if (deps.router.current().keys?.(text, deps.ctx)) return true;
  if (deps.tools.get().tool === "pencil") {
    const how = ({ "Shift+H": "flipH", "Shift+V": "flipV", "Shift+R": "rotate" } as const)[text as "Shift+H"];
    if (how && transformCustomBrush(deps.ctx, how)) return true;
    const step = MIX_STEPS[text];
    if (step && stepPencilMix(deps.tools, step)) {
      const mix = deps.tools.get().fills.pencil;
      if (mix) deps.store.say(`Dither mix: ${mixLevelText(mix)}`);
      return true;
    }
  }
  return false;
}

/** Tab with the focus outside the topmost dialog goes to its first element (Shift+Tab: its last). */
function tabIntoDialog(e: KeyboardEvent): void {
  const dialog = [...document.querySelectorAll<HTMLElement>(".modal")].at(-1);
  if (!dialog || dialog.contains(document.activeElement)) return;
  e.preventDefault();
  const inside = [...dialog.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.offsetParent !== null);
  ((e.shiftKey ? inside.at(-1) : inside[0]) ?? dialog).focus();
}

/** Handles one key press; gives what became of it, for tests. */
export function handleKey(e: KeyboardEvent, deps: KeyHandlerDeps): string {
  if (MODIFIERS.has(e.key)) return "modifier";
  const text = keyText(e);
  const active = document.activeElement as HTMLElement | null;
  const focus = active && active !== document.body ? focusKind(active) : null;
  if (deps.inShell && webViewMustNotAct(text, focus)) e.preventDefault();
  // A control that acted on the key itself keeps it.
  else if (e.defaultPrevented) return "handled";
  const actions = [...deps.actions()];
  const route = routeKey(text, focus, deps.modalOpen(), (t) => actionForKey(actions, normalKey(t)) !== undefined);
  if (route === "blocked") {
    e.preventDefault();
    return route;
  }
  if (route === "dialog" && e.key === "Tab" && !e.ctrlKey && !e.altKey && !e.metaKey) tabIntoDialog(e);
  if (route !== "go") return route;
  if (focus && active) {
    if (focus === "control" && e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) e.preventDefault();
    active.blur();
  }
  if (toolTakes(text, deps)) {
    e.preventDefault();
    return "tool";
  }
  if (deps.roleKey?.(e)) {
    e.preventDefault();
    return "role";
  }
  const action = actionForKey(actions, normalKey(text));
  if (action) {
    const notOffered = offKeyText(action);
    if (notOffered !== null) {
      e.preventDefault();
      deps.store.say(notOffered, "error");
      return "not offered";
    }
    if (action.native || !actionEnabled(action)) return "left";
    e.preventDefault();
    void Promise.resolve(action.run()).catch((error: unknown) => deps.store.say(error instanceof Error ? error.message : String(error), "error"));
    return action.id;
  }
  const arrow = ARROWS[e.key];
  if (arrow && !e.ctrlKey && !e.metaKey && !e.altKey && deps.nudge?.(arrow[0], arrow[1], e.shiftKey)) {
    e.preventDefault();
    return "nudge";
  }
  if (!e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey) {
    const format = deps.store.get().doc?.settings.format;
    const info = format === undefined ? undefined : deps.store.formatInfo(format);
    const tool = TOOLS.find((t) => t.key.toLowerCase() === text.toLowerCase());
    if (tool && available(tool, info)) {
      if (deps.tools.setTool(tool.id) === null && deps.store.get().view === "crt") deps.store.say(CRT_NO_PAINTING);
      return `tool:${tool.id}`;
    }
  }
  return "none";
}

export function attachKeyHandler(deps: KeyHandlerDeps): () => void {
  const key = (e: KeyboardEvent) => void handleKey(e, deps);
  window.addEventListener("keydown", key);
  return () => window.removeEventListener("keydown", key);
}

export interface PasteDeps {
  store: InterfaceStore;
  modalOpen(): boolean;
  welcome(): boolean;
  newFromClipboard(): void;
  /** Pastes into the picture: a picture file of the pasted data, else the interface's own copy. */
  pasteIntoPicture(data: DataTransfer | null): void;
}

export function attachPasteHandler(deps: PasteDeps): () => void {
  const paste = (e: ClipboardEvent) => {
    const target = e.target as HTMLElement | null;
    if (target && focusKind(target) === "text") return;
    if (!deps.store.get().pic || deps.modalOpen()) return;
    e.preventDefault();
    if (deps.welcome()) deps.newFromClipboard();
    else deps.pasteIntoPicture(e.clipboardData);
  };
  window.addEventListener("paste", paste);
  return () => window.removeEventListener("paste", paste);
}

/** Whether click keys are on (Preferences). */
export function clickKeysOn(): boolean {
  return readPreferences().clickKeys;
}

/**
 * With click keys on: the mouse button a key stands for over the picture (0 the left for the key
 * left of 1, 2 the right for 1 without Alt), or null; Ctrl or Meta held turns them off.
 */
export function clickKeyButton(e: Pick<KeyLike, "code" | "ctrlKey" | "metaKey" | "altKey">, on: boolean): 0 | 2 | null {
  if (!on || e.ctrlKey || e.metaKey) return null;
  if (e.code === "Backquote") return 0;
  if (e.code === "Digit1" && !e.altKey) return 2;
  return null;
}
