// Working with ramps: the lightness order of the palette, normalising a ramp, keeping it to the
// allowed colours, the automatic ramp between two colours, and stepping a colour along a ramp.

import type { InterfaceState } from "../../client/interface_store";
import type { Rgb } from "../../engine/settings";
import { rgbToLab } from "../color_distance";
import { familyRamp, readyRamp } from "./catalogue";

export const MAX_RAMP = 32;

/** The palette colours are judged in: the rendered picture's, else the start-up catalogue's first. */
export function currentPalette(state: Pick<InterfaceState, "pic" | "init">): Rgb[] {
  return state.pic?.palette ?? state.init?.palettes[0]?.rgb ?? [];
}

/** The CIELAB lightness of each of the 16 colours as the palette shows them. */
export function lightness(palette: readonly Rgb[]): number[] {
  return Array.from({ length: 16 }, (_, c) => rgbToLab(palette[c] ?? [0, 0, 0])[0]);
}

/** The 16 colour indices by lightness, ties by index. */
export function lightnessOrder(light: readonly number[]): number[] {
  return Array.from({ length: 16 }, (_, c) => c).sort((a, b) => light[a]! - light[b]! || a - b);
}

/** The first occurrence of each index 0..15; turned round when its first colour is lighter than its last. */
export function normaliseRamp(ramp: readonly number[], light: readonly number[]): number[] {
  const out: number[] = [];
  for (const c of ramp) if (Number.isInteger(c) && c >= 0 && c <= 15 && !out.includes(c)) out.push(c);
  if (out.length >= 2 && light[out[0]!]! > light[out.at(-1)!]!) out.reverse();
  return out;
}

/** The settings' allowed flags as a test; none set allows every colour. */
export function allowedTest(allowed: readonly boolean[] | undefined): (c: number) => boolean {
  const any = !!allowed?.some(Boolean);
  return (c) => !any || allowed![c] === true;
}

/** The ramp without the colours that are not allowed, unless fewer than 2 would be left. */
export function keepAllowed(ramp: readonly number[], allowed: readonly boolean[] | undefined): number[] {
  const test = allowedTest(allowed);
  const kept = ramp.filter(test);
  return kept.length < 2 ? [...ramp] : kept;
}

/** From p to s through the allowed colours that lie near the line between them in Lab, ordered along it. */
export function autoRamp(p: number, s: number, palette: readonly Rgb[], allowed: readonly boolean[] | undefined): number[] {
  const lab = (c: number) => rgbToLab(palette[c] ?? [0, 0, 0]);
  const a = lab(p);
  const b = lab(s);
  const d = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
  const length2 = d[0]! ** 2 + d[1]! ** 2 + d[2]! ** 2;
  const d2 = length2 === 0 ? 1 : length2;
  const reach = 0.28 * Math.sqrt(length2) + 6;
  const test = allowedTest(allowed);
  const between: { c: number; t: number }[] = [];
  for (let c = 0; c < 16; c++) {
    if (c === p || c === s || !test(c)) continue;
    const l = lab(c);
    const m = [l[0] - a[0], l[1] - a[1], l[2] - a[2]];
    const t = (m[0]! * d[0]! + m[1]! * d[1]! + m[2]! * d[2]!) / d2;
    if (t <= 0.04 || t >= 0.96) continue;
    const off = Math.hypot(m[0]! - t * d[0]!, m[1]! - t * d[1]!, m[2]! - t * d[2]!);
    if (off < reach) between.push({ c, t });
  }
  between.sort((x, y) => x.t - y.t || x.c - y.c);
  return [p, ...between.map((e) => e.c), s];
}

/**
 * The steps from a colour along a ramp, lighter (+1) or darker (−1): the entries after it that
 * way; off the ramp, the entries from the one nearest in lightness that way onwards; with none
 * that way, the ramp's end in that direction alone.
 */
export function rampSteps(color: number, ramp: readonly number[], dir: 1 | -1, light: readonly number[]): number[] {
  if (ramp.length === 0) return [];
  const along = (from: number) => (dir > 0 ? ramp.slice(from) : ramp.slice(0, from + 1).reverse());
  const at = ramp.indexOf(color);
  if (at >= 0) return along(at).slice(1);
  let best = -1;
  let bestGap = Infinity;
  ramp.forEach((c, i) => {
    const gap = (light[c]! - light[color]!) * dir;
    if (gap >= 0 && gap < bestGap) {
      bestGap = gap;
      best = i;
    }
  });
  if (best < 0) return [dir > 0 ? ramp.at(-1)! : ramp[0]!];
  return along(best);
}

/** One step: the first step that passes the cell test, else the first; null when there is none or it is the colour itself. */
export function oneStep(
  color: number,
  ramp: readonly number[],
  dir: 1 | -1,
  light: readonly number[],
  test: (c: number) => boolean = () => true,
): number | null {
  const steps = rampSteps(color, ramp, dir, light);
  if (steps.length === 0) return null;
  const step = steps.find(test) ?? steps[0]!;
  return step === color ? null : step;
}

/** What a shade ramp is made of besides the choice: the palette's lightness, the saved ramps, the allowed flags. */
export interface ShadeRampSources {
  light: readonly number[];
  saved: Readonly<Record<string, readonly number[]>>;
  allowed: readonly boolean[] | undefined;
}

export const LIGHTNESS_CHOICE = ":lightness";

/**
 * The shade ramp of a colour under the `shadeRamp` choice: empty, the colour's classic family;
 * ":lightness", the lightness order; else the ready-made ramp of that name, else the saved one,
 * else the family; normalised and kept to the allowed colours.
 */
export function shadeRampOf(color: number, choice: string, sources: ShadeRampSources): number[] {
  let ramp: readonly number[];
  if (choice === "") ramp = familyRamp(color);
  else if (choice === LIGHTNESS_CHOICE) ramp = lightnessOrder(sources.light);
  else ramp = readyRamp(choice) ?? (Object.hasOwn(sources.saved, choice) ? sources.saved[choice] : undefined) ?? familyRamp(color);
  return keepAllowed(normaliseRamp(ramp, sources.light), sources.allowed);
}
