// The lists of ramps the widgets offer: the "Ramps…" chooser of ramps to load, the shade-ramp
// choice of the shading tools, and the rows of the Ramps window.

import type { Rgb } from "../../engine/settings";
import { AUTO_RAMP, ReadyRamps } from "./catalogue";
import { autoRamp, keepAllowed, LIGHTNESS_CHOICE, lightness, normaliseRamp } from "./ramps";
import type { SavedRampMap } from "./saved_ramps";

export const AUTO_TITLE = "From the primary to the secondary color through the colors between them";
export const SAVED_PREFIX = "saved:";

export interface RampChoice {
  value: string;
  label: string;
  title?: string;
  colors: number[];
}

/** What the lists are made from besides the saved ramps. */
export interface RampSources {
  primary: number;
  secondary: number;
  palette: readonly Rgb[];
  allowed: readonly boolean[] | undefined;
}

/** "Ramps…": the ready-made ramps, the automatic one between the paint colours, then the saved ones. */
export function loadChoices(s: RampSources, saved: SavedRampMap): RampChoice[] {
  return [
    ...ReadyRamps.map((r) =>
      r.colors
        ? { value: r.name, label: r.name, colors: [...r.colors] }
        : { value: r.name, label: r.name, title: AUTO_TITLE, colors: autoRamp(s.primary, s.secondary, s.palette, s.allowed) },
    ),
    ...Object.entries(saved).map(([name, colors]) => ({ value: `${SAVED_PREFIX}${name}`, label: `★ ${name}`, colors: [...colors] })),
  ];
}

/** What a "Ramps…" pick hands its owner: a copy of the colours, the name, and whether it is a saved one. */
export function pickedRamp(value: string, choices: readonly RampChoice[]): { colors: number[]; name: string; saved: boolean } | null {
  const choice = choices.find((c) => c.value === value);
  if (!choice) return null;
  const saved = value.startsWith(SAVED_PREFIX);
  return { colors: [...choice.colors], name: saved ? value.slice(SAVED_PREFIX.length) : value, saved };
}

const isReadyName = (name: string) => ReadyRamps.some((r) => r.name === name);

/** Whose colour the automatic shade ramp follows: the Fill and Light tools each pixel's, the Pencil a stroke's first. */
export type ShadeWho = "each pixel's own color" | "the color a stroke starts on";

export interface ShadeChoice {
  title: string;
  /** The stored choice, or the automatic one when it is no longer offered. */
  value: string;
  choices: RampChoice[];
}

/** The shade-ramp choice ("Ramp"), each ramp's strip normalised and kept to the allowed colours. */
export function shadeRampChoice(stored: string, who: ShadeWho, palette: readonly Rgb[], allowed: readonly boolean[] | undefined, saved: SavedRampMap): ShadeChoice {
  const light = lightness(palette);
  const shown = (ramp: readonly number[]) => keepAllowed(normaliseRamp(ramp, light), allowed);
  const choices: RampChoice[] = [
    { value: "", label: "Auto: its own family", title: "The classic C64 ramp of the color a stroke starts on (a shade fill: each pixel's own)", colors: [] },
    { value: LIGHTNESS_CHOICE, label: "All 16 by lightness", title: "Every color, darkest to lightest as the palette shows them", colors: shown(Array.from({ length: 16 }, (_, c) => c)) },
    ...ReadyRamps.filter((r) => r.colors && r.name !== "All 16 by brightness").map((r) => ({ value: r.name, label: r.name, colors: shown(r.colors!) })),
    ...Object.entries(saved)
      .filter(([name]) => !isReadyName(name))
      .map(([name, colors]) => ({ value: name, label: `★ ${name}`, title: "Your own, saved in a gradient editor or the Ramps window", colors: shown(colors) })),
  ];
  return {
    title:
      `The colors shading steps through, darkest to lightest. Auto: the classic C64 ramp of ${who} (grays, blues, purple, reds, browns to yellow, greens). ` +
      "A color not on the ramp joins it first, at its nearest step that way. Keeping the cell limits, a step goes on to the next color that way its cell can take.",
    value: choices.some((c) => c.value === stored) ? stored : "",
    choices,
  };
}

export interface WindowRow {
  /** The name shown: "Primary → secondary" for the automatic ramp, "★ {name}" for a saved one. */
  label: string;
  name: string;
  saved: boolean;
  auto: boolean;
  colors: number[];
}

/** The Ramps window's list: every ready-made ramp (the automatic one between the paint colours), then the saved ones. */
export function windowRows(s: RampSources, saved: SavedRampMap): WindowRow[] {
  return [
    ...ReadyRamps.map((r) =>
      r.colors
        ? { label: r.name, name: r.name, saved: false, auto: false, colors: [...r.colors] }
        : { label: "Primary → secondary", name: AUTO_RAMP, saved: false, auto: true, colors: autoRamp(s.primary, s.secondary, s.palette, s.allowed) },
    ),
    ...Object.entries(saved).map(([name, colors]) => ({ label: `★ ${name}`, name, saved: true, auto: false, colors: [...colors] })),
  ];
}

/** A row's name button's title. */
export function rowTitle(row: WindowRow): string {
  const name = row.auto ? `${row.label}: from the primary color to the secondary through the colors between them (it follows them)` : row.label;
  return `${name}\nClick: edit ${row.saved ? "it" : "a copy of it"} below`;
}
