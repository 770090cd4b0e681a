// Edit ▸ Fill ▸ Fill with fill style: the Fill tool's style painted into the selection, in the
// primary colour first; a shade style shades the selection one step lighter instead.

import type { PatternGridStore } from "../patterns/pattern_grid";
import { paintSelection, SELECT_FIRST, type EditContext } from "./edit_actions";
import { areaBox } from "./fill_area";
import { defaultGeometry, fillPainter, type FillGeometry } from "./fills/fill_color";
import { defaultFillStyle, fillRefusal, isGradient, type FillStyle } from "./fills/fill_style";
import { edgeField } from "./fills/edge_field";
import { currentPalette, lightness, shadeRampOf } from "./ramps/ramps";
import type { SavedRamps } from "./ramps/saved_ramps";
import { nothingToShade, shadeArea } from "./ramps/shading";

/** What the fills need besides the edit operations' stores. */
export interface FillContext extends EditContext {
  grid: PatternGridStore;
  ramps: SavedRamps;
}

export const FILL_SELECTION = "Fill selection (the Fill tool's style)";
export const SHADE_SELECTION = "Shade selection";

/** A style prepared over the selection's box; an edge gradient measures from the selection's own edge. */
function geometryOver(style: FillStyle, mask: Uint8Array, w: number, h: number, shape: readonly [number, number]): FillGeometry | null {
  if (!isGradient(style.kind)) return null;
  const box = areaBox(mask, w);
  if (!box) return null;
  const geometry = defaultGeometry(style, shape, box);
  if (style.kind === "edge") {
    geometry.field = { w, pos: edgeField({ area: mask, w, h, options: { ...style.edge, side: "inside" }, shape, angle: style.angle }) };
  }
  return geometry;
}

/** The picture, document and selection a fill works on; null (said) without a selection. */
function selected({ store, tools }: FillContext) {
  const state = store.get();
  const { pic, doc } = state;
  const mask = tools.get().sel.mask;
  if (!pic || !doc || !mask || mask.length !== pic.w * pic.h) {
    store.say(SELECT_FIRST, "error");
    return null;
  }
  return { state, pic, doc, mask };
}

/** Every selected pixel one step lighter along its shade ramp, as one bulk paint. */
export async function shadeSelection(ctx: FillContext): Promise<void> {
  const { store, tools, reports, ramps } = ctx;
  const on = selected(ctx);
  if (!on) return;
  const { state, pic, doc, mask } = on;
  const light = lightness(currentPalette(state));
  const choice = tools.get().shadeRamp;
  const pixels: [number, number][] = [];
  mask.forEach((on, i) => on && pixels.push([i, 1]));
  const { model, colors } = shadeArea({ pic, settings: doc.settings, info: store.formatInfo(doc.settings.format) }, pixels, {
    mode: tools.get().cellMode,
    mask,
    light,
    ramp: (c) => shadeRampOf(c, choice, { light, saved: ramps.saved(), allowed: doc.settings.allowed }),
  });
  if (!model || model.changes.size === 0) {
    store.say(nothingToShade(colors, 1));
    return;
  }
  await reports.commit(model, SHADE_SELECTION, true);
}

/** The Fill tool's fill style over the selection, the primary colour first (Alt+Backspace). */
export async function fillWithFillStyle(ctx: FillContext): Promise<void> {
  const { store, tools, grid } = ctx;
  const on = selected(ctx);
  if (!on) return;
  const { state, pic, doc, mask } = on;
  const style = tools.get().fills.fill ?? defaultFillStyle("fill");
  const why = fillRefusal(style);
  if (why) {
    store.say(why, "error");
    return;
  }
  if (style.kind === "shade") return shadeSelection(ctx);
  const shape = pic.px ?? [1, 1];
  const paint = fillPainter(style, {
    grid: grid.get(),
    shape,
    paint: state.primary & 15,
    other: state.secondary & 15,
    palette: currentPalette(state),
    allowed: doc.settings.allowed,
    geometry: geometryOver(style, mask, pic.w, pic.h, shape),
  });
  await paintSelection(ctx, FILL_SELECTION, paint);
}
