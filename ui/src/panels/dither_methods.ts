// The dither methods as the Colors & dither panel lists them, which is also the order the next and
// previous dither actions step through, and the diffusion patterns.

import type { Dither, DitherMethod } from "../engine/settings";

export type DitherGroup = "Two-color mixes" | "Hand shading" | "Ordered dithers" | "Error diffusion";

export interface DitherMethodInfo {
  id: DitherMethod;
  name: string;
  group: DitherGroup | null;
  description: string;
}

export const DITHER_GROUPS: readonly DitherGroup[] = ["Two-color mixes", "Hand shading", "Ordered dithers", "Error diffusion"];

const ORDERED = (size: string) =>
  `Each area the mix of its cell's colors whose light matches it, laid out in a ${size} Bayer pattern (Knoll pattern dithering; on multicolor's wide pixels, by default, a pattern made for them, without columns)`;

export const DITHER_LIST: readonly DitherMethodInfo[] = [
  { id: "none", name: "None", group: null, description: "Each pixel its nearest color: flat areas, banding" },
  {
    id: "pair2",
    name: "Two-color mix, fine",
    group: "Two-color mixes",
    description:
      "Each area mixes its two best colors in a fine, even pattern (2×2 on square pixels; on multicolor's wide pixels, by default, one made for them, without columns): the default, clean and C64-style",
  },
  {
    id: "pair4",
    name: "Two-color mix, more tones",
    group: "Two-color mixes",
    description: "Two colors mixed in a pattern with more in-between steps (4×4 on square pixels, 8×8 on multicolor's wide pixels)",
  },
  {
    id: "hand2",
    name: "Hand-shaded",
    group: "Hand shading",
    description: "Flat colors, with a checker only where one color turns into the next, as a C64 artist shades: little texture, no lone dots",
  },
  {
    id: "hand4",
    name: "Hand-shaded, more tones",
    group: "Hand shading",
    description: "Hand-shaded with 25% and 75% mixes too, drawn as lines and dashes that follow the shading: for smooth shading",
  },
  { id: "bayer2", name: "Ordered 2×2", group: "Ordered dithers", description: ORDERED("2×2") },
  { id: "bayer4", name: "Ordered 4×4", group: "Ordered dithers", description: ORDERED("4×4") },
  {
    id: "bayer8",
    name: "Ordered 8×8",
    group: "Ordered dithers",
    description:
      "Each area the mix of its cell's colors whose light matches it, laid out in an 8×8 Bayer pattern (on multicolor's wide pixels a pattern made for them): the finest steps",
  },
  {
    id: "blue",
    name: "Blue noise",
    group: "Ordered dithers",
    description: "Mixes as the ordered dithers do, laid out in a random-looking but even pattern: no visible grid",
  },
  { id: "floyd", name: "Floyd–Steinberg", group: "Error diffusion", description: "Error diffusion: the most detail, a grainy look" },
  {
    id: "atkinson",
    name: "Atkinson",
    group: "Error diffusion",
    description: "Error diffusion that keeps more contrast (passes on 3/4 of the error)",
  },
  { id: "sierra3", name: "Sierra", group: "Error diffusion", description: "Error diffusion over three lines: smooth" },
  { id: "sierra2", name: "Sierra two-row", group: "Error diffusion", description: "Error diffusion over two lines" },
  { id: "sierra", name: "Sierra Lite", group: "Error diffusion", description: "Error diffusion to three neighbors: light and fast" },
  { id: "jjn", name: "Jarvis–Judice–Ninke", group: "Error diffusion", description: "Error diffusion over a wide area: smooth" },
  {
    id: "stucki",
    name: "Stucki",
    group: "Error diffusion",
    description: "Error diffusion over three lines, a little sharper than Jarvis–Judice–Ninke",
  },
  { id: "burkes", name: "Burkes", group: "Error diffusion", description: "Error diffusion over two lines" },
];

export function ditherInfo(id: string): DitherMethodInfo | undefined {
  return DITHER_LIST.find((m) => m.id === id);
}

const DIFFUSION: ReadonlySet<string> = new Set(["floyd", "atkinson", "sierra", "sierra2", "sierra3", "jjn", "stucki", "burkes"]);
const ORDERED_METHODS: ReadonlySet<string> = new Set(["bayer2", "bayer4", "bayer8", "blue"]);
const PAIR: ReadonlySet<string> = new Set(["pair2", "pair4"]);
const HAND: ReadonlySet<string> = new Set(["hand2", "hand4"]);

export const isDiffusion = (m: string) => DIFFUSION.has(m);
export const isOrdered = (m: string) => ORDERED_METHODS.has(m);
export const isPair = (m: string) => PAIR.has(m);
export const isHand = (m: string) => HAND.has(m);

export interface DiffusionPattern {
  id: Dither["pattern"];
  name: string;
  title: string;
}

export const DIFFUSION_PATTERNS: readonly DiffusionPattern[] = [
  { id: "off", name: "None", title: "The diffusion's own grain" },
  { id: "bayer2", name: "Bayer 2×2", title: "Dots in a 2 × 2 pattern, the diffusion correcting it: the finest texture" },
  { id: "bayer4", name: "Bayer 4×4", title: "Dots in a 4 × 4 pattern, the diffusion correcting it" },
  { id: "bayer8", name: "Bayer 8×8", title: "Dots in an 8 × 8 pattern, the diffusion correcting it" },
  { id: "blue", name: "Blue noise", title: "Dots in an even, random-looking pattern, the diffusion correcting it" },
];

/** Whether the method lays a regular pattern, which wide pixels show as lines. */
export function laysRegularPattern(dither: Pick<Dither, "method" | "pattern">): boolean {
  if (["pair2", "pair4", "bayer2", "bayer4", "bayer8"].includes(dither.method)) return true;
  return isDiffusion(dither.method) && ["bayer2", "bayer4", "bayer8"].includes(dither.pattern ?? "off");
}

/** The method one place forward (step 1) or back (-1), past either end to the other. */
export function stepDither(method: string, step: 1 | -1): DitherMethodInfo {
  const at = DITHER_LIST.findIndex((m) => m.id === method);
  const n = DITHER_LIST.length;
  const from = at < 0 ? (step > 0 ? -1 : 0) : at;
  return DITHER_LIST[(((from + step) % n) + n) % n]!;
}
