// The methods a true-colour piece can be dithered with, in the groups and order the popover
// shows them, and the popover's rows as data.

import { FillDithers } from "../../patterns/fill_dithers";

export interface PieceMethod {
  group: "None" | "Hand shading" | "Error diffusion" | "Ordered (lines up with fills)";
  value: string;
  label: string;
  title: string;
}

export const PIECE_METHODS: readonly PieceMethod[] = [
  { group: "None", value: "nearest", label: "None (nearest color)", title: "Each pixel the nearest allowed color" },
  {
    group: "Hand shading",
    value: "hand",
    label: "Hand-shaded",
    title: "Flat colors, with a checker only where one color turns into the next, as C64 artists shade (the converter's Hand-shaded)",
  },
  {
    group: "Hand shading",
    value: "hand4",
    label: "Hand-shaded, more tones",
    title: "Hand-shaded with 25% and 75% mixes too, drawn as lines and dashes that follow the shading",
  },
  { group: "Error diffusion", value: "floyd", label: "Floyd–Steinberg", title: "Error diffusion: the all-rounder" },
  {
    group: "Error diffusion",
    value: "atkinson",
    label: "Atkinson",
    title: "Error diffusion of 3/4 of the error: crisper, lights and darks clean (the Macintosh look)",
  },
  { group: "Error diffusion", value: "sierra", label: "Sierra", title: "Error diffusion over three lines: smooth" },
  { group: "Error diffusion", value: "sierra2", label: "Sierra two-row", title: "Error diffusion over two lines" },
  { group: "Error diffusion", value: "sierralite", label: "Sierra Lite", title: "Error diffusion to three neighbors: fast, a little grainy" },
  { group: "Error diffusion", value: "jjn", label: "Jarvis–Judice–Ninke", title: "Error diffusion over three lines: the smoothest, softest" },
  { group: "Error diffusion", value: "stucki", label: "Stucki", title: "Error diffusion over three lines, a little sharper than JJN" },
  { group: "Error diffusion", value: "burkes", label: "Burkes", title: "Error diffusion over two lines" },
  ...FillDithers.filter((d) => !["checker", "hand", "hand4"].includes(d.value)).map((d) => ({
    group: "Ordered (lines up with fills)" as const,
    value: d.value,
    label: d.label,
    title: d.title,
  })),
];

export type PieceMethodKind = "nearest" | "hand" | "diffusion" | "ordered";

/** What kind of method a value names; an unknown name is nearest. */
export function methodKind(method: string): PieceMethodKind {
  const group = PIECE_METHODS.find((m) => m.value === method)?.group;
  if (group === "Hand shading") return "hand";
  if (group === "Error diffusion") return "diffusion";
  if (group === "Ordered (lines up with fills)") return "ordered";
  return "nearest";
}

/** The method's label, else the value itself. */
export function methodLabel(method: string): string {
  return PIECE_METHODS.find((m) => m.value === method)?.label ?? method;
}

const HINTS: Readonly<Record<PieceMethodKind, string>> = {
  nearest: "Each pixel the nearest allowed color.",
  hand: "Flat colors, dithered only where one turns into the next, as the converter's Hand-shaded does.",
  diffusion: "Each pixel's error spread to the next ones: the picture's own detail and shading.",
  ordered: "Each pixel the two allowed colors that mix closest, in a pattern lined up with the picture (as the fills are).",
};

export interface DitherPopover {
  width: number;
  /** The pop-up button's label and title. */
  label: string;
  title: string;
  heading: string;
  /** The methods, grouped as listed. */
  methods: readonly PieceMethod[];
  /** Percent; null when the method has no amount. */
  amount: { min: number; max: number; step: number; value: number; title: string } | null;
  simplify: { min: number; max: number; value: number; title: string } | null;
  hint: string;
}

/** The own-colour dither popover (the Image stamp's, and the Move tool's for a pasted picture). */
export function ditherPopover(method: string, amount: number, simplify: number, title = "How its colors become the allowed ones"): DitherPopover {
  const kind = methodKind(method);
  const hand = kind === "hand";
  return {
    width: 300,
    label: `Dither: ${method === "nearest" ? "none" : methodLabel(method)}`,
    title,
    heading: "Its colors",
    methods: PIECE_METHODS,
    amount:
      hand || kind === "diffusion"
        ? {
            min: 0,
            max: hand ? 200 : 100,
            step: 5,
            value: Math.round((Number.isFinite(amount) ? amount : 1) * 100),
            title: hand
              ? "How readily an area is dithered instead of flat: less is flatter, more dithers more of the in-between tones (the converter's Strength)"
              : "How much of each pixel's error goes on to its neighbors: less is cleaner, more is smoother",
          }
        : null,
    simplify: hand
      ? {
          min: 0,
          max: 1,
          value: Number.isFinite(simplify) ? simplify : 0.5,
          title:
            "How much of the picture's fine texture is smoothed away first, within each area and not across its edges: higher gives larger flat areas; 0 for pixel art",
        }
      : null,
    hint: `${HINTS[kind]} The cell limits are then kept as by any paint (the Cells option).`,
  };
}
