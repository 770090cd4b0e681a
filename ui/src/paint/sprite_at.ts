// The sprite that shows at a pixel of a picture with sprites, with its colours: the Paint
// palette's "At x, y" line and the status bar's readout both name it from here.

import type { Pic } from "../client/picture";
import { bandAt, type CellRule } from "./cell_rules";

export function inCarry(c: readonly number[] | null | undefined, x: number, y: number): boolean {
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
  /** The sprite's number, for an FLI band's sprite. */
  number?: number;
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
      number: band.sprite,
      swatches: [
        swatch("Sprite color 1 ($D025)", shared[0] ?? 0),
        swatch("The band’s own color", band.own, off),
        swatch("Sprite color 2 ($D026)", shared[1] ?? 0),
      ],
    };
  }
  return null;
}
