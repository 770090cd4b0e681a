// The font picker's list: the search over the names, and the three groups it shows them in.

import type { FontInfo } from "../../engine/tools";

export const INSTALLED_MOST = 400;
export const NO_FONT = "No font has that name.";
const PIXEL_NAMES = /pixel|8.?bit|c64|commodore|petscii|bitmap|terminal|fixedsys|press start|silkscreen|vga|\bdos\b|retro|arcade|atari|amiga|zx/i;

export interface FontGroup {
  label: "Built in" | "Pixel fonts" | "Installed";
  fonts: FontInfo[];
}

/** The fonts whose names hold every word of the search, in the groups that have any. */
export function fontGroups(fonts: readonly FontInfo[], search: string): FontGroup[] {
  const words = search.toLowerCase().split(/\s+/).filter((w) => w !== "");
  const found = fonts.filter((f) => words.every((w) => f.name.toLowerCase().includes(w)));
  const builtIn = found.filter((f) => f.id.startsWith("builtin:"));
  const rest = found.filter((f) => !f.id.startsWith("builtin:"));
  const groups: FontGroup[] = [
    { label: "Built in", fonts: builtIn },
    { label: "Pixel fonts", fonts: rest.filter((f) => PIXEL_NAMES.test(f.name)) },
    { label: "Installed", fonts: rest.filter((f) => !PIXEL_NAMES.test(f.name)).slice(0, INSTALLED_MOST) },
  ];
  return groups.filter((g) => g.fonts.length > 0);
}

/** The search field's placeholder, the count in the locale's grouping. */
export const searchPlaceholder = (n: number) => `Search ${n.toLocaleString()} fonts`;

/** The font's name for its button: its entry's name, else the last part of its id's path. */
export function fontLabel(fonts: readonly FontInfo[], id: string): string {
  return fonts.find((f) => f.id === id)?.name ?? id.split(/[\\/]/).pop() ?? id;
}

/** The preview's sample: the text's first line, trimmed and cut to 24 characters, or "AaBbCc 123". */
export function previewSample(text: string): string {
  const first = [...(text.replace(/\\n/g, "\n").split("\n")[0] ?? "").trim()].slice(0, 24).join("");
  return first || "AaBbCc 123";
}
