// The rules of saved selections that need no page: names, the proposed name, the mask a save keeps
// and how a loaded mask joins the current selection.

import type { SelectionInfo } from "../engine/shell";

export type CombineMode = "new" | "add" | "sub" | "and";

/** Names compare after trimming and lower-casing. */
export const selectionKey = (name: string) => name.trim().toLowerCase();

export function selectionNamed(list: readonly SelectionInfo[], name: string): SelectionInfo | undefined {
  const key = selectionKey(name);
  return list.find((s) => selectionKey(s.name) === key);
}

/** "Selection n", n counting up from the number of saved selections plus one until the name is free. */
export function proposedSelectionName(list: readonly SelectionInfo[]): string {
  for (let n = list.length + 1; ; n++) {
    const name = `Selection ${n}`;
    if (!selectionNamed(list, name)) return name;
  }
}

/** The click's modifier keys: Shift and Alt keep what both have, Shift adds, Alt takes away. */
export function combineModeOf(keys: { shiftKey: boolean; altKey: boolean }): CombineMode {
  if (keys.shiftKey && keys.altKey) return "and";
  if (keys.shiftKey) return "add";
  if (keys.altKey) return "sub";
  return "new";
}

const anySet = (mask: Uint8Array) => mask.some((v) => v !== 0);

/**
 * A fresh mask of the picture's size holding the current one (when it has that size) and the
 * pixels a floating piece would paint, or null when nothing is set.
 */
export function maskToSave(current: Uint8Array | null, w: number, h: number, piece: Uint8Array | null = null): Uint8Array | null {
  const mask = new Uint8Array(w * h);
  const now = current && current.length === w * h ? current : null;
  const extra = piece && piece.length === w * h ? piece : null;
  for (let i = 0; i < mask.length; i++) mask[i] = now?.[i] || extra?.[i] ? 1 : 0;
  return anySet(mask) ? mask : null;
}

/**
 * The selection after a load: the loaded mask joined to the current one by the mode; a current
 * mask of another size counts as none. Null when nothing is left selected.
 */
export function combineMasks(current: Uint8Array | null, loaded: Uint8Array, mode: CombineMode): Uint8Array | null {
  const now = current && current.length === loaded.length ? current : null;
  const out = new Uint8Array(loaded.length);
  for (let i = 0; i < out.length; i++) {
    const a = now !== null && now[i] !== 0;
    const b = loaded[i] !== 0;
    const on = mode === "new" ? b : mode === "add" ? a || b : mode === "sub" ? a && !b : a && b;
    out[i] = on ? 1 : 0;
  }
  return anySet(out) ? out : null;
}

/** The name button's tooltip; `keys` is the line about the click's keys, in the platform's form. */
export function savedSelectionTooltip(s: SelectionInfo, pic: { w: number; h: number; px: readonly [number, number] }, keys: string): string {
  const other = s.w !== pic.w || s.h !== pic.h || s.px[0] !== pic.px[0] || s.px[1] !== pic.px[1];
  const where = other ? ` (saved at ${s.w} × ${s.h} in another format: loads at the same spot of the screen)` : "";
  return `${s.name}${where}\n${keys}`;
}

export const LOAD_KEYS = "Click: replace the selection. Shift-click: add to it. Alt-click: take it away. Shift+Alt-click: keep only what both have";
