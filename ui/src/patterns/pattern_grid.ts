// The pattern grid: where a picture pixel lies in pattern coordinates, counted in the format's own
// pixels from the picture's top left, so that every fill painted side by side lines up.

import type { InterfaceState, InterfaceStore } from "../client/interface_store";
import { familyOf, isMulticolor, spritesOverBitmap } from "../engine/format_family";
import type { Settings } from "../engine/settings";
import type { FormatInfo } from "../engine/shell";
import { createStore } from "../client/store";
import { cellRule } from "../paint/cell_rules";
import { colorPlan, samePlan, type ColorPlan } from "./generated/color_plan";

export type WidePattern = Settings["dither"]["wide"];

export interface PatternGrid {
  /** Picture pixels a pattern column. */
  gx: number;
  /** The Hires 240 column mapping applies to every row. */
  tie: boolean;
  /** Rows [y0, y1) where the Hires 240 mapping applies, or null. */
  band: [number, number] | null;
  /** The pattern pixel is wider than tall: the wide-pixel tables serve. */
  wide: boolean;
  /** The wide-pixel family. */
  pattern: WidePattern;
  /** A pattern pixel's width in pixel heights. */
  ax: number;
  /** The picture's size in pattern columns and rows. */
  pw: number;
  ph: number;
  /** The format's cell in pattern columns and rows, or null. */
  cell: [number, number] | null;
  /** What a generated fill keeps each cell to in ramp mode. */
  plan: ColorPlan;
  /** Raised whenever gx, tie, wide, ax, pw, ph, cell or plan change. */
  ver: number;
}

export const START_GRID: PatternGrid = {
  gx: 1, tie: false, band: null, wide: false, pattern: "diagonal", ax: 1, pw: 320, ph: 200, cell: null,
  plan: { cell: null, limit: 2, free: 0, charset: false }, ver: 0,
};

/** The pattern column of picture column x (on row y, where the band applies). */
export function patternColumn(grid: Pick<PatternGrid, "gx" | "tie" | "band">, x: number, y?: number): number {
  const band = grid.band;
  if (grid.tie || (band !== null && y !== undefined && y >= band[0] && y < band[1])) {
    // Each run of four pixels is three columns: the fourth repeats the third.
    const run = Math.floor(x / 4);
    return run * 3 + Math.min(x - run * 4, 2);
  }
  return Math.floor(x / grid.gx);
}

/** The facts a format gives the grid: set at every change of format. */
export function formatFacts(info: FormatInfo | undefined): Pick<PatternGrid, "gx" | "tie" | "wide" | "ax"> {
  // The multicolour formats with sprite overlays keep their pictures at hires width.
  const stored = !!info && spritesOverBitmap(info) && isMulticolor(info);
  const [pw, ph] = info?.px ?? [1, 1];
  return {
    gx: stored ? 2 : 1,
    tie: familyOf(info) === "hires240",
    wide: stored || pw > ph,
    ax: stored ? 2 : Math.max(1, Math.round(pw / ph)),
  };
}

/** The rows where a mixed picture at 48 MHz ties its pixels as Hires 240 does. */
export function bandOf(info: FormatInfo | undefined, settings: Settings | undefined): [number, number] | null {
  if (familyOf(info) !== "mixed" || !settings?.mixed || settings.clock !== "48") return null;
  return [settings.mixed.y0, settings.mixed.y1];
}

const CHARACTER_CELLS: ReadonlySet<string | undefined> = new Set(["chars", "charset_logo", "bitmap_sprites"]);

/** The picture's size, cell and colour plan in pattern columns and rows (the column mapping without the band). */
export function pictureFacts(
  grid: Pick<PatternGrid, "gx" | "tie" | "wide">,
  state: Pick<InterfaceState, "pic" | "doc">,
  info: FormatInfo | undefined,
): Pick<PatternGrid, "pw" | "ph" | "cell" | "plan"> {
  const columns = { gx: grid.gx, tie: grid.tie, band: null };
  const { pic, doc } = state;
  const size = pic ? { pw: pic.w > 0 ? patternColumn(columns, pic.w - 1) + 1 : 0, ph: pic.h } : { pw: 320, ph: 200 };
  const rule = pic && doc ? cellRule(pic, doc.settings, info) : null;
  let cell: [number, number] | null = null;
  if (rule) cell = [patternColumn(columns, rule.cw - 1) + 1, rule.ch];
  else if (CHARACTER_CELLS.has(familyOf(info))) {
    // A character is 8 hires pixels across: 4 wide pixels in the multicolour characters.
    cell = [Math.max(1, Math.round(8 / (info?.px[0] ?? 1))), 8];
  }
  const plan = colorPlan(rule, info, cell, grid.wide, (width) => patternColumn(columns, width - 1) + 1);
  return { ...size, cell, plan };
}

function sameCell(a: [number, number] | null, b: [number, number] | null): boolean {
  return a === b || (!!a && !!b && a[0] === b[0] && a[1] === b[1]);
}

export type PatternGridStore = Pick<ReturnType<typeof createStore<PatternGrid>>, "get" | "subscribe">;

/** The page's one grid, kept up to date from the interface state. */
export function createPatternGrid(store: Pick<InterfaceStore, "get" | "subscribe" | "formatInfo">): PatternGridStore {
  const grid = createStore<PatternGrid>({ ...START_GRID });
  let format: string | null = null;
  let pictureKey: unknown[] = [];

  const follow = (state: InterfaceState) => {
    const settings = state.doc?.settings;
    const info = settings ? store.formatInfo(settings.format) : undefined;
    const now = grid.get();
    const next: Partial<PatternGrid> = { pattern: settings?.dither.wide ?? "diagonal", band: bandOf(info, settings) };
    let ver = now.ver;
    let facts: Pick<PatternGrid, "gx" | "tie" | "wide" | "ax"> = now;
    const id = settings?.format ?? null;
    if (id !== format) {
      format = id;
      facts = formatFacts(info);
      Object.assign(next, facts);
      ver++;
    }
    // A preview during a stroke is a new picture of the same size and document: nothing to redo.
    const key = [id, state.pic?.w, state.pic?.h, state.pic?.doc, settings];
    if (key.some((k, i) => k !== pictureKey[i]) || ver !== now.ver) {
      pictureKey = key;
      const sized = pictureFacts(facts, state, info);
      if (sized.pw !== now.pw || sized.ph !== now.ph || !sameCell(sized.cell, now.cell) || !samePlan(sized.plan, now.plan)) {
        Object.assign(next, sized);
        ver = ver === now.ver ? ver + 1 : ver;
      }
    }
    next.ver = ver;
    if (next.band && now.band && next.band[0] === now.band[0] && next.band[1] === now.band[1]) next.band = now.band;
    grid.set(next);
  };
  follow(store.get());
  store.subscribe((state) => follow(state));
  return { get: grid.get, subscribe: grid.subscribe };
}
