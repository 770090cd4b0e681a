// The Warp tool's options: with no open warp, the button that opens one; with one, its steps, the
// list that adds a step, the active step's controls, Edges, Pixels too, Apply and Cancel.

import type { ExtrudeStep, RadialStep, WarpStep } from "../paint/warp/steps";
import type { ToolContext } from "../tools/tool";
import type { Warps } from "../tools/warp/warps";
import { ENVELOPE_NAMES, RADIAL_NAMES, stepName, tiltOf, type StepKind } from "../tools/warp/warp_steps";
import { DropDown, Seg } from "./controls";
import { blurAfterPointer, Check, Keep, Separator, Stepper } from "./option_controls";
import { useStore } from "./use_store";

const ADD_STEPS: { value: StepKind; label: string; title: string }[] = [
  {
    value: "corners",
    label: "Corners",
    title: "Drag its four corners anywhere: perspective (Shift keeps it symmetric), slant, stretch; an edge's middle handle moves that edge; drag inside to move it, outside to turn it",
  },
  { value: "envelope", label: "Envelope", title: "Bend it as a whole: Arc, Arch, Bulge, Flag, Wave, Rise or Squeeze, by how much" },
  { value: "radial", label: "Radial", title: "About a center, within a circle: Spherize (or Pinch), Twirl, Ripple" },
  { value: "ring", label: "Ring", title: "Bend it round a circle: a line of text into a ring" },
  { value: "extrude", label: "Extrude", title: "Give it depth: sides swept back along a direction or toward a point, saved as selections by part" },
];

const RADIAL_TITLES: Record<RadialStep["type"], string> = {
  spherize: "Out from the middle, as on a ball (less than 0: Pinch, in toward it)",
  twirl: "Turned, the middle most",
  ripple: "Rings, as on water",
};

const LIGHTS: { value: number; label: string }[] = [
  { value: 270, label: "Above" },
  { value: 315, label: "Above right" },
  { value: 0, label: "Right" },
  { value: 45, label: "Below right" },
  { value: 90, label: "Below" },
  { value: 135, label: "Below left" },
  { value: 180, label: "Left" },
  { value: 225, label: "Above left" },
];

const HINT_TITLE =
  "Drag the handles (Corners: Shift-drag a corner for perspective, Alt scales from the middle; an edge's middle handle moves that edge, Alt the opposite one too; inside moves, outside turns, Shift: whole 15°) · Ctrl+Z undoes a change while warping · Enter applies, Esc cancels";

function Number({ label, title, value, min, max, onChange }: { label: string; title: string; value: number; min: number; max: number; onChange(v: number): void }) {
  return (
    <Keep title={title}>
      <span class="lbl">{label}</span>
      <Stepper value={value} min={min} max={max} title={title} onChange={onChange} />
    </Keep>
  );
}

function StepControls({ step, warp }: { step: WarpStep; warp: Warps }) {
  const set = (label: string, fields: Partial<WarpStep>) => warp.changeStep(label, fields);
  switch (step.kind) {
    case "corners":
      return (
        <>
          <Number
            label="Tilt"
            title="How far it leans back, as the top edge's shortfall from the bottom one, in percent (less than 0: leaning forward); or Shift-drag a corner"
            value={tiltOf(step.quad)}
            min={-99}
            max={99}
            onChange={(v) => warp.setTilt(v)}
          />
          <button type="button" class="btn small" title="The corners back on the box of what comes into this step" onClick={(e) => (warp.resetCorners(), blurAfterPointer(e))}>
            Reset
          </button>
        </>
      );
    case "envelope":
      return (
        <>
          <Keep title="How it bends">
            <span class="lbl">Style</span>
            <DropDown
              value={step.style}
              title="How it bends"
              options={Object.entries(ENVELOPE_NAMES).map(([value, label]) => ({ value: value as typeof step.style, label }))}
              onChange={(style) => set(ENVELOPE_NAMES[style], { style })}
            />
          </Keep>
          <Number
            label="Bend"
            title="How much, and which way (less than 0: the other way); or drag the diamond"
            value={Math.round(step.bend * 100)}
            min={-100}
            max={100}
            onChange={(v) => set("Bend", { bend: v / 100 })}
          />
          <Check label="Vertical" title="Bend it down instead of across" value={step.vertical} onChange={(vertical) => set("Vertical", { vertical })} />
        </>
      );
    case "radial":
      return (
        <>
          <span class="opt-group">
            <Seg
              value={step.type}
              options={(Object.keys(RADIAL_NAMES) as RadialStep["type"][]).map((t) => ({ value: t, label: RADIAL_NAMES[t], title: RADIAL_TITLES[t] }))}
              onChange={(type) => set(RADIAL_NAMES[type], { type })}
            />
          </span>
          <Number
            label="Amount"
            title={
              step.type === "twirl"
                ? "How far it turns: 100 a whole turn (less than 0: the other way); or drag the diamond"
                : "How much (less than 0: the other way); or drag the diamond"
            }
            value={Math.round(step.amount * 100)}
            min={-100}
            max={100}
            onChange={(v) => set("Amount", { amount: v / 100 })}
          />
          {step.type === "ripple" && (
            <Number label="Rings" title="The rings' spacing, in pixels" value={Math.round(step.wave)} min={2} max={200} onChange={(wave) => set("Rings", { wave })} />
          )}
        </>
      );
    case "ring":
      return (
        <>
          <Number label="Sweep" title="How far round it goes, in degrees; or drag the diamond" value={Math.round(step.sweep)} min={10} max={360} onChange={(sweep) => set("Sweep", { sweep })} />
          <Check label="Inside out" title="Its top on the inner circle (a ring read from inside)" value={step.insideOut} onChange={(insideOut) => set("Inside out", { insideOut })} />
        </>
      );
    case "extrude":
      return <ExtrudeControls step={step} set={set} />;
  }
}

function ExtrudeControls({ step, set }: { step: ExtrudeStep; set(label: string, fields: Partial<ExtrudeStep>): void }) {
  const length = Math.hypot(step.offset[0], step.offset[1]);
  const straight = step.mode === "parallel";
  return (
    <>
      <span class="opt-group">
        <Seg
          value={step.mode}
          options={[
            { value: "parallel" as const, label: "Straight", title: "Its sides all go back the same way, as far: drag the handle to set which way and how far" },
            { value: "point" as const, label: "To a point", title: "Its sides go back toward a vanishing point, narrowing: drag the point, and the diamond for how far" },
          ]}
          onChange={(mode) => set(mode === "parallel" ? "Straight" : "To a point", { mode })}
        />
      </span>
      <Number
        label="Depth"
        title={
          straight
            ? "How far back its sides go, in pixels (the same way); or drag the handle"
            : "How far toward the vanishing point its sides go: 100 all the way; or drag the diamond"
        }
        value={straight ? Math.round(length) : Math.round(step.depth * 100)}
        min={0}
        max={straight ? 200 : 100}
        onChange={(v) => {
          if (!straight) return set("Depth", { depth: v / 100 });
          const [ux, uy] = length > 0 ? [step.offset[0] / length, step.offset[1] / length] : [Math.SQRT1_2, Math.SQRT1_2];
          set("Depth", { offset: [ux * v, uy * v] });
        }}
      />
      <Keep title="Where the light comes from: the sides facing it are its light part, those facing away its dark part">
        <span class="lbl">Light</span>
        <DropDown
          value={step.light}
          title="Where the light comes from: the sides facing it are its light part, those facing away its dark part"
          options={LIGHTS}
          onChange={(light) => set("Light", { light })}
        />
      </Keep>
      <Keep title="Into how many parts the sides are split by the light">
        <span class="lbl">Tones</span>
        <Seg
          value={step.tones}
          options={[
            { value: 2 as const, label: "2", title: "The sides in two parts: light and dark" },
            { value: 3 as const, label: "3", title: "The sides in three parts: light, middle and dark" },
          ]}
          onChange={(tones) => set("Tones", { tones })}
        />
      </Keep>
    </>
  );
}

export function WarpOptions({ ctx }: { ctx: ToolContext }) {
  const warp = ctx.warp!;
  useStore(warp.view, (v) => v.version);
  const selected = useStore(ctx.tools, (t) => t.sel.mask !== null);
  const options = useStore(ctx.tools, (t) => t.warp);
  const w = warp.current();
  const pixels = options.pixels === true;
  if (!w) {
    return (
      <>
        <button
          type="button"
          class="btn small"
          disabled={!selected}
          title={selected ? "Warp the selection (or press on the picture)" : "Select something first"}
          onClick={(e) => (warp.open(), blurAfterPointer(e))}
        >
          Warp the selection
        </button>
        <span class="opt-text">{selected ? "Press on the picture to warp the selection" : "Select something to warp first"}</span>
      </>
    );
  }
  const step = w.steps[w.active];
  const result = warp.result();
  const empty = !!result && !result.whole.some((v) => v !== 0);
  return (
    <>
      {w.steps.length > 0 && (
        <span class="opt-group warp-steps" title="The steps, in order: click one to change it">
          <Seg value={w.active} options={w.steps.map((s, i) => ({ value: i, label: stepName(s) }))} onChange={(i) => warp.setActive(i)} />
        </span>
      )}
      {step && (
        <button type="button" class="btn small" aria-label="Remove the step" title="Take this step away (Del)" onClick={(e) => (warp.removeStep(), blurAfterPointer(e))}>
          ×
        </button>
      )}
      <DropDown<StepKind | "">
        value=""
        placeholder="Add a step…"
        title="Add a step (an Extrude goes last)"
        options={ADD_STEPS}
        onChange={(kind) => kind && warp.addStep(kind)}
      />
      {step && (
        <>
          <Separator />
          <StepControls step={step} warp={warp} />
        </>
      )}
      <Separator />
      <Keep title="How the selection is taken as outlines: along its pixels' edges, or smoothed through them (a diagonal a straight line, a curve a curve)">
        <span class="lbl">Edges</span>
        <Seg
          value={w.edges}
          options={[
            { value: "smooth" as const, label: "Smooth", title: "Through the middles of its pixels' edges: stair steps become lines and curves" },
            { value: "pixel" as const, label: "Pixel", title: "Along its pixels' edges, stair steps and all" },
          ]}
          onChange={(edges) => warp.setEdges(edges)}
        />
      </Keep>
      <Check
        label="Pixels too"
        title="Warp the selected pixels with it: each takes the color from where it came from, and where they were is cleared as Edit ▸ Clear to says (as Clear does); an extrusion's sides are left for you to fill"
        value={pixels}
        onChange={(on) => ctx.tools.setOptions({ warp: { ...ctx.tools.get().warp, pixels: on } })}
      />
      <button type="button" class="btn small" title="Apply: make it the selection (Enter)" onClick={(e) => (void warp.apply(), blurAfterPointer(e))}>
        Apply
      </button>
      <button type="button" class="btn small" title="Cancel: the selection as it was (Esc)" onClick={(e) => (warp.drop(), blurAfterPointer(e))}>
        Cancel
      </button>
      <span class="opt-text" title={HINT_TITLE}>
        {empty ? "Nothing left to select" : w.steps.length > 0 ? "Drag the handles · Enter applies" : "Add a step"}
      </span>
    </>
  );
}

