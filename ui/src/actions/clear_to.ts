// Clear and Clear to: what clearing the selection leaves, chosen once for Del, Backspace and Cut.

import type { ClearTarget } from "../paint/paint_edits";
import { clearSelection, clearTargetLabel } from "../paint/edit_actions";
import type { Action, Submenu } from "./action";
import type { MenuContext } from "./menu_context";

/** What a Clear to choice leaves, as its tooltip says. */
export function clearHint(target: ClearTarget, lines: boolean, source: boolean): string {
  switch (target) {
    case "lines":
      return lines
        ? "Each line’s own background, as the Line colors tool sets it (the picture’s background on lines that set none). The pixels stay that line’s background: they change with it."
        : "Only in formats with line backgrounds (Koala, Multicolor FLI, Multicolor FLI + sprites); here every line has the picture’s background.";
    case "background":
      return lines
        ? "The picture’s background ($D021, the Format panel’s Background) on every line, changing with it. It is free only on the lines that set no background of their own; on the others it takes one of the cell’s colors."
        : "The picture’s background ($D021, the Format panel’s Background; black in a format without one), changing with it.";
    case "secondary":
      return "The secondary color.";
    case "conversion":
      return source
        ? "The hand edits go: the conversion of the source picture shows there again, as Revert to conversion does."
        : "The hand edits go: the picture shows as it does where nothing is painted (each line’s background where lines set one), as Revert to conversion does.";
  }
}

export function clearActions(m: MenuContext) {
  const { deps, hasSel, noSelection, lineBackgrounds, hasSource } = m;
  const { tools, ctx } = deps;

  const clearTarget = (): ClearTarget => {
    const stored = tools.get().clearTo;
    return stored === "lines" && !lineBackgrounds() ? "background" : stored;
  };
  const clearLabel = () => {
    const label = clearTargetLabel(clearTarget(), lineBackgrounds());
    return `Clear to ${label.charAt(0).toLowerCase()}${label.slice(1)}`;
  };
  const hint = (target: ClearTarget) => () => clearHint(target, lineBackgrounds(), hasSource());
  const clearWhy = () =>
    hasSel() ? `${hint(clearTarget())()} Edit ▸ Clear to chooses; Cut and moving the selection leave the same.` : noSelection();
  const clear = () => void clearSelection(ctx);

  const clearToChecked = (target: ClearTarget) => () => {
    const stored = tools.get().clearTo;
    if (!lineBackgrounds()) {
      if (target === "lines") return false;
      if (target === "background") return stored === "lines" || stored === "background";
    }
    return stored === target;
  };
  const clearTo: Submenu = {
    label: "Clear to",
    radio: true,
    items: [
      {
        id: "clearTo-lines",
        label: "Each line’s background",
        run: () => tools.setOptions({ clearTo: "lines" }),
        checked: clearToChecked("lines"),
        enabled: lineBackgrounds,
        why: hint("lines"),
      },
      {
        id: "clearTo-background",
        label: "The background color",
        title: () => clearTargetLabel("background", lineBackgrounds()),
        // Without line backgrounds "lines" is the picture's background.
        run: () => tools.setOptions({ clearTo: lineBackgrounds() ? "background" : "lines" }),
        checked: clearToChecked("background"),
        why: hint("background"),
      },
      { id: "clearTo-secondary", label: "The secondary color", run: () => tools.setOptions({ clearTo: "secondary" }), checked: clearToChecked("secondary"), why: hint("secondary") },
      {
        id: "clearTo-conversion",
        label: "The conversion (no hand edits)",
        run: () => tools.setOptions({ clearTo: "conversion" }),
        checked: clearToChecked("conversion"),
        why: hint("conversion"),
      },
    ],
  };

  /** Clear with its keys: Del in the Edit menu, Backspace beside it. */
  const clearAction = (id: string, keys: string): Action => ({ id, label: "Clear", title: clearLabel, keys, run: clear, enabled: hasSel, why: clearWhy });

  return { clearTo, clearAction };
}

export type ClearActions = ReturnType<typeof clearActions>;
