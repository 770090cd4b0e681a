// The page's stores, wired to the real command client, chain, timers, storage and shell.

import { emitEvent } from "./platform";
import { canvasBitmaps } from "./canvas/source_bitmaps";
import { send_command } from "./client/command";
import { createInterfaceStore, type InterfaceStore } from "./client/interface_store";
import { createMainWindow } from "./client/main_window";
import { createMessages } from "./client/messages";
import { autoRefineOn, readPrefText } from "./client/prefs";
import { createQuestions } from "./client/question";
import { createToasts } from "./client/toast";
import { run_in_turn } from "./client/turn";
import { browserShellOps } from "./view/shell_ops";
import { modalOpen } from "./view/modal";
import type { AppParts } from "./app";

const timers = {
  setTimer: (run: () => void, ms: number) => setTimeout(run, ms),
  clearTimer: (timer: unknown) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};
const adaptKeys = (text: string) => text;

export const interfaceStore: InterfaceStore = createInterfaceStore({
  send: send_command,
  inTurn: run_in_turn,
  now: () => Date.now(),
  ...timers,
  autoRefine: () => autoRefineOn(),
  pictureChanged: () => void emitEvent("kelvorin-changed").catch(() => undefined),
  bitmaps: canvasBitmaps,
  adaptKeys,
});

const questions = createQuestions();
// The bridge gains the window operations separately; until then the browser's own serve.
const shell = browserShellOps;

function recentFiles(): string[] {
  try {
    const list: unknown = JSON.parse(readPrefText("kelvorin.recent") ?? "[]");
    return Array.isArray(list) ? list.filter((p): p is string => typeof p === "string") : [];
  } catch {
    return [];
  }
}

async function openPath(path: string): Promise<void> {
  const project = path.toLowerCase().endsWith(".kelvorin");
  if (!(await win.saveFirst(project ? "Opening a project" : "Opening a picture"))) return;
  await interfaceStore.apply(project ? "open_project" : "open_file", { path });
}

async function saveProject(): Promise<void> {
  const path = interfaceStore.get().doc?.path;
  if (!path) throw new Error("The project has no path yet.");
  await interfaceStore.apply("save_project", { path });
}

const win = createMainWindow({
  store: interfaceStore,
  questions,
  send: send_command,
  shell,
  setInterval: (run, ms) => setInterval(run, ms),
  clearInterval: (timer) => clearInterval(timer as ReturnType<typeof setInterval>),
  setPageTitle: (title) => void (document.title = title),
  openPath,
  saveProject,
  modalOpen,
});

export const appParts: AppParts = {
  store: interfaceStore,
  win,
  questions,
  messages: createMessages(timers),
  toasts: createToasts({ now: () => Date.now(), ...timers, adaptKeys, settingsText: () => JSON.stringify(interfaceStore.get().doc?.settings ?? null) }),
  shell,
  send: send_command,
  adaptKeys,
  // The native open dialog comes with the bridge's dialogs.
  openPicture: () => undefined,
  recentFiles,
  openRecent: (path) => void openPath(path),
};

// For inspection from the page's console and the browser tests.
Object.assign(globalThis as object, { __kelvorin: interfaceStore, __kelvorinParts: appParts });
