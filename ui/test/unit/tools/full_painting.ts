// A live gradient's full painting over a photo-like picture: bands and blobs, an oval selected in
// its middle, on a format of the caller's choosing. The speed bench and the test that pins the
// paintings' results share it.

import type { Settings } from "../../../src/engine/settings";
import type { FormatInfo } from "../../../src/engine/shell";
import type { EdgeOptions, FillStyle } from "../../../src/paint/fills/fill_style";
import type { CellMode } from "../../../src/paint/cell_limit_model";
import { createLiveGradient } from "../../../src/tools/live_gradient";
import { pointerAt } from "../../../src/tools/tool";
import { COLODORE } from "../../fixtures/colodore";
import { picture } from "../paint/pictures";
import { painting } from "./painting";

export const EDGES: [string, Partial<EdgeOptions>][] = [
  ["edge round", { rings: "round" }],
  ["edge outside", { side: "outside" }],
  ["edge one side", { from: "one" }],
  ["edge whole", { reach: "whole" }],
];

/** The edge style of the bench: inside, from all sides, 12 px wide, with the case's own options. */
export const edgeStyle = (edge: Partial<EdgeOptions>): Partial<FillStyle> => ({
  kind: "edge",
  edge: { side: "inside", from: "all", rings: "round", reach: "width", width: 12, dx: 0, dy: 0, fade: false, ...edge },
});

export async function fullPainting(w: number, h: number, info: FormatInfo, cellMode: CellMode = "recolor", settings: Partial<Settings> = {}) {
  const pic = picture(w, h, (x, y) => [0, 6, 11, 4, 12, 14, 5, 15][(Math.floor(x / 7) + Math.floor(y / 9) + ((x * y) % 5)) % 8]!, { palette: COLODORE });
  const parts = await painting(pic);
  const init = parts.flow.store.get().init!;
  parts.flow.store.set({ init: { ...init, formats: [...init.formats.filter((f) => f.id !== info.id), info] } });
  const doc = parts.flow.store.get().doc!;
  parts.flow.store.set({ doc: { ...doc, settings: { ...doc.settings, ...settings, format: info.id } } });
  const cy = h / 2;
  const mask = Uint8Array.from({ length: w * h }, (_, i) => (((i % w) - w / 2) / (w / 3)) ** 2 + ((Math.floor(i / w) - cy) / (h * 0.35)) ** 2 <= 1 ? 1 : 0);
  parts.tools.setOptions({ cellMode, gradRegion: "all", lightRegion: "all", sel: { mask, float: null } });
  // A clock that stands still: no painting marks the format slow, so every painting is a full one.
  const live = createLiveGradient(parts.ctx, () => 0);
  const press = pointerAt(w / 2, cy, w, h, 0);
  /** Starts the owner's live gradient afresh at the middle and paints it in full. */
  const paint = (owner: "gradient" | "light") => {
    live.drop();
    live.start(owner, press);
    live.paintPending();
  };
  return { ...parts, live, paint };
}
