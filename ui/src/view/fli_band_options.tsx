// The FLI band tool's bar: the chosen band, its own colour, the two shared sprite colours, what
// painted pixels do when a colour changes, and Fit.

import type { FliSpriteReport } from "../engine/shell";
import type { OptionalColor } from "../engine/settings";
import { autoText, pickedText } from "../panels/color_select";
import { fliBandMap, type FliBand } from "../paint/cell_rules";
import {
  bandColorLabel, canFit, COLOR_STATE_TEXT, chosenBand, fitFli, fliBands, ownRefusal, setFliColors, sharedRefusal, slotState, type SlotState,
} from "../tools/fli_band";
import type { ToolContext } from "../tools/tool";
import { Seg } from "./controls";
import { Popup, Separator, SwatchPicker } from "./option_controls";
import { useStore } from "./use_store";

const isFliReport = (r: unknown): r is FliSpriteReport =>
  typeof r === "object" && r !== null && Array.isArray((r as FliSpriteReport).bands) && Array.isArray((r as FliSpriteReport).shared);

/** The band's text and title on the bar. */
export function bandInfo(band: FliBand | null, count: number): { text: string; title: string } {
  if (!band) return { text: "No band chosen", title: "Click a band of the sprites on the picture to choose it" };
  const lines = `${band.y0}–${band.y1 - 1}`;
  return {
    text: `sprite ${band.sprite} · lines ${lines}`,
    title: `Band ${band.n + 1} of ${count}: sprite ${band.sprite}’s lines ${lines} (picture x ${band.x0}–${band.x1 - 1})`,
  };
}

/** A colour picker of a slot: its colour when set, else what the picture shows, marked automatic or picked. */
function SlotPicker(props: {
  ctx: ToolContext;
  value: OptionalColor;
  shown: number;
  state: SlotState;
  heading: string;
  title: string;
  disabled?: boolean;
  refuse(c: number): string | null;
  onChange(c: OptionalColor): void;
}) {
  const names = props.ctx.store.get().init?.color_names ?? [];
  const text = props.state === "set" ? undefined : props.state === "picked" ? pickedText(props.shown, names) : autoText(props.shown, names);
  if (props.disabled) {
    return (
      <button type="button" class="btn small" disabled title={props.title}>
        {props.heading}
      </button>
    );
  }
  return (
    <SwatchPicker
      value={props.state === "set" ? props.value : null}
      auto={props.shown}
      text={text}
      palette={props.ctx.store.get().pic?.palette ?? []}
      names={names}
      heading={props.heading}
      none="Automatic"
      allowReset={props.state === "picked"}
      title={props.title}
      refuse={props.refuse}
      onChange={(c) => props.onChange(c)}
    />
  );
}

export function FliBandOptions({ ctx }: { ctx: ToolContext }) {
  const st = useStore(fliBands(ctx), (s) => s);
  const pic = useStore(ctx.store, (s) => s.pic);
  const doc = useStore(ctx.store, (s) => s.doc);
  const selection = useStore(ctx.tools, (s) => s.sel.mask);
  const report = pic && isFliReport(pic.report) ? pic.report : null;
  const map = pic ? fliBandMap(pic) : null;
  if (!pic || !doc || !report || !map) return <span class="hint">Converting…</span>;
  const fli = doc.settings.fli;
  const names = ctx.store.get().init?.color_names ?? [];
  const band = chosenBand(ctx);
  const info = bandInfo(band, map.list.length);
  const shared = [report.shared[0] ?? 0, report.shared[1] ?? 0].map((c) => c & 15);
  const allowed = doc.settings.allowed;
  const named = (c: number) => `${c} ${names[c] ?? ""}`.trim();
  const palette = pic.palette;
  const chip = (c: number) => <span class="sw-chip" style={{ background: `rgb(${(palette[c] ?? [0, 0, 0]).join(",")})` }} />;
  const selected = !!selection && selection.length === pic.w * pic.h;
  const fitTitle = !canFit(ctx) && !st.fitting
    ? "Hires FLI + sprites and Multicolor FLI + sprites only"
    : selected
      ? "The own colors of the sprite bands the selection touches picked again from the painting as it is (the shared colors and the colors you set stay). One undo step."
      : "Sprite colors 1 and 2 and every band’s own color picked again from the painting as it is (the colors you set stay). One undo step.";
  const sharedRow = (k: 1 | 2) => {
    const slot = k === 1 ? 36 : 37;
    return (
      <div class="row">
        <span class="lbl">{`Sprite color ${k}`}</span>
        <SlotPicker
          ctx={ctx}
          value={k === 1 ? fli.d025 : fli.d026}
          shown={shared[k - 1]!}
          state={slotState(fli, slot)}
          heading={`Sprite color ${k}`}
          title={`Sprite color ${k} ($D${k === 1 ? "025" : "026"}), shared by every sprite. ${COLOR_STATE_TEXT}`}
          refuse={sharedRefusal(k, shared, allowed)}
          onChange={(c) => void setFliColors(ctx, k === 1 ? { d025: c } : { d026: c }, `Sprite color ${k}`)}
        />
      </div>
    );
  };
  return (
    <>
      <span class={`ks-info fli-band${band ? "" : " none"}`} title={info.title}>
        {info.text}
      </span>
      <span class="opt fli-pick">
        Own
        <SlotPicker
          ctx={ctx}
          value={band ? (fli.owns[band.n] ?? null) : null}
          shown={band?.own ?? 0}
          state={band ? slotState(fli, band.n) : "auto"}
          heading="The band’s own color"
          title={`The chosen band’s own color, beside Sprite colors 1 and 2. ${COLOR_STATE_TEXT}`}
          disabled={!band}
          refuse={ownRefusal(shared, allowed)}
          onChange={(c) => band && void setFliColors(ctx, { owns: [[band.n, c]] }, bandColorLabel(band))}
        />
      </span>
      <Popup
        className="fli-shared"
        width={380}
        title={`Sprite colors 1 and 2 ($D025, $D026), shared by every sprite: ${named(shared[0]!)} and ${named(shared[1]!)}`}
        label={
          <>
            {chip(shared[0]!)}
            {chip(shared[1]!)}
            <span class="sw-name">Sprite colors</span>
          </>
        }
      >
        {() => (
          <>
            <h3>Sprite colors 1 and 2</h3>
            {sharedRow(1)}
            {sharedRow(2)}
          </>
        )}
      </Popup>
      <Separator />
      <span class="opt" title="A color changed here or in the Format panel: what happens to the pixels you painted that showed in the old color">
        Painted
        <Seg
          value={st.follow}
          onChange={(follow) => fliBands(ctx).set({ follow })}
          options={[
            { value: true, label: "Follow", title: "They take the new color, so the painting keeps its look" },
            { value: false, label: "Keep", title: "They stay as painted: where the new colors can’t show them, their cells clash" },
          ]}
        />
      </span>
      <button
        type="button"
        class={`btn small fli-fit${st.fitting ? " busy" : ""}`}
        disabled={st.fitting || !canFit(ctx)}
        aria-busy={st.fitting}
        title={fitTitle}
        onClick={() => void fitFli(ctx)}
      >
        {st.fitting ? "Fitting…" : selected ? "Fit selection" : "Fit"}
      </button>
    </>
  );
}
