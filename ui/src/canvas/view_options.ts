// The canvas's view switches, the stored ones kept under "kelvorin.views".

import { createStore, type Store } from "../client/store";
import type { LumaMode } from "./brightness";

export const VIEWS_KEY = "kelvorin.views";

export interface ViewOptionFields {
  luma: LumaMode;
  strays: boolean;
  specks: boolean;
  clickFix: boolean;
  jaggies: boolean;
  trace: boolean;
  traceOpacity: number;
  traceMode: "over" | "under";
  folded: boolean;
  sidePanels: boolean;
  guides: boolean;
  guidesLocked: boolean;
  snapGuides: boolean;
  border: boolean;
  paletteMarks: boolean;
  clashes: boolean;
  resolved: boolean;
}

export function defaultViewOptions(): ViewOptionFields {
  return {
    luma: "off", strays: false, specks: false, clickFix: false, jaggies: false, trace: false, traceOpacity: 0.4,
    traceMode: "over", folded: false, sidePanels: true, guides: true, guidesLocked: false, snapGuides: true,
    border: true, paletteMarks: true, clashes: true, resolved: false,
  };
}

const STORED = [
  "specks", "traceOpacity", "traceMode", "folded", "guides", "guidesLocked", "snapGuides", "border", "paletteMarks", "clashes",
] as const satisfies readonly (keyof ViewOptionFields)[];

const ON_UNLESS_FALSE = ["guides", "snapGuides", "border", "paletteMarks", "clashes"] as const;
const OFF_UNLESS_TRUE = ["specks", "folded", "guidesLocked"] as const;

/** The options a stored text gives: every field not stored, or stored wrongly, at its default. */
export function readViewOptions(text: string | null): ViewOptionFields {
  const out = defaultViewOptions();
  const s = storedObject(text);
  if (!s) return out;
  if (typeof s.traceOpacity === "number" && Number.isFinite(s.traceOpacity)) {
    out.traceOpacity = Math.min(1, Math.max(0.05, s.traceOpacity));
  }
  out.traceMode = s.traceMode === "under" ? "under" : "over";
  for (const k of OFF_UNLESS_TRUE) out[k] = s[k] === true;
  for (const k of ON_UNLESS_FALSE) out[k] = s[k] !== false;
  return out;
}

export function storedViewOptions(o: ViewOptionFields): Record<string, unknown> {
  return Object.fromEntries(STORED.map((k) => [k, o[k]]));
}

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface ViewOptions extends Pick<Store<ViewOptionFields>, "get" | "subscribe"> {
  set(changes: Partial<ViewOptionFields>): void;
  /** Every field back to its default except `resolved`. */
  reset(): void;
}

/** The JSON object a stored text holds, or null when it holds none. */
export function storedObject(text: string | null): Record<string, unknown> | null {
  let stored: unknown;
  try {
    stored = text === null ? null : JSON.parse(text);
  } catch {
    return null;
  }
  return typeof stored === "object" && stored !== null && !Array.isArray(stored) ? (stored as Record<string, unknown>) : null;
}

/** A store read from local storage under a key once, and written back on every change. */
export function keptStore<T extends object>(
  storage: StorageLike | null,
  key: string,
  read: (text: string | null) => T,
  kept: (state: T) => unknown,
): Store<T> {
  let text: string | null = null;
  try {
    text = storage?.getItem(key) ?? null;
  } catch {
    text = null;
  }
  const store = createStore(read(text));
  store.subscribe((state) => {
    try {
      storage?.setItem(key, JSON.stringify(kept(state)));
    } catch {
      // A full or refused storage keeps the change for this run only.
    }
  });
  return store;
}

export function createViewOptions(storage: StorageLike | null): ViewOptions {
  const store = keptStore(storage, VIEWS_KEY, readViewOptions, storedViewOptions);
  return {
    get: store.get,
    subscribe: store.subscribe,
    set: store.set,
    reset: () => store.set({ ...defaultViewOptions(), resolved: store.get().resolved }),
  };
}

/** "Reset settings…": the view options back to their defaults, and the three view switches off. */
export function resetViews(views: ViewOptions, store: { set(partial: { grid: boolean; cells: boolean; markEdits: boolean }): void }): void {
  views.reset();
  store.set({ grid: false, cells: false, markEdits: false });
}
