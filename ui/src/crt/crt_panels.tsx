// The CRT view's side panels: "Screen" (the set, the chip, the border, the dot crawl), "Signal"
// (what the engine simulates) and "Tube" (what the renderer draws). Every control writes through
// the settings' update.

import type { Pic } from "../client/picture";
import { colorName, rgbCss } from "../panels/color_text";
import { BorderOption } from "../panels/format/color_rows";
import { formatCtx } from "../panels/format_panel";
import { Check, GroupedSelect } from "../panels/panel_controls";
import type { PanelDeps } from "../panels/panel_deps";
import { CollapsiblePanel, Row, Seg, Slider } from "../view/controls";
import { useStore } from "../view/use_store";
import { CRT_RANGES, currentSet, SCREEN_SETS, type Crawl, type CrtFields, type CrtSettings } from "./crt_settings";

interface CrtPanelProps {
  crt: CrtSettings;
  deps: PanelDeps;
}

type NumberField = keyof typeof CRT_RANGES;

interface SliderRow {
  field: NumberField;
  label: string;
  title?: string;
  step?: number;
  format?: (v: number) => string;
  /** A typed value in the shown unit, back to the setting's. */
  parse?: (typed: number) => number;
}

function Sliders({ crt, rows }: { crt: CrtSettings; rows: SliderRow[] }) {
  const s = useStore(crt, (v) => v);
  return (
    <>
      {rows.map((r) => {
        const [min, max, def] = CRT_RANGES[r.field];
        return (
          <Slider
            label={r.label}
            title={r.title}
            value={s[r.field]}
            min={min}
            max={max}
            step={r.step}
            def={def}
            format={r.format}
            parse={r.parse}
            onChange={(v) => crt.update({ [r.field]: v })}
          />
        );
      })}
    </>
  );
}

function Choice<K extends "vic" | "connection" | "decoder" | "chroma" | "mask">(props: {
  crt: CrtSettings;
  field: K;
  label: string;
  title?: string;
  options: [CrtFields[K], string][];
}) {
  const value = useStore(props.crt, (s) => s[props.field]);
  return (
    <Row label={props.label} title={props.title}>
      <GroupedSelect
        label={props.label}
        value={value as string}
        groups={[{ label: null, options: props.options.map(([v, label]) => ({ value: v as string, label })) }]}
        onChange={(v) => props.crt.update({ [props.field]: v } as Partial<CrtFields>)}
      />
    </Row>
  );
}

const dotCrawlShown = (s: CrtFields) => s.vic === "6567r8" && s.connection === "composite";

function SetRow({ crt }: { crt: CrtSettings }) {
  const set = useStore(crt, currentSet);
  const options = SCREEN_SETS.map((x) => ({ value: x.id as string, label: x.name }));
  if (set === "custom") options.push({ value: "custom", label: "Custom" });
  return (
    <Row label="Set" title="A signal path and the tube that usually came with it">
      <GroupedSelect
        label="Set"
        value={set}
        groups={[{ label: null, options }]}
        onChange={(id) => {
          const chosen = SCREEN_SETS.find((x) => x.id === id);
          if (chosen) crt.update(chosen.values);
        }}
      />
    </Row>
  );
}

function BorderRow({ crt, deps, pic }: CrtPanelProps & { pic: Pic | null }) {
  const doc = useStore(deps.store, (s) => s.doc);
  const init = useStore(deps.store, (s) => s.init);
  const border = useStore(crt, (s) => s.border);
  if (typeof pic?.border === "number" && doc && init) {
    const ctx = formatCtx(deps, doc, init, pic);
    return ctx ? BorderOption(ctx, " The TV shows the picture’s.") : null;
  }
  const palette = pic?.palette ?? init?.palettes[0]?.rgb ?? [];
  const names = init?.color_names ?? [];
  return (
    <Row label="Border" title="The border around the picture: this format’s pictures have none of their own">
      <span class="crt-swatch" style={{ background: rgbCss(palette[border]) }} aria-hidden="true" />
      <GroupedSelect
        label="Border"
        value={String(border)}
        groups={[{ label: null, options: Array.from({ length: 16 }, (_, i) => ({ value: String(i), label: `${i} ${colorName(names, i)}` })) }]}
        onChange={(v) => crt.update({ border: Number(v) })}
      />
    </Row>
  );
}

function ScreenPanel({ crt, deps }: CrtPanelProps) {
  const pic = useStore(deps.store, (s) => s.pic);
  const s = useStore(crt, (v) => v);
  const reset = (
    <button type="button" class="btn small" onClick={() => crt.reset()}>
      Reset
    </button>
  );
  return (
    <CollapsiblePanel title="Screen" extra={reset}>
      <SetRow crt={crt} />
      <Choice
        crt={crt}
        field="vic"
        label="C64"
        title="The VIC-II chip decides the TV standard, the clock and the dot crawl"
        options={[["6569", "PAL (6569)"], ["6567r8", "NTSC (6567R8)"], ["6567r56a", "NTSC, early (6567R56A)"]]}
      />
      <BorderRow crt={crt} deps={deps} pic={pic} />
      {dotCrawlShown(s) && (
        <Row label="Dot crawl" title="On NTSC composite the color fringes move every frame">
          <Seg<Crawl>
            value={s.crawl}
            options={[
              { value: "animated", label: "Moving" },
              { value: "averaged", label: "Blended" },
              { value: "still", label: "Still" },
            ]}
            onChange={(crawl) => crt.update({ crawl })}
          />
        </Row>
      )}
    </CollapsiblePanel>
  );
}

const degrees = (v: number) => `${Math.round(v * 10) / 10}°`;
const percent = (v: number) => `${Math.round(v * 100)}%`;

function SignalPanel({ crt }: { crt: CrtSettings }) {
  const s = useStore(crt, (v) => v);
  const rgb = s.connection === "rgb";
  const ntsc = s.vic !== "6569";
  return (
    <CollapsiblePanel title="Signal" defaultOpen={false}>
      <Choice crt={crt} field="connection" label="Cable" options={[["composite", "Composite"], ["yc", "S-Video (Y/C)"], ["rgb", "RGB (no encoding)"]]} />
      {dotCrawlShown(s) && (
        <Choice crt={crt} field="decoder" label="Decoder" options={[["notch", "Notch filter (most TVs)"], ["comb", "Comb filter (better TVs)"]]} />
      )}
      {ntsc && !rgb && (
        <Choice crt={crt} field="chroma" label="Color bandwidth" options={[["tv", "Consumer TV (0.6 MHz)"], ["iq", "Broadcast I/Q (1.3/0.5 MHz)"]]} />
      )}
      {s.vic === "6569" && !rgb && (
        <Check
          label="PAL delay line"
          title="PAL sets average each line's color with the line before: hides phase errors"
          checked={s.delayLine}
          onChange={(delayLine) => crt.update({ delayLine })}
        />
      )}
      {!rgb && (
        <Sliders
          crt={crt}
          rows={[
            {
              field: "phaseError",
              label: "Phase error",
              step: 0.5,
              format: degrees,
              title: "A badly adjusted set: hues shift (NTSC) or bars appear (PAL without the delay line)",
            },
          ]}
        />
      )}
      <Sliders
        crt={crt}
        rows={[
          { field: "saturation", label: "Color" },
          { field: "brightness", label: "Brightness" },
          { field: "contrast", label: "Contrast" },
        ]}
      />
    </CollapsiblePanel>
  );
}

function TubePanel({ crt }: { crt: CrtSettings }) {
  const mask = useStore(crt, (s) => s.mask);
  return (
    <CollapsiblePanel title="Tube" defaultOpen={false}>
      <Choice
        crt={crt}
        field="mask"
        label="Mask"
        options={[["slot", "Slot mask (TV)"], ["aperture", "Aperture grille"], ["shadow", "Shadow mask (dots)"], ["none", "None"]]}
      />
      {mask !== "none" && (
        <Sliders
          crt={crt}
          rows={[
            { field: "maskStrength", label: "Mask strength" },
            { field: "maskPitch", label: "Mask pitch", title: "Phosphor triads per pixel: a TV about 1.15, a 13-14 inch monitor about 1.6" },
          ]}
        />
      )}
      <Sliders
        crt={crt}
        rows={[
          { field: "beam", label: "Beam", title: "The spot size: bigger beams fill the gaps between lines (bright lines grow more)" },
          { field: "glow", label: "Glow", title: "Halation: light spreading in the glass" },
          { field: "gamma", label: "Gamma", title: "2.2 keeps the palette's colors; higher darkens the midtones like an older tube" },
          { field: "overscan", label: "Overscan", format: percent, parse: (v) => v / 100, title: "How much of the picture the tube's edges hide" },
        ]}
      />
    </CollapsiblePanel>
  );
}

/** The three panels, at the top of the side panels while the CRT view shows. */
export function CrtPanels(props: CrtPanelProps & { shown: boolean }) {
  if (!props.shown) return null;
  return (
    <>
      <ScreenPanel crt={props.crt} deps={props.deps} />
      <SignalPanel crt={props.crt} />
      <TubePanel crt={props.crt} />
    </>
  );
}
