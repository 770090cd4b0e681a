// The "Frame" panel: which source the document converts, and how it is framed on the format's
// canvas: crop or fit, scale and offset or a free placement, turn and flips, pixel aspect,
// downscaling and the fill colour.

import { useRef } from "preact/hooks";
import type { FrameFilter, FrameSettings, Settings } from "../engine/settings";
import type { StateReply } from "../engine/shell";
import { CollapsiblePanel, DropDown, NumberField, Row, Seg, Slider } from "../view/controls";
import { useStore } from "../view/use_store";
import {
  offsetsMovable,
  offsetTooltip,
  placeFields,
  placeUnit,
  placeWithField,
  showsFillColor,
  type Place,
  type PlaceField,
} from "./frame_rules";
import type { PanelDeps } from "./panel_deps";
import { colorName, rgbHex } from "./color_text";
import { Hint } from "./panel_controls";

export function sourceLine(doc: StateReply): { text: string; title?: string } {
  if (doc.source) {
    const s = doc.source;
    return { text: `${s.name} · ${s.w} × ${s.h}${s.alpha ? " · has transparency" : ""}`, title: s.path ?? undefined };
  }
  if (doc.source_lost) {
    const lost = doc.source_lost;
    const why = lost.why.replace(/\.$/, "");
    return {
      text: why ? `The source picture ${lost.name} couldn't be read: ${why}.` : `The source picture ${lost.name} wasn't found.`,
      title: lost.path ?? undefined,
    };
  }
  if (doc.imported) {
    const c = doc.imported;
    return {
      text: `${c.name}, opened as it is (${c.read_as}): there is no source to frame. Open a picture to convert it instead.`,
      title: c.path ?? undefined,
    };
  }
  return { text: "No source: a blank picture to paint on. Open a picture to convert it." };
}

const ASPECTS: { value: FrameSettings["aspect"]; label: string }[] = [
  { value: "square", label: "Square pixels" },
  { value: "pal", label: "PAL TV" },
  { value: "ntsc", label: "NTSC TV" },
];

const FILTERS: { value: FrameFilter; label: string; title?: string }[] = [
  { value: "lanczos", label: "Lanczos (sharp)" },
  { value: "lanczosclean", label: "Lanczos, no halos", title: "As sharp as Lanczos, without the light and dark halos it puts beside hard edges" },
  { value: "bilinear", label: "Bilinear (soft)" },
  { value: "box", label: "Box (average)" },
  { value: "nearest", label: "Nearest" },
  { value: "majority", label: "Majority (flat and pixel art)" },
];

function FreePlacement({ deps, settings, band }: { deps: PanelDeps; settings: Settings; band: number }) {
  const { store } = deps;
  const format = store.formatInfo(settings.format);
  const pic = useStore(store, (s) => s.pic);
  const remembered = useRef<Place | null>(null);
  const place = settings.frame.place!;
  const w = pic?.w ?? settings.w;
  const h = pic?.h ?? settings.h;
  const [pw, ph] = format?.px ?? [1, 1];
  const unit = placeUnit(pw, ph);
  const lines = ph === 1 ? "lines" : unit;
  const fields = placeFields(place, w, h, band);
  const change = (field: PlaceField) => (value: number, merge: boolean, settle?: boolean) => {
    const now = store.get().doc?.settings.frame.place;
    if (!now) return;
    if (!merge) remembered.current = [...now];
    const next = settle && remembered.current ? remembered.current : placeWithField(now, field, value, w, h, band);
    store.updateSettings((s) => void (s.frame.place = [...next]), "Free placement", merge, settle);
  };
  const titles: Record<PlaceField, string> = {
    x: `Its left edge: ${unit} from the picture's left${band > 0 ? ` (negative: behind the FLI bug, which takes ${band})` : ""}`,
    y: `Its top edge: ${lines} from the picture's top`,
    w: `Its width, ${unit}`,
    h: `Its height, ${lines}`,
  };
  return (
    <>
      <Row
        label="Placement"
        title="The source stretched to a rectangle of the screen (the Frame tool, C: drag its corners and edges). Crop to fill or Fit inside go back to framing it in its own shape."
      >
        <span class="badge">free</span> <span class="hint" title={`In ${unit}, from the picture's top left, as the status bar counts`}>pixels from its top left</span>
      </Row>
      <div class="place-fields">
        {(["x", "y", "w", "h"] as const).map((field) => (
          <label class="place-field">
            <span class="lbl">{field.toUpperCase()}</span>
            <NumberField value={Math.round(fields[field] * 100) / 100} digits={0} title={titles[field]} onChange={change(field)} />
          </label>
        ))}
      </div>
    </>
  );
}

export function FramePanel({ deps }: { deps: PanelDeps }) {
  const { store } = deps;
  const doc = useStore(store, (s) => s.doc);
  const init = useStore(store, (s) => s.init);
  const pic = useStore(store, (s) => s.pic);
  if (!doc || !init) return null;
  const settings = doc.settings;
  const frame = settings.frame;
  const format = store.formatInfo(settings.format);
  const band = format?.band ?? 0;
  const hasSource = doc.source !== null;
  const line = sourceLine(doc);
  const free = frame.place != null;
  const edit = (change: (f: FrameSettings) => void, label: string, merge = false) =>
    store.updateSettings((s) => change(s.frame), label, merge);
  const header = hasSource ? (
    <button type="button" class="btn small" title="Use another picture as the source; hand edits stay" onClick={() => deps.openSource(true)}>
      Replace source…
    </button>
  ) : doc.source_lost ? (
    <button
      type="button"
      class="btn small"
      title={`Find ${doc.source_lost.name}, or another picture, as the source; hand edits stay`}
      onClick={() => deps.openSource(true)}
    >
      Find it…
    </button>
  ) : (
    <button type="button" class="btn small" title="Open a picture to convert" onClick={() => deps.openSource(false)}>
      Open…
    </button>
  );
  const movable = offsetsMovable(frame, pic?.src_size, format && pic ? { w: pic.w, h: pic.h, px: format.px } : null);
  const palette = pic?.palette ?? [];
  const framing = (mode: FrameSettings["mode"]) => {
    const name = mode === "fill" ? "Crop to fill" : "Fit inside";
    if (free) {
      edit((f) => {
        f.mode = mode;
        f.place = null;
        f.zoom = 1;
        f.pan = [0.5, 0.5];
      }, `Framing: back to ${name}`);
    } else edit((f) => void (f.mode = mode), `Framing: ${name}`);
  };
  return (
    <CollapsiblePanel title="Frame" extra={header}>
      <Hint title={line.title}>{line.text}</Hint>
      {hasSource && (
        <>
          <Row label="Framing">
            <Seg
              value={free ? null : frame.mode}
              options={[
                {
                  value: "fill" as const,
                  label: "Crop to fill",
                  title: free ? "Back from the free placement: the picture filled, the source cropped" : "The picture fills the frame; the source is cropped",
                },
                {
                  value: "fit" as const,
                  label: "Fit inside",
                  title: free
                    ? "Back from the free placement: the whole source, the fill color around it"
                    : "The whole source shows, with the fill color around it",
                },
              ]}
              onChange={(m) => m && framing(m)}
            />
          </Row>
          {free ? (
            <FreePlacement deps={deps} settings={settings} band={band} />
          ) : (
            <>
              <Slider
                label="Scale"
                title="How much of the source the frame takes in: above 1 a part of it, larger. (The Frame tool, C, places the source freely instead: drag its edges, or scale it with the wheel.)"
                value={Math.log2(frame.zoom > 0 ? frame.zoom : 1)}
                min={-2}
                max={4}
                def={0}
                format={(v) => `${(2 ** v).toFixed(2)}×`}
                parse={(typed) => (typed > 0 ? Math.log2(typed) : NaN)}
                onChange={(v, merge) => edit((f) => void (f.zoom = 2 ** v), "Scale", merge)}
              />
              <Slider
                label="Offset X"
                title={movable.x ? "Where the frame sits across the source" : offsetTooltip("x", frame.mode)}
                value={frame.pan[0]}
                min={0}
                max={1}
                step={0.001}
                def={0.5}
                disabled={!movable.x}
                onChange={(v, merge) => edit((f) => void (f.pan = [v, f.pan[1]]), "Offset", merge)}
              />
              <Slider
                label="Offset Y"
                title={movable.y ? "Where the frame sits down the source" : offsetTooltip("y", frame.mode)}
                value={frame.pan[1]}
                min={0}
                max={1}
                step={0.001}
                def={0.5}
                disabled={!movable.y}
                onChange={(v, merge) => edit((f) => void (f.pan = [f.pan[0], v]), "Offset", merge)}
              />
            </>
          )}
          <Slider
            label="Rotate"
            value={frame.rotate}
            min={-180}
            max={180}
            step={0.5}
            def={0}
            format={(v) => `${v}°`}
            onChange={(v, merge) => edit((f) => void (f.rotate = v), "Rotate", merge)}
          />
          <Row label="Flip">
            <button type="button" class={`btn small${frame.flip_h ? " primary" : ""}`} onClick={() => edit((f) => void (f.flip_h = !f.flip_h), "Flip horizontally")}>
              ⇆ Horizontal
            </button>{" "}
            <button type="button" class={`btn small${frame.flip_v ? " primary" : ""}`} onClick={() => edit((f) => void (f.flip_v = !f.flip_v), "Flip vertically")}>
              ⇅ Vertical
            </button>
          </Row>
        </>
      )}
      <Row
        label="Pixel aspect"
        title="The shape of a pixel on the screen the picture is for: the canvas shows the picture in that shape, and framing keeps a source's proportions for that screen"
      >
        <DropDown
          value={frame.aspect}
          options={ASPECTS}
          onChange={(v) => edit((f) => void (f.aspect = v), `Pixel aspect: ${ASPECTS.find((a) => a.value === v)!.label}`)}
        />
      </Row>
      {hasSource && (
        <>
          <Row
            label="Downscale"
            title="How the source is scaled down to the format's pixels. Majority suits flat art and pixel art: each pixel takes the color most of its area has, with no blends."
          >
            <DropDown
              value={frame.filter}
              options={FILTERS}
              onChange={(v) => edit((f) => void (f.filter = v), `Downscale: ${FILTERS.find((o) => o.value === v)!.label}`)}
            />
          </Row>
          {showsFillColor(frame, doc.source?.alpha ?? false) && (
            <Row
              label="Fill color"
              title="The color transparent parts of the source become, and the picture around it where the source doesn't reach (Fit inside, a free placement, Scale below 1, a turn's corners). It keeps its color whatever the Adjust sliders do."
            >
              <input
                type="color"
                value={frame.matte}
                aria-label="Fill color"
                onInput={(e) => edit((f) => void (f.matte = (e.target as HTMLInputElement).value), "Fill color", true)}
              />
              <span class="swatches matte" title="Fill with one of the C64's colors: it converts to exactly that color">
                {palette.map((rgb, i) => {
                  const hex = rgbHex(rgb);
                  const name = init.color_names[i];
                  return (
                    <button
                      type="button"
                      class={`swatch-btn small${hex === frame.matte.toLowerCase() ? " picked" : ""}`}
                      style={{ background: hex }}
                      title={`Fill color: ${i} ${colorName(init.color_names, i)}`}
                      onClick={() => edit((f) => void (f.matte = hex), `Fill color: ${name ?? i}`)}
                    />
                  );
                })}
              </span>
            </Row>
          )}
        </>
      )}
    </CollapsiblePanel>
  );
}
