// What applying a warp makes besides the selection: the names an extrusion's parts are saved under
// and the questions about selections of those names, and, with "Pixels too", each pixel of the
// warped shape pulled back to where it came from.

import type { SelectionInfo } from "../../engine/shell";
import { selectionNamed } from "../../paint/saved_selection_rules";
import type { ExtrudeParts } from "../../paint/warp/extrude";
import { boundsOf, pixelCentre, type Outline, type WarpSpace } from "../../paint/warp/outline";
import { inverseMap, type InverseMap, type WarpStep } from "../../paint/warp/steps";

export const PART_SUFFIXES: readonly { key: keyof ExtrudeParts; suffix: string }[] = [
  { key: "face", suffix: "face" },
  { key: "sides", suffix: "sides" },
  { key: "light", suffix: "sides light" },
  { key: "middle", suffix: "sides middle" },
  { key: "dark", suffix: "sides dark" },
];

const anySet = (mask: Uint8Array) => mask.some((v) => v !== 0);

/** "Extrusion {k + 1}", k the highest n of the saved selections named "extrusion {n} …". */
export function extrusionName(list: readonly SelectionInfo[]): string {
  let k = 0;
  for (const s of list) {
    const m = /^extrusion (\d+)(?:\s|$)/i.exec(s.name.trim());
    if (m) k = Math.max(k, Number(m[1]));
  }
  return `Extrusion ${k + 1}`;
}

/** The parts with pixels, to save, and the names of those without, to remove. */
export function partsToSave(name: string, parts: ExtrudeParts): { names: string[]; masks: Uint8Array[]; remove: string[] } {
  const names: string[] = [];
  const masks: Uint8Array[] = [];
  const remove: string[] = [];
  for (const { key, suffix } of PART_SUFFIXES) {
    const full = `${name} ${suffix}`;
    if (anySet(parts[key])) {
      names.push(full);
      masks.push(parts[key]);
    } else remove.push(full);
  }
  return { names, masks, remove };
}

/** The name question's text: the parts that will have pixels, each quoted. */
export function extrudeQuestionText(parts: ExtrudeParts): string {
  const made = PART_SUFFIXES.filter(({ key }) => anySet(parts[key])).map(({ suffix }) => `“${suffix}”`);
  return `Its parts are saved as selections named this followed by ${made.join(", ")}.`;
}

/** The confirmation before saved selections are replaced or deleted, or null when none are. */
export function replaceText(list: readonly SelectionInfo[], names: readonly string[], remove: readonly string[]): string | null {
  const found = (of: readonly string[]) => of.map((n) => selectionNamed(list, n)?.name).filter((n): n is string => n !== undefined);
  const replaced = found(names);
  const deleted = found(remove);
  const texts: string[] = [];
  if (replaced.length > 0) texts.push(`There are already selections called ${replaced.join(", ")}: they are replaced.`);
  if (deleted.length > 0) {
    const one = deleted.length === 1;
    texts.push(`${deleted.join(", ")} ${one ? "is" : "are"} deleted: this extrusion doesn't make ${one ? "it" : "them"}.`);
  }
  return texts.length > 0 ? texts.join(" ") : null;
}

/**
 * For each pixel of `target`, the picture pixel it came from through the steps' inverse maps, last
 * step first (each built with the box of its step's input); −1 where there is none, or it lies
 * outside the picture or the starting selection.
 */
export function pulledBack(target: Uint8Array, steps: readonly WarpStep[], ins: readonly Outline[][], base: Uint8Array, space: WarpSpace): Int32Array {
  const maps: InverseMap[] = [];
  steps.forEach((step, k) => {
    const box = boundsOf(ins[k] ?? []);
    if (step.kind !== "extrude" && box) maps.unshift(inverseMap(step, box));
  });
  const { w, h, ux, uy } = space;
  const out = new Int32Array(w * h).fill(-1);
  for (let i = 0; i < target.length; i++) {
    if (!target[i]) continue;
    const x = i % w;
    let p: [number, number] | null = pixelCentre(space, x, (i - x) / w);
    for (const map of maps) {
      p = map(p);
      if (!p) break;
    }
    if (!p) continue;
    const sx = Math.floor(p[0] / ux);
    const sy = Math.floor(p[1] / uy);
    if (sx >= 0 && sy >= 0 && sx < w && sy < h && base[sy * w + sx]) out[i] = sy * w + sx;
  }
  return out;
}
