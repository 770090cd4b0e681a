// A shape's pixels painted through the cell limits: an outline with the brush (its size, or whole
// cells), a filled shape in the Shapes' fill style laid over its box (with whole cells, the cells
// it covers at least half of, or when it covers none by half every cell it touches), or, with the
// shade fill, each pixel one ramp step lighter or darker.

import type { Pic } from "../../client/picture";
import { familyOf } from "../../engine/format_family";
import { cellFootprint, footprint } from "../../paint/brush";
import { CellLimitModel, type ModelContext } from "../../paint/cell_limit_model";
import { cellRule } from "../../paint/cell_rules";
import { cellsArea, paintArea, wholeCellsOf } from "../../paint/fill_area";
import { edgeField } from "../../paint/fills/edge_field";
import { defaultGeometry, fillPainter, type FillGeometry } from "../../paint/fills/fill_color";
import { defaultFillStyle, fillRefusal, isGradient, type FillStyle } from "../../paint/fills/fill_style";
import { currentPalette, lightness, shadeRampOf } from "../../paint/ramps/ramps";
import { nothingToShade, shadeArea } from "../../paint/ramps/shading";
import type { ToolContext } from "../tool";
import type { Pixel } from "./lines";

export interface ShapePaint {
  pixels: readonly Pixel[];
  filled: boolean;
  /** The paint colour and the other colour, by the button that drew it. */
  paint: number;
  other: number;
  /** The shade fill steps lighter (+1, the left button) or darker (−1). */
  dir: 1 | -1;
  /** On the sketch layer. */
  sketch: boolean;
}

/** The model holding the shape's changes, or a sentence why nothing can be painted. */
export type Painted = { model: CellLimitModel } | { refused: string } | { nothing: string };

function boundsOf(pixels: readonly Pixel[]): [number, number, number, number] {
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const [x, y] of pixels) {
    x0 = Math.min(x0, x);
    y0 = Math.min(y0, y);
    x1 = Math.max(x1, x);
    y1 = Math.max(y1, y);
  }
  return [x0, y0, x1, y1];
}

/** The shape's pixels inside the picture, as an area of the picture's size. */
function areaOf(pixels: readonly Pixel[], pic: Pic): Uint8Array {
  const area = new Uint8Array(pic.w * pic.h);
  for (const [x, y] of pixels) if (x >= 0 && y >= 0 && x < pic.w && y < pic.h) area[y * pic.w + x] = 1;
  return area;
}

/** Where a gradient runs over the shape: its box's default line, or for an edge gradient the field of its pixels. */
function gradientGeometry(style: FillStyle, pixels: readonly Pixel[], area: Uint8Array, pic: Pic): FillGeometry {
  const geometry = defaultGeometry(style, pic.px, boundsOf(pixels));
  if (style.kind !== "edge") return geometry;
  const pos = edgeField({ area, w: pic.w, h: pic.h, options: { ...style.edge, side: "inside" }, shape: pic.px, angle: style.angle });
  return { ...geometry, field: { w: pic.w, pos } };
}

export function paintShape(ctx: ToolContext, pic: Pic, shape: ShapePaint): Painted {
  const { store, tools } = ctx;
  const state = store.get();
  const doc = state.doc!;
  const info = store.formatInfo(doc.settings.format);
  const context: ModelContext = { pic, settings: doc.settings, info };
  const o = tools.get();
  const mask = o.sel.mask;
  const rule = shape.sketch ? null : cellRule(pic, doc.settings, info);
  const whole = o.wholeCells && rule ? { bw: rule.cw, bh: Math.max(8, rule.ch) } : null;
  const style = o.fills.shapes ?? defaultFillStyle("shapes");

  if (!shape.filled) {
    const fliSprites = familyOf(info) === "fli_sprites";
    const model = new CellLimitModel(
      context,
      shape.sketch
        ? { mode: "allow", mask, sketch: true }
        : { mode: o.cellMode, mask, snap: fliSprites && o.spriteSnap && !whole, cells: whole ?? undefined },
    );
    const round = ctx.brush.get().round;
    for (const [x, y] of shape.pixels) {
      const stamp = whole ? cellFootprint(x, y, o.brush, round, whole.bw, whole.bh, pic.px) : footprint(x, y, o.brush, round, pic.px);
      for (const [sx, sy] of stamp) model.set(sx, sy, shape.paint);
    }
    return { model };
  }

  const area = areaOf(shape.pixels, pic);
  if (style.kind === "shade" && !shape.sketch) {
    const light = lightness(currentPalette(state));
    // With whole cells the cells it covers at least half of, whatever the selection.
    const shaded = whole ? cellsArea(wholeCellsOf(area, pic.w, pic.h, whole.bw, whole.bh, null), pic.w, pic.h, whole.bw, whole.bh, null) : area;
    const pixels: [number, 1 | -1][] = [];
    shaded.forEach((on, i) => on && pixels.push([i, shape.dir]));
    const { model, colors } = shadeArea(context, pixels, {
      mode: o.cellMode,
      mask: whole ? null : mask,
      light,
      ramp: (c) => shadeRampOf(c, o.shadeRamp, { light, saved: ctx.ramps.saved(), allowed: doc.settings.allowed }),
    });
    return model ? { model } : { nothing: nothingToShade(colors, shape.dir) };
  }

  const why = fillRefusal(style);
  if (why) return { refused: why };
  const painter =
    style.kind === "shade"
      ? () => shape.paint
      : fillPainter(style, {
          grid: ctx.grid.get(),
          shape: pic.px,
          paint: shape.paint,
          other: shape.other,
          palette: currentPalette(state),
          allowed: doc.settings.allowed,
          geometry: isGradient(style.kind) ? gradientGeometry(style, shape.pixels, area, pic) : null,
        });
  const model = new CellLimitModel(context, shape.sketch ? { mode: "allow", mask, sketch: true } : { mode: o.cellMode, mask });
  paintArea(model, area, painter, whole);
  return { model };
}
