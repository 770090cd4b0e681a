// What painting each of the 16 colours at one pixel would cost that pixel's cell, as the palette
// marks it, and when the marks apply at all.

import type { Pic } from "../client/picture";
import type { Settings } from "../engine/settings";
import type { FormatInfo } from "../engine/shell";
import { CellGuard } from "../paint/cell_guard";
import { bandAt, cellRule, currentColor, type CellRule } from "../paint/cell_rules";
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

function inCarry(c: readonly number[] | null | undefined, x: number, y: number): boolean {
  return !!c && x >= c[0]! && x < c[1]! && y >= c[2]! && y < c[3]!;
}

export interface SpriteSwatch {
  label: string;
  color: number;
  /** The own colour can't show on this line here. */
  offHere: boolean;
}

export interface PlaceSprite {
  name: string;
  swatches: SpriteSwatch[];
}

const swatch = (label: string, color: number, offHere = false): SpriteSwatch => ({ label, color: color & 15, offHere });
const sharedColor = (v: unknown) => (typeof v === "number" ? v : 0);

/** The sprite that shows at a pixel, as the render report describes it, or null. */
export function spriteAt(pic: Pic, rule: CellRule, x: number, y: number): PlaceSprite | null {
  const ks = rule.ks;
  if (ks) {
    const s = ks.cover[y * pic.w + x] ?? -1;
    if (s < 0) return null;
    const colors = ks.colors[s] ?? [];
    if (ks.kinds[s] === "hires") return { name: "hires sprite", swatches: [swatch("Its own color", colors[0] ?? 0)] };
    return {
      name: "multicolor sprite",
      swatches: [swatch("Sprite color 1 ($D025)", colors[0] ?? 0), swatch("Its own color", colors[2] ?? 0), swatch("Sprite color 2 ($D026)", colors[1] ?? 0)],
    };
  }
  if (rule.fs) {
    const band = bandAt(pic, x, y);
    if (!band) return null;
    const off = inCarry(band.carry, x, y);
    const shared = ((pic.report as { shared?: unknown[] } | null)?.shared ?? []).map(sharedColor);
    return {
      name: `sprite ${band.sprite}`,
      swatches: [
        swatch("Sprite color 1 ($D025)", shared[0] ?? 0),
        swatch("The band’s own color", band.own, off),
        swatch("Sprite color 2 ($D026)", shared[1] ?? 0),
      ],
    };
  }
  return null;
}
