// The stray and jaggy checks of the shown picture, cached per picture, and the clean-ups they
// offer: all strays at once (asking first above ten) or one by a click on it. A clean-up is an
// ordinary paint stroke through the cell limits, one undo step.

import type { InterfaceStore } from "../client/interface_store";
import type { Pic } from "../client/picture";
import type { Questions } from "../client/question";
import type { Toasts } from "../client/toast";
import { counted, thousands } from "../client/words";
import { NO_EDIT } from "../engine/document";
import { CellLimitModel } from "../paint/cell_limit_model";
import { applyLocally } from "../paint/paint_edits";
import type { StrokeReports } from "../paint/stroke_report";
import type { ToolStateStore } from "../paint/tool_state";
import type { Pointer } from "../tools/tool";
import { lightness } from "./brightness";
import type { CanvasState } from "./canvas_state";
import { findJaggies, type Jaggy } from "./jaggies";
import { findStrays, strayFixes, type StraysResult } from "./strays";
import type { ViewOptions } from "./view_options";

export const ASK_ABOVE = 10;
/** A clean-up looks again this many times for strays its own fixes leave or make. */
const CLEAN_UP_PASSES = 8;

/** "3 stray pixels", "1 stray or speck", "12 strays and specks". */
export function strayCount(n: number, specks: boolean): string {
  return specks ? counted(n, "stray or speck", "strays and specks") : counted(n, "stray pixel", "stray pixels");
}

export function cleanUpQuestion(n: number, specks: boolean): { title: string; text: string; ok: string } {
  return {
    title: "Clean up strays",
    text:
      `This changes ${strayCount(n, specks)} all over the picture, each to the color most of its neighbors have. ` +
      "Some may be on purpose (highlights, stars, texture): with the marks on (View ▸ Checks ▸ Mark stray pixels) and the Checks card's Fix by click, " +
      "click a stray to fix it alone, or select an area to clean up only there.",
    ok: `Clean up ${thousands(n)}`,
  };
}

/** The catch distance beyond a pixel s CSS pixels wide, in pixels: small pixels are hit from near by. */
export function catchDistance(s: number): number {
  return Math.max(0, (3 - s) / 2) / s;
}

/** The stray or speck a click at (fx, fy) lands on, by its place among the candidates, or null. */
export function clickedCandidate(w: number, groups: readonly (readonly number[])[], fx: number, fy: number, scale: [number, number]): number | null {
  const cx = catchDistance(scale[0]);
  const cy = catchDistance(scale[1]);
  let best: number | null = null;
  let bestD = Infinity;
  groups.forEach((group, k) => {
    for (const i of group) {
      const x = i % w;
      const y = Math.floor(i / w);
      if (fx < x - cx || fx > x + 1 + cx || fy < y - cy || fy > y + 1 + cy) continue;
      const d = Math.hypot(fx - x - 0.5, fy - y - 0.5);
      if (d < bestD) {
        best = k;
        bestD = d;
      }
    }
  });
  return best;
}

export interface ChecksDeps {
  store: InterfaceStore;
  tools: ToolStateStore;
  views: ViewOptions;
  reports: StrokeReports;
  toasts: Pick<Toasts, "toast" | "currentToast">;
  questions: Pick<Questions, "confirm">;
  canvas: Pick<CanvasState, "flashPixels">;
}

export function createChecks(deps: ChecksDeps) {
  const { store, tools, views, reports } = deps;
  const strayCache = new WeakMap<Uint8Array, Map<boolean, StraysResult>>();
  const jaggyCache = new WeakMap<Uint8Array, Jaggy[]>();
  const lstarCache = new WeakMap<object, number[]>();

  const lstarOf = (pic: Pic) => {
    let l = lstarCache.get(pic.palette);
    if (!l) lstarCache.set(pic.palette, (l = Array.from({ length: 16 }, (_, c) => lightness(pic.palette[c] ?? [0, 0, 0]))));
    return l;
  };
  const withSpecks = () => views.get().strays && views.get().specks;

  /** The whole picture's strays (and specks with the option), cached per picture. */
  function strays(pic: Pic, specks = withSpecks()): StraysResult {
    let byOption = strayCache.get(pic.shown);
    if (!byOption) strayCache.set(pic.shown, (byOption = new Map()));
    let result = byOption.get(specks);
    if (!result) byOption.set(specks, (result = findStrays(pic, { specks, lstar: lstarOf(pic) })));
    return result;
  }

  function jaggies(pic: Pic): Jaggy[] {
    let result = jaggyCache.get(pic.shown);
    if (!result) jaggyCache.set(pic.shown, (result = findJaggies(pic)));
    return result;
  }

  /**
   * The clean-up stroke of a result: each fix, a hand edit going where the conversion has the fix's
   * colour. With `again`, the picture as the stroke leaves it is looked at once more, and the strays
   * its fixes leave or make (a fix the cell limits recolour, a neighbour left alone) go into the same
   * stroke, so that one clean-up leaves none it could fix; `counted` is every stray it fixes.
   */
  function stroke(
    pic: Pic,
    result: StraysResult,
    again: { specks: boolean; mask: Uint8Array | null } | null = null,
  ): { model: CellLimitModel; counted: number; changed: number[] } | null {
    const doc = store.get().doc;
    if (!doc) return null;
    const model = new CellLimitModel({ pic, settings: doc.settings, info: store.formatInfo(doc.settings.format) }, { mode: tools.get().cellMode, mask: null });
    const lstar = lstarOf(pic);
    const fixed = new Set<number>();
    let now: Pic = pic;
    let found = result;
    for (let pass = 0; pass < CLEAN_UP_PASSES; pass++) {
      const before = new Map(model.changes);
      for (const [i, c] of strayFixes(now, found, lstar)) {
        const edited = (pic.layer[i] ?? NO_EDIT) !== NO_EDIT;
        model.set(i % pic.w, Math.floor(i / pic.w), edited && (pic.base[i]! & 15) === c ? NO_EDIT : c);
      }
      const refused = new Set(model.refusedAsk.map(([i]) => i));
      for (const i of found.strays) if (!refused.has(i)) fixed.add(i);
      for (const [a, b] of found.specks) if (!refused.has(a) && !refused.has(b)) fixed.add(a);
      const moved = model.changes.size !== before.size || [...model.changes].some(([i, v]) => before.get(i) !== v);
      if (!again || !moved) break;
      now = applyLocally(pic, model.changes);
      found = findStrays(now, { specks: again.specks, mask: again.mask, lstar });
      if (found.strays.length + found.specks.length === 0) break;
    }
    const changed = [...model.changes].filter(([i, v]) => v !== (pic.layer[i] ?? NO_EDIT)).map(([i]) => i);
    return { model, counted: fixed.size, changed };
  }

  /** Edit ▸ Clean up strays and the card's button: in the selection, else all over the picture. */
  async function cleanUp(): Promise<void> {
    const pic = store.get().pic;
    if (!pic) return;
    const specks = withSpecks();
    const mask = tools.get().sel.mask;
    const masked = mask && mask.length === pic.w * pic.h ? mask : null;
    const where = masked ? " in the selection" : "";
    const result = masked ? findStrays(pic, { specks, mask: masked, lstar: lstarOf(pic) }) : strays(pic, specks);
    if (result.strays.length + result.specks.length === 0) return store.say(`No ${specks ? "stray pixels or specks" : "stray pixels"}${where}.`);
    // Worked out before asking, so that the question counts what the clean-up changes.
    const made = stroke(pic, result, { specks, mask: masked });
    if (!made) return;
    if (!masked && made.counted > ASK_ABOVE) {
      if (!(await deps.questions.confirm(cleanUpQuestion(made.counted, specks)))) return;
      // A new picture while the question was open ends the clean-up.
      if (store.get().pic !== pic) return;
    }
    await reports.commit(made.model, specks ? "Clean up strays and specks" : "Clean up strays");
    if (made.changed.length > 0 && !deps.toasts.currentToast()) {
      deps.toasts.toast(`Cleaned up ${strayCount(made.counted, specks)}${where}.`, {
        actions: [{ label: "Show", run: () => deps.canvas.flashPixels(made.changed) }],
      });
    }
  }

  /** A plain press with Fix by click on: a stray or speck under it is fixed alone; gives whether it was. */
  function fixAtClick(p: Pointer): boolean {
    const pic = store.get().pic;
    if (!pic || !views.get().strays || !p.scale) return false;
    const result = strays(pic);
    const groups: number[][] = [...result.strays.map((i) => [i]), ...result.specks.map(([a, b]) => [a, b])];
    const k = clickedCandidate(pic.w, groups, p.fx, p.fy, p.scale);
    if (k === null) return false;
    const speck = k >= result.strays.length;
    const one: StraysResult = speck ? { strays: [], specks: [result.specks[k - result.strays.length]!] } : { strays: [result.strays[k]!], specks: [] };
    const made = stroke(pic, one);
    if (!made || (made.changed.length === 0 && made.model.refusedAsk.length === 0)) return false;
    void reports.commit(made.model, speck ? "Clean up a speck" : "Clean up a stray");
    return true;
  }

  return { strays, jaggies, cleanUp, fixAtClick, withSpecks };
}

export type Checks = ReturnType<typeof createChecks>;
