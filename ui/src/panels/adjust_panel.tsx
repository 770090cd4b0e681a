// The "Adjust" panel: the tone of the source before conversion, a lightness curve over the framed
// source's histogram and seven sliders, with "Auto" and "Reset" in its header.

import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { CurvePoint, Settings, Tone } from "../engine/settings";
import type { StateReply } from "../engine/shell";
import { CollapsiblePanel, Slider } from "../view/controls";
import { useStore } from "../view/use_store";
import { CurveEditorState, type CurvePhase } from "./curve_editor_state";
import type { PanelDeps } from "./panel_deps";
import { curvePath, POINT_RADIUS, toCurve } from "./tone_curve";

export const PHASE_FLAGS: Readonly<Record<CurvePhase, { merge: boolean; settle: boolean }>> = {
  start: { merge: false, settle: false },
  more: { merge: true, settle: false },
  end: { merge: true, settle: true },
  once: { merge: false, settle: false },
};

export const NEUTRAL_TONE: Tone = { brightness: 0, contrast: 1, gamma: 1, saturation: 1, hue: 0, sharpen: 0, black: 0, curve: [] };

const HISTOGRAM_DELAY_MS = 150;

interface ToneSlider {
  label: string;
  field: Exclude<keyof Tone, "curve">;
  min: number;
  max: number;
  def: number;
  title: string;
  format?: (v: number) => string;
}

const SLIDERS: readonly ToneSlider[] = [
  { label: "Brightness", field: "brightness", min: -1, max: 1, def: 0, title: "Lighter or darker" },
  { label: "Contrast", field: "contrast", min: 0.2, max: 3, def: 1, title: "Spread the tones apart or together, around mid-gray" },
  { label: "Gamma", field: "gamma", min: 0.3, max: 3, def: 1, title: "Lift or sink the midtones, keeping black and white" },
  { label: "Saturation", field: "saturation", min: 0, max: 3, def: 1, title: "More or less color" },
  { label: "Hue", field: "hue", min: -180, max: 180, def: 0, title: "Turn every color around the color wheel", format: (v) => `${Math.round(v)}°` },
  { label: "Black point", field: "black", min: 0, max: 0.6, def: 0, title: "Everything darker than this becomes black: cleans up dark noise" },
  { label: "Sharpen", field: "sharpen", min: 0, max: 3, def: 0, title: "Crisper edges and detail before the colors are chosen" },
];

/** What the histogram depends on: the source, the format, the picture's size and the framing. */
export function histogramKey(doc: StateReply): string {
  const s = doc.settings;
  const src = doc.source;
  return JSON.stringify([src?.name, src?.w, src?.h, src?.path, s.format, s.w, s.h, s.frame]);
}

function useHistogram(deps: PanelDeps): number[] | null {
  const key = useStore(deps.store, (s) => (s.doc ? histogramKey(s.doc) : ""));
  const [bins, setBins] = useState<number[] | null>(null);
  const asked = useRef(0);
  useEffect(() => {
    const ask = ++asked.current;
    const timer = setTimeout(() => {
      deps
        .inTurn(() => deps.send("tone_histogram"))
        .then(
          (reply) => ask === asked.current && setBins(reply.json.bins ?? null),
          () => ask === asked.current && setBins(null),
        );
    }, HISTOGRAM_DELAY_MS);
    return () => clearTimeout(timer);
  }, [key]);
  return bins;
}

function CurveEditor({ curve, bins, onChange }: { curve: CurvePoint[]; bins: number[] | null; onChange(points: CurvePoint[], phase: CurvePhase): void }) {
  const latest = useRef(onChange);
  latest.current = onChange;
  const [, redraw] = useState(0);
  const refresh = () => redraw((n) => n + 1);
  const editor = useMemo(() => new CurveEditorState(curve, (points, phase) => latest.current(points, phase)), []);
  editor.follow(curve);
  const svg = useRef<SVGSVGElement>(null);
  const at = (e: PointerEvent | MouseEvent) => toCurve(e.clientX, e.clientY, svg.current!.getBoundingClientRect());

  const points = editor.points;
  const largest = Math.max(1, ...(bins ?? []));
  const selected = editor.selected;
  const live =
    selected !== null && points[selected]
      ? `Point ${selected + 1} of ${points.length}: in ${Math.round(points[selected]![0] * 100)}, out ${Math.round(points[selected]![1] * 100)}`
      : "";
  return (
    <div class="curve-editor">
      <svg
        ref={svg}
        viewBox="-3 -3 106 106"
        class={`curve${curve.length > 0 ? " changed" : ""}`}
        tabIndex={0}
        role="application"
        aria-label="Lightness curve"
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          const [x, y] = at(e);
          editor.press(x, y, performance.now());
          if (editor.dragging) svg.current?.setPointerCapture(e.pointerId);
          refresh();
        }}
        onPointerMove={(e) => {
          if (!editor.dragging) return;
          const [x, y] = at(e);
          editor.move(x, y);
          refresh();
        }}
        onPointerUp={() => {
          editor.release();
          refresh();
        }}
        onLostPointerCapture={() => {
          editor.release();
          refresh();
        }}
        onDblClick={(e) => {
          const [x, y] = at(e);
          editor.doubleClick(x, y, performance.now());
          refresh();
        }}
        onKeyDown={(e) => {
          if (e.ctrlKey || e.metaKey || e.altKey) return;
          if (editor.keyDown(e.key, e.shiftKey)) {
            e.preventDefault();
            e.stopPropagation();
          } else if (["+", "=", "-", "Delete", "Backspace"].includes(e.key)) e.stopPropagation();
          refresh();
        }}
        onKeyUp={(e) => {
          editor.keyUp(e.key);
          refresh();
        }}
        onBlur={() => {
          editor.blur();
          refresh();
        }}
      >
        <rect class="curve-bg" x={0} y={0} width={100} height={100} />
        {bins?.map((bin, i) => {
          const height = (90 * Math.sqrt(bin)) / Math.sqrt(largest);
          return <rect class="curve-hist" x={(i * 100) / 64} y={100 - height} width={100 / 64 + 0.05} height={height} />;
        })}
        {[25, 50, 75].map((v) => (
          <>
            <line class="curve-grid" x1={v} y1={0} x2={v} y2={100} />
            <line class="curve-grid" x1={0} y1={v} x2={100} y2={v} />
          </>
        ))}
        <line class="curve-straight" x1={0} y1={100} x2={100} y2={0} />
        <path class="curve-line" d={curvePath(points)} />
        {points.map((p, i) => (
          <circle class={`curve-pt${i === selected ? " on" : ""}`} cx={p[0] * 100} cy={100 - p[1] * 100} r={POINT_RADIUS} />
        ))}
      </svg>
      <div class="sr-only" aria-live="polite">
        {live}
      </div>
    </div>
  );
}

export function AdjustPanel({ deps }: { deps: PanelDeps }) {
  const tone = useStore(deps.store, (s) => s.doc?.settings.tone);
  const hasSource = useStore(deps.store, (s) => s.doc?.source != null);
  return tone && hasSource ? <AdjustBody deps={deps} tone={tone} /> : null;
}

function AdjustBody({ deps, tone }: { deps: PanelDeps; tone: Tone }) {
  const { store } = deps;
  const bins = useHistogram(deps);
  const edit = (change: (t: Tone) => void, label: string, merge = false, settle = false) =>
    store.updateSettings((s: Settings) => change(s.tone), label, merge, settle);
  const header = (
    <>
      <button
        type="button"
        class="btn small"
        aria-label="Auto tone"
        title="A starting point for this picture: the curve stretches its tones to black and white where they stop short (a little at most), and a colorful picture's Saturation rises toward the palette's. Contrast, Brightness, Gamma and Black point go back to their defaults; Hue and Sharpen stay. One step: Undo goes back."
        onClick={() => void store.apply("auto_tone")}
      >
        Auto
      </button>{" "}
      <button type="button" class="btn small" onClick={() => edit((t) => Object.assign(t, structuredClone(NEUTRAL_TONE)), "Reset adjustments")}>
        Reset
      </button>
    </>
  );
  return (
    <CollapsiblePanel title="Adjust" extra={header}>
      <CurveEditor
        curve={tone.curve}
        bins={bins}
        onChange={(points, phase) => edit((t) => void (t.curve = points), "Curve", PHASE_FLAGS[phase].merge, PHASE_FLAGS[phase].settle)}
      />
      {SLIDERS.map((s) => (
        <Slider
          label={s.label}
          title={s.title}
          value={tone[s.field]}
          min={s.min}
          max={s.max}
          def={s.def}
          format={s.format}
          onChange={(v, merge) => edit((t) => void (t[s.field] = v), s.label, merge)}
        />
      ))}
    </CollapsiblePanel>
  );
}
