// The Shapes tool's options: the shape, the slopes lines snap to, what a filled shape paints or
// the brush of an outline, the corners' radius, a curve's bends, sprite pixels, the mirror and the
// cell limits.

import { useState } from "preact/hooks";
import { shadeRampChoice } from "../paint/ramps/ramp_choices";
import { currentPalette } from "../paint/ramps/ramps";
import { cellRule } from "../paint/cell_rules";
import { spritePixelsRow, WHOLE_CELLS_ON, type OptionRow } from "../tools/pencil_options";
import { chooseShape } from "../tools/shapes";
import { radiusAfter, shownRadius, usefulRadii } from "../tools/shapes/boxes";
import { MAX_RADIUS, readShapeOptions, SHAPES, shapeById, writeShapeOptions, type ShapeOptions } from "../tools/shapes/shape_list";
import { SLOPE_SETS, slopeSet } from "../tools/shapes/slopes";
import type { ToolContext } from "../tools/tool";
import { DropDown, Seg } from "./controls";
import { FillStyleChoice } from "./fill_style_choice";
import { Icon } from "./icons";
import { Check, Keep, Separator, Stepper } from "./option_controls";
import type { RowView } from "./selection_controls";
import { useStore } from "./use_store";

const ANGLES_TITLE = "The slopes Shift snaps lines to (a polygon's sides, a curve's line), measured as seen: every step of a snapped line is the same length.";
const RADIUS_TITLE =
  "The corners' radius as seen, in pixels down; across, as many pixels as look as long (on multicolor's wide pixels whole ones, so it steps by two). Steps that would draw the same corners are skipped; a box narrower than the radius gets round ends";
const BENDS_TITLE =
  "A curve's bends: drag its line, let go, and move the pointer: the curve passes through it. One bend: a click ends it. Two: the first click fixes one bend, then the curve passes through it and the pointer, and the second click ends it. Enter ends it as shown, Backspace takes a bend back";
const SHADE_TITLE = "What it paints: Shade steps the colors under the shape, begun with the left button lighter, the right darker";
const FILLED_SNAP = "A filled shape paints in its fill style, cell by cell: only outlines snap";

export function ShapesOptions({ ctx, Row }: { ctx: ToolContext; Row: RowView }) {
  const o = useStore(ctx.tools, (s) => s);
  const pic = useStore(ctx.store, (s) => s.pic);
  const doc = useStore(ctx.store, (s) => s.doc);
  const saved = useStore(ctx.ramps, (s) => s.saved);
  const palette = useStore(ctx.store, (s) => currentPalette(s));
  const drawing = ctx.sketch ? useStore(ctx.sketch.settings, (s) => s.draw) : false;
  // The options live in their own storage key; a change draws the bar again (Reset settings changes the tool state too).
  const [, redraw] = useState(0);
  const options = readShapeOptions();
  const set = (change: Partial<ShapeOptions>) => {
    writeShapeOptions(change);
    redraw((n) => n + 1);
  };
  const shape = shapeById(o.shape);
  const sketch = drawing && !!ctx.sketch?.drawsWith("shapes");
  const info = doc ? ctx.store.formatInfo(doc.settings.format) : undefined;
  const whole = o.wholeCells && !!(pic && doc && cellRule(pic, doc.settings, info));
  const shade = shape.filled && !sketch && o.fills.shapes?.kind === "shade";
  const px = pic?.px ?? [1, 1];
  const useful = usefulRadii(px);
  const radius = shownRadius(options.radius, useful);
  const rows: preact.JSX.Element[] = [];

  rows.push(
    <div class="seg icons" role="group" aria-label="Shape">
      {SHAPES.map((s) => (
        <button
          type="button"
          class={s.id === shape.id ? "on" : undefined}
          aria-pressed={s.id === shape.id}
          aria-label={s.name}
          title={`${s.name} (Shift+U: the next shape)`}
          onClick={(e) => {
            chooseShape(ctx, s.id);
            (e.currentTarget as HTMLElement).blur();
          }}
        >
          <Icon name={s.id} size={16} />
        </button>
      ))}
    </div>,
  );
  if (shape.lineLike) {
    rows.push(
      <Keep>
        <span class="lbl">Angles</span>
        <DropDown
          value={options.angles}
          title={`${ANGLES_TITLE}\n${slopeSet(options.angles).title}`}
          options={SLOPE_SETS.map((s) => ({ value: s.value, label: s.label, title: s.title }))}
          onChange={(angles) => set({ angles })}
        />
        <Check label="Snap" value={options.snap} title="Snap lines to these angles without Shift" onChange={(snap) => set({ snap })} />
      </Keep>,
    );
  }
  rows.push(<Separator />);
  if (shape.filled) rows.push(<FillStyleChoice ctx={ctx} owner="shapes" sketch={sketch} title={shade ? SHADE_TITLE : undefined} />);
  else rows.push(<Row row={{ kind: "shared", id: "size", disabled: null }} ctx={ctx} />);
  if (shade) {
    const choice = shadeRampChoice(o.shadeRamp, "each pixel's own color", palette, doc?.settings.allowed, saved);
    const row: OptionRow = {
      kind: "choice",
      key: "shadeRamp",
      title: choice.title,
      value: choice.value,
      choices: choice.choices.map((c) => ({ value: c.value, label: c.label, title: c.title ?? "", disabled: null, ...(c.colors.length > 0 ? { colors: c.colors } : {}) })),
      list: true,
    };
    rows.push(<Row row={row} ctx={ctx} />);
  }
  if (shape.box === "rounded") {
    rows.push(
      <Keep title={RADIUS_TITLE}>
        <span class="lbl">Radius</span>
        <Stepper
          value={radius}
          min={0}
          max={MAX_RADIUS}
          title={RADIUS_TITLE}
          step={(v, d) => radiusAfter(v, useful, d)}
          onChange={(v) => set({ radius: radiusAfter(radius, useful, null, v) })}
        />
      </Keep>,
    );
  }
  if (shape.drawn === "curve") {
    rows.push(
      <Keep title={BENDS_TITLE}>
        <span class="lbl">Bends</span>
        <Seg
          value={options.bends}
          options={[
            { value: 1 as const, label: "1", title: "One bend (a quadratic curve)" },
            { value: 2 as const, label: "2", title: "Two bends: an S or a wave (a cubic curve)" },
          ]}
          onChange={(bends) => set({ bends })}
        />
      </Keep>,
    );
  }
  if (!sketch) {
    const snap = spritePixelsRow(doc?.settings.format ?? "", o.spriteSnap, shape.filled ? FILLED_SNAP : whole ? WHOLE_CELLS_ON : null, whole);
    if (snap) rows.push(<Row row={snap} ctx={ctx} />);
  }
  rows.push(<Separator />, <Row row={{ kind: "shared", id: "mirror", disabled: null }} ctx={ctx} />);
  if (!sketch) rows.push(<Separator />, <Row row={{ kind: "shared", id: "cells", disabled: null }} ctx={ctx} />, <Row row={{ kind: "shared", id: "wholeCells", disabled: null }} ctx={ctx} />);
  return <>{rows}</>;
}
