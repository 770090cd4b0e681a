// The save row of the ramp and pattern editors: what a typed name comes to, and what the row says
// about it before and after a save.

import { NOT_KEPT } from "../paint/ramps/saved_ramps";

export interface SaveRowInput {
  /** "ramp" or "pattern". */
  what: string;
  /** The name as it will be kept (trimmed and cut). */
  name: string;
  /** The name the editor was loaded as, when it was loaded from a saved one. */
  loadedAs: string | null;
  /** Why the name can't be used, or null. */
  refusal: string | null;
  /** Something is saved under the name already. */
  exists: boolean;
  /** The storage refused the last write of this store. */
  notKept: boolean;
}

export interface SaveRowView {
  canSave: boolean;
  /** Said under the row in the warning colour. */
  refusal: string | null;
  /** Said under the row: the saved one this save replaces. */
  note: string | null;
  /** Said under the row in the warning colour: the storage refused the last save. */
  notKept: string | null;
  title: string;
}

export function saveRowView(i: SaveRowInput): SaveRowView {
  const refusal = i.name ? i.refusal : null;
  const note = i.name && !refusal && i.exists && i.name !== i.loadedAs ? `Replaces ★ ${i.name}` : null;
  const keep = i.notKept ? `Keep this ${i.what}. ${NOT_KEPT}` : `Keep this ${i.what} (in this browser)`;
  return {
    canSave: i.name !== "" && refusal === null,
    refusal,
    note,
    notKept: i.notKept ? NOT_KEPT : null,
    title: refusal ?? note ?? keep,
  };
}
