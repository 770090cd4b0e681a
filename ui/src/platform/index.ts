// The page's only road to the shell. Inside the program the shell marks the page by putting its
// bridge object on the global object before any script runs; the operations themselves live in
// the shell's client module, loaded on first use.

import type { ShellChannel } from "./channel";

/** What the shell's user script sets on the page's global object. */
export const BRIDGE_NAME = "__KELVORIN_SHELL__";

/** Whether the page runs in the program's web view rather than in an ordinary browser. */
export function inShell(): boolean {
  const bridge = (globalThis as Record<string, unknown>)[BRIDGE_NAME];
  return typeof bridge === "object" && bridge !== null;
}

type Ipc = typeof import("./ipc");
let ipc: Promise<Ipc> | null = null;

function loadIpc(): Promise<Ipc> {
  ipc ??= import("./ipc");
  return ipc;
}

/** Invokes `call` or `off_thread` in the shell; gives the framed reply as the shell sent it. */
export async function invoke(
  channel: ShellChannel,
  headers: Record<string, string>,
  body: Uint8Array,
): Promise<ArrayBuffer> {
  return (await loadIpc()).invoke(channel, headers, body);
}

/** Opens a web address in the user's browser through the shell's opener. */
export async function openUrl(address: string): Promise<void> {
  return (await loadIpc()).openUrl(address);
}

/** Outside the shell: a new tab with no way back to this page. */
export function openTab(address: string): void {
  const open = (globalThis as { open?: (url: string, target: string, features: string) => unknown }).open;
  open?.(address, "_blank", "noopener");
}

/** Tells every window of the program (or, in a browser, every page of this origin) about a change. */
export async function emitEvent(name: string, payload?: unknown): Promise<void> {
  if (inShell()) {
    await (await loadIpc()).emit(name, payload);
    return;
  }
  const Channel = (globalThis as { BroadcastChannel?: typeof BroadcastChannel }).BroadcastChannel;
  if (!Channel) return;
  const channel = new Channel("kelvorin");
  channel.postMessage(payload === undefined ? { event: name } : { event: name, payload });
  channel.close();
}

/** The label of the window this page runs in, as the shell set it; empty outside the shell. */
export function windowLabel(): string {
  const bridge = (globalThis as Record<string, unknown>)[BRIDGE_NAME] as { label?: unknown } | undefined;
  return typeof bridge?.label === "string" ? bridge.label : "";
}

/** Sends an event to the window with that label only. */
export async function emitTo(target: string, name: string, payload?: unknown): Promise<void> {
  await shellOp("event|emit_to", { target, event: name, payload: payload ?? null });
}

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
  source: string;
}

/** Hears a shell event ("kelvorin-changed", "close-requested", "resized", ...); gives the function that stops. */
export async function listen<T = unknown>(
  name: string,
  handler: (event: ShellEvent<T>) => void,
): Promise<() => Promise<void>> {
  return (await loadIpc()).listen(name, handler);
}

async function shellOp<T = unknown>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await loadIpc()).shell<T>(op, args);
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
}

/** The native open dialog: null when cancelled, the path, or with `multiple` the list of paths. */
export async function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return shellOp("dialog|open", {
    title: options.title,
    filters: options.filters ?? [],
    multiple: options.multiple ?? false,
    directory: options.directory ?? false,
    default_path: options.defaultPath,
  });
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

/** The native save dialog: null when cancelled, else the chosen path. */
export async function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return shellOp("dialog|save", { title: options.title, filters: options.filters ?? [], default_path: options.defaultPath });
}

export interface Monitor {
  name: string | null;
  /** Physical pixels; divide by `scale_factor` for logical ones. */
  position: { x: number; y: number };
  size: { width: number; height: number };
  work_area: { position: { x: number; y: number }; size: { width: number; height: number } };
  scale_factor: number;
}

/** A window of the program, by label; its operations act on that window. */
export interface ShellWindow {
  label: string;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  destroy(): Promise<void>;
  startDragging(): Promise<void>;
  setTitle(title: string): Promise<void>;
  setFocus(): Promise<void>;
  setAlwaysOnTop(on: boolean): Promise<void>;
  isDecorated(): Promise<boolean>;
  isMaximized(): Promise<boolean>;
  currentMonitor(): Promise<Monitor | null>;
}

export function windowOf(label: string): ShellWindow {
  const op = <T = null>(name: string, args: Record<string, unknown> = {}) => shellOp<T>(`window|${name}`, { ...args, label });
  return {
    label,
    minimize: () => op("minimize"),
    toggleMaximize: () => op("toggle_maximize"),
    close: () => op("close"),
    destroy: () => op("destroy"),
    startDragging: () => op("start_dragging"),
    setTitle: (title) => op("set_title", { title }),
    setFocus: () => op("set_focus"),
    setAlwaysOnTop: (on) => op("set_always_on_top", { on }),
    isDecorated: () => op<boolean>("is_decorated"),
    isMaximized: () => op<boolean>("is_maximized"),
    currentMonitor: () => op<Monitor | null>("current_monitor"),
  };
}

/** The window this page runs in. */
export function currentWindow(): ShellWindow {
  return windowOf(windowLabel());
}

/** The labels of every open window. */
export async function allWindows(): Promise<string[]> {
  return shellOp<string[]>("window|get_all_windows");
}

export interface WindowOptions {
  url: string;
  title?: string;
  width?: number;
  height?: number;
  x?: number;
  y?: number;
  resizable?: boolean;
  alwaysOnTop?: boolean;
}

/** Opens a window of the program's own pages; the label must not be open already. */
export async function createWindow(label: string, options: WindowOptions): Promise<ShellWindow> {
  await shellOp("webview|create_webview_window", {
    label,
    url: options.url,
    title: options.title,
    width: options.width,
    height: options.height,
    x: options.x,
    y: options.y,
    resizable: options.resizable ?? true,
    always_on_top: options.alwaysOnTop ?? false,
  });
  return windowOf(label);
}

export const PREVIEW_LABEL = "preview";
export const PREVIEW_PAGE = "index.html?preview=1";

/** The separate preview window: the same page with "?preview=1", with the native frame. */
export async function createPreviewWindow(
  place: { width: number; height: number; x?: number; y?: number },
): Promise<ShellWindow> {
  return createWindow(PREVIEW_LABEL, { url: PREVIEW_PAGE, title: "Kelvorin preview", resizable: true, ...place });
}

/** Asked before the window closes; the page closes it for good with `destroy`. */
export async function onCloseRequested(handler: () => void): Promise<() => Promise<void>> {
  return listen("close-requested", () => handler());
}

export type FileDrop =
  | { type: "enter" | "over"; position: { x: number; y: number } }
  | { type: "drop"; paths: string[]; position: { x: number; y: number } }
  | { type: "leave" };

/** Files dragged over and dropped on the window, with their paths. */
export async function onFileDrop(handler: (drop: FileDrop) => void): Promise<() => Promise<void>> {
  type Payload = { paths?: string[]; position?: { x: number; y: number } } | null;
  const origin = { x: 0, y: 0 };
  const stops = await Promise.all([
    listen<Payload>("drag-enter", (e) => handler({ type: "enter", position: e.payload?.position ?? origin })),
    listen<Payload>("drag-over", (e) => handler({ type: "over", position: e.payload?.position ?? origin })),
    listen<Payload>("drag-drop", (e) =>
      handler({ type: "drop", paths: e.payload?.paths ?? [], position: e.payload?.position ?? origin }),
    ),
    listen<Payload>("drag-leave", () => handler({ type: "leave" })),
  ]);
  return async () => {
    await Promise.all(stops.map((stop) => stop()));
  };
}

/** The attribute that makes an element drag the frameless window (a double click maximises or restores). */
export const DRAG_REGION = "data-kelvorin-drag-region";

interface PointerLike {
  button: number;
  detail: number;
  target: unknown;
}

/** Wires the drag regions of a document: press to drag the window, double press to toggle maximised. */
export function installDragRegions(host: { addEventListener(type: "mousedown", l: (e: PointerLike) => void): void }) {
  host.addEventListener("mousedown", (event) => {
    const target = event.target as { closest?: (selector: string) => unknown } | null;
    if (event.button !== 0 || !target?.closest?.(`[${DRAG_REGION}]`)) return;
    const op = event.detail === 2 ? "window|internal_toggle_maximize" : "window|start_dragging";
    void shellOp(op).catch(() => undefined);
  });
}
