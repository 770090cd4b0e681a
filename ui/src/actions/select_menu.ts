// The Select menu: selecting all, none or the rest, the selection's later operations, saved
// selections and the floating piece.

import { deselect, inverse, selectAll } from "../paint/selection";
import { combineModeOf } from "../paint/saved_selection_rules";
import { NOT_YET } from "../tools/pencil";
import type { MenuEntry } from "./action";
import { NO_FLOAT, NO_PICTURE, type MenuContext } from "./menu_context";

export function selectMenu(m: MenuContext): MenuEntry[] {
  const { deps, doc, pic, hasPic, floating, hasSel, cellLimits, limitNote, noSelection, hasSource, later, laterSel } = m;
  const { store, tools } = deps;

  const select: MenuEntry[] = [
    { id: "selectAll", label: "All", keys: "Ctrl+A", enabled: hasPic, run: () => pic() && selectAll(tools, pic()!.w, pic()!.h) },
    { id: "deselect", label: "Deselect", keys: "Ctrl+D", enabled: hasSel, run: () => deselect(tools), why: () => (hasSel() ? null : "Nothing is selected") },
    { id: "invertSel", label: "Inverse", keys: "Ctrl+Shift+I", enabled: hasPic, run: () => pic() && inverse(tools, pic()!.w, pic()!.h) },
    later("selTransparent", "Transparent in the source", { offWhy: () => (!hasPic() ? NO_PICTURE : !hasSource() ? "No source picture" : null) }),
    "-",
    laterSel("selGrow", "Grow…"),
    laterSel("selShrink", "Shrink…"),
    later("selCells", "Grow to whole cells", { offWhy: () => (!hasSel() ? noSelection() : !cellLimits() ? limitNote() : null) }),
    laterSel("warpSel", "Warp…", { keys: "Ctrl+T" }),
    "-",
    {
      id: "saveSel",
      label: "Save selection…",
      enabled: hasPic,
      run: () => void deps.selections.save(),
      why: () => (hasPic() ? null : NO_PICTURE),
    },
    {
      label: "Load selection",
      empty: "No saved selections yet (Save selection… keeps one)",
      items: () =>
        (doc()?.selections ?? []).map((s) => ({
          id: `loadSel-${s.name}`,
          label: s.name,
          enabled: hasPic,
          run: () => void deps.selections.load(s.name, combineModeOf(deps.modifiers())),
          why: () => (hasPic() ? null : NO_PICTURE),
        })),
    },
    "-",
    later("place", "Place the floating piece", { keys: "Enter", offWhy: () => (floating() ? null : NO_FLOAT) }),
    later("stamp", "Stamp a copy", { offWhy: () => (floating() ? null : NO_FLOAT) }),
    {
      id: "escape",
      label: "Put back / deselect",
      keys: "Esc",
      enabled: hasSel,
      run: () => (floating() ? store.say(NOT_YET) : deselect(tools)),
      why: () => (hasSel() ? null : "Nothing is selected or floating"),
    },
  ];

  return select;
}
