// Pattern grids as the page keeps them, for a format and a picture size: the grid's own facts,
// its cell and its colour plan from the format's cell rule.

import { initialInterfaceState, type InterfaceState } from "../../../../src/client/interface_store";
import { createStore } from "../../../../src/client/store";
import type { FormatInfo } from "../../../../src/engine/shell";
import type { Settings } from "../../../../src/engine/settings";
import { defaultFillStyle, type FillStyle, type GeneratedSettings } from "../../../../src/paint/fills/fill_style";
import { createPatternGrid, type PatternGrid } from "../../../../src/patterns/pattern_grid";
import { formatRow } from "../../../fixtures/formats";
import { stateReply } from "../../../fixtures/records";
import { picture, settingsFor } from "../../paint/pictures";

const CELLS: Record<string, FormatInfo["cells"]> = {
  koala: { kind: "background", cw: 4, ch: 8, colors: 3 },
  hires: { kind: "free", cw: 8, ch: 8, colors: 2 },
};

/** The page's grid as a store; `show` puts a w × h picture of the format (blank, colour 0) on the page. */
export function pageGridStore() {
  const state = createStore<InterfaceState>(initialInterfaceState());
  const grid = createPatternGrid({ ...state, formatInfo: (id: string) => formatRow(id, CELLS[id] ? { cells: CELLS[id] } : {}) });
  const show = (format: string, w: number, h: number, over: Partial<Settings> = {}) =>
    state.set({ doc: stateReply({ settings: settingsFor(format, over) }), pic: picture(w, h, () => 0) });
  return { grid, show };
}

/** The page's grid on a w × h picture of the format. */
export function pageGrid(format: string, w: number, h: number, over: Partial<Settings> = {}): PatternGrid {
  const { grid, show } = pageGridStore();
  show(format, w, h, over);
  return grid.get();
}

/** A fill style painting a generated pattern, its `gen` laid over the default's. */
export function generatedStyle(gen: Partial<GeneratedSettings> = {}, over: Partial<FillStyle> = {}): FillStyle {
  const d = defaultFillStyle("fill");
  return { ...d, kind: "generated", ...over, gen: { ...d.gen, ...gen } };
}
