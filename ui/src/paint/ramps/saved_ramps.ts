// The user's saved ramps: a map of name to ramp kept in local storage under "kelvorin.ramps",
// shared by every ramp widget and reloaded when another window of the program changes it.

import { createStore } from "../../client/store";
import { ReadyRamps } from "./catalogue";
import { MAX_RAMP } from "./ramps";

export const RAMPS_KEY = "kelvorin.ramps";
const NAME_LENGTH = 40;

export type SavedRampMap = Readonly<Record<string, readonly number[]>>;

/** The typed name as it is kept: trimmed and cut to 40 characters. */
export function rampName(text: string): string {
  return [...text.trim()].slice(0, NAME_LENGTH).join("");
}

/** Why a (kept) name can't be used: it is a ready-made ramp's, ignoring case. */
export function rampNameRefusal(name: string): string | null {
  const ready = ReadyRamps.find((r) => r.name.toLowerCase() === name.toLowerCase());
  return ready ? `${ready.name} is a ready-made ramp: choose another name` : null;
}

function rampOf(value: unknown): number[] | null {
  if (!Array.isArray(value)) return null;
  const ramp = value.filter((c): c is number => Number.isInteger(c) && c >= 0 && c <= 15).slice(0, MAX_RAMP);
  return ramp.length > 0 ? ramp : null;
}

/** The stored text as a map; missing or unreadable storage reads as none. */
export function readSavedRamps(text: string | null): Record<string, number[]> {
  let stored: unknown = null;
  try {
    stored = text === null ? null : JSON.parse(text);
  } catch {
    stored = null;
  }
  const out: Record<string, number[]> = {};
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return out;
  for (const [name, value] of Object.entries(stored)) {
    const ramp = rampOf(value);
    if (ramp) out[name] = ramp;
  }
  return out;
}

export interface RampStorage {
  read(): string | null;
  /** Gives whether the write held. */
  write(text: string): boolean;
}

/** What a save or forget came to: kept in memory, and whether the storage took the write. */
export interface RampOutcome {
  kept: boolean;
  written: boolean;
}

/** Said where a save row's "(in this browser)" would be when the storage refused the last write. */
export const NOT_KEPT = "Not kept: the browser's storage refused it (it stays until Kelvorin closes).";

export type SavedRamps = ReturnType<typeof createSavedRamps>;

export function createSavedRamps(storage: RampStorage) {
  // `refused`: the storage refused the last write, so the map lasts only as long as this page.
  const store = createStore({ saved: readSavedRamps(storage.read()) as SavedRampMap, refused: false });

  const write = (saved: SavedRampMap): RampOutcome => {
    const written = storage.write(JSON.stringify(saved));
    store.set({ saved, refused: !written });
    return { kept: true, written };
  };

  return {
    saved: () => store.get().saved,
    get: store.get,
    subscribe: store.subscribe,
    /** Keeps the ramp under the name; an empty name or ramp, or a refused name, is ignored. */
    save(typed: string, ramp: readonly number[]): RampOutcome {
      const name = rampName(typed);
      const kept = rampOf(ramp);
      if (!name || !kept || rampNameRefusal(name)) return { kept: false, written: false };
      return write({ ...store.get().saved, [name]: kept });
    },
    forget(name: string): RampOutcome {
      const saved = store.get().saved;
      if (!Object.hasOwn(saved, name)) return { kept: false, written: false };
      const rest = { ...saved };
      delete rest[name];
      return write(rest);
    },
    /** Another window changed the stored ramps. */
    reload(): void {
      store.set({ saved: readSavedRamps(storage.read()) });
    },
  };
}
