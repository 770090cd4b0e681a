// What a change costs under a format's cell limits, and what a sprite format's own guard answers
// when the `CellGuard` hands it the whole check.

/** "free": no colour place is taken; "room": one is, and there is room; "full": no room; "never": the colour can't show there. */
export type Cost = "free" | "room" | "full" | "never";

/** What the `CellGuard` hands to a sprite format's guard; pixels are indices y × w + x. */
export interface UnitGuard {
  take(i: number, to: number, strict: boolean): boolean;
  takeAll(pixels: readonly number[], to: number, strict: boolean): boolean;
  takeEach(pixels: readonly number[], colors: readonly number[], strict: boolean): boolean;
  force(i: number, to: number): void;
  cost(pixels: readonly number[], to: number): Cost;
  inBorder(i: number): boolean;
}
