// The ramp catalogue: the ready-made ramps offered wherever ramps are, and the classic C64 colour
// families that give a colour its automatic shade ramp. A ramp lists colour indices, darkest first.

export const AUTO_RAMP = "Primary → secondary (auto)";

/** The ready-made ramps in the order they are shown; the automatic one has no colours of its own. */
export const ReadyRamps: readonly { name: string; colors: readonly number[] | null }[] = [
  { name: AUTO_RAMP, colors: null },
  { name: "All 16 by brightness", colors: [0, 6, 9, 11, 2, 4, 8, 12, 14, 5, 10, 3, 15, 7, 13, 1] },
  { name: "Gray", colors: [0, 11, 12, 15, 1] },
  { name: "Blue", colors: [0, 6, 14, 3, 1] },
  { name: "Purple", colors: [0, 6, 4, 14, 15, 1] },
  { name: "Red", colors: [0, 9, 2, 10, 15, 1] },
  { name: "Brown to gold", colors: [0, 9, 8, 10, 7, 1] },
  { name: "Green", colors: [0, 11, 5, 13, 1] },
  { name: "Cyan", colors: [6, 14, 3, 1] },
  { name: "Acid", colors: [0, 5, 13, 7, 1] },
  { name: "Fire", colors: [0, 9, 2, 8, 10, 7, 1] },
  { name: "Sunset", colors: [6, 4, 2, 10, 8, 7, 1] },
  { name: "Chrome", colors: [6, 14, 3, 1, 7, 8, 9] },
  { name: "Rainbow", colors: [2, 8, 7, 13, 5, 3, 14, 6, 4] },
  { name: "Night", colors: [0, 6, 11, 4, 14] },
  { name: "Neon", colors: [4, 14, 3, 13, 7] },
];

const GRAYS = [0, 11, 12, 15, 1];
const BLUES = [0, 6, 14, 3, 1];
const PURPLES = [0, 6, 4, 14, 15, 1];
const REDS = [0, 9, 2, 10, 15, 1];
const BROWNS = [0, 9, 8, 10, 7, 1];
const GREENS = [0, 11, 5, 13, 1];

/** Each colour index's classic family. */
const FAMILY: readonly (readonly number[])[] = [
  GRAYS, GRAYS, REDS, BLUES, PURPLES, GREENS, BLUES, BROWNS, BROWNS, BROWNS, REDS, GRAYS, GRAYS, GREENS, BLUES, GRAYS,
];

/** The classic family of a colour: its automatic shade ramp. */
export function familyRamp(color: number): number[] {
  return [...FAMILY[color & 15]!];
}

/** The colours of a ready-made ramp by its exact name, or null (the automatic ramp has none). */
export function readyRamp(name: string): number[] | null {
  const colors = ReadyRamps.find((r) => r.name === name)?.colors;
  return colors ? [...colors] : null;
}
