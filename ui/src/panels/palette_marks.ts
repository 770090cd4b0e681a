// What painting each of the 16 colours at one pixel would cost that pixel's cell, as the palette
// marks it, and when the marks apply at all.

import type { Pic } from "../client/picture";
import type { Settings } from "../engine/settings";
import type { FormatInfo } from "../engine/shell";
import { CellGuard } from "../paint/cell_guard";
import { cellRule, currentColor, type CellRule } from "../paint/cell_rules";
import type { Cost } from "../paint/guard";

export interface MarkKind {
  kind: Cost;
  label: string;
  tip: string;
}

export const MARK_KINDS: readonly MarkKind[] = [
  { kind: "free", label: "free", tip: "free here: no cell color of its own (the background, the sprite’s color there, or a color the cell shows)" },
  { kind: "room", label: "adds a color", tip: "adds a color to the cell, which has room for it" },
  { kind: "full", label: "full", tip: "the cell is full: Recolor cells pushes one of its colors out, Keep cell colors refuses the pixel" },
  { kind: "never", label: "not here", tip: "can’t show here at all (Recolor cells paints the nearest color that can)" },
];

const FILLED_SHAPES: ReadonlySet<string> = new Set(["box", "disc", "rbox", "polyfill"]);

/**
 * The tools whose painting the marks speak of: the Pencil drawing or spraying, and Shapes but for
 * a filled shape with the shade fill, whose colours come from a ramp.
 */
export function marksApply(tool: string, pencilMode: string, sketching: boolean, shape = "", shapeFill = ""): boolean {
  if (sketching) return false;
  if (tool === "shapes") return !(FILLED_SHAPES.has(shape) && shapeFill === "shade");
  return tool === "pencil" && (pencilMode === "draw" || pencilMode === "spray");
}

export interface PlaceMarks {
  x: number;
  y: number;
  rule: CellRule;
  costs: Cost[];
}

/** Keeps one guard per picture: its counts cover the whole picture. */
export function createMarker() {
  let cached: { pic: Pic; settings: Settings; guard: CellGuard } | null = null;
  return (pic: Pic, settings: Settings, info: FormatInfo | undefined, x: number, y: number): PlaceMarks | null => {
    if (x < 0 || y < 0 || x >= pic.w || y >= pic.h) return null;
    if (!cached || cached.pic !== pic || cached.settings !== settings) {
      const rule = cellRule(pic, settings, info);
      if (!rule) return null;
      cached = { pic, settings, guard: new CellGuard(pic, rule) };
    }
    const { guard } = cached;
    const from = currentColor(pic, y * pic.w + x);
    return { x, y, rule: guard.rule, costs: Array.from({ length: 16 }, (_, c) => guard.cost(x, y, from, c)) };
  };
}
