// The Ramps window's state, kept in local storage under "kelvorin.ramps-window" and written whole
// on every change: whether it is open, its place, and the ramp its editor holds.

import { keptStore, storedObject, type StorageLike } from "../../canvas/view_options";
import type { Store } from "../../client/store";
import { MAX_RAMP } from "../../paint/ramps/ramps";
import { togglePanel, type FloatingPanels } from "../../preview/floating";

export const RAMPS_WINDOW_KEY = "kelvorin.ramps-window";

export interface RampsWindowFields {
  open: boolean;
  /** From the canvas area's left edge and its top. */
  x: number;
  y: number;
  /** The editor shows. */
  edit: boolean;
  ramp: number[];
  /** The name of the ramp the editor's was copied from, and whether that is a saved one. */
  from: string;
  fromSaved: boolean;
}

export function defaultRampsWindow(): RampsWindowFields {
  return { open: false, x: 16, y: 72, edit: false, ramp: [0, 6, 14, 3, 1], from: "Blue", fromSaved: false };
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The stored text as the window's state: whatever is missing or wrongly typed takes its default. */
export function readRampsWindow(text: string | null): RampsWindowFields {
  const out = defaultRampsWindow();
  const stored = storedObject(text);
  if (!stored) return out;
  if (typeof stored.open === "boolean") out.open = stored.open;
  if (typeof stored.edit === "boolean") out.edit = stored.edit;
  if (finite(stored.x)) out.x = stored.x;
  if (finite(stored.y)) out.y = stored.y;
  if (Array.isArray(stored.ramp)) {
    const ramp = stored.ramp.filter((c): c is number => Number.isInteger(c) && c >= 0 && c <= 15).slice(0, MAX_RAMP);
    if (ramp.length > 0) out.ramp = ramp;
  }
  if (typeof stored.from === "string") out.from = stored.from;
  out.fromSaved = stored.fromSaved === true;
  return out;
}

export type RampsWindow = Store<RampsWindowFields>;

export function createRampsWindow(storage: StorageLike | null): RampsWindow {
  return keptStore(storage, RAMPS_WINDOW_KEY, readRampsWindow, (s) => s);
}

export const NO_PAINTING = "Open a picture or start painting first";

/** F4 and the palette's ramps button: opens it, brings it in front of a panel over it, or closes it. */
export function toggleRampsWindow(panels: FloatingPanels, window: RampsWindow): void {
  togglePanel(panels, "ramps", window.get().open, (open) => window.set({ open }));
}
