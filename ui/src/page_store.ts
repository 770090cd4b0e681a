// The page's stores, wired to the real command client, chain, timers, storage and shell.

import { emitEvent, inShell } from "./platform";
import { canvasBitmaps } from "./canvas/source_bitmaps";
import { send_command } from "./client/command";
import { createInterfaceStore, type InterfaceStore } from "./client/interface_store";
import { createMainWindow } from "./client/main_window";
import { createMessages } from "./client/messages";
import { autoRefineOn, readPrefText } from "./client/prefs";
import { createQuestions } from "./client/question";
import { createToasts } from "./client/toast";
import { run_in_turn } from "./client/turn";
import { bridgeShellOps } from "./view/bridge_shell_ops";
import { browserShellOps, type ShellOps } from "./view/shell_ops";
import { modalOpen } from "./view/modal";
import { readPreferences } from "./dialogs/preferences";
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
const shell: ShellOps = inShell() ? bridgeShellOps : browserShellOps;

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

const PICTURE_EXTENSIONS = ["png", "jpg", "jpeg", "gif", "bmp", "webp", "tif", "tiff", "tga"];
const C64_EXTENSIONS = [
  "koa", "kla", "ocp", "mpic", "ipt", "art", "aas", "dd", "ddl", "hed", "iph", "bin", "afl", "fli", "bml", "spd", "spr",
  "ctm", "chr", "asm", "s",
];
const OPEN_PICTURE_FILTERS = [
  { name: "Pictures and C64 picture files", extensions: [...PICTURE_EXTENSIONS, ...C64_EXTENSIONS] },
  { name: "Pictures", extensions: PICTURE_EXTENSIONS },
  { name: "C64 picture files", extensions: C64_EXTENSIONS },
];

/** The native open dialog for a picture or a C64 picture file; a refusal shows as the window's message. */
async function openPicture(): Promise<void> {
  if (!(await win.saveFirst("Opening a picture"))) return;
  let path: string | null;
  try {
    path = await shell.pickFile("Open a picture", OPEN_PICTURE_FILTERS);
  } catch (error) {
    interfaceStore.say(error instanceof Error ? error.message : String(error), "error");
    return;
  }
  if (path !== null) await interfaceStore.apply("open_file", { path, auto_tone: readPreferences().autoTone });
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
  // The browser's own file chooser is not wired yet: outside the shell the button does nothing.
  openPicture: () => void (shell.inShell ? openPicture() : undefined),
  recentFiles,
  openRecent: (path) => void openPath(path),
};

// For inspection from the page's console and the browser tests.
Object.assign(globalThis as object, { __kelvorin: interfaceStore, __kelvorinParts: appParts });
