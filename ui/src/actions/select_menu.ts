// The Select menu: selecting all, none or the rest, growing, shrinking and whole cells, what the
// source leaves transparent, saved selections and the floating piece.

import { deselect, growToCells, inverse, selectAll, selectTransparent, TRANSPARENT_TIP, transparentWhy } from "../paint/selection";
import { combineModeOf } from "../paint/saved_selection_rules";
import type { MenuEntry } from "./action";
import { NO_FLOAT, NO_PICTURE, type MenuContext } from "./menu_context";

export function selectMenu(m: MenuContext): MenuEntry[] {
  const { deps, doc, pic, hasPic, floating, hasSel, cellLimits, limitNote, noSelection } = m;
  const { store, tools, ctx } = deps;
  const pieces = ctx.pieces;
  const selDeps = { store, tools, pieces };

  /** Places a floating piece, then changes the selection. */
  const afterPlacing = (change: (w: number, h: number) => void) => async () => {
    await pieces.placePiece();
    const p = pic();
    if (p) change(p.w, p.h);
  };
  const selOnly = { enabled: hasSel, why: () => (hasSel() ? null : noSelection()) };
  const onFloat = { enabled: floating, why: () => (floating() ? null : NO_FLOAT) };

  const select: MenuEntry[] = [
    { id: "selectAll", label: "All", keys: "Ctrl+A", enabled: hasPic, run: afterPlacing((w, h) => selectAll(tools, w, h)) },
    {
      id: "deselect",
      label: "Deselect",
      keys: "Ctrl+D",
      enabled: hasSel,
      run: afterPlacing(() => deselect(tools)),
      why: () => (hasSel() ? null : "Nothing is selected"),
    },
    { id: "invertSel", label: "Inverse", keys: "Ctrl+Shift+I", enabled: hasPic, run: afterPlacing((w, h) => inverse(tools, w, h)) },
    {
      id: "selTransparent",
      label: "Transparent in the source",
      enabled: () => transparentWhy(doc(), hasPic()) === null,
      run: () => selectTransparent({ ...selDeps, send: deps.send, inTurn: deps.inTurn }, combineModeOf(deps.modifiers())),
      why: () => transparentWhy(doc(), hasPic()) ?? TRANSPARENT_TIP,
    },
    "-",
    { id: "selGrow", label: "Grow…", run: () => deps.morph.set({ open: "grow" }), ...selOnly, why: () => (hasSel() ? "Make the selection bigger by a number of pixels" : noSelection()) },
    {
      id: "selShrink",
      label: "Shrink…",
      run: () => deps.morph.set({ open: "shrink" }),
      ...selOnly,
      why: () => (hasSel() ? "Make the selection smaller by a number of pixels" : noSelection()),
    },
    {
      id: "selCells",
      label: "Grow to whole cells",
      run: () => growToCells(selDeps),
      enabled: () => hasSel() && cellLimits(),
      why: () =>
        !hasSel() ? noSelection()
        : !cellLimits() ? limitNote()
        : "All of every cell the selection reaches (FLI: the 8-line character), so a fill or a recolor in it fills whole cells",
    },
    {
      id: "warpSel",
      label: "Warp…",
      keys: "Ctrl+T",
      enabled: hasPic,
      // Chooses the Warp tool, which opens a warp on the selection; with it in hand, opens one.
      run: () => void (tools.get().tool === "warp" ? ctx.warp?.open() : tools.setTool("warp")),
      why: () => (hasPic() ? (hasSel() ? "Bend, turn and extrude the selection (the Warp tool)" : noSelection()) : NO_PICTURE),
    },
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
    { id: "place", label: "Place the floating piece", keys: "Enter", run: () => pieces.placePiece(false), ...onFloat },
    { id: "stamp", label: "Stamp a copy", run: () => pieces.placePiece(true), ...onFloat, why: () => (floating() ? "Put a copy down; the piece floats on" : NO_FLOAT) },
    {
      id: "escape",
      label: "Put back / deselect",
      keys: "Esc",
      enabled: hasSel,
      run: () => void (pieces.putBack() || deselect(tools)),
      why: () => (hasSel() ? null : "Nothing is selected or floating"),
    },
  ];

  return select;
}
