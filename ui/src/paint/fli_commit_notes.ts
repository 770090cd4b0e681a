// What the FLI + sprites commit says: the sprite colours it set for a stroke, the bands that stayed
// as the user set them or kept their colour for other pixels, the band a stroke could be given, and
// how many cells show as painted before and after.

import type { FliForReply } from "../engine/tools";
import { counted, thousands } from "../client/words";
import { fliBandMap, type FliBand, type RulePicture } from "./cell_rules";

/** A colour in a message: its number and its name from the catalogue (the number alone without one). */
export const colorText = (c: number, names: readonly string[]): string => `${c}${names[c] ? ` ${names[c]}` : ""}`;

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export const AS_THEY_ARE = "It shows as painted with the sprite colors as they are: painted as you asked.";

export const colorsFailed = (message: string): string => `The sprite colors couldn't be changed (${message}).`;

/** Nothing the sprites can do: a band's colour shows on whole sprite pixels, where the cells can't show it. */
export const noSpriteColor = (hires: boolean): string =>
  `No sprite color lets these pixels show as painted: a band’s color shows only on whole sprite pixels (${hires ? "2 × 2" : "1 × 2"} in the left 24 pixels, ${hires ? "4 × 2" : "2 × 2"} elsewhere), where the cells can’t show it.`;

function bandOf(pic: RulePicture, n: number): FliBand | null {
  return fliBandMap(pic)?.list.find((b) => b.n === n) ?? null;
}

const lines = (b: FliBand) => `${b.y0}–${b.y1 - 1}`;

/** The colours a proposal sets, as the note of the stroke it was set for; empty when it sets none. */
export function newColorsNote(proposal: Pick<FliForReply, "owns" | "d025" | "d026">, pic: RulePicture, names: readonly string[]): string {
  const items: string[] = [];
  for (const [n, c] of proposal.owns) {
    const band = bandOf(pic, n);
    if (band) items.push(`Sprite ${band.sprite}’s band, lines ${lines(band)}: ${colorText(c, names)}`);
  }
  if (typeof proposal.d025 === "number") items.push(`Sprite color 1: ${colorText(proposal.d025, names)}`);
  if (typeof proposal.d026 === "number") items.push(`Sprite color 2: ${colorText(proposal.d026, names)}`);
  return items.length === 0 ? "" : `${capitalised(items.join("; "))}.`;
}

/** The bands the user's own colours kept from changing; empty when none stood in the way. */
export function blockedNote(blocked: readonly number[], pic: RulePicture): string {
  const bands = blocked.filter((slot) => slot < 36).map((n) => bandOf(pic, n)).filter((b): b is FliBand => b !== null);
  if (bands.length === 0) return "";
  if (bands.length === 1) return `Sprite ${bands[0]!.sprite}’s band on lines ${lines(bands[0]!)} has its own color set by you, so it stayed.`;
  return `${bands.length} bands whose own colors you set stayed as they are.`;
}

/** The bands that keep their colour for other pixels, most shown first (then by band), as the model's `give`. */
export function giveOf(kept: FliForReply["kept"]): { band: number; color: number; pixels: number }[] {
  return [...kept].sort((a, b) => b[1] - a[1] || a[0] - b[0]).map(([band, pixels, color]) => ({ band, color, pixels }));
}

/** The first band that kept its colour, and how many more did; empty when none did. */
export function keptNote(kept: FliForReply["kept"], pic: RulePicture, names: readonly string[]): string {
  const [first, ...more] = giveOf(kept);
  const band = first ? bandOf(pic, first.band) : null;
  if (!first || !band) return "";
  const shows = `${counted(first.pixels, "other pixel", "other pixels")} ${first.pixels === 1 ? "shows" : "show"} it`;
  const rest = more.length === 0 ? "" : ` (and ${more.length} more band${more.length === 1 ? "" : "s"})`;
  return `Sprite ${band.sprite}’s band on lines ${lines(band)} keeps ${colorText(band.own, names)}, not ${colorText(first.color, names)}: ${shows}${rest}.`;
}

/** The label of the action that gives the bands their colours, and of the step it makes. */
export function giveLabels(give: readonly { band: number; color: number }[], pic: RulePicture, names: readonly string[]): { action: string; step: string } | null {
  if (give.length === 0) return null;
  const colors = new Set(give.map((g) => g.color));
  if (give.length === 1) {
    const band = bandOf(pic, give[0]!.band);
    const color = colorText(give[0]!.color, names);
    return band
      ? { action: `Give band ${lines(band)}: ${color}`, step: `Band color: sprite ${band.sprite}, lines ${lines(band)}` }
      : { action: `Give band: ${color}`, step: "Band color" };
  }
  if (colors.size === 1) return { action: `Give ${give.length} bands: ${colorText(give[0]!.color, names)}`, step: "Band color" };
  return { action: `Give ${give.length} bands their colors`, step: "Band colors" };
}

/** The cells that can't show as painted after the commit against before it. */
export function clashChange(before: number, after: number): { text: string; rose: boolean } {
  const text = after === 0 ? `Every cell shows as painted now (${thousands(before)} before).` : `${counted(after, "cell", "cells")} can’t show as painted now (${thousands(before)} before).`;
  return { text, rose: after > before };
}
