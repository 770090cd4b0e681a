// The page's one view of the shown picture's characters: the charset model of the rendered picture
// (worked out once a picture), its near-duplicates, and the selected and hovered character, shared
// by the Characters panel, the Snap tool and the canvas marks.

import type { Pic } from "../client/picture";
import type { InterfaceStore } from "../client/interface_store";
import { isCharsetReport, type CharsetReport } from "../engine/shell";
import {
  charColorModel, createCharSelection, deriveCharset, nearDuplicates, nearGroups, resolveSelection,
  type CharSelectionStore, type CharsetModel, type Near,
} from "./charset_model";

export interface CharsetView {
  pic: Pic;
  report: CharsetReport;
  model: CharsetModel;
  near: Near[][];
  groups: number[][];
}

export interface CharsetData {
  selection: CharSelectionStore;
  /** The rendered picture's characters; null without a charset report. */
  view(pic: Pic | null): CharsetView | null;
  /** The character the selection stands for in a model. */
  selected(model: CharsetModel): number | null;
}

export function createCharsetData(store: InterfaceStore): CharsetData {
  const selection = createCharSelection();
  let cached: CharsetView | null = null;
  // The selection belongs to a format and a size of picture.
  store.subscribe((s, previous) => {
    const a = s.doc?.settings;
    const b = previous.doc?.settings;
    if (a?.format !== b?.format || a?.w !== b?.w || a?.h !== b?.h) selection.set({ sel: null, hover: null });
  });
  return {
    selection,
    view(pic) {
      if (!pic || !isCharsetReport(pic.report)) return null;
      if (cached?.pic === pic) return cached;
      const model = deriveCharset(pic, charColorModel(pic.report, pic.palette));
      const near = nearDuplicates(model);
      cached = { pic, report: pic.report, model, near, groups: nearGroups(near) };
      return cached;
    },
    selected: (model) => resolveSelection(model, selection.get().sel),
  };
}
