// The gradient editor the ramp strip beside a gradient fill style opens: the ramp as it paints and
// its editor, the dither, the angle, how the ramp repeats, its bias and offset, and the edge options.

import { paintRamp } from "../paint/fills/fill_color";
import type { EdgeOptions, FillStyle } from "../paint/fills/fill_style";
import { currentPalette } from "../paint/ramps/ramps";
import type { RampSources } from "../paint/ramps/ramp_choices";
import type { ToolContext } from "../tools/tool";
import { RampStrip, Seg, Slider } from "../view/controls";
import { Check, Stepper } from "../view/option_controls";
import { useStore } from "../view/use_store";
import { rgbCss } from "./color_text";
import { DitherChoice } from "./fill_editors";
import { RampEditor } from "./ramps/ramp_editor";

const ANGLES: readonly [number, string][] = [[0, "→"], [45, "↘"], [90, "↓"], [135, "↙"], [180, "←"], [225, "↖"], [270, "↑"], [315, "↗"]];
const ANGLE_TITLE =
  "Where the gradient points: a click places it so, a live gradient turns to it, and a drawn line sets it. Boxes, text and stamps use it too";

/** The angle kept in 0..359. */
export const keptAngle = (v: number) => ((Math.round(v) % 360) + 360) % 360;

/** The editor's closing hint, for the Fill and Gradient tools (`ownArea`) or the tools that paint a shape, text or stamp. */
export function gradientHint(style: Pick<FillStyle, "kind" | "edge">, ownArea: boolean): string {
  const oneSide = style.kind === "edge" && style.edge.from === "one";
  const everyEdge = style.kind === "edge" && !oneSide;
  if (ownArea) {
    if (oneSide) return "Drag from the area the way the bands should run, as far as they reach (a click: at the angle); drag the end to change it; Enter applies it.";
    if (everyEdge) return "Click the area (or Fills: the selection), or drag out from it as far as the rings should reach; drag the end to change it; Enter applies it.";
    return "Drag where the gradient goes, then drag its ends to adjust; Enter applies it. A click uses the angle.";
  }
  if (oneSide) return "The bands run in at the angle from the edges of the shape, text or stamp that face away from it.";
  if (everyEdge) return "The rings follow the outline of the shape, text or stamp, from its edge in.";
  return "A box, text or stamp: the gradient runs across it at the angle.";
}

function EdgeRows({ edge, ownArea, set }: { edge: EdgeOptions; ownArea: boolean; set(over: Partial<EdgeOptions>): void }) {
  return (
    <div class="edge-options">
      <h4>Edge</h4>
      {ownArea && (
        <div class="row-line">
          <span class="lbl">Side</span>
          <Seg
            value={edge.side}
            options={[
              { value: "inside", label: "Inside", title: "Rings from the area’s edge in: an inner glow, a bevel, an inner shadow" },
              { value: "outside", label: "Outside", title: "Rings from the area’s edge out, as far as the width: an outer glow, a shadow" },
            ]}
            onChange={(side) => set({ side: side as EdgeOptions["side"] })}
          />
        </div>
      )}
      <div class="row-line">
        <span class="lbl">From</span>
        <Seg
          value={edge.from}
          options={[
            { value: "all", label: "Every edge", title: "Rings that follow the whole outline" },
            { value: "one", label: "One side", title: "Bands from the edges behind the angle only, each pixel measured back along it: a bevel lit from one side, a glow cast one way" },
          ]}
          onChange={(from) => set({ from: from as EdgeOptions["from"] })}
        />
      </div>
      {edge.from === "all" && (
        <div class="row-line">
          <span class="lbl">Rings</span>
          <Seg
            value={edge.rings}
            options={[
              { value: "round", label: "Round", title: "Round as the screen shows the pixels (a wide pixel counts double across): soft corners" },
              { value: "square", label: "Square", title: "In pixel steps, diagonals one step: square corners" },
              { value: "diamond", label: "Diamond", title: "In pixel steps, diagonals two steps: cut corners" },
            ]}
            onChange={(rings) => set({ rings: rings as EdgeOptions["rings"] })}
          />
        </div>
      )}
      <div class="row-line">
        <span class="lbl">Reach</span>
        <Seg
          value={edge.reach}
          options={[
            { value: "width", label: "Width", title: "The ramp across a width from the edge (inside, deeper: its last color); a drawn line sets it" },
            { value: "whole", label: "Whole area", title: "The ramp from the edge to the deepest point (outside: to the farthest pixel it may paint)" },
          ]}
          onChange={(reach) => set({ reach: reach as EdgeOptions["reach"] })}
        />
      </div>
      {edge.reach === "width" && (
        <div class="row-line" title="How many rings the ramp spans, in pixels from the edge (round or from one side: in the pixels' shorter side); a drawn line sets it">
          <span class="lbl">Width</span>
          <Stepper value={edge.width} min={1} max={160} onChange={(width) => set({ width })} />
          <span> px</span>
        </div>
      )}
      <div class="row-line" title="The area moved this far before the rings are measured: a shadow (right and down: positive)">
        <span class="lbl">Shadow</span>
        <span>Across</span>
        <Stepper value={edge.dx} min={-32} max={32} onChange={(dx) => set({ dx })} />
        <span>Down</span>
        <Stepper value={edge.dy} min={-32} max={32} onChange={(dy) => set({ dy })} />
      </div>
      <Check
        label="Fade into the picture"
        title="The ramp's far end paints nothing: it fades, dithered, into the picture (a glow or shadow over what is there)"
        value={edge.fade}
        onChange={(fade) => set({ fade })}
      />
    </div>
  );
}

export function GradientEditor({ ctx, owner, style }: { ctx: ToolContext; owner: string; style: FillStyle }) {
  const primary = useStore(ctx.store, (s) => s.primary);
  const secondary = useStore(ctx.store, (s) => s.secondary);
  const palette = useStore(ctx.store, (s) => currentPalette(s));
  const allowed = useStore(ctx.store, (s) => s.doc?.settings.allowed);
  const names = useStore(ctx.store, (s) => s.init?.color_names ?? []);
  const reverse = useStore(ctx.tools, (s) => s.gradReverse);
  const ownArea = owner === "fill" || owner === "gradient";
  const set = (over: Partial<FillStyle>) => ctx.tools.setFill(owner, over);
  const sources: RampSources = { primary, secondary, palette, allowed };
  const colors = { paint: primary, other: secondary, palette, allowed };
  const shown = paintRamp(style, colors);
  const painted = paintRamp(style, { ...colors, reverse: ownArea && reverse });
  const css = palette.map(rgbCss);
  const everyEdge = style.kind === "edge" && style.edge.from === "all";
  // An edit of an automatic ramp freezes it as the style's own.
  const own = (ramp: number[]) => set({ ramp, rampColors: false });
  return (
    <>
      <h3>Gradient</h3>
      <RampStrip colors={painted} palette={css} width={296} />
      {ownArea && reverse && <p class="hint">Reverse is on: it paints from the right end of this ramp.</p>}
      {ownArea && (
        <Check
          label="From the primary to the secondary color"
          title="The gradient runs from the primary color to the secondary through the colors between them, and follows them as you pick others. An edit of its colors makes them the gradient's own."
          value={style.rampColors === true}
          onChange={(on) => (on ? set({ rampColors: true }) : own(shown))}
        />
      )}
      <RampEditor
        ramp={shown}
        onChange={own}
        onPick={(c) => {
          if (style.rampColors) own(shown);
          ctx.store.set({ primary: c });
        }}
        reverse={
          ownArea ? (
            <Check
              label="Reverse"
              title="Paint it from the other end (the bar's Reverse; the ramp stays as it is)"
              value={reverse}
              onChange={(gradReverse) => ctx.tools.setOptions({ gradReverse })}
            />
          ) : undefined
        }
        loadedAs={null}
        sources={sources}
        names={names}
        ramps={ctx.ramps}
      />
      <div class="row-line">
        <span class="lbl">Dither</span>
        <DitherChoice value={style.dither} none="None (bands)" onChange={(dither) => set({ dither })} />
      </div>
      {!everyEdge && (
        <div class="row-line" title={ANGLE_TITLE}>
          <span class="lbl">Angle</span>
          <Stepper value={style.angle} min={0} max={359} cyclic title={ANGLE_TITLE} step={(v, d) => v + 15 * d} onChange={(angle) => set({ angle: keptAngle(angle) })} />
          <span>°</span>
          {ANGLES.map(([angle, arrow]) => (
            <button type="button" class={`btn small${style.angle === angle ? " on" : ""}`} title={`${angle}°`} onClick={() => set({ angle })}>
              {arrow}
            </button>
          ))}
        </div>
      )}
      <div class="row-line">
        <span class="lbl">Ramp</span>
        <Seg
          value={style.repeat}
          options={[
            { value: "clamp", label: "Once" },
            { value: "repeat", label: "Repeats" },
            { value: "mirror", label: "There and back" },
          ]}
          onChange={(repeat) => set({ repeat: repeat as FillStyle["repeat"] })}
        />
        <span>×</span>
        <Stepper value={style.cycles} min={1} max={16} onChange={(cycles) => set({ cycles })} />
      </div>
      <Slider label="Bias" value={style.bias} min={-2} max={2} step={0.05} def={0} title="Leans the ramp toward its start (−) or its end (+)" onChange={(bias) => set({ bias })} />
      <Slider label="Offset" value={style.offset} min={0} max={1} step={0.01} def={0} title="Shifts the ramp along" onChange={(offset) => set({ offset })} />
      {style.kind === "edge" && <EdgeRows edge={style.edge} ownArea={ownArea} set={(over) => set({ edge: { ...style.edge, ...over } })} />}
      <p class="hint">{gradientHint(style, ownArea)}</p>
    </>
  );
}
