// What follows from a format's catalogue row: its family and the few facts the families share.
// The interface asks these of the row the `init` reply sends, never of a list of format ids.

import type { FormatFamily, FormatInfo } from "./shell";

export function familyOf(info: FormatInfo | null | undefined): FormatFamily | undefined {
  return info?.family;
}

/** Sprites over or behind a bitmap: the bitmap-with-sprites formats. */
export function spritesOverBitmap(info: FormatInfo | null | undefined): boolean {
  return familyOf(info) === "bitmap_sprites";
}

/** The formats whose painting may place sprites or set sprite colours: sprites over a bitmap, or FLI with sprites. */
export function hasSprites(info: FormatInfo | null | undefined): boolean {
  const family = familyOf(info);
  return family === "bitmap_sprites" || family === "fli_sprites";
}

/**
 * A multicolour format: its pixels are wide, or it draws on a multicolour bitmap (the
 * bitmap-with-sprites formats hold each wide pixel as two pixels of their canvas).
 */
export function isMulticolor(info: FormatInfo): boolean {
  return info.bitmap === "none" ? info.px[0] > info.px[1] : info.bitmap === "multicolor";
}

/**
 * Whether an automatic refine improves the format's fast conversion. A row that doesn't say (an
 * engine older than the fact) leaves it to the engine's refine, which declines what it can't do.
 */
export function isRefinable(info: FormatInfo | null | undefined): boolean {
  return !!info && (info.refinable as boolean | undefined) !== false;
}
