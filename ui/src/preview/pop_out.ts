// The preview in a window of its own: opening it at a size for the picture, the frames sent to it
// (PNG data URLs, at most one each 100 ms), and the Undo and Redo keys it passes back.

import { allWindows, createPreviewWindow, currentWindow, emitEvent, emitTo, inShell, listen, PREVIEW_LABEL, windowOf } from "../platform";
import type { Room } from "./layout";
import type { PreviewSettings } from "./preview_settings";

/** The window event the canvas raises: {canvas, version}, or null while it shows something else. */
export const FRAME_EVENT = "kelvorin-frame";
/** The event between the windows: the picture's colours as a PNG data URL. */
export const FRAME_URL_EVENT = "kelvorin-frame";
export const PREVIEW_KEY_EVENT = "kelvorin-preview-key";
/** Outside the shell the keys travel on a broadcast channel of their own. */
export const KEYS_CHANNEL = "kelvorin-keys";
export const FRAME_INTERVAL_MS = 100;

export interface FrameDetail {
  canvas: HTMLCanvasElement;
  version: number;
}
export type FrameUrl = string;
export type PreviewKey = "undo" | "redo";

/** The own window's content size, or null without a picture (768 × 544 then). */
export type ContentSize = (room: Room) => Room | null;

async function workArea(): Promise<{ x: number; y: number; w: number; h: number }> {
  if (inShell()) {
    const m = await currentWindow().currentMonitor().catch(() => null);
    if (m) {
      const k = m.scale_factor || 1;
      return { x: m.work_area.position.x / k, y: m.work_area.position.y / k, w: m.work_area.size.width / k, h: m.work_area.size.height / k };
    }
  }
  const s = globalThis.screen as Screen & { availLeft?: number; availTop?: number };
  return { x: s.availLeft ?? 0, y: s.availTop ?? 0, w: s.availWidth, h: s.availHeight };
}

/** The own window's size and place, centred in the work area. */
export function popOutPlace(area: { x: number; y: number; w: number; h: number }, content: Room | null) {
  const c = content ?? { w: 768, h: 544 };
  const width = Math.round(Math.min(0.9 * area.w, Math.max(560, c.w + 24)));
  const height = Math.round(Math.min(0.9 * area.h, c.h + 72));
  return { width, height, x: Math.round(area.x + (area.w - width) / 2), y: Math.round(area.y + (area.h - height) / 2) };
}

export interface PopOut {
  popOut(content: ContentSize): Promise<void>;
  /** Focuses the own window when it is open; false when it is not. */
  focus(): Promise<boolean>;
  closePopOut(): Promise<void>;
  /** Takes a frame for the own window: the latest of each 100 ms goes. */
  frame(canvas: HTMLCanvasElement): void;
  /** Hears the own window's Undo and Redo; gives the function that stops. */
  onKey(run: (key: PreviewKey) => void): () => void;
}

export function createPopOut(settings: PreviewSettings, search: string): PopOut {
  let browserWindow: Window | null = null;
  let closesWithPage = false;
  let waiting: HTMLCanvasElement | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  // Inside the shell the main window's close sequence closes the own window; a browser's goes with the page.
  const closeBrowserWindow = () => {
    if (browserWindow && !browserWindow.closed) browserWindow.close();
    browserWindow = null;
  };

  const send = () => {
    timer = null;
    const canvas = waiting;
    waiting = null;
    if (!canvas || !settings.get().poppedOut) return;
    const url: FrameUrl = canvas.toDataURL("image/png");
    void emitEvent(FRAME_URL_EVENT, url).catch(() => undefined);
  };

  return {
    async popOut(content) {
      const area = await workArea();
      const room = { w: 0.8 * area.w - 24, h: 0.8 * area.h - 72 };
      const place = popOutPlace(area, content(room));
      settings.set({ open: false, poppedOut: true, winScale: 0 });
      if (inShell()) {
        if ((await allWindows().catch((): string[] => [])).includes(PREVIEW_LABEL)) await windowOf(PREVIEW_LABEL).setFocus();
        else await createPreviewWindow(place);
        return;
      }
      const api = new URLSearchParams(search).get("api");
      const address = `index.html?preview=1${api ? `&api=${encodeURIComponent(api)}` : ""}`;
      browserWindow = window.open(address, "kelvorin-preview", `width=${place.width},height=${place.height},left=${place.x},top=${place.y}`);
      if (!closesWithPage) window.addEventListener("pagehide", closeBrowserWindow);
      closesWithPage = true;
    },
    async focus() {
      if (inShell()) {
        if (!(await allWindows().catch((): string[] => [])).includes(PREVIEW_LABEL)) return false;
        await windowOf(PREVIEW_LABEL).setFocus();
        return true;
      }
      if (!browserWindow || browserWindow.closed) return false;
      browserWindow.focus();
      return true;
    },
    async closePopOut() {
      if (inShell()) browserWindow = null;
      else closeBrowserWindow();
    },
    frame(canvas) {
      waiting = canvas;
      timer ??= setTimeout(send, FRAME_INTERVAL_MS);
    },
    onKey(run) {
      const take = (v: unknown) => (v === "undo" || v === "redo") && run(v);
      if (inShell()) {
        let stop: (() => Promise<void>) | null = null;
        let gone = false;
        void listen<unknown>(PREVIEW_KEY_EVENT, (e) => take(e.payload)).then((s) => (gone ? void s() : (stop = s)));
        return () => {
          gone = true;
          void stop?.();
        };
      }
      const Channel = globalThis.BroadcastChannel;
      if (!Channel) return () => undefined;
      const channel = new Channel(KEYS_CHANNEL);
      channel.onmessage = (e) => take(e.data);
      return () => channel.close();
    },
  };
}

/** The own window's Undo or Redo for a key press, outside text entry: Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y, not with Alt. */
export function popOutKey(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">): PreviewKey | null {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const key = e.key.toLowerCase();
  if (key === "z") return e.shiftKey ? "redo" : "undo";
  if (key === "y") return "redo";
  return null;
}

/** Sends the own window's key to the main window. */
export function sendPreviewKey(key: PreviewKey): void {
  if (inShell()) {
    void emitTo("main", PREVIEW_KEY_EVENT, key).catch(() => undefined);
    return;
  }
  const Channel = globalThis.BroadcastChannel;
  if (!Channel) return;
  const channel = new Channel(KEYS_CHANNEL);
  channel.postMessage(key);
  channel.close();
}

/** Hears the main window's news in the own window: a changed picture, or a frame's PNG. */
export function onMainNews(changed: () => void, frame: (url: FrameUrl) => void): () => void {
  if (inShell()) {
    const stops: Promise<() => Promise<void>>[] = [
      listen("kelvorin-changed", () => changed()),
      listen<unknown>(FRAME_URL_EVENT, (e) => typeof e.payload === "string" && frame(e.payload)),
    ];
    return () => stops.forEach((s) => void s.then((stop) => stop()).catch(() => undefined));
  }
  const Channel = globalThis.BroadcastChannel;
  if (!Channel) return () => undefined;
  const channel = new Channel("kelvorin");
  channel.onmessage = (e: MessageEvent) => {
    const m = e.data as { event?: unknown; payload?: unknown } | null;
    if (m?.event === "kelvorin-changed") changed();
    else if (m?.event === FRAME_URL_EVENT && typeof m.payload === "string") frame(m.payload);
  };
  return () => channel.close();
}
