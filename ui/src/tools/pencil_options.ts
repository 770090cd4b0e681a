// The Pencil's and the Eraser's option rows as data, for the options bar to draw: which controls
// show, their labels and titles, and why one is disabled; and what choosing one of the Pencil's
// own choices does.

import { stepLevel } from "../paint/fills/fill_color";
import { defaultFillStyle, type FillKind, type PatternTile } from "../paint/fills/fill_style";
import { shadeRampChoice, type ShadeWho } from "../paint/ramps/ramp_choices";
import type { Rgb } from "../engine/settings";
import { tileWhenEmpty, type FillChooser } from "../paint/fills/fill_chooser";
import type { ToolOptions, ToolStateStore } from "../paint/tool_state";
import { FillDithers } from "../patterns/fill_dithers";

export interface OptionChoice {
  value: string;
  label: string;
  title: string;
  /** Why the choice can't be taken now, or null. */
  disabled: string | null;
  /** The colours it stands for (a ramp), shown as a strip. */
  colors?: number[];
}

/**
 * One control of a tool's options. `more` marks the rarer ones, which fold into the bar's "More"
 * pop-up so that a tool's options keep to two rows in a narrow window.
 */
export type OptionRow = OptionControl & { more?: true };

type OptionControl =
  | {
      kind: "choice";
      key: OptionKey | "paints" | "round" | "softDither";
      /** Its name shown before it, when it has one. */
      label?: string;
      title: string;
      value: string;
      choices: OptionChoice[];
      /** Too many to show side by side, or too wide: a drop-down list. */
      list?: true;
    }
  | { kind: "check"; key: OptionKey; label: string; title: string; value: boolean; disabled: string | null }
  | { kind: "range"; key: OptionKey; label: string; title: string; value: number; min: number; max: number; reset: number; readout: string }
  /** A number with − and + buttons; `by5` moves them to the next multiple of 5. */
  | { kind: "number"; key: OptionKey; label: string; title: string; value: number; min: number; max: number; by5?: true }
  | { kind: "button"; id: string; label: string; title: string; disabled: string | null }
  | { kind: "text"; label: string; title?: string }
  /** A tool's fill-style chooser. */
  | { kind: "fill"; owner: string; chooser: FillChooser }
  /** A control of its own Part: the brush size, the mirror, the cell-limit mode, whole cells. */
  | { kind: "shared"; id: "size" | "mirror" | "cells" | "wholeCells"; disabled: string | null };

/** An option of the tool state, or one of the light's options ("light.source"). */
export type OptionKey = keyof ToolOptions | `light.${string}`;

/** Sets an option a row names. */
export function setToolOption(tools: Pick<ToolStateStore, "get" | "setOptions">, key: string, value: unknown): void {
  if (key.startsWith("light.")) tools.setOptions({ light: { ...tools.get().light, [key.slice(6)]: value } });
  else tools.setOptions({ [key]: value } as Partial<ToolOptions>);
}

/** What the rows depend on besides the options. */
export interface PencilEnv {
  format: string;
  sketch: boolean;
  /** The custom brush's size, when one is in use. */
  custom: { w: number; h: number } | null;
  /** The format has cell limits. */
  hasRule: boolean;
  /** A selection or a floating piece exists. */
  hasSelection: boolean;
  /** The brush is round (the brush state's flag). */
  round: boolean;
  /** The saved ramps, for the shade mode's ramp choice. */
  savedRamps?: Readonly<Record<string, readonly number[]>>;
  /** The palette and the allowed colours, for the ramps' strips as shading uses them. */
  palette?: readonly Rgb[];
  allowed?: readonly boolean[];
}

const FLI_SNAP: Record<string, string> = {
  hiresfli: "2 × 2 pixels at x 0-23, 4 × 2 beyond",
  koalafli: "1 × 2 pixels at x 0-11, 2 × 2 beyond",
};

export const WHOLE_CELLS_ON = "Whole cells is on: the brush fills whole cells (Shift+W turns it off)";

/** The Sprite pixels check of the FLI-with-sprites formats (null elsewhere); `reason` says why it is off. */
export function spritePixelsRow(format: string, value: boolean, reason: string | null, whole: boolean): OptionRow | null {
  if (!FLI_SNAP[format]) return null;
  const title = spriteSnapTitle(format);
  return {
    kind: "check",
    key: "spriteSnap",
    label: "Sprite pixels",
    title: reason && !whole ? `${title}\n(${reason})` : title,
    value: value && !whole,
    disabled: reason,
    more: true,
  };
}

function spriteSnapTitle(format: string): string {
  return (
    "Sprite pixels: painting one of the sprite’s colors there (its band’s three; not one the cell shows anyway, such as the background) " +
    `fills the sprite’s whole pixel (${FLI_SNAP[format] ?? ""}), so the color shows as the sprite’s and costs no cell color; ` +
    "erasing such a pixel takes it all away. Other colors paint pixel by pixel."
  );
}

function modeRow(o: ToolOptions, env: PencilEnv): OptionRow {
  const sketchShade = "Shade steps the picture’s own colors along a ramp: not on the sketch layer (S draws on the picture again)";
  const sketchCells = "Cell color changes the picture’s own colors: not on the sketch layer (S draws on the picture again)";
  return {
    kind: "choice",
    key: "pencilMode",
    title: "",
    value: o.pencilMode,
    choices: [
      { value: "draw", label: "Draw", title: "Paint with the brush", disabled: null },
      {
        value: "shade",
        label: "Shade",
        title: "Each pass a step along a ramp: left button lighter, right button darker; a pixel steps once a stroke",
        disabled: env.sketch ? sketchShade : null,
      },
      {
        value: "spray",
        label: "Spray",
        title: "The airbrush: pixels at random within the brush while the button is down, in what the brush paints",
        disabled: null,
      },
      {
        value: "cells",
        label: "Cell color",
        title:
          "Press on a color and drag: in every cell the brush passes over, the pixels of that color take the primary color (right button: the secondary); " +
          "the other pixels stay, so the detail keeps its shape. The brush is sized in cells (FLI: the 8-line character)",
        disabled: env.sketch ? sketchCells : null,
      },
    ],
  };
}

function paintsRow(o: ToolOptions): OptionRow {
  const kind = String(o.fills.pencil?.kind ?? "pattern");
  const shown = !o.pencilPattern ? "primary" : ["dither", "generated", "tile"].includes(kind) ? kind : "pattern";
  const choice = (value: string, label: string, disabled: string | null = null): OptionChoice => ({ value, label, title: "", disabled });
  return {
    kind: "choice",
    key: "paints",
    title:
      "What the brush paints: the primary color (right button: the secondary); a pattern of the two; a pattern in its own colors " +
      "(picked up from the selection; the right button erases); or the dither brush, a mix of the two at a level (Shift+[ and Shift+]: a level less or more)",
    value: shown,
    choices: [
      choice("primary", "Primary color"),
      choice("pattern", "Pattern"),
      choice("tile", "Pattern in its own colors"),
      choice("dither", "Dither mix"),
      choice("generated", "Generated (maze, bricks…)"),
    ],
    list: true,
  };
}

/** The soft edge's dither: the pencil fill's, while the pencil doesn't paint a dither mix. */
function softDitherRow(o: ToolOptions): OptionRow {
  const fill = o.fills.pencil ?? defaultFillStyle("pencil");
  return {
    kind: "choice",
    key: "softDither",
    title: "The soft edge's dither",
    value: fill.dither === "none" ? "bayer4" : fill.dither,
    choices: FillDithers.map((d) => ({ value: d.value, label: d.label, title: d.title, disabled: null })),
    list: true,
  };
}

/** The ramp the shade mode steps along: the colour's own family, the lightness order, a ready-made or a saved ramp. */
export function shadeRampRow(o: ToolOptions, env: Pick<PencilEnv, "palette" | "allowed" | "savedRamps">, what: ShadeWho = "the color a stroke starts on"): OptionRow {
  const shade = shadeRampChoice(o.shadeRamp, what, env.palette ?? [], env.allowed, env.savedRamps ?? {});
  return {
    kind: "choice",
    key: "shadeRamp",
    title: shade.title,
    value: shade.value,
    choices: shade.choices.map((c) => ({ value: c.value, label: c.label, title: c.title ?? "", disabled: null, ...(c.colors.length > 0 ? { colors: c.colors } : {}) })),
    list: true,
  };
}

const PAINTS_KINDS: Readonly<Record<string, FillKind>> = { pattern: "pattern", tile: "tile", dither: "dither", generated: "generated" };

/**
 * What choosing one of the Pencil's own choices does: "Paints" turns the fill style on (with its
 * kind) or off, "softDither" sets the pencil fill's dither. Gives false for the other keys, which
 * are options of their own.
 */
export function choosePencilOption(
  tools: Pick<ToolStateStore, "get" | "setOptions" | "setFill">,
  key: string,
  value: string,
  firstTile: () => PatternTile | null = () => null,
): boolean {
  if (key === "paints") {
    const kind = PAINTS_KINDS[value];
    if (!kind) tools.setOptions({ pencilPattern: false });
    else {
      tools.setFill("pencil", { kind, ...tileWhenEmpty(tools, "pencil", kind, firstTile) });
      tools.setOptions({ pencilPattern: true });
    }
    return true;
  }
  if (key === "softDither") {
    tools.setFill("pencil", { dither: value });
    return true;
  }
  return false;
}

function brushRows(o: ToolOptions, env: PencilEnv, eraser: boolean): OptionRow[] {
  const rows: OptionRow[] = [{ kind: "shared", id: "size", disabled: null }];
  const mode = eraser ? "erase" : o.pencilMode;
  const whole = o.wholeCells && env.hasRule && mode !== "spray" && !env.custom;
  if (mode !== "spray" && !(o.soft && o.brush > 2 && !whole)) {
    rows.push({
      kind: "choice",
      key: "round",
      title: "",
      value: env.round && o.brush >= 3 ? "round" : "square",
      choices: [
        { value: "square", label: "Square", title: "A square brush (in the format’s pixels: on wide pixels twice the lines, square on the screen)", disabled: null },
        {
          value: "round",
          label: "Round",
          title: o.brush < 3 ? "A round brush with hard edges: sizes 3 and up" : "A round brush with hard edges (a 3 is a plus)",
          disabled: o.brush < 3 ? "A round brush with hard edges: sizes 3 and up" : null,
        },
      ],
    });
  }
  if (mode !== "spray" && mode !== "cells") {
    rows.push({
      kind: "check",
      key: "soft",
      label: "Soft",
      title: "A round brush with soft edges, dithered: the paint thins out toward its edge (sizes 3 and up)",
      value: o.soft,
      disabled: whole ? WHOLE_CELLS_ON : null,
    });
    const mixing = !eraser && o.pencilPattern && o.fills.pencil?.kind === "dither";
    if (o.soft && !whole && !mixing) rows.push(softDitherRow(o));
  }
  if (mode === "draw") {
    rows.push({
      kind: "check",
      key: "pixelPerfect",
      label: "Pixel-perfect",
      title: `Pixel-perfect: a size 1 stroke leaves out the corner pixels freehand drawing makes, so its lines are one pixel thin${o.brush > 1 ? " (size 1 only)" : ""}`,
      value: o.pixelPerfect,
      disabled: whole ? WHOLE_CELLS_ON : o.brush > 1 ? "(size 1 only)" : null,
      more: true,
    });
  }
  if (!env.sketch) {
    const reason =
      mode === "shade" ? "Shade steps each pixel’s own color: it doesn’t snap"
      : mode === "cells" ? "Cell color changes whole cells: it doesn’t snap"
      : !eraser && o.pencilPattern ? "A pattern, a mix or a generated fill paints pixel by pixel: only one color snaps"
      : whole ? WHOLE_CELLS_ON
      : null;
    const snapRow = spritePixelsRow(env.format, o.spriteSnap, reason, whole);
    if (snapRow) rows.push(snapRow);
  }
  return rows;
}

/** The Pencil's option rows. */
export function pencilOptionRows(o: ToolOptions, env: PencilEnv): OptionRow[] {
  const rows: OptionRow[] = [modeRow(o, env)];
  if (o.pencilMode === "shade" && !env.sketch) rows.push(shadeRampRow(o, env));
  if (o.pencilMode === "spray") {
    rows.push({
      kind: "range",
      key: "sprayFlow",
      label: "Flow",
      title: "How fast the airbrush puts pixels down: a share of the brush's area a second (double-click: 30%)",
      value: o.sprayFlow,
      min: 1,
      max: 100,
      reset: 30,
      readout: `${o.sprayFlow}%`,
    });
  }
  if (env.custom && o.pencilMode === "draw") {
    rows.push(
      { kind: "text", label: `Brush ${env.custom.w} × ${env.custom.h}` },
      { kind: "button", id: "flipH", label: "⇆", title: "Flip the brush left ↔ right (Shift+H)", disabled: null },
      { kind: "button", id: "flipV", label: "⇅", title: "Flip the brush top ↕ bottom (Shift+V)", disabled: null },
      {
        kind: "button",
        id: "rotate",
        label: "↻",
        title: "Turn the brush 90° clockwise (Shift+R), in the format's own pixels as the selection's Rotate does: nothing is lost, but on wide pixels it comes out stretched",
        disabled: null,
      },
      {
        kind: "check",
        key: "secondaryClear",
        label: "Secondary clear",
        title: "The secondary color is clear too, as Deluxe Paint's background color is: the brush paints only its other colors",
        value: o.secondaryClear,
        disabled: null,
      },
      { kind: "button", id: "usualBrush", label: "Usual brush", title: "Back to the usual brush (square, round or soft)", disabled: null },
    );
  } else {
    rows.push(...brushRows(o, env, false));
  }
  rows.push({ kind: "shared", id: "mirror", disabled: null, more: true });
  if (o.pencilMode !== "shade" && o.pencilMode !== "cells" && !env.custom) rows.push(paintsRow(o));
  if (!env.sketch) {
    rows.push({ kind: "shared", id: "cells", disabled: null, more: true });
    const whyNotWhole =
      o.pencilMode === "cells" ? "Cell color always changes whole cells"
      : env.custom ? "A brush picked up from the selection paints its own pixels: not whole cells"
      : o.pencilMode === "shade" ? "Shade steps each pixel along its ramp: not whole cells (the Fill tool’s Shade steps whole cells)"
      : o.pencilMode === "spray" ? "Spray puts pixels down at random: not whole cells"
      : null;
    rows.push({ kind: "shared", id: "wholeCells", disabled: whyNotWhole, more: true });
  }
  if (o.pencilMode === "draw" && !env.custom) {
    rows.push({
      kind: "button",
      id: "brushFromSelection",
      label: "Brush from selection",
      title: env.hasSelection ? "Use the selected pixels as the brush (Ctrl+B)" : "Select pixels first, then use them as the brush (Ctrl+B)",
      disabled: env.hasSelection ? null : "Select pixels first, then use them as the brush (Ctrl+B)",
      more: true,
    });
  }
  return rows;
}

/** The Eraser's option rows. */
export function eraserOptionRows(o: ToolOptions, env: PencilEnv): OptionRow[] {
  const rows = brushRows(o, { ...env, custom: null }, true);
  rows.push({ kind: "shared", id: "mirror", disabled: null });
  if (!env.sketch) rows.push({ kind: "shared", id: "wholeCells", disabled: null });
  return rows;
}

/** Shift+[ and Shift+] as the key texts give them (the shifted characters on most layouts). */
export const MIX_STEPS: Readonly<Record<string, number>> = { "{": -1, "}": 1, "Shift+[": -1, "Shift+]": 1 };

/** Shift+[ and Shift+]: the pencil's dither mix a level less or more; false when it paints no mix. */
export function stepPencilMix(tools: Pick<ToolStateStore, "get" | "setFill">, steps: number): boolean {
  const o = tools.get();
  const fill = o.fills.pencil;
  if (!o.pencilPattern || fill?.kind !== "dither") return false;
  tools.setFill("pencil", { level: stepLevel(fill, steps) });
  return true;
}
