// The Fill tool fills the area a click picks in its own fill style (a gradient style hands the
// click to the live gradient); the Replace color tool recolours every pixel of the clicked colour.
// Each is one bulk paint request.

import { paintColors } from "../paint/brush";
import { CellLimitModel } from "../paint/cell_limit_model";
import { cellRule } from "../paint/cell_rules";
import { commitBulk } from "../paint/edit_actions";
import { cellsArea, fillArea, fillRegionOf, paintArea, wholeCellsOf } from "../paint/fill_area";
import { fillPainter, mixLevelText, stepLevel } from "../paint/fills/fill_color";
import { defaultFillStyle, fillRefusal, isGradient } from "../paint/fills/fill_style";
import { currentPalette, lightness, shadeRampOf } from "../paint/ramps/ramps";
import { nothingToShade, shadeArea } from "../paint/ramps/shading";
import { colorName } from "../panels/color_text";
import { liveHandlers } from "./gradient";
import { liveGradient } from "./live_gradient";
import type { Pointer, Tool, ToolContext } from "./tool";

const live = liveHandlers("fill");

/** The Fill tool's click, as one bulk paint; gives what was sent. */
export async function fillAt(p: Pointer, ctx: ToolContext): Promise<number> {
  const { store, tools, reports } = ctx;
  const gradient = liveGradient(ctx);
  const o = tools.get();
  const style = o.fills.fill ?? defaultFillStyle("fill");
  if (isGradient(style.kind) || gradient.owner() === "fill") {
    gradient.press("fill", p);
    return 0;
  }
  if (gradient.live()) await gradient.apply();
  const { pic, doc, primary, secondary } = store.get();
  if (!pic || !doc || !p.inside) return 0;
  const why = fillRefusal(style);
  if (why) {
    store.say(why, "error");
    return 0;
  }
  const mask = o.sel.mask;
  let area = fillArea(pic.shown, pic.w, pic.h, p.x, p.y, fillRegionOf(o.fillRegion), mask);
  if (!area) return 0;
  const info = store.formatInfo(doc.settings.format);
  const rule = o.wholeCells ? cellRule(pic, doc.settings, info) : null;
  const context = { pic, settings: doc.settings, info };
  if (style.kind === "shade") {
    if (rule) area = cellsArea(wholeCellsOf(area, pic.w, pic.h, rule.cw, Math.max(8, rule.ch), mask), pic.w, pic.h, rule.cw, Math.max(8, rule.ch), mask);
    const dir = p.button === 2 ? -1 : 1;
    const light = lightness(currentPalette(store.get()));
    const pixels: [number, number][] = [];
    area.forEach((on, i) => on && pixels.push([i, dir]));
    const { model, colors } = shadeArea(context, pixels, {
      mode: o.cellMode, mask, light,
      ramp: (c) => shadeRampOf(c, o.shadeRamp, { light, saved: ctx.ramps.saved(), allowed: doc.settings.allowed }),
    });
    if (!model || model.changes.size === 0) {
      store.say(nothingToShade(colors, dir));
      return 0;
    }
    return commitBulk(reports, model, "Shade fill");
  }
  const [paint, other] = paintColors(p.button, primary, secondary);
  const painter = fillPainter(style, {
    grid: ctx.grid.get(), shape: pic.px ?? [1, 1], paint, other, palette: currentPalette(store.get()), allowed: doc.settings.allowed,
  });
  const model = new CellLimitModel(context, { mode: o.cellMode, mask });
  paintArea(model, area, painter, rule ? { bw: rule.cw, bh: Math.max(8, rule.ch) } : null);
  return commitBulk(reports, model, "Fill");
}

/** The Replace color tool's click: the clicked colour becomes the button's paint colour everywhere. */
export async function replaceAt(p: Pointer, ctx: ToolContext): Promise<number> {
  const { store, tools, reports } = ctx;
  const { pic, doc, primary, secondary, init } = store.get();
  if (!pic || !doc || !p.inside) return 0;
  const to = (p.button === 2 ? secondary : primary) & 15;
  const from = pic.shown[p.y * pic.w + p.x]! & 15;
  if (from === to) return 0;
  const o = tools.get();
  const model = new CellLimitModel({ pic, settings: doc.settings, info: store.formatInfo(doc.settings.format) }, { mode: o.cellMode, mask: o.sel.mask });
  for (let i = 0; i < pic.shown.length; i++) {
    if ((pic.shown[i]! & 15) !== from) continue;
    const x = i % pic.w;
    model.set(x, (i - x) / pic.w, to);
  }
  const names = init?.color_names ?? [];
  return commitBulk(reports, model, `Replace ${colorName(names, from)} with ${colorName(names, to)}`);
}

export const fill: Tool = {
  id: "fill",
  name: "Fill",
  icon: "fill",
  key: "G",
  tip: "Fill an area of one color in the fill style (a gradient: the Gradient tool, Shift+G).",
  altPicks: true,
  busy: live.busy,
  down: (p, ctx) => void fillAt(p, ctx),
  drag: (p, ctx) => liveGradient(ctx).owner() === "fill" && liveGradient(ctx).move(p),
  up: (p, ctx) => liveGradient(ctx).owner() === "fill" ? live.up!(p, ctx) : undefined,
  cancel: live.cancel,
  cursor: (p, ctx) => {
    const style = ctx.tools.get().fills.fill ?? defaultFillStyle("fill");
    return isGradient(style.kind) || liveGradient(ctx).owner() === "fill" ? live.cursor!(p, ctx) : "crosshair";
  },
  overlay: live.overlay,
  keys: (text, ctx) => live.keys!(text, ctx) || stepFillMix(text, ctx),
};

const MIX_STEPS: Readonly<Record<string, number>> = { "{": -1, "}": 1, "Shift+[": -1, "Shift+]": 1 };

/** Shift+[ and Shift+]: the dither mix of the tool's fill style (the Fill tool's or the Shapes') a level less or more. */
export function stepFillMix(text: string, ctx: ToolContext, owner: "fill" | "shapes" = "fill"): boolean {
  const steps = MIX_STEPS[text];
  const style = ctx.tools.get().fills[owner];
  if (!steps || style?.kind !== "dither") return false;
  ctx.tools.setFill(owner, { level: stepLevel(style, steps) });
  ctx.store.say(`Dither mix: ${mixLevelText(ctx.tools.get().fills[owner]!)}`);
  return true;
}

export const replace: Tool = {
  id: "replace",
  name: "Replace color",
  icon: "replace",
  key: "R",
  tip: "Click a pixel: its color becomes the primary everywhere (inside the selection); right-click: the secondary",
  altPicks: true,
  down: (p, ctx) => void replaceAt(p, ctx),
};
