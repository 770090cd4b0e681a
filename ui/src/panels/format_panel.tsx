// The "Format" panel: the target format, what it is, its size, PAL or NTSC and the turbo clock,
// and below them the options only some formats have.

import { readPreferences } from "../dialogs/preferences";
import type { Pic } from "../client/picture";
import type { Settings } from "../engine/settings";
import type { InitReply, StateReply } from "../engine/shell";
import { CollapsiblePanel, DropDown, NumberField, Row, Seg } from "../view/controls";
import { useStore } from "../view/use_store";
import { FormatOptions } from "./format/family_options";
import type { FormatCtx } from "./format/format_ctx";
import { chooserEntry, chooserGroups, fixSize, formatLabel, HAND_EDITS_CARRIED, resolveChoice, setClock, shownClock } from "./format_rules";
import type { PanelDeps } from "./panel_deps";
import { GroupedSelect, Hint } from "./panel_controls";

function switchFormat(ctx: FormatCtx, id: string): void {
  const { deps, doc } = ctx;
  const info = deps.store.formatInfo(id);
  deps.store.updateSettings((s) => {
    s.format = id as Settings["format"];
    s.w = 0;
    s.h = 0;
  }, formatLabel(info, id));
  if (doc.edits > 0) deps.store.say(HAND_EDITS_CARRIED);
}

function FormatChooser(ctx: FormatCtx) {
  const { init, format } = ctx;
  return (
    <GroupedSelect
      label="Format"
      className="format-select"
      value={chooserEntry(format)}
      groups={chooserGroups(init.formats).map((g) => ({
        label: g.heading,
        options: g.formats.map((f) => ({ value: f.id, label: f.name || f.id, title: f.summary })),
      }))}
      onChange={(id) => {
        const chosen = ctx.deps.store.formatInfo(id);
        if (!chosen) return;
        switchFormat(ctx, resolveChoice(chosen, format, readPreferences().run.ntsc));
      }}
    />
  );
}

function VideoRow(ctx: FormatCtx) {
  const { format } = ctx;
  if (!format.video || !format.twin) return null;
  const twin = format.twin;
  return (
    <Row
      label="Video"
      title="The C64 the viewer is made for, and only runs on: PAL (the 6569) or NTSC (the 6567R8, most NTSC C64s). The opened borders show 32 lines above and below the bitmap on PAL, 16 on NTSC"
    >
      <Seg
        value={format.video}
        options={[
          { value: "pal", label: "PAL", title: "A PAL C64: 32 lines of border above and below the bitmap" },
          { value: "ntsc", label: "NTSC", title: "An NTSC C64 (the 6567R8): 16 lines of border above and below the bitmap" },
        ]}
        onChange={(v) => v !== format.video && switchFormat(ctx, twin)}
      />
    </Row>
  );
}

function FormatCard(ctx: FormatCtx) {
  const { format, settings } = ctx;
  const [pw, ph] = format.px;
  const w = settings.w || format.w;
  const h = settings.h || format.h;
  const clock = shownClock(settings, format);
  return (
    <div class="format-card">
      <div class="format-line">
        <span class="format-size">{`${w} × ${h}`}</span>
        {pw > ph && <span class="badge">wide pixels</span>}
        {pw === ph && pw > 1 && <span class="badge">{`${pw} × ${ph} blocks`}</span>}
        {format.raced && (
          <span
            class="badge"
            title={`Shown by racing the beam at ${clock} MHz: needs a C64 Ultimate or Ultimate 64 Elite-II with Turbo Control set to its turbo registers (the viewer says so when it can't run)`}
          >
            Needs C64U / U64 Elite-II
          </span>
        )}
        {format.group === "supercpu" && (
          <span class="badge" title="Its viewer rewrites the background color 40 times a line at 20 MHz: needs a SuperCPU (VICE's xscpu64 runs it)">
            Needs SuperCPU
          </span>
        )}
      </div>
      <div class="hint">{format.summary}</div>
    </div>
  );
}

function SizeRow(ctx: FormatCtx) {
  const { format, settings, edit } = ctx;
  if (format.size.kind !== "free") return null;
  const size = format.size;
  const title = "The picture's size in its own pixels: applied on Enter, on leaving the field, or with the Up and Down keys (Shift: ten steps)";
  if (format.family === "mixed") {
    return (
      <Row label="Size" title={title}>
        <DropDown
          value={settings.w > 320 ? 384 : 320}
          title="Width: the screen's 320, or 384 border to border"
          options={[
            { value: 320, label: "320" },
            { value: 384, label: "384" },
          ]}
          onChange={(v) => edit((s) => void (s.w = v), "Width")}
        />
      </Row>
    );
  }
  return (
    <Row label="Size" title={title}>
      <NumberField
        value={settings.w || format.w}
        live={false}
        step={size.step_w}
        fix={(v) => fixSize(v, size.step_w, size.max_w)}
        title={`Width: ${size.step_w} to ${size.max_w}, in steps of ${size.step_w}`}
        onChange={(v) => edit((s) => void (s.w = v), "Width")}
      />
      {" × "}
      <NumberField
        value={settings.h || format.h}
        live={false}
        step={size.step_h}
        fix={(v) => fixSize(v, size.step_h, size.max_h)}
        title={`Height: ${size.step_h} to ${size.max_h}, in steps of ${size.step_h}`}
        onChange={(v) => edit((s) => void (s.h = v), "Height")}
      />
    </Row>
  );
}

const CLOCK_TITLES: Record<number, string> = {
  64: "The 64 MHz viewer: a C64 Ultimate or Ultimate 64 Elite-II. A mixed picture's band has every hires pixel.",
  48: "The 48 MHz viewer: made for the C64 Ultimate (tested) and Ultimate 64 Elite-II (untested, as is any other machine); it tells you on the screen when it can't run. A mixed picture's band has Hires 240's pixels, 1, 1, 2 hires pixels wide.",
};

function TurboRow(ctx: FormatCtx) {
  const { format, settings, edit } = ctx;
  if (format.clocks.length > 1) {
    return (
      <Row label="Turbo" title="The clock the viewer program races the beam at">
        <Seg
          value={shownClock(settings, format)}
          options={[64, 48].map((c) => ({ value: c, label: `${c} MHz`, title: CLOCK_TITLES[c] }))}
          onChange={(c) => edit((s) => setClock(s, c), `Turbo ${c} MHz`)}
        />
      </Row>
    );
  }
  if (format.clocks.length === 1) {
    const clock = format.clocks[0]!;
    return <Hint>{`Its viewer races the beam at ${clock} MHz${clock === 64 ? " (a C64 Ultimate or Ultimate 64 Elite-II)" : ""}.`}</Hint>;
  }
  return null;
}

/** What the format's option rows are drawn from, or null while the format is unknown. */
export function formatCtx(deps: PanelDeps, doc: StateReply, init: InitReply, pic: Pic | null): FormatCtx | null {
  const { store } = deps;
  const format = store.formatInfo(doc.settings.format);
  if (!format) return null;
  return {
    deps,
    settings: doc.settings,
    format,
    init,
    pic,
    doc,
    palette: pic?.palette ?? init.palettes.find((p) => p.id === doc.settings.palette)?.rgb ?? init.palettes[0]?.rgb ?? [],
    names: init.color_names,
    edit: (change, label, merge, settle) => store.updateSettings(change, label, merge, settle),
  };
}

export function FormatPanel({ deps }: { deps: PanelDeps }) {
  const { store } = deps;
  const doc = useStore(store, (s) => s.doc);
  const init = useStore(store, (s) => s.init);
  const pic = useStore(store, (s) => s.pic);
  if (!doc || !init) return null;
  const ctx = formatCtx(deps, doc, init, pic);
  if (!ctx) return null;
  return (
    <CollapsiblePanel title="Format">
      {FormatChooser(ctx)}
      {VideoRow(ctx)}
      {FormatCard(ctx)}
      {SizeRow(ctx)}
      {TurboRow(ctx)}
      {FormatOptions(ctx)}
    </CollapsiblePanel>
  );
}
