// What painting each of the 16 colours at one pixel would cost that pixel's cell, as the palette
// marks it, and when the marks apply at all.

import type { Pic } from "../client/picture";
import type { Settings } from "../engine/settings";
import type { FormatInfo } from "../engine/shell";
import { CellGuard } from "../paint/cell_guard";
import { bandAt, cellRule, currentColor, type CellRule } from "../paint/cell_rules";
import { inCarry, spriteAt, type PlaceSprite } from "../paint/sprite_at";
import type { Cost } from "../paint/guard";
import { snapsWhole, spritePixel, type SnapSite } from "../paint/model/fli_sprites";

/** What painting a colour at a pixel costs its cell; "band": Recolor + sprites could make it the band sprite's own colour. */
export type Mark = Cost | "band";

export interface MarkKind {
  kind: Mark;
  label: string;
  tip: string;
}

export const MARK_KINDS: readonly MarkKind[] = [
  { kind: "free", label: "free", tip: "free here: no cell color of its own (the background, the sprite’s color there, or a color the cell shows)" },
  { kind: "room", label: "adds a color", tip: "adds a color to the cell, which has room for it" },
  { kind: "full", label: "full", tip: "the cell is full: Recolor cells pushes one of its colors out, Keep cell colors refuses the pixel" },
  { kind: "never", label: "not here", tip: "can’t show here at all (Recolor cells paints the nearest color that can)" },
  {
    kind: "band",
    label: "band color",
    tip: "the pixel can’t show it as things are, but Recolor + sprites can make it this band’s own color (where that costs less than the pixels the band’s color shows now)",
  },
];

/** The legend's title; `snap` when sprite colours count as their whole sprite pixel. */
export function legendTitle(snap: boolean): string {
  const how = snap ? " (a sprite’s color painted as its whole sprite pixel, as the brush’s Sprite pixels option paints it)" : "";
  return `What painting each color here would cost its cell${how}. The panel’s Marks option turns them off.`;
}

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

/** What the tool in hand paints with, for whether a sprite's colour counts as its whole sprite pixel. */
export interface SnapUse {
  tool: string;
  pencilMode: string;
  /** The brush's Sprite pixels option. */
  spriteSnap: boolean;
  pattern: boolean;
  customBrush: boolean;
  shape: string;
}

/** Whole sprite pixels count: the option on, the Pencil without a pattern (drawing, without a custom brush), or an outlined shape. */
export function snapApplies(u: SnapUse): boolean {
  if (!u.spriteSnap) return false;
  if (u.tool === "shapes") return !FILLED_SHAPES.has(u.shape);
  return u.tool === "pencil" && !u.pattern && !(u.pencilMode === "draw" && u.customBrush);
}

export interface PlaceMarks {
  x: number;
  y: number;
  rule: CellRule;
  costs: Mark[];
  sprite: PlaceSprite | null;
}

export interface MarkOptions {
  /** Whole sprite pixels count (only the FLI-with-sprites formats have them). */
  snap: boolean;
  /** The cell-limit mode in force. */
  mode: string;
}

/** Keeps one guard per picture: its counts cover the whole picture. */
export function createMarker() {
  let cached: { pic: Pic; settings: Settings; guard: CellGuard } | null = null;
  return (pic: Pic, settings: Settings, info: FormatInfo | undefined, x: number, y: number, o: MarkOptions = { snap: false, mode: "recolor" }): PlaceMarks | null => {
    if (x < 0 || y < 0 || x >= pic.w || y >= pic.h) return null;
    if (!cached || cached.pic !== pic || cached.settings !== settings) {
      const rule = cellRule(pic, settings, info);
      if (!rule) return null;
      cached = { pic, settings, guard: new CellGuard(pic, rule) };
    }
    const { guard } = cached;
    const from = currentColor(pic, y * pic.w + x);
    const site: SnapSite = { pic, rule: guard.rule, colorAt: (i) => currentColor(pic, i) };
    const whole = o.snap && guard.rule.fs ? spritePixel(site, x, y) : null;
    const band = o.mode === "sprites" && guard.rule.fs ? bandAt(pic, x, y) : null;
    const bandOwnHere = !!band && !inCarry(band.carry, x, y);
    const costs = Array.from({ length: 16 }, (_, c): Mark => {
      const cost = whole && snapsWhole(site, x, y, c) ? guard.costMany(whole, c) : guard.cost(x, y, from, c);
      return bandOwnHere && (cost === "full" || cost === "never") ? "band" : cost;
    });
    return { x, y, rule: guard.rule, costs, sprite: spriteAt(pic, guard.rule, x, y) };
  };
}

