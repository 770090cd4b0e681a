// Which scale and parameters a generated fill draws at: the user's, the generator's defaults on
// square or wide pixels and in ramp mode, a scale that fits a charset's character, and the scales
// whose period repeats on the format's cells.

import type { GeneratedSettings } from "../../paint/fills/fill_style";
import type { ColorPlan } from "./color_plan";
import type { GeneratedParam, GeneratedPattern, Pitch } from "./pattern";

export interface GeneratedParams {
  scale: number;
  a: number;
  b: number;
}

type Cell = readonly [number, number] | null;

/** The default scale: the wide default (or the default over ax) on wide pixels, then in ramp mode the ramp's share of it. */
export function defaultScale(g: GeneratedPattern, ax: number, ramp: boolean): number {
  const { min, max, def } = g.scale;
  let s = ax > 1 ? (g.scale.wide ?? Math.max(min, Math.round(def / ax))) : def;
  if (ramp && g.scale.ramp !== undefined) s = Math.min(max, Math.max(min, Math.round((s * g.scale.ramp) / def)));
  return s;
}

const pitchAt = (g: GeneratedPattern, s: number, p: Omit<GeneratedParams, "scale">, ax: number): Pitch | null =>
  g.pitch ? g.pitch(s, p.a, p.b, ax) : null;

function scalesOf(g: GeneratedPattern): number[] {
  return Array.from({ length: g.scale.max - g.scale.min + 1 }, (_, k) => g.scale.min + k);
}

/** The scales whose period divides the cell or is divided by it, each way; all of them when none does. */
export function fittingScales(g: GeneratedPattern, p: Omit<GeneratedParams, "scale">, cell: Cell, ax: number): number[] {
  const all = scalesOf(g);
  if (!cell || !g.pitch) return all;
  const fits = (side: number | null, c: number) => side === null || c % side === 0 || side % c === 0;
  const fitting = all.filter((s) => {
    const [px, py] = pitchAt(g, s, p, ax)!;
    return fits(px, cell[0]) && fits(py, cell[1]);
  });
  return fitting.length > 0 ? fitting : all;
}

/** With `align`, a cell and a period: the fitting scale nearest the wanted one, the larger on a tie. */
export function alignedScale(g: GeneratedPattern, p: GeneratedParams, cell: Cell, ax: number, align: boolean): number {
  if (!align || !cell || !g.pitch) return p.scale;
  let best = p.scale;
  let distance = Infinity;
  for (const s of fittingScales(g, p, cell, ax)) {
    const d = Math.abs(s - p.scale);
    if (d < distance || (d === distance && s > best)) {
      best = s;
      distance = d;
    }
  }
  return best;
}

/** A charset's scale: the first whose period is the character, else the largest that divides it, else none. */
export function characterScale(g: GeneratedPattern, p: Omit<GeneratedParams, "scale">, cell: readonly [number, number], ax: number): number | null {
  if (!g.pitch) return null;
  let divides: number | null = null;
  for (const s of scalesOf(g)) {
    const [px, py] = pitchAt(g, s, p, ax)!;
    if ((px === null || px === cell[0]) && (py === null || py === cell[1])) return s;
    if ((px === null || cell[0] % px === 0) && (py === null || cell[1] % py === 0)) divides = s;
  }
  return divides;
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/** A stored number, whole and within the range; undefined when it isn't a number. */
function stored(value: unknown, range: { min: number; max: number }): number | undefined {
  if (typeof value !== "number" || !Number.isFinite(value)) return undefined;
  return Math.min(range.max, Math.max(range.min, Math.round(value)));
}

const param = (value: unknown, p: GeneratedParam | undefined) => (p ? (stored(value, p) ?? p.def) : 0);

/**
 * The scale and parameters the fill asks of its generator: the user's from `sets` (kept within
 * the generator's ranges, since they come back from storage), else the defaults; a charset's
 * plan takes the scale that fits its character.
 */
export function generatedParams(gen: Pick<GeneratedSettings, "sets">, g: GeneratedPattern, ax: number, ramp: boolean, plan: ColorPlan): GeneratedParams {
  const set = isRecord(gen.sets[g.id]) ? (gen.sets[g.id] as Record<string, unknown>) : {};
  const a = param(set.a, g.a);
  const b = param(set.b, g.b);
  const scale =
    stored(set.scale, g.scale) ?? (plan.charset && plan.cell ? characterScale(g, { a, b }, plan.cell, ax) : null) ?? defaultScale(g, ax, ramp);
  return { scale, a, b };
}
