// The option rows of the Fill, Gradient, Light and Replace color tools as data for the options bar:
// the fill-style chooser, what a click fills, the light's options, and the live gradient's Reverse,
// Apply, Cancel and hint.

import type { Rgb } from "../engine/settings";
import { fillChooser } from "../paint/fills/fill_chooser";
import { defaultFillStyle, isGradient } from "../paint/fills/fill_style";
import { lightOptions } from "../paint/light";
import type { ToolOptions } from "../paint/tool_state";
import { FillDithers } from "../patterns/fill_dithers";
import { readoutText, type Readout } from "./live_gradient";
import { shadeRampRow, type OptionRow } from "./pencil_options";

/** What the rows depend on besides the options. */
export interface FillRowsEnv {
  sketch: boolean;
  primary: number;
  secondary: number;
  palette: readonly Rgb[];
  allowed?: readonly boolean[];
  savedRamps?: Readonly<Record<string, readonly number[]>>;
  /** The live gradient's readout, when the tool has one live. */
  readout: Readout | null;
}

const REGIONS = [
  { value: "contig", label: "The area clicked", title: "The area of one color clicked (in the selection)" },
  { value: "color", label: "That color everywhere", title: "Every pixel of the color clicked (in the selection)" },
  { value: "all", label: "The selection", title: "The selection, or the whole picture when nothing is selected" },
];

function regionRow(key: "fillRegion" | "gradRegion" | "lightRegion", value: string, what: string): OptionRow {
  return {
    kind: "choice",
    key,
    label: "Fills",
    title: `${what}: the area clicked, every pixel of that color, or the selection (the whole picture when nothing is selected)`,
    value,
    choices: REGIONS.map((r) => ({ ...r, disabled: null })),
    list: true,
  };
}

const cells: OptionRow[] = [
  { kind: "shared", id: "cells", disabled: null },
  { kind: "shared", id: "wholeCells", disabled: null },
];

const colorsOf = (env: FillRowsEnv, reverse: boolean) => ({
  paint: env.primary, other: env.secondary, palette: env.palette, allowed: env.allowed, reverse,
});

const GRADIENT_LIVE_TITLE =
  "Drag an end to move it (Shift: whole 15° angles; Ctrl: a new line from there) · drag the line to move it · drag elsewhere in its area to draw it again · the colors, the ramp and Fills show at once · Enter or Apply puts it in, Esc or Cancel drops it";
const GRADIENT_IDLE_TITLE =
  "Press where the gradient starts and drag to where it ends (Shift: whole 15° angles); a click places it at its angle. Then drag its ends to adjust it.";
const NO_GRADIENT = "Draw a gradient first: drag where it goes";

/** Reverse, Apply, Cancel and the hint of a live gradient, shown by the Gradient and the Fill tools. */
function liveGradientRows(o: ToolOptions, env: FillRowsEnv): OptionRow[] {
  const r = env.readout;
  return [
    {
      kind: "check",
      key: "gradReverse",
      label: "Reverse",
      title: "Reverse: the ramp's other end first (the right button reverses one gradient too)",
      value: o.gradReverse,
      disabled: null,
    },
    { kind: "button", id: "applyLive", label: "Apply", title: "Apply: put the gradient in (Enter, or a click outside what it fills)", disabled: r ? null : NO_GRADIENT },
    { kind: "button", id: "cancelLive", label: "Cancel", title: "Cancel: drop the gradient (Esc)", disabled: r ? null : NO_GRADIENT },
    r
      ? { kind: "text", label: `${readoutText(r)} · Enter applies`, title: GRADIENT_LIVE_TITLE }
      : { kind: "text", label: "Drag where the gradient goes", title: GRADIENT_IDLE_TITLE },
  ];
}

export function fillOptionRows(o: ToolOptions, env: FillRowsEnv): OptionRow[] {
  const style = o.fills.fill ?? defaultFillStyle("fill");
  const chooser = fillChooser("fill", style, { sketch: env.sketch, colors: colorsOf(env, o.gradReverse) });
  if (style.kind === "shade") chooser.title = "What it paints: Shade steps the colors there, the left button lighter, the right darker";
  const rows: OptionRow[] = [{ kind: "fill", owner: "fill", chooser }];
  if (style.kind === "shade") rows.push(shadeRampRow(o, env, "each pixel's own color"));
  rows.push(regionRow("fillRegion", o.fillRegion, "What a click fills"), ...cells);
  if (isGradient(style.kind)) rows.push(...liveGradientRows(o, env));
  return rows;
}

export function gradientOptionRows(o: ToolOptions, env: FillRowsEnv): OptionRow[] {
  const style = o.fills.gradient ?? defaultFillStyle("gradient");
  const chooser = fillChooser("gradient", style, {
    sketch: env.sketch, colors: colorsOf(env, o.gradReverse), group: "The gradient: its kind, and its colors and settings",
  });
  chooser.title = chooser.group;
  return [
    { kind: "fill", owner: "gradient", chooser },
    regionRow("gradRegion", o.gradRegion, "What the gradient fills: a change shows at once on a live one"),
    ...cells,
    ...liveGradientRows(o, env),
  ];
}

export function replaceOptionRows(): OptionRow[] {
  return [{ kind: "shared", id: "cells", disabled: null }];
}

const SUN_HEIGHT_TITLE =
  "How high the sun is, in degrees: low, slopes turned toward it go lighter and those turned a little away go dark; high, the light falls from above: the tops stay as they are and the slopes darken toward the edges";
const LAMP_HEIGHT_TITLE =
  "How high the lamp hangs: the angle up to it from the end of its reach, at the height of the surface's highest point. Low, slopes turned toward it light up more and those turned away darken more; high, it lights more evenly";
const NO_LIGHT = "Place a light first: drag from where it is toward what it lights";
const LIGHT_IDLE_TITLE =
  "Press where the light is and drag toward what it lights (a sun: the longer the line, the lower the sun; Shift: whole 15° angles; the right button: darkness instead of light); a click places a sun at its angle and height, a lamp where you click. Then drag its ends to adjust it.";

/** The light's hint while one is live, and its title. */
export function lightHint(r: Readout, sun: boolean): { label: string; title: string } {
  const label =
    r.reason === "flat" ? "Flat in a sun: no change (choose Round or Bevel)"
    : r.reason === "empty" ? "Nothing to light: end the line in the selection"
    : r.reason ? `${readoutText(r)} · changes nothing`
    : sun ? readoutText(r)
    : `${readoutText(r)} · Enter applies`;
  const how = sun ? "drag either end to turn the light, longer for a lower sun, shorter for a higher one" : "drag the lamp to move it, the other end to set its reach";
  const title =
    `${how.charAt(0).toUpperCase()}${how.slice(1)} (Shift: whole 15° angles${sun ? " and 5° heights" : ""}; Ctrl: a new line from there) · ` +
    "drag the line to move it · drag elsewhere to place it again · the options show at once · Enter or Apply puts it in, Esc or Cancel drops it";
  return { label, title };
}

export function lightOptionRows(o: ToolOptions, env: FillRowsEnv): OptionRow[] {
  const l = lightOptions(o.light);
  const sun = l.source === "sun";
  const choice = (value: string, label: string, title: string) => ({ value, label, title, disabled: null });
  const rows: OptionRow[] = [
    {
      kind: "choice",
      key: "light.source",
      title: "",
      value: l.source,
      choices: [
        choice("sun", "Sun", "A light from far away, from one direction: the line says which way it shines, and how long it is how high the sun is (as a shadow: longer, lower)"),
        choice("lamp", "Lamp", "A light at a place: the line goes from the lamp to as far as it reaches, the light fading over it"),
      ],
    },
    {
      kind: "number",
      key: sun ? "light.sunHeight" : "light.lampHeight",
      label: "Height",
      title: sun ? SUN_HEIGHT_TITLE : LAMP_HEIGHT_TITLE,
      value: Math.round(sun ? l.sunHeight : l.lampHeight),
      min: 10,
      max: 80,
      by5: true,
    },
    {
      kind: "choice",
      key: "light.surface",
      title: "The surface the light falls on",
      value: l.surface,
      choices: [
        choice("round", "Round", "The area rises from its edge in a curve, as a ball or a cushion: lit on the side toward the light"),
        choice("bevel", "Bevel", "The area rises from its edge in a straight slope, flat on top: a bevel lit on the side toward the light"),
        choice("flat", "Flat", "The area lies flat: only a lamp changes it (lighter near it)"),
      ],
    },
  ];
  if (l.surface !== "flat") {
    rows.push({
      kind: "check", key: "light.whole", label: "Whole", value: l.whole, disabled: null,
      title: "The surface rises over the whole area, to its middle (else: as far in as Width, flat inside)",
    });
    if (!l.whole) {
      rows.push({ kind: "number", key: "light.width", label: "Width", title: "How far in from the area's edge the surface rises, in pixels", value: l.width, min: 1, max: 64 });
    }
  }
  rows.push(
    { kind: "number", key: "light.strength", label: "Strength", title: "The most steps a pixel goes along its shading ramp, lighter or darker", value: l.strength, min: 1, max: 4 },
    {
      kind: "check", key: "light.shadows", label: "Shadows", value: l.shadows, disabled: null, more: true,
      title: "The side turned away from the light goes darker (with a lamp, the outer half of its reach and past it); off: the light only lightens",
    },
    {
      kind: "check", key: "light.reverse", label: "Darkness", value: l.reverse, disabled: null, more: true,
      title: "Darkness: the light the other way round, darker where it falls and lighter away from it (the right button turns one light round too)",
    },
    { ...shadeRampRow(o, env, "each pixel's own color"), more: true },
    {
      kind: "choice",
      more: true,
      key: "light.dither",
      title: "The dither between whole steps",
      value: l.dither,
      choices: [
        { value: "none", label: "None (bands)", title: "The dither between whole steps", disabled: null },
        ...FillDithers.map((d) => ({ value: d.value, label: d.label, title: d.title, disabled: null })),
      ],
      list: true,
    },
    { ...regionRow("lightRegion", o.lightRegion, "What the light falls on: a change shows at once on a live one"), more: true },
    { kind: "shared", id: "cells", disabled: null, more: true },
  );
  const r = env.readout;
  rows.push(
    { kind: "button", id: "applyLive", label: "Apply", title: "Apply: put the light in (Enter, or a click outside what it lights)", disabled: r ? null : NO_LIGHT },
    { kind: "button", id: "cancelLive", label: "Cancel", title: "Cancel: drop the light (Esc)", disabled: r ? null : NO_LIGHT },
    r ? { kind: "text", ...lightHint(r, sun) } : { kind: "text", label: "Drag from the light toward what it lights", title: LIGHT_IDLE_TITLE },
  );
  return rows;
}
