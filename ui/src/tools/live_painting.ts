// What a live gradient paints: its owner's gradient over its region (the charset logo in two
// colours), or the light's shade steps, into a cell-limit model; quick paintings allow clashes.

import { familyOf } from "../engine/format_family";
import type { Pic } from "../client/picture";
import { paintColors } from "../paint/brush";
import { CellLimitModel } from "../paint/cell_limit_model";
import { cellRule } from "../paint/cell_rules";
import { paintArea, type FillRegion } from "../paint/fill_area";
import { edgeField } from "../paint/fills/edge_field";
import { fillPainter, paintRamp, type FillGeometry, type Point } from "../paint/fills/fill_color";
import { defaultFillStyle, type FillStyle } from "../paint/fills/fill_style";
import { heightField, lightOptions, lightSteps, lightValues, type LightReason } from "../paint/light";
import { currentPalette, lightness, shadeRampOf } from "../paint/ramps/ramps";
import { shadeArea } from "../paint/ramps/shading";
import { edgeWidthOf, lineAngle, type Line } from "./gradient_line";
import type { ToolContext } from "./tool";

export type Owner = "gradient" | "fill" | "light";

/** The live gradient as its painting reads it, with the light's cached height field and reason. */
export interface LivePainting {
  owner: Owner;
  /** The picture it paints on: the newest render of its document. */
  base: Pic;
  regionMode: FillRegion;
  p0: Point;
  region: Uint8Array | null;
  line: Line;
  /** Pressed with the right button: the ramp the other way, or darkness. */
  right: boolean;
  heights: { key: string; field: Float64Array } | null;
  reason: LightReason | null;
}

export const shapeOf = (pic: Pic): [number, number] => [pic.px?.[0] ?? 1, pic.px?.[1] ?? 1];

function modelContext(ctx: ToolContext, l: LivePainting) {
  const doc = ctx.store.get().doc!;
  return { pic: l.base, settings: doc.settings, info: ctx.store.formatInfo(doc.settings.format) };
}

/** The gradient's painter with the charset logo's rule: two colours, by lightness. */
function gradientPainter(ctx: ToolContext, l: LivePainting, style: FillStyle, covered: Uint8Array, geometry: FillGeometry): (x: number, y: number) => number {
  const state = ctx.store.get();
  const palette = currentPalette(state);
  const [paint, other] = paintColors(l.right ? 2 : 0, state.primary, state.secondary);
  const env = {
    grid: ctx.grid.get(), shape: shapeOf(l.base), paint, other, palette, allowed: state.doc?.settings.allowed,
    reverse: ctx.tools.get().gradReverse !== l.right, geometry,
  };
  const doc = state.doc;
  if (familyOf(doc ? ctx.store.formatInfo(doc.settings.format) : undefined) !== "charset_logo") return fillPainter(style, env);
  const light = lightness(palette);
  const ramp = paintRamp(style, env);
  const two = light[ramp[0]!]! > light[ramp.at(-1)!]! ? [1, 0] : [0, 1];
  const painter = fillPainter({ ...style, ramp: two, rampColors: false }, { ...env, reverse: false });
  return (x, y) => {
    if (!covered[y * l.base.w + x]) return -1;
    const c = painter(x, y);
    return c < 0 ? c : light[c]! < 50 ? 0 : 1;
  };
}

/** The brush cell whole-cells painting fills, when it is on and the format has cells. */
function wholeCellSize(ctx: ToolContext, pic: Pic): { bw: number; bh: number } | null {
  const doc = ctx.store.get().doc!;
  const rule = ctx.tools.get().wholeCells ? cellRule(pic, doc.settings, ctx.store.formatInfo(doc.settings.format)) : null;
  return rule ? { bw: rule.cw, bh: Math.max(8, rule.ch) } : null;
}

/** The owner's gradient along the line over the region; an edge gradient over its field of the region. */
export function paintGradient(ctx: ToolContext, l: LivePainting, quick: boolean): CellLimitModel | null {
  const style = ctx.tools.get().fills[l.owner] ?? defaultFillStyle(l.owner);
  const pic = l.base;
  const { w, h } = pic;
  const region = l.region;
  if (!region) return null;
  const shape = shapeOf(pic);
  const selection = ctx.tools.get().sel.mask;
  const geometry: FillGeometry = { a: l.line.a, b: l.line.b };
  let covered = region;
  const outside = style.kind === "edge" && style.edge.side === "outside";
  if (style.kind === "edge") {
    const edge = { ...style.edge };
    if (edge.reach === "width") edge.width = Math.max(1, edgeWidthOf(l.line, edge, shape));
    const field = edgeField({
      area: region, w, h, options: edge, shape, angle: lineAngle(l.line, shape),
      limit: l.regionMode !== "all" ? selection : null,
    });
    geometry.field = { w, pos: field };
    covered = new Uint8Array(field.length);
    for (let i = 0; i < field.length; i++) covered[i] = Number.isNaN(field[i]!) ? 0 : 1;
  }
  const painter = gradientPainter(ctx, l, style, covered, geometry);
  // An edge gradient outside its area paints round the selection too.
  const model = new CellLimitModel(modelContext(ctx, l), { mode: quick ? "allow" : ctx.tools.get().cellMode, mask: outside ? null : selection });
  paintArea(model, covered, painter, wholeCellSize(ctx, pic));
  return model;
}

/** The light's shade steps over the region, and why it changes nothing when it doesn't. */
export function paintLight(ctx: ToolContext, l: LivePainting, quick: boolean): CellLimitModel | null {
  const { store, tools } = ctx;
  const o = lightOptions(tools.get().light);
  const pic = l.base;
  const region = l.region;
  if (!region) {
    l.reason = "empty";
    return null;
  }
  if (o.source === "sun" && o.surface === "flat") {
    l.reason = "flat";
    return null;
  }
  const shape = shapeOf(pic);
  const key = [o.surface, o.width, o.whole, shape.join("×")].join(" ");
  if (!l.heights || l.heights.key !== key) {
    l.heights = { key, field: heightField({ region, w: pic.w, h: pic.h, shape, surface: o.surface, width: o.width, whole: o.whole }) };
  }
  const values = lightValues({ region, heights: l.heights.field, w: pic.w, h: pic.h, shape, a: l.line.a, b: l.line.b, options: o });
  const context = modelContext(ctx, l);
  const rule = cellRule(pic, context.settings, context.info);
  const steps = lightSteps({
    values, w: pic.w, strength: o.strength, dither: o.dither, grid: ctx.grid.get(), sign: l.right !== o.reverse ? -1 : 1,
    pairs: !!rule?.ks && !rule.ks.hires,
  });
  const light = lightness(currentPalette(store.get()));
  const choice = tools.get().shadeRamp;
  const allowed = context.settings.allowed;
  const { model } = shadeArea(context, steps, {
    mode: tools.get().cellMode, mask: tools.get().sel.mask, quick, capped: true, light,
    ramp: (c) => shadeRampOf(c, choice, { light, saved: ctx.ramps.saved(), allowed }),
  });
  const changes = !!model && model.changes.size > 0;
  l.reason = changes ? null : steps.length > 0 ? "ends" : "weak";
  return model;
}
