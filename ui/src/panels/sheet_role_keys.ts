// The sprite sheet's four colour roles, and the number keys 1 to 4 that pick them.

export interface SheetRole {
  name: string;
  bits: string;
  title: string;
}

export const SHEET_ROLES: readonly SheetRole[] = [
  { name: "Transparent", bits: "00", title: "Transparent (00): what is behind the sprite shows; this color only shows it here" },
  { name: "$D025", bits: "01", title: "Sprite multicolor 1 ($D025, 01), shared by all sprites" },
  {
    name: "Own",
    bits: "10",
    title: "The sprite’s own color (10): each sprite column its own; painted, a pixel takes its column’s (this is column 0’s)",
  },
  { name: "$D026", bits: "11", title: "Sprite multicolor 2 ($D026, 11), shared by all sprites" },
];

export const OWN_ROLE = 2;

/**
 * A number key 1-4 of the main row picks role n − 1's colour as primary (Shift: secondary) when
 * the picture's role colours are known; gives the notice, or null when the key isn't taken.
 */
export function pickRole(
  e: { code: string; shiftKey: boolean; ctrlKey: boolean; metaKey: boolean; altKey: boolean },
  colors: readonly number[] | null,
  set: (slot: "primary" | "secondary", color: number) => void,
): string | null {
  const m = /^Digit([1-4])$/.exec(e.code);
  if (!m || e.ctrlKey || e.metaKey || e.altKey || !colors) return null;
  const role = Number(m[1]) - 1;
  const slot = e.shiftKey ? "secondary" : "primary";
  set(slot, colors[role]!);
  return `${e.shiftKey ? "Secondary" : "Primary"}: ${SHEET_ROLES[role]!.name}${role === OWN_ROLE ? " (each column its own)" : ""}`;
}
