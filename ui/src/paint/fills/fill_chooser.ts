// The fill-style chooser each filling tool shows in its option row, as data for the options bar:
// what it lists for that tool, which choices wait, what sits beside it, and what choosing does.

import type { ToolStateStore } from "../tool_state";
import { paintRamp, type FillEnv } from "./fill_color";
import { defaultFillStyle, isGradient, type FillKind, type FillOwner, type FillStyle, type PatternTile } from "./fill_style";

export const FILL_STYLE_TITLE = "What it paints: the fill style (each tool has its own)";
export const FILL_GROUP_TITLE = "The fill style (each tool has its own)";
export const SKETCH_SHADE = "Shade steps the picture’s own colors: not on the sketch layer";
export const PRIMARY_CHIP_TITLE = "The primary color (right button: the secondary)";

export interface FillChoice {
  value: FillKind;
  label: string;
  /** Why it can't be chosen now, or null. */
  disabled: string | null;
}

/** What sits beside the choice: the primary's chip, the kind's editor button, or the gradient's ramp strip. */
export type FillBeside =
  | { kind: "chip"; color: number; title: string }
  | { kind: "editor"; of: "pattern" | "tile" | "dither" | "generated" }
  | { kind: "strip"; ramp: number[]; w: 96; h: 14; title: "Edit the gradient" }
  | null;

export interface FillChooser {
  label: "Fill style";
  title: string;
  /** The title of the group the choice sits in. */
  group: string;
  value: FillKind;
  choices: FillChoice[];
  beside: FillBeside;
}

export interface FillChooserEnv {
  /** The tool draws on the sketch layer. */
  sketch: boolean;
  /** A title of the tool's own for the group. */
  group?: string;
  /** The paint colours, palette and direction the strip shows the ramp with. */
  colors: Pick<FillEnv, "paint" | "other" | "palette" | "allowed" | "reverse">;
}

const GRADIENTS: readonly [FillKind, string][] = [
  ["linear", "Linear"],
  ["radial", "Radial"],
  ["diamond", "Diamond"],
  ["conical", "Conical"],
  ["edge", "Edge (glow, shadow)"],
];

/** The gradient's label as other tools list it: "Edge gradient (glow, shadow)". */
const withGradient = (label: string) => label.replace(/^(\w+)/, "$1 gradient");

function choicesOf(owner: FillOwner | string, env: FillChooserEnv): FillChoice[] {
  if (owner === "gradient") return GRADIENTS.map(([value, label]) => ({ value, label, disabled: null }));
  const choice = (value: FillKind, label: string, disabled: string | null = null): FillChoice => ({ value, label, disabled });
  return [
    choice("solid", "Primary color"),
    choice("pattern", "Pattern"),
    choice("tile", "Pattern in its own colors"),
    choice("dither", "Dither mix"),
    // The Fill tool hands its gradients to the Gradient tool.
    ...GRADIENTS.map(([value, label]) => choice(value, owner === "fill" ? `${withGradient(label)} (Gradient tool)` : withGradient(label))),
    choice("generated", "Generated (maze, bricks…)"),
    ...(owner === "fill" || owner === "shapes" ? [choice("shade", "Shade", env.sketch ? SKETCH_SHADE : null)] : []),
  ];
}

function besideOf(style: FillStyle, env: FillChooserEnv): FillBeside {
  const kind = style.kind;
  if (kind === "solid") return { kind: "chip", color: env.colors.paint, title: PRIMARY_CHIP_TITLE };
  if (kind === "pattern" || kind === "tile" || kind === "dither" || kind === "generated") return { kind: "editor", of: kind };
  if (isGradient(kind)) return { kind: "strip", ramp: paintRamp(style, env.colors), w: 96, h: 14, title: "Edit the gradient" };
  return null;
}

/** The chooser of the owner's fill style. */
export function fillChooser(owner: FillOwner | string, style: FillStyle, env: FillChooserEnv): FillChooser {
  const choices = choicesOf(owner, env);
  // A stored kind the tool doesn't list shows as its first choice.
  const value = choices.some((c) => c.value === style.kind) ? style.kind : choices[0]!.value;
  return {
    label: "Fill style",
    title: FILL_STYLE_TITLE,
    group: env.group ?? FILL_GROUP_TITLE,
    value,
    choices,
    beside: besideOf(value === style.kind ? style : { ...style, kind: value }, env),
  };
}

/**
 * Choosing a kind in the owner's chooser: it becomes the owner's kind; in the Fill tool a gradient
 * becomes the Gradient tool's kind instead, which takes the Fill tool's region and the tool.
 * A choice the chooser holds disabled, or a Gradient tool that can't be taken, does nothing; gives
 * whether anything changed. "Pattern in its own colors" with no tile yet takes `firstTile` (the most
 * recent of My patterns, lined up) when there is one.
 */
export function chooseFillKind(
  tools: Pick<ToolStateStore, "get" | "setFill" | "setOptions" | "setTool">,
  owner: FillOwner | string,
  chooser: Pick<FillChooser, "choices">,
  kind: string,
  firstTile: () => PatternTile | null = () => null,
): boolean {
  const choice = chooser.choices.find((c) => c.value === kind);
  if (!choice || choice.disabled) return false;
  if (owner === "fill" && isGradient(choice.value)) {
    // The region is the Fill tool's, read before the tool changes.
    const region = tools.get().fillRegion;
    if (tools.setTool("gradient") !== null) return false;
    tools.setFill("gradient", { kind: choice.value });
    tools.setOptions({ gradRegion: region });
    return true;
  }
  tools.setFill(owner, { kind: choice.value, ...tileWhenEmpty(tools, owner, choice.value, firstTile) });
  return true;
}

/** The tile a style takes on becoming "tile" while its own is empty. */
export function tileWhenEmpty(
  tools: Pick<ToolStateStore, "get">,
  owner: string,
  kind: string,
  firstTile: () => PatternTile | null,
): { tile?: PatternTile } {
  if (kind !== "tile") return {};
  const style = tools.get().fills[owner] ?? defaultFillStyle(owner);
  if (style.tile.w > 0) return {};
  const tile = firstTile();
  return tile ? { tile } : {};
}
