// The Format panel's rules that need no view: the chooser's groups, the PAL/NTSC twins, the turbo
// clock shown, the size limits, the mixed band that never empties, and the sprite sheet's edits.

import type { Clock, FormatId, Settings } from "../engine/settings";
import type { FormatGroup, FormatInfo, SheetReport } from "../engine/shell";

export const FORMAT_GROUPS: readonly { id: FormatGroup; heading: string }[] = [
  { id: "standard", heading: "Standard (any C64)" },
  { id: "enhanced", heading: "Enhanced (sprites and FLI)" },
  { id: "borders", heading: "Open borders" },
  { id: "elements", heading: "Logos & sprites" },
  { id: "ultimate", heading: "C64 Ultimate / U64 Elite-II (turbo: 64 or 48 MHz)" },
  { id: "supercpu", heading: "SuperCPU (20 MHz)" },
];

/** The chooser's groups in order, each with its formats, NTSC twins left out. */
export function chooserGroups(formats: readonly FormatInfo[]): { heading: string; formats: FormatInfo[] }[] {
  return FORMAT_GROUPS.map((g) => ({
    heading: g.heading,
    formats: formats.filter((f) => f.group === g.id && f.video !== "ntsc"),
  })).filter((g) => g.formats.length > 0);
}

/** The chooser's entry for the current format: an NTSC format shows as its PAL twin. */
export function chooserEntry(current: FormatInfo): FormatId {
  return current.video === "ntsc" && current.twin ? current.twin : current.id;
}

/** The format a choice of F leads to: the video standard follows the current format, else the run preferences. */
export function resolveChoice(chosen: FormatInfo, current: FormatInfo | undefined, ntscPreferred: boolean): FormatId {
  if (!chosen.twin) return chosen.id;
  const ntsc = current?.video ? current.video === "ntsc" : ntscPreferred;
  const chosenIsNtsc = chosen.video === "ntsc";
  return ntsc === chosenIsNtsc ? chosen.id : chosen.twin;
}

export const formatLabel = (format: FormatInfo | undefined, id: string) => `Format: ${format?.name || id}`;

export const HAND_EDITS_CARRIED =
  "Hand edits were carried over to the new format. Undo (Ctrl+Z) brings back the format they were painted in.";

/** The clock the Turbo choice shows and the raced badge quotes. */
export function shownClock(settings: Settings, format: FormatInfo): number {
  const clocks = format.clocks;
  const stored = (clocks.length > 1 ? settings.clock_choice : null) ?? settings.clock ?? "64";
  const wanted = Number(stored);
  if (clocks.includes(wanted)) return wanted;
  return clocks[0] ?? 64;
}

export function setClock(settings: Settings, clock: number): void {
  settings.clock = String(clock) as Clock;
  delete settings.clock_choice;
}

/** A typed size, rounded and held to one step .. the most. */
export function fixSize(value: number, step: number, max: number): number {
  return Math.min(max, Math.max(step, Math.round(value)));
}

/** A line of the mixed band: the nearest multiple of 8 within 0..h. */
export function bandLine(value: number, h: number): number {
  return Math.min(Math.floor(h / 8) * 8, Math.max(0, Math.round(value / 8) * 8));
}

/** The band after its first line is set to d; it never becomes empty. */
export function setBandStart(band: { y0: number; y1: number }, d: number, h: number): { y0: number; y1: number } {
  let { y1 } = band;
  let y0 = d;
  if (!(y1 > y0)) {
    y1 = Math.min(h, d + 8);
    y0 = Math.min(y0, Math.max(0, y1 - 8));
  }
  return { y0, y1 };
}

/** The band after the line after it is set to d. */
export function setBandEnd(band: { y0: number; y1: number }, d: number, h: number): { y0: number; y1: number } {
  let { y0 } = band;
  let y1 = d;
  if (!(y1 > y0)) {
    y0 = Math.max(0, d - 8);
    y1 = Math.max(y1, Math.min(h, y0 + 8));
  }
  return { y0, y1 };
}

/** ECM characters: a charset of 64, each cell on one of four backgrounds. */
export function ecmCharacters(format: FormatId): boolean {
  return format === "ecmchars";
}

/** The character-set formats' limits: C characters, and the least "Fit into" may take. */
export function charLimits(format: FormatId, reserved: number): { c: number; least: number } {
  const c = ecmCharacters(format) ? 64 : 256;
  return { c, least: Math.min(reserved, c - 1) + 1 };
}

export const sheetColumns = (w: number) => Math.max(1, Math.floor(w / 12));

/**
 * A sprite-sheet role edit: made on a copy of the whole settings. While the colours are automatic
 * the copy first takes the converter's colours, so the first hand choice changes one role only.
 * Gives the copy and whether it goes out as a role change (which recolours painted pixels).
 */
export function sheetRoleEdit(
  settings: Settings,
  report: Partial<SheetReport> | null,
  change: (s: Settings) => void,
): { settings: Settings; asRoles: boolean } {
  const copy = structuredClone(settings);
  const automatic = copy.sprites.auto;
  if (automatic) {
    copy.sprites.auto = false;
    if (report?.colors) copy.sprites.colors = [...report.colors];
    if (report?.owns) copy.sprites.owns = [...report.owns];
    if (report?.matches) copy.sprites.matches = [...report.matches];
  }
  change(copy);
  return { settings: copy, asRoles: !automatic };
}

/** Sets column n's own colour, padding the list with role 2's colour. */
export function setColumnColor(settings: Settings, column: number, color: number): void {
  const owns = settings.sprites.owns;
  while (owns.length <= column) owns.push(settings.sprites.colors[2]);
  owns[column] = color;
}

/** Whether the render's report is a sheet report. */
export function isSheetReport(report: unknown): report is SheetReport {
  return typeof report === "object" && report !== null && Array.isArray((report as SheetReport).colors) && !("kind" in report);
}
