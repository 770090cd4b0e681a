// The groups a preset keeps, in the order in which they are always listed, and how a list of them
// reads in the panel's texts.

import type { PresetGroup } from "../engine/document";
import type { PresetInfo } from "../engine/shell";

export interface PresetGroupInfo {
  id: PresetGroup;
  name: string;
  title: string;
  /** Whether a new preset holds it at first. */
  byDefault: boolean;
}

export const PRESET_GROUPS: readonly PresetGroupInfo[] = [
  { id: "adjust", name: "Adjustments", title: "The curve, brightness, contrast, gamma, saturation, hue, black point, sharpen", byDefault: true },
  { id: "dither", name: "Dithering and quality", title: "The dither and its options, Protect outlines, and Quality", byDefault: true },
  {
    id: "colors",
    name: "Palette and colors",
    title: "The palette (a loaded one with its colors), the allowed colors, and a background or shared color chosen for every cell",
    byDefault: true,
  },
  {
    id: "framing",
    name: "Framing style",
    title: "Crop to fill or Fit inside, Downscale, Pixel aspect and Fill color (not where the picture is placed)",
    byDefault: true,
  },
  {
    id: "format",
    name: "Format and its options",
    title: "The format, its size and options, and Turbo (not a picture's own sprite places or sprite sheet columns)",
    byDefault: false,
  },
];

export const defaultPresetGroups = (): PresetGroup[] => PRESET_GROUPS.filter((g) => g.byDefault).map((g) => g.id);

/** The groups' names, lower-cased, in table order whatever the list's own order. */
export function groupsText(groups: readonly PresetGroup[]): string {
  return PRESET_GROUPS.filter((g) => groups.includes(g.id))
    .map((g) => g.name.toLowerCase())
    .join(", ");
}

/** The name button's tooltip: the name, then what applying it would do here. */
export function presetTooltip(preset: PresetInfo): string {
  if (preset.usable.length === 0) {
    return `${preset.name}\nThis picture has no source to convert: ${groupsText(preset.groups)} set only how one converts`;
  }
  const reasons: string[] = [];
  const unusable = preset.groups.filter((g) => !preset.usable.includes(g));
  if (unusable.length > 0) reasons.push(`not its ${groupsText(unusable)}: this picture has no source`);
  if (preset.in_use) reasons.push("the settings already have it");
  const why = reasons.length > 0 ? ` (${reasons.join("; ")})` : "";
  return `${preset.name}\nApply: ${groupsText(preset.usable)}${why}`;
}

/** The saved preset whose name matches, without regard to case. */
export function presetNamed(list: readonly PresetInfo[], name: string): PresetInfo | undefined {
  const wanted = name.toLowerCase();
  return list.find((p) => p.name.toLowerCase() === wanted);
}
