// What the status bar does with the store's message: shows it for a while (errors longer) and
// keeps the last few in the recent notes.

import type { Message } from "./interface_store";
import { createStore, type Store } from "./store";

export const ERROR_SHOWN_MS = 12_000;
export const NOTE_SHOWN_MS = 5_000;
export const RECENT_NOTES = 8;

export interface MessageTimers {
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export interface MessagesState {
  /** The message in the bar's slot, or null once its time is up. */
  shown: Message | null;
  /** Newest first. */
  notes: Message[];
}

export function shownFor(message: Message): number {
  return message.kind === "error" ? ERROR_SHOWN_MS : NOTE_SHOWN_MS;
}

export function withNote(notes: readonly Message[], message: Message): Message[] {
  const rest = notes.filter((n) => n.text !== message.text || n.kind !== message.kind);
  return [message, ...rest].slice(0, RECENT_NOTES);
}

export interface Messages {
  store: Store<MessagesState>;
  /** Hands in each message the interface store sets (null clears the slot). */
  arrived(message: Message | null): void;
  dispose(): void;
}

export function createMessages(timers: MessageTimers): Messages {
  const store = createStore<MessagesState>({ shown: null, notes: [] });
  let timer: unknown = null;

  function stop(): void {
    if (timer !== null) timers.clearTimer(timer);
    timer = null;
  }

  return {
    store,
    arrived(message) {
      stop();
      if (!message) {
        store.set({ shown: null });
        return;
      }
      store.set({ shown: message, notes: withNote(store.get().notes, message) });
      timer = timers.setTimer(() => {
        timer = null;
        if (store.get().shown === message) store.set({ shown: null });
      }, shownFor(message));
    },
    dispose: stop,
  };
}
