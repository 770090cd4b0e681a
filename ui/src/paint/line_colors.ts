// The line colours a drag of the Line colors tool sets: which lists it edits, the range widened to
// the background pairs of multicolour FLI + sprites, the lists it leaves, its undo label, and the
// lines the multicolour FLI viewer can't show as asked.

import type { FormatInfo } from "../engine/shell";
import type { LineColors, OptionalColor, Settings } from "../engine/settings";
import { bordersShown } from "../canvas/screen_border";
import { backgroundPair, lineList, pairedBackgrounds, type Which } from "./cell_rules";

export type LineWhat = "bg" | "border" | "both";

/** The lists a drag sets: the one the format allows, or, when it allows both, what the user chose. */
export function listsSet(info: Pick<FormatInfo, "line_bg" | "line_border">, what: string): Which[] {
  if (info.line_bg && info.line_border) return what === "both" ? ["bg", "border"] : what === "border" ? ["border"] : ["bg"];
  if (info.line_bg) return ["bg"];
  return info.line_border ? ["border"] : [];
}

/** The lines [a, b] (either way round) a drag covers, widened to whole background pairs where lines pair. */
export function dragRange(format: string, from: number, to: number, lines: number): [number, number] {
  const a = Math.min(from, to);
  const b = Math.max(from, to);
  if (!pairedBackgrounds(format)) return [a, b];
  return [backgroundPair(a, lines)[0], backgroundPair(b, lines)[1]];
}

/** A list with `color` on lines a to b and the rest as `list` holds it; a list with no entry set is empty. */
export function listWith(list: readonly OptionalColor[], a: number, b: number, color: OptionalColor, lines: number): OptionalColor[] {
  const out = Array.from({ length: Math.max(lines, list.length) }, (_, y) => list[y] ?? null);
  for (let y = a; y <= b; y++) out[y] = color;
  return out.some((v) => v !== null) ? out : [];
}

/** Whether two lists set the same colour on every line (a missing entry sets none). */
export function sameList(x: readonly OptionalColor[], y: readonly OptionalColor[]): boolean {
  const n = Math.max(x.length, y.length);
  for (let i = 0; i < n; i++) if ((x[i] ?? null) !== (y[i] ?? null)) return false;
  return true;
}

/** The line lists after a drag over [a, b] that sets `which` to `color`, from the lists at its press. */
export function linesAfter(press: LineColors, which: readonly Which[], a: number, b: number, color: OptionalColor, lines: number): LineColors {
  const next = { bg: [...press.bg], border: [...press.border] };
  for (const w of which) next[w] = listWith(press[w], a, b, color, lines);
  return next;
}

const WHAT: Record<string, string> = { bg: "background", border: "border", "bg,border": "background and border" };

/** The undo label of a drag's edit. */
export function lineLabel(which: readonly Which[], color: OptionalColor): string {
  const what = WHAT[which.join(",")] ?? "background";
  return color === null ? `Line colors: ${what} back to the picture’s` : `Line colors: ${what} ${color}`;
}

/** The undo label of a picture border edit. */
export const borderLabel = (color: OptionalColor): string => (color === null ? "Border: the format’s own" : `Border ${color}`);

/** The walk of the border the viewer shows applies to multicolour FLI alone: both lists on the FLI family. */
export const walksBorders = (info: Pick<FormatInfo, "family" | "line_bg" | "line_border">): boolean =>
  info.family === "fli" && info.line_bg && info.line_border;

/**
 * The lines whose asked border the viewer can't show: unset lines take the picture's background
 * and border (`bg`, `border`, 0 when unknown); none without a line list set, or outside FLI.
 */
export function lineConflicts(settings: Settings, info: FormatInfo, bg: number | null, border: number | null, lines: number): number[] {
  if (!walksBorders(info)) return [];
  const bgs = lineList(settings, info, "bg", bg ?? 0, lines);
  const borders = lineList(settings, info, "border", border ?? 0, lines);
  if (!bgs && !borders) return [];
  const asked = borders ?? Array<number>(lines).fill((border ?? 0) & 15);
  const shown = bordersShown(asked, bgs ?? Array<number>(lines).fill((bg ?? 0) & 15));
  const out: number[] = [];
  shown.forEach((c, y) => c !== asked[y] && out.push(y));
  return out;
}

/** The report of lines that conflict after a drag and didn't at its press; null when there are none. */
export function conflictReport(before: readonly number[], after: readonly number[]): string | null {
  const had = new Set(before);
  const fresh = after.filter((y) => !had.has(y));
  if (fresh.length === 0) return null;
  const count = fresh.length === 1 ? `line ${fresh[0]} changes` : `${fresh.length} lines change`;
  return `Multicolor FLI has time between lines for one color change on a PAL C64: ${count} both the background and the border, to two colors (marked red beside the picture). Make them the same color there, or change one a line earlier or later; on PAL its border changes a line late.`;
}
