// Hand edits as the engine stores them, applied to the local picture at once and sent as one
// paint request.

import { LINE_BACKGROUND_FLAG, NO_EDIT, PICTURE_BACKGROUND_FLAG, type PixelEdit } from "../engine/document";
import type { Settings } from "../engine/settings";
import type { Pic } from "../client/picture";
import { layerColor, layerFlags } from "../client/picture";
import type { InterfaceStore } from "../client/interface_store";
import { lineValues } from "./cell_rules";

export type ClearTarget = "lines" | "background" | "secondary" | "conversion";

/** The edit set with the background ties put in: a pixel only gains or loses its tie. */
export function withBackgroundFlags(pic: Pic, edits: ReadonlyMap<number, number>, asks: ReadonlyMap<number, number>): Map<number, number> {
  const out = new Map(edits);
  for (const [i, ask] of asks) {
    const got = out.get(i);
    const color = layerColor(ask);
    if (got !== undefined) {
      if (layerFlags(ask) && got !== NO_EDIT && (got & 15) === color) out.set(i, ask);
      continue;
    }
    const current = (pic.layer[i] ?? NO_EDIT) === NO_EDIT ? (pic.base[i] ?? 0) & 15 : pic.layer[i]! & 15;
    const flags = pic.bgmark?.[i] ?? 0;
    if (ask !== NO_EDIT && current === color && flags !== layerFlags(ask)) out.set(i, ask);
  }
  return out;
}

/** Puts the edits into the local picture so the canvas shows them before the engine answers. */
export function applyLocally(pic: Pic, edits: ReadonlyMap<number, number>): Pic {
  const layer = new Uint8Array(pic.layer);
  const shown = new Uint8Array(pic.shown);
  let bgmark = pic.bgmark ? new Uint8Array(pic.bgmark) : null;
  // forEach walks a model's pixel values without making an entry for each.
  edits.forEach((value, i) => {
    if (i < 0 || i >= layer.length) return;
    const flags = layerFlags(value);
    layer[i] = value === NO_EDIT ? NO_EDIT : value & 15;
    shown[i] = value === NO_EDIT ? (pic.base[i] ?? 0) : value & 15;
    if (flags) bgmark ??= new Uint8Array(layer.length);
    if (bgmark) bgmark[i] = flags;
  });
  return { ...pic, layer, shown, bgmark };
}

/** Applies and sends a finished edit; gives the step of the reply, or undefined when nothing was sent. */
export async function sendPaint(
  store: InterfaceStore,
  pic: Pic,
  edits: ReadonlyMap<number, number>,
  label: string,
  asks: ReadonlyMap<number, number>,
): Promise<number | null | undefined> {
  const set = withBackgroundFlags(pic, edits, asks);
  if (set.size === 0) return undefined;
  if (store.strokeIsStale({ doc: pic.doc, w: pic.w, h: pic.h })) return undefined;
  const current = store.get().pic;
  if (current) store.set({ pic: applyLocally(current, set) });
  const list: PixelEdit[] = [...set];
  return store.paint(list, label, [pic.w, pic.h], pic.refined, (p) => applyLocally(p, set));
}

/** The value Clear writes on a line for a target. */
export function clearToValue(
  target: ClearTarget,
  stored: ClearTarget,
  settings: Settings,
  pic: Pick<Pic, "bg" | "h"> | null,
  lineBackgrounds: boolean,
  secondary: number,
): (line: number) => number {
  const background = (pic ? (pic.bg ?? 0) : (settings.cells.bg ?? 0)) & 15;
  const effective = target === "lines" && !lineBackgrounds ? "background" : target;
  switch (effective) {
    case "lines": {
      const lines = lineValues(settings, "bg", pic?.h ?? settings.h);
      return (y) => LINE_BACKGROUND_FLAG + ((lines[y] ?? background) & 15);
    }
    case "background":
      return () => (stored === "lines" ? LINE_BACKGROUND_FLAG : PICTURE_BACKGROUND_FLAG) + background;
    case "secondary":
      return () => secondary & 15;
    default:
      return () => NO_EDIT;
  }
}
