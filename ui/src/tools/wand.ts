// The Magic wand: a click selects the area of the clicked colour around it (4-connected, exact
// colour indices, no tolerance) or that colour everywhere, joined to the selection by the keys.

import type { Pic } from "../client/picture";
import type { CombineMode } from "../paint/saved_selection_rules";
import { addArea, selectionHandlers, selectionOverlay } from "./selection_tool";
import type { Pointer, Tool, ToolContext } from "./tool";

/** The pixels of the shown colour at (x, y): those joined to it across or down, or (`all`) every one. */
export function wandArea(shown: Uint8Array, w: number, h: number, x: number, y: number, all: boolean): Uint8Array {
  const area = new Uint8Array(w * h);
  if (x < 0 || y < 0 || x >= w || y >= h) return area;
  const c = shown[y * w + x]! & 15;
  if (all) {
    for (let i = 0; i < area.length; i++) if ((shown[i]! & 15) === c) area[i] = 1;
    return area;
  }
  const stack = [y * w + x];
  area[y * w + x] = 1;
  while (stack.length > 0) {
    const i = stack.pop()!;
    const px = i % w;
    const visit = (j: number) => {
      if (!area[j] && (shown[j]! & 15) === c) {
        area[j] = 1;
        stack.push(j);
      }
    };
    if (px > 0) visit(i - 1);
    if (px < w - 1) visit(i + 1);
    if (i >= w) visit(i - w);
    if (i < w * (h - 1)) visit(i + w);
  }
  return area;
}

const own = {
  down(p: Pointer, ctx: ToolContext, mode: CombineMode, pic: Pic) {
    // The picture is the one after the press placed a floating piece.
    if (p.inside) addArea(ctx, pic, wandArea(pic.shown, pic.w, pic.h, p.x, p.y, ctx.tools.get().wandAll), mode);
  },
};

export const wand: Tool = {
  id: "wand",
  name: "Magic wand",
  icon: "wand",
  key: "W",
  tip: "Click to select the area of one color (or, not contiguous, that color everywhere). Shift adds, Alt takes away.",
  keepsFloat: true,
  ...selectionHandlers("wand", own),
  overlay: selectionOverlay,
};
