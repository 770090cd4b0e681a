// The preview's scale and mode buttons and its options pop-up.

import { Popup } from "../view/option_controls";
import { Seg, Slider } from "../view/controls";
import { rowSteps, type RowStep } from "./layout";
import { LOOKS, previewLook, type PreviewFields, type PreviewMode, type PreviewSettings, type PreviewShape } from "./preview_settings";

const percent = (v: number) => `${Math.round(v * 100)}%`;
const plural = (n: number) => `${n} screen row${n === 1 ? "" : "s"} per C64 line`;

export interface ControlsProps {
  settings: PreviewSettings;
  fields: PreviewFields;
  /** The panel's `scale` or the own window's `winScale`. */
  scaleKey: "scale" | "winScale";
  /** The rows shown now, and which row counts fit the room. */
  rows: number;
  fits(rows: number): boolean;
  ratio: number;
  ownWindow: boolean;
  /** Switches the main window to the CRT view with its side panels (not in the own window). */
  showCrtPanels?: () => void;
  /** "Show it at …": a bigger size with scan lines; null when none fits. */
  popOut?: () => void;
}

function scaleTitle(step: RowStep, crt: boolean, ratio: number, fits: boolean): string {
  const base = crt ? `The TV as tall as the sharp view at ${step.label}` : plural(step.rows);
  const scaled = ratio !== 1 ? ` (${step.label} at this display's scaling)` : "";
  return `${base}${scaled}${fits ? "" : ": too big for the room here"}`;
}

const MODES: { value: PreviewMode; label: string; title: string }[] = [
  { value: "sharp", label: "Sharp", title: "The C64's pixels, sharp" },
  { value: "display", label: "Modern screen", title: "On a flat LCD or OLED screen: a C64 Ultimate over HDMI, or VICE, with scan lines" },
  {
    value: "crt",
    label: "CRT TV",
    title: "On the TV set in View ▸ CRT (its Screen, Signal and Tube settings). It updates when a stroke ends, not while you paint it.",
  },
];

const SHAPES: { value: PreviewShape; label: string }[] = [
  { value: "framed", label: "As framed" },
  { value: "pal", label: "PAL pixels" },
  { value: "ntsc", label: "NTSC pixels" },
  { value: "square", label: "Square pixels" },
];

export function PreviewControls(props: ControlsProps) {
  const { settings, fields, scaleKey, rows, ratio } = props;
  const steps = rowSteps(ratio);
  const crt = fields.mode === "crt";
  const chosen = fields[scaleKey];
  const factor = Math.round((rows / ratio) * 10) / 10;
  const fitTitle = `${crt ? "As big as fits (the TV picture scales to any size)" : "The largest sharp size that fits"}${chosen === 0 ? ` (now ${factor}×, ${plural(rows)})` : ""}`;
  const setScale = (v: number) => settings.set({ [scaleKey]: v });
  return (
    <div class="preview-controls">
      <div class="seg" role="group" aria-label="Scale">
        <button type="button" class={chosen === 0 ? "on" : undefined} aria-pressed={chosen === 0} title={fitTitle} onClick={() => setScale(0)}>
          Fit
        </button>
        {steps.map((s) => {
          const fits = props.fits(s.rows);
          return (
            <button
              type="button"
              class={chosen === s.rows ? "on" : undefined}
              aria-pressed={chosen === s.rows}
              disabled={!fits}
              title={scaleTitle(s, crt, ratio, fits)}
              onClick={() => setScale(s.rows)}
            >
              {s.label}
            </button>
          );
        })}
      </div>
      <Seg value={fields.mode} options={MODES} onChange={(mode) => settings.set({ mode })} />
      <Options {...props} steps={steps} />
    </div>
  );
}

function Options(props: ControlsProps & { steps: RowStep[] }) {
  const { settings, fields, rows, steps } = props;
  const look = previewLook(fields);
  const few = rows < 2;
  const noScan = " (no scan lines at this size: they need 2 screen rows per C64 line or more)";
  let label = "Options";
  let title = "The pixels' shape and the border";
  if (fields.mode === "display") {
    label = look?.short ?? "Custom look";
    title = `${look?.name ?? "Your own scan lines and softness"}${few ? noScan : ""}; the pixels' shape and the border`;
  } else if (fields.mode === "crt") title = "Where the TV's settings are";
  const bigger = steps.find((s) => s.rows >= 2 && props.fits(s.rows));
  return (
    <Popup label={label} title={title} width={300} className={`preview-opts${few && fields.mode === "display" ? " dim" : ""}`}>
      {() => (
        <div class="preview-opts-body">
          {fields.mode === "display" && (
            <>
              {LOOKS.map((l) => (
                <button type="button" class="menu-item" title={l.title} onClick={() => settings.set({ scan: l.scan, soft: l.soft })}>
                  {look?.id === l.id ? "✓ " : ""}
                  {l.name}
                </button>
              ))}
              <Slider
                label="Scan lines"
                title="How dark the gaps between the C64's lines are"
                value={fields.scan}
                min={0}
                max={1}
                def={LOOKS[0]!.scan}
                format={percent}
                parse={(v) => v / 100}
                onChange={(scan) => settings.set({ scan })}
              />
              <Slider
                label="Softness"
                title="Blur along each line, as VICE's render filter does"
                value={fields.soft}
                min={0}
                max={1}
                def={LOOKS[0]!.soft}
                format={percent}
                parse={(v) => v / 100}
                onChange={(soft) => settings.set({ soft })}
              />
              {few && (
                <div class="hint">
                  No scan lines at this size: they need 2 screen rows per C64 line or more.{" "}
                  {bigger ? (
                    <button type="button" class="btn small" onClick={() => settings.set({ [props.scaleKey]: bigger.rows })}>
                      {`Show it at ${bigger.label}`}
                    </button>
                  ) : props.ownWindow ? (
                    "Make the window bigger."
                  ) : (
                    "Open the preview in its own window for a bigger size."
                  )}
                </div>
              )}
            </>
          )}
          {fields.mode === "crt" ? (
            <div class="hint">
              The TV's settings (its signal, tube and border color) are in the CRT view's panel; a TV always shows the border.{" "}
              {!props.ownWindow && props.showCrtPanels && (
                <button type="button" class="btn small" onClick={props.showCrtPanels}>
                  Show them
                </button>
              )}
            </div>
          ) : (
            <>
              <label class="row" title="The pixels' shape: as the picture is framed, or a PAL or NTSC screen's">
                <span class="lbl">Shape</span>
                <select class="preview-shape" value={fields.shape} onChange={(e) => settings.set({ shape: (e.target as HTMLSelectElement).value as PreviewShape })}>
                  {SHAPES.map((s) => (
                    <option value={s.value}>{s.label}</option>
                  ))}
                </select>
              </label>
              <label
                class="check"
                title="The C64's border around the display window: the picture's own (Border in the format's settings), or for a format without one Border in the CRT view's Screen panel"
              >
                <input type="checkbox" checked={fields.border} onChange={(e) => settings.set({ border: (e.target as HTMLInputElement).checked })} />
                Border
              </label>
            </>
          )}
        </div>
      )}
    </Popup>
  );
}
