// The page's stores, wired to the real command client, chain, timers, storage and shell.

import { emitEvent, inShell } from "../platform";
import { canvasBitmaps } from "../canvas/source_bitmaps";
import { send_command } from "../client/command";
import { createInterfaceStore, type InterfaceStore } from "../client/interface_store";
import { createMainWindow } from "../client/main_window";
import { createMessages } from "../client/messages";
import { autoRefineOn } from "../client/prefs";
import { createQuestions } from "../client/question";
import { createToasts } from "../client/toast";
import { run_in_turn } from "../client/turn";
import { bridgeShellOps } from "../platform/bridge_shell_ops";
import { browserShellOps, type ShellOps } from "../platform/shell_ops";
import { modalOpen } from "../view/modal";
import { readPreferences } from "../dialogs/preferences";
import type { AppParts } from "../app";
import { addRecent, recentFiles } from "../files/recent";
import { createFileRoads, type FileRoads } from "../files/roads";
import { showKeys } from "../keys/key_text";
import { BITMAP_SPRITE_FORMATS } from "../paint/cell_rules";

const timers = {
  setTimer: (run: () => void, ms: number) => setTimeout(run, ms),
  clearTimer: (timer: unknown) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};
const adaptKeys = (text: string) => showKeys(text);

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
const shell: ShellOps = inShell() ? bridgeShellOps : browserShellOps;

/** Set by the page's tools: what follows an opening (the Frame tool for a picture to frame). */
let afterOpening: (toFrame: boolean, replaced: boolean) => void = () => undefined;
export function setAfterOpening(hook: typeof afterOpening): void {
  afterOpening = hook;
}

/** The browser's file chooser for one file. */
function chooseFile(accept: string): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.addEventListener("change", () => resolve(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => resolve(null), { once: true });
    input.click();
  });
}

/** Offers bytes as a download; the address is released 5 seconds later. */
function download(name: string, bytes: Uint8Array): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart]));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 5_000);
}

export const fileRoads: FileRoads = createFileRoads({
  store: interfaceStore,
  send: send_command,
  inTurn: run_in_turn,
  inShell: shell.inShell,
  saveFirst: (action) => win.saveFirst(action),
  confirm: (question) => questions.confirm(question),
  pickFile: (title, filters, defaultPath) => shell.pickFile(title, filters, defaultPath),
  saveFile: (title, filters, defaultPath) => shell.saveFile(title, filters, defaultPath),
  chooseFile,
  download,
  autoTone: () => readPreferences().autoTone,
  recentFiles,
  addRecent,
  afterOpening: (toFrame, replaced) => afterOpening(toFrame, replaced),
  now: () => new Date(),
  spritesOverBitmap: () => BITMAP_SPRITE_FORMATS.has(interfaceStore.get().doc?.settings.format as never),
});

const win = createMainWindow({
  store: interfaceStore,
  questions,
  send: send_command,
  shell,
  setInterval: (run, ms) => setInterval(run, ms),
  clearInterval: (timer) => clearInterval(timer as ReturnType<typeof setInterval>),
  setPageTitle: (title) => void (document.title = title),
  openPath: (path) => fileRoads.openRecent(path),
  saveProject: () => fileRoads.saveProject(false),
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
  openPicture: () => void fileRoads.openPicture(),
  recentFiles,
  openRecent: (path) => void fileRoads.openRecent(path),
  files: fileRoads,
};

// For inspection from the page's console and the browser tests.
Object.assign(globalThis as object, { __kelvorin: interfaceStore, __kelvorinParts: appParts });
