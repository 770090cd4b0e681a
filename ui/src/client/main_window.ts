// The main window's lifecycle without the DOM: start-up (boot, then the recovery offer), autosave,
// the window title, the application dialogs, file drops and the close question.

import type { SendCommand } from "./command";
import type { InterfaceStore } from "./interface_store";
import { offerRecovery } from "./recovery";
import { saveChangesFirst, type Questions, type SaveRoad } from "./question";
import { startAutosave } from "./autosave";
import { createStore, type Store } from "./store";
import { windowTitle } from "./window_title";
import type { ShellOps } from "../platform/shell_ops";

export type AppDialog = "new" | "keys" | "export" | "prefs" | "about";

/** The window events that open the application dialogs. */
export const DIALOG_EVENTS: Readonly<Record<string, AppDialog>> = {
  "kelvorin-new": "new",
  "kelvorin-keys": "keys",
  "kelvorin-export": "export",
  "kelvorin-prefs": "prefs",
  "kelvorin-about": "about",
};

export const DROP_TEXT = "Drop a picture, a C64 picture file or a project to open it";

export interface WindowState {
  dialog: AppDialog | null;
  /** Set when boot failed: the window shows only the start-failure card. */
  failure: string | null;
  focused: boolean;
}

export interface MainWindowDeps {
  store: InterfaceStore;
  questions: Questions;
  send: SendCommand;
  shell: ShellOps;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(timer: unknown): void;
  setPageTitle(title: string): void;
  /** The recent-file road: asks to save first, opens a project or a picture. */
  openPath(path: string): Promise<unknown>;
  saveProject(): Promise<unknown>;
  /** Whether a modal dialog is open in the page. */
  modalOpen(): boolean;
}

export function droppedNote(message: string, files: number): string {
  return `${message} (The first of the ${files} files dropped: one opens at a time.)`;
}

export function createMainWindow(deps: MainWindowDeps) {
  const { store, questions, send, shell } = deps;
  const state: Store<WindowState> = createStore<WindowState>({ dialog: null, failure: null, focused: true });

  const road: SaveRoad = {
    dirty: () => store.get().doc?.dirty === true,
    hasPendingPieces: () => store.hasPendingPieces(),
    hasProjectPath: () => Boolean(store.get().doc?.path),
    saveProject: () => deps.saveProject(),
  };

  const saveFirst = (action: string, closing = false) => saveChangesFirst(questions, road, action, closing);

  async function closeRequested(): Promise<boolean> {
    if (!road.dirty() && !road.hasPendingPieces()) {
      await shell.closePreview().catch(() => undefined);
      return true;
    }
    if (!(await saveFirst("Closing Kelvorin", true))) return false;
    await send("discard_recovery", {}).catch(() => undefined);
    await shell.closePreview().catch(() => undefined);
    await shell.destroy().catch(() => undefined);
    return false;
  }

  async function dropped(paths: string[]): Promise<void> {
    const first = paths[0];
    if (first === undefined || deps.modalOpen()) return;
    const before = store.get().message;
    await deps.openPath(first);
    const message = store.get().message;
    if (paths.length > 1 && message && message !== before) {
      store.say(droppedNote(message.text, paths.length), message.kind);
    }
  }

  function fileDrag(kind: "enter" | "over" | "leave" | "drop", paths: string[]): void {
    store.set({ dropping: (kind === "enter" || kind === "over") && !deps.modalOpen() });
    if (kind === "drop") void dropped(paths);
  }

  let lastTitle: string | null = null;
  function keepTitle(): void {
    const title = windowTitle(store.get().doc);
    if (title === lastTitle) return;
    lastTitle = title;
    deps.setPageTitle(title);
    if (shell.inShell) shell.setTitle(title).catch(() => undefined);
  }

  /** Starts everything; gives the function that undoes it. */
  function start(): () => void {
    const stops: (() => void)[] = [];
    let gone = false;
    store
      .boot()
      .then(
        () => {
          if (gone) return;
          return offerRecovery({
            list: async () => (await send("recovery")).json.copies,
            dirty: road.dirty,
            askThree: questions.askThree,
            restore: (id) => store.apply("recover", { id }),
            discard: (id) => send("discard_recovery", { id }),
          });
        },
        (error: unknown) => state.set({ failure: error instanceof Error ? error.message : String(error) }),
      )
      .catch(() => undefined);
    stops.push(
      startAutosave({
        setInterval: deps.setInterval,
        clearInterval: deps.clearInterval,
        dirty: road.dirty,
        autosave: () => send("autosave"),
      }),
    );
    keepTitle();
    stops.push(store.subscribe(keepTitle));
    if (shell.inShell) {
      stops.push(shell.onFileDrag(fileDrag));
      stops.push(shell.onCloseRequested(closeRequested));
      stops.push(shell.onFocusChanged((focused) => state.set({ focused })));
    }
    return () => {
      gone = true;
      for (const stop of stops.reverse()) stop();
    };
  }

  return {
    state,
    start,
    saveFirst,
    openDialog: (dialog: AppDialog) => state.set({ dialog }),
    closeDialog: () => state.set({ dialog: null }),
    closeRequested,
    fileDrag,
  };
}

export type MainWindow = ReturnType<typeof createMainWindow>;
