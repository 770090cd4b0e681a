// The toast store: at most one short note of the tools over the canvas, with optional buttons.

import { createStore, type Store } from "./store";

export type ToastKind = "info" | "warn" | "error";

export interface ToastAction {
  label: string;
  run(): void;
}

export interface Toast {
  id: number;
  text: string;
  kind: ToastKind;
  actions: ToastAction[];
  /** For a toast that stands for a pending question: run when it is dismissed. */
  ask?: () => void;
}

export interface ToastOptions {
  kind?: ToastKind;
  actions?: ToastAction[];
  ask?: () => void;
}

export interface ToastState {
  toast: Toast | null;
  /** The document's settings when the toast was shown, as JSON text. */
  settingsAt: string | null;
}

const BASE_MS = 5_000;
const WITH_ACTIONS_MS = 9_000;
const PER_EXTRA_WORD_MS = 250;
const FREE_WORDS = 15;
const LONGEST_MS = 30_000;
export const LEAST_LEFT_MS = 4_000;

/** How long a toast stays when nothing holds it. */
export function toastDuration(text: string, actions: number): number {
  const words = text.split(/\s+/).filter((w) => w !== "").length;
  const base = actions > 0 ? WITH_ACTIONS_MS : BASE_MS;
  return Math.min(LONGEST_MS, base + PER_EXTRA_WORD_MS * Math.max(0, words - FREE_WORDS));
}

export interface ToastDeps {
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  adaptKeys(text: string): string;
  /** The document's settings as JSON text, or null without a document. */
  settingsText(): string | null;
}

export interface Toasts {
  store: Store<ToastState>;
  toast(text: string, options?: ToastOptions): Toast;
  /** Removes the toast shown; given an id, only when that toast is still the one shown. */
  dismissToast(id?: number): void;
  currentToast(): Toast | null;
  /** Runs an action's operation after removing the toast. */
  choose(action: ToastAction): void;
  /** The pointer is over the toast or the focus inside it. */
  hold(held: boolean): void;
  /** The document's settings changed. */
  settingsChanged(): void;
}

export function createToasts(deps: ToastDeps): Toasts {
  const store = createStore<ToastState>({ toast: null, settingsAt: null });
  let nextId = 1;
  let timer: unknown = null;
  let dueAt = 0;
  let left = 0;
  let held = false;

  function stop(): void {
    if (timer !== null) deps.clearTimer(timer);
    timer = null;
  }

  function remove(): void {
    stop();
    held = false;
    store.set({ toast: null, settingsAt: null });
  }

  function run(ms: number): void {
    stop();
    dueAt = deps.now() + ms;
    timer = deps.setTimer(() => {
      timer = null;
      remove();
    }, ms);
  }

  return {
    store,
    toast(text, options = {}) {
      stop();
      held = false;
      const toast: Toast = {
        id: nextId++,
        text: deps.adaptKeys(text),
        kind: options.kind ?? "info",
        actions: options.actions ?? [],
        ...(options.ask ? { ask: options.ask } : {}),
      };
      store.set({ toast, settingsAt: deps.settingsText() });
      if (!toast.ask) {
        left = toastDuration(toast.text, toast.actions.length);
        run(left);
      }
      return toast;
    },
    dismissToast(id) {
      const toast = store.get().toast;
      if (id !== undefined && toast?.id !== id) return;
      const ask = toast?.ask;
      remove();
      ask?.();
    },
    currentToast: () => store.get().toast,
    choose(action) {
      remove();
      action.run();
    },
    hold(holding) {
      const toast = store.get().toast;
      if (!toast || toast.ask || holding === held) return;
      held = holding;
      if (holding) {
        left = Math.max(0, dueAt - deps.now());
        stop();
      } else {
        run(Math.max(LEAST_LEFT_MS, left));
      }
    },
    settingsChanged() {
      const { toast, settingsAt } = store.get();
      if (!toast || toast.ask) return;
      if (deps.settingsText() !== settingsAt) remove();
    },
  };
}
