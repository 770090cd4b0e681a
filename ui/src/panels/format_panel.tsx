// The "Format" panel: the target format, what it is, its size, PAL or NTSC and the turbo clock,
// and below them the options only some formats have.

import type { ComponentChildren } from "preact";
import { messageOf } from "../client/command";
import type { Pic } from "../client/picture";
import { readPreferences } from "../dialogs/preferences";
import type { OptionalColor, Rgb, Settings } from "../engine/settings";
import type { CharsReport, FliSpriteReport, FormatInfo, InitReply, SpriteBitmapReport, StateReply } from "../engine/shell";
import { CollapsiblePanel, DropDown, NumberField, Row, Seg, Slider } from "../view/controls";
import { useStore } from "../view/use_store";
import { autoText, ColorSelect, pickedText } from "./color_select";
import {
  bandLine,
  BG_FORMATS,
  CHAR_FORMATS,
  charLimits,
  chooserEntry,
  chooserGroups,
  FLI_SPRITE_FORMATS,
  fixSize,
  formatLabel,
  HAND_EDITS_CARRIED,
  isSheetReport,
  KS_FORMATS,
  resolveChoice,
  setBandEnd,
  setBandStart,
  setClock,
  setColumnColor,
  sheetColumns,
  sheetRoleEdit,
  shownClock,
} from "./format_rules";
import type { PanelDeps } from "./panel_deps";
import { colorName, rgbCss } from "./color_text";
import { Check, CheckBox, GroupedSelect, Hint } from "./panel_controls";

interface Ctx {
  deps: PanelDeps;
  settings: Settings;
  format: FormatInfo;
  init: InitReply;
  pic: Pic | null;
  doc: StateReply;
  palette: readonly Rgb[];
  names: readonly string[];
  edit(change: (s: Settings) => void, label: string, merge?: boolean, settle?: boolean): void;
}

function switchFormat(ctx: Ctx, id: string): void {
  const { deps, doc } = ctx;
  const info = deps.store.formatInfo(id);
  deps.store.updateSettings((s) => {
    s.format = id as Settings["format"];
    s.w = 0;
    s.h = 0;
  }, formatLabel(info, id));
  if (doc.edits > 0) deps.store.say(HAND_EDITS_CARRIED);
}

function FormatChooser(ctx: Ctx) {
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

function VideoRow(ctx: Ctx) {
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

function FormatCard(ctx: Ctx) {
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

function SizeRow(ctx: Ctx) {
  const { format, settings, edit } = ctx;
  if (format.size.kind !== "free") return null;
  const size = format.size;
  const title = "The picture's size in its own pixels: applied on Enter, on leaving the field, or with the Up and Down keys (Shift: ten steps)";
  if (format.id === "mixed") {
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

function TurboRow(ctx: Ctx) {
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

function colorRow(ctx: Ctx, label: string, title: string, select: ComponentChildren) {
  return (
    <Row label={label} title={title}>
      {select}
    </Row>
  );
}

function BorderOption(ctx: Ctx) {
  const { settings, pic, palette, names, edit } = ctx;
  const n = settings.border === null && typeof pic?.border === "number" ? ` (${pic.border})` : "";
  return colorRow(
    ctx,
    "Border",
    "The border around the picture ($D020), as its program sets it: the format’s own (a Koala’s its background, the others black) or a color of its own. Lines can set their own (the Line colors tool).",
    <ColorSelect
      value={settings.border}
      noneText={`The format’s own${n}`}
      palette={palette}
      names={names}
      onChange={(v) => edit((s) => void (s.border = v), v === null ? "Border: the format’s own" : `Border ${v}`)}
    />,
  );
}

function BackgroundOption(ctx: Ctx) {
  const { settings, format, pic, palette, names, edit } = ctx;
  const picked = format.id === "koalafli" && settings.cells.bg === null && settings.fli.bg !== null ? pickedText(settings.fli.bg, names) : undefined;
  const rendered = pic?.bg ?? null;
  const none = rendered !== null && settings.cells.bg === null && picked === undefined ? autoText(rendered, names) : "Automatic";
  return colorRow(
    ctx,
    "Background",
    format.line_bg
      ? "The picture's background ($D021), the color every cell shares. Lines can set their own with the Line colors tool; this one is for the lines that set none."
      : "The one color every cell shares ($D021)",
    <ColorSelect
      value={settings.cells.bg}
      shown={rendered}
      picked={picked}
      noneText={none}
      palette={palette}
      names={names}
      onChange={(v) =>
        edit((s) => {
          s.cells.bg = v;
          if (v === null) s.fli.bg = null;
        }, "Background color")
      }
    />,
  );
}

function SharedOption(ctx: Ctx, title: string) {
  const { settings, palette, names, edit } = ctx;
  return colorRow(
    ctx,
    "Shared color",
    title,
    <ColorSelect value={settings.cells.reserve} noneText="None" palette={palette} names={names} onChange={(v) => edit((s) => void (s.cells.reserve = v), "Shared color")} />,
  );
}

function ScpuOptions(ctx: Ctx) {
  const { settings, edit } = ctx;
  return (
    <>
      {SharedOption(
        ctx,
        "A color every 4 × 8 cell has (the color RAM filled with one color): each cell then picks only two of its own, besides its lines' backgrounds. Usually leave it off.",
      )}
      <Row
        label="VIC-II"
        title="The C64C's VIC-II (8565 / 8562) shows a light gray dot for one hires pixel at each background write, where that pixel shows the background: on each 4 × 1 cell's last pixel and the picture's first column. For a C64C the converter keeps the background off those pixels, and the preview shows the dots that remain."
      >
        <Seg
          value={settings.scpu.vic ?? "c64"}
          options={[
            { value: "c64" as const, label: "C64", title: "The C64's VIC-II (6569 PAL, 6567 NTSC)" },
            { value: "c64c" as const, label: "C64C", title: "The C64C's VIC-II (8565 PAL, 8562 NTSC)" },
          ]}
          onChange={(v) => edit((s) => void (s.scpu.vic = v), `VIC-II: ${v === "c64c" ? "C64C" : "C64"}`)}
        />
      </Row>
    </>
  );
}

function MixedOptions(ctx: Ctx) {
  const { settings, edit } = ctx;
  const h = settings.h || ctx.format.h;
  const band = { y0: settings.mixed.y0, y1: settings.mixed.y1 };
  return (
    <>
      <Row label="Hires lines">
        <NumberField
          value={band.y0}
          live={false}
          step={8}
          fix={(v) => bandLine(v, h)}
          title="The band's first line (a multiple of 8; Up and Down: 8 lines)"
          onChange={(v) => edit((s) => Object.assign(s.mixed, setBandStart(s.mixed, v, h)), "Hires lines")}
        />
        {" to "}
        <NumberField
          value={band.y1}
          live={false}
          step={8}
          fix={(v) => bandLine(v, h)}
          title="The line after the band (a multiple of 8; Up and Down: 8 lines)"
          onChange={(v) => edit((s) => Object.assign(s.mixed, setBandEnd(s.mixed, v, h)), "Hires lines")}
        />
      </Row>
      <Row label="Blocks">
        <Seg
          value={settings.mixed.chunky}
          options={[
            { value: "2x1" as const, label: "2×1" },
            { value: "2x2" as const, label: "2×2" },
            { value: "4x4" as const, label: "4×4" },
          ]}
          onChange={(v) => edit((s) => void (s.mixed.chunky = v), "Block size")}
        />
      </Row>
    </>
  );
}

const isSpriteReport = (r: unknown): r is SpriteBitmapReport =>
  typeof r === "object" && r !== null && Array.isArray((r as SpriteBitmapReport).sprites) && Array.isArray((r as SpriteBitmapReport).dropped);

function KsOptions(ctx: Ctx) {
  const { settings, pic, palette, names, edit } = ctx;
  const report = isSpriteReport(pic?.report) ? pic.report : null;
  const shared = (slot: 0 | 1): OptionalColor => report?.shared?.[slot] ?? null;
  const sharedSelect = (slot: 0 | 1, label: string, title: string) => {
    const value = slot === 0 ? settings.ks.d025 : settings.ks.d026;
    const seen = shared(slot);
    return colorRow(
      ctx,
      label,
      title,
      <ColorSelect
        value={value}
        shown={seen}
        noneText={seen !== null ? autoText(seen, names) : "Automatic"}
        palette={palette}
        names={names}
        onChange={(v) =>
          edit((s) => {
            if (slot === 0) s.ks.d025 = v;
            else s.ks.d026 = v;
          }, "Sprite shared color")
        }
      />,
    );
  };
  return (
    <>
      <Slider
        label="Sprites"
        title="The most sprites the converter may place"
        value={settings.ks.auto}
        min={0}
        max={64}
        step={1}
        def={64}
        format={(v) => `≤ ${v}`}
        parse={(v) => Math.round(v)}
        onChange={(v, merge) => edit((s) => void (s.ks.auto = v), "Sprite count", merge)}
      />
      <Row
        label="Kinds"
        title="The sprites the converter may place: hires (one color of its own, sharp pixels), multicolor (two shared colors and its own, wide pixels), or both"
      >
        <Seg
          value={settings.ks.kinds}
          options={[
            { value: "both" as const, label: "Both" },
            { value: "hires" as const, label: "Hires" },
            { value: "mc" as const, label: "Multicolor" },
          ]}
          onChange={(v) => edit((s) => void (s.ks.kinds = v), "Sprite kinds")}
        />
      </Row>
      <Slider
        label="Edge blend"
        title="How far in a sprite's edge is dithered into the cells under it (0: a hard edge), and how much sprites keep out of even areas, where an edge would show"
        value={settings.ks.blend}
        min={0}
        max={1}
        def={0.5}
        onChange={(v, merge) => edit((s) => void (s.ks.blend = v), "Edge blend", merge)}
      />
      {sharedSelect(0, "Sprite color 1", "Sprite multicolor 1 ($D025), shared by all sprites")}
      {sharedSelect(1, "Sprite color 2", "Sprite multicolor 2 ($D026), shared by all sprites")}
    </>
  );
}

const FLI_COLOR_NOTE =
  "Automatic: the converter’s choice. Picked: chosen by Fit or by painting in Cells: Recolor + sprites (or kept as it was while another color changed); they may change it again. A color you choose here stays until you choose Automatic.";

const isFliSpriteReport = (r: unknown): r is FliSpriteReport =>
  typeof r === "object" &&
  r !== null &&
  Array.isArray((r as FliSpriteReport).bands) &&
  Array.isArray((r as FliSpriteReport).owns) &&
  Array.isArray((r as FliSpriteReport).shared);

function FliSpriteOptions(ctx: Ctx) {
  const { settings, pic, palette, names, deps } = ctx;
  const report = isFliSpriteReport(pic?.report) ? pic.report : null;
  const slotSelect = (n: 1 | 2) => {
    const value = n === 1 ? settings.fli.d025 : settings.fli.d026;
    const seen = report?.shared?.[n - 1] ?? null;
    const pickedColor = value === null ? (settings.fli.picked?.[n === 1 ? 36 : 37] ?? null) : null;
    return colorRow(
      ctx,
      `Sprite color ${n}`,
      `Sprite multicolor ${n} ($D02${n === 1 ? 5 : 6}), shared by all sprites. A change follows the Sprites tool’s Painted choice: the pixels painted in the old color take the new one (Follow) or stay (Keep). ${FLI_COLOR_NOTE}`,
      <ColorSelect
        value={value}
        shown={seen}
        picked={pickedColor !== null ? pickedText(pickedColor, names) : undefined}
        noneText={seen !== null && pickedColor === null ? autoText(seen, names) : "Automatic"}
        palette={palette}
        names={names}
        onChange={(v) =>
          void deps.store.apply("fli_colors", {
            owns: [],
            ...(n === 1 ? { d025: v } : { d026: v }),
            follow: true,
            label: `Sprite color ${n}`,
            size: [pic?.w ?? settings.w, pic?.h ?? settings.h],
          })
        }
      />,
    );
  };
  return (
    <>
      {slotSelect(1)}
      {slotSelect(2)}
      <Row label="">
        <button
          type="button"
          class="btn small fli-fit"
          title="Sprite colors 1 and 2 and every band’s own color picked again from the painting as it is (the colors you set stay). One undo step."
          onClick={() => void deps.store.apply("fli_fit", {}).catch((e: unknown) => deps.store.say(messageOf(e), "error"))}
        >
          Fit sprite colors to the painting
        </button>
      </Row>
    </>
  );
}

const hold = (v: number, low: number, high: number) => Math.min(high, Math.max(low, Math.round(v)));

/** "Fit into" so many characters, and how many to keep free at the charset's start. */
function CharsetFit(props: {
  settings: Settings;
  edit: Ctx["edit"];
  part(s: Settings): { reduce: boolean; limit: number; reserved: number };
  fitTitle: string;
  least: number;
  most: number;
  limitTitle: string;
  mostFree: number;
}) {
  const { edit, part, least, most, mostFree } = props;
  const shown = part(props.settings);
  return (
    <>
      <Row label="Fit into" title={props.fitTitle}>
        <CheckBox checked={shown.reduce} label="Fit into the charset" onChange={(on) => edit((s) => void (part(s).reduce = on), "Fit into the charset")} />
        <NumberField
          value={hold(shown.limit, least, most)}
          live={false}
          disabled={!shown.reduce}
          fix={(v) => hold(v, least, most)}
          title={props.limitTitle}
          onChange={(v) => edit((s) => void (part(s).limit = v), "Fit into")}
        />{" "}
        characters
      </Row>
      <Row label="Keep free" title="Characters at the start of the charset left blank for your program's own use">
        <NumberField
          value={shown.reserved}
          live={false}
          fix={(v) => hold(v, 0, mostFree)}
          title={`0 to ${mostFree} characters`}
          onChange={(v) => edit((s) => void (part(s).reserved = v), "Keep free")}
        />
      </Row>
    </>
  );
}

function EcmOptions(ctx: Ctx) {
  const { settings, edit } = ctx;
  const ecm = settings.ecm;
  const c = ecm.mode === "charset" ? 256 : 64;
  return (
    <>
      <Row label="Mode" title="Extended color mode: 64 characters, the background shows one of four colors. Plain characters: 256 characters.">
        <Seg
          value={ecm.mode}
          options={[
            { value: "ecm" as const, label: "ECM (64)" },
            { value: "charset" as const, label: "Charset (256)" },
          ]}
          onChange={(v) =>
            edit((s) => {
              s.ecm.mode = v;
              s.ecm.limit = v === "charset" ? 256 : 64;
            }, `Charset mode: ${v}`)
          }
        />
      </Row>
      <Row label="Letters are" title="Which part of the source is the logo">
        <DropDown
          value={ecm.shape}
          options={[
            { value: "auto" as const, label: "Found automatically" },
            { value: "alpha" as const, label: "The opaque parts" },
            { value: "dark" as const, label: "The dark parts" },
            { value: "light" as const, label: "The light parts" },
          ]}
          onChange={(v) => edit((s) => void (s.ecm.shape = v), "Letter shape")}
        />
      </Row>
      <Slider
        label="Threshold"
        title="How much of a pixel must be letter to count"
        value={ecm.cut}
        min={0.05}
        max={0.95}
        def={0.5}
        format={(v) => `${Math.round(v * 100)}%`}
        parse={(v) => v / 100}
        onChange={(v, merge) => edit((s) => void (s.ecm.cut = v), "Threshold", merge)}
      />
      <Check label="Clean single-pixel specks" checked={ecm.clean} onChange={(on) => edit((s) => void (s.ecm.clean = on), "Clean specks")} />
      <CharsetFit
        settings={settings}
        edit={edit}
        part={(s) => s.ecm}
        fitTitle="Merge the rarest character patterns until the logo fits this many characters"
        least={2}
        most={c}
        limitTitle={`2 to ${c} characters`}
        mostFree={c - 2}
      />
    </>
  );
}

const CHAR_REGISTERS: Record<string, [string, string][]> = {
  hireschars: [["Background", "The color of every glyph’s 0 bits ($D021), the same in every cell"]],
  mcchars: [
    ["Background", "The %00 pixels’ color ($D021), the same in every cell"],
    ["Color 1", "The %01 pixels’ color ($D022), the same in every cell"],
    ["Color 2", "The %10 pixels’ color ($D023), the same in every cell"],
  ],
  ecmchars: [
    ["Background 1", "The first of the four backgrounds ($D021): each cell shows one of them in its 0 bits"],
    ["Background 2", "The second background ($D022)"],
    ["Background 3", "The third background ($D023)"],
    ["Background 4", "The fourth background ($D024)"],
  ],
};

const isCharsReport = (r: unknown): r is CharsReport => typeof r === "object" && r !== null && (r as CharsReport).kind === "chars";

function CharOptions(ctx: Ctx) {
  const { settings, format, pic, palette, names, edit } = ctx;
  const chars = settings.chars;
  const report = isCharsReport(pic?.report) ? pic.report : null;
  const { c, least } = charLimits(format.id, chars.reserved);
  const ecm = format.id === "ecmchars";
  const registers = CHAR_REGISTERS[format.id] ?? [];
  return (
    <>
      {registers.map(([label, title], entry) => {
        const value = chars.colors[entry] ?? null;
        const shared = report?.shared?.[entry] ?? null;
        return colorRow(
          ctx,
          label,
          title,
          <ColorSelect
            value={value}
            shown={shared}
            noneText={shared !== null && value === null ? autoText(shared, names) : "Automatic"}
            palette={palette}
            names={names}
            onChange={(v) =>
              edit((s) => {
                const colors = [...s.chars.colors];
                while (colors.length < 4) colors.push(null);
                colors[entry] = v;
                s.chars.colors = colors as Settings["chars"]["colors"];
              }, label)
            }
          />,
        );
      })}
      <Row
        label="Colors"
        title={`Each cell's own color: per cell (color RAM, any cell any color), or per character (each character always in its color${ecm ? " on each background" : ""}, as CharPad's per-character coloring has it; then a glyph in two colors${ecm ? " on one background" : ""} is two characters)`}
      >
        <Seg
          value={chars.per_char}
          options={[
            { value: false, label: "Per cell", title: "Each cell its own color (color RAM): cells of one shape in different colors share a character" },
            {
              value: true,
              label: "Per character",
              title: ecm
                ? "Each character in one color on each background (CharPad’s per-character coloring): the CharPad export always fits"
                : "Each character in one color everywhere (CharPad’s per-character coloring): the CharPad export always fits",
            },
          ]}
          onChange={(v) => edit((s) => void (s.chars.per_char = v), v ? "One color per character" : "Colors per cell")}
        />
      </Row>
      <CharsetFit
        settings={settings}
        edit={edit}
        part={(s) => s.chars}
        fitTitle="Merge the rarest characters until the picture fits this many"
        least={least}
        most={c}
        limitTitle={`${least} to ${c} characters (the ones kept free and the blank one count)`}
        mostFree={c - 1}
      />
    </>
  );
}

function SwatchPicker(props: {
  heading: string;
  value: number;
  palette: readonly Rgb[];
  names: readonly string[];
  disabled?: ReadonlySet<number>;
  onChange(value: number): void;
}) {
  return (
    <div class="swatches role-picker" role="group" aria-label={props.heading}>
      {Array.from({ length: 16 }, (_, i) => {
        const off = props.disabled?.has(i) ?? false;
        return (
          <button
            type="button"
            class={`swatch-btn${i === props.value ? " on" : ""}`}
            style={{ background: rgbCss(props.palette[i]) }}
            disabled={off}
            title={off ? `${i} ${colorName(props.names, i)}: already a shared role color` : `${i} ${colorName(props.names, i)}`}
            onClick={() => props.onChange(i)}
          />
        );
      })}
    </div>
  );
}

function SheetOptions(ctx: Ctx) {
  const { settings, pic, palette, names, deps } = ctx;
  const sheet = settings.sprites;
  const report = isSheetReport(pic?.report) ? pic.report : null;
  const colors = sheet.auto && report?.colors ? report.colors : sheet.colors;
  const owns = sheet.auto && report?.owns ? report.owns : sheet.owns;
  const roleEdit = (change: (s: Settings) => void, label: string) => {
    const { settings: next, asRoles } = sheetRoleEdit(settings, report, change);
    if (asRoles) void deps.store.apply("set_sheet_roles", { settings: next, label });
    else deps.store.updateSettings((s) => Object.assign(s, structuredClone(next)), label);
  };
  const roles: [string, number, string][] = [
    ["Transparent", 0, "The color transparent pixels are shown in here (on the C64 they show what is behind)"],
    ["Color 1 ($D025)", 1, "Shared by all sprites"],
    ["Color 2 ($D026)", 3, "Shared by all sprites"],
  ];
  const shared = new Set([colors[0], colors[1], colors[3]]);
  const columns = sheetColumns(settings.w || ctx.format.w);
  return (
    <>
      <Check
        label="Choose colors automatically"
        title="The converter picks the shared colors and each column's own color from the source"
        checked={sheet.auto}
        onChange={(on) => deps.store.updateSettings((s) => void (s.sprites.auto = on), on ? "Sprite colors: automatic" : "Sprite colors: by hand")}
      />
      {roles.map(([label, role, title]) => (
        <Row label={label} title={title}>
          <SwatchPicker
            heading={label}
            value={colors[role]!}
            palette={palette}
            names={names}
            onChange={(v) => roleEdit((s) => void (s.sprites.colors[role] = v), label)}
          />
        </Row>
      ))}
      <Row label="Own colors" title="Each sprite column's own color ($D027-$D02E)">
        <div class="own-columns">
          {Array.from({ length: columns }, (_, k) => (
            <div class="own-column" title={`Column ${k + 1}'s own color`}>
              <span class="hint">{`Column ${k + 1}`}</span>
              <SwatchPicker
                heading={`Column ${k + 1}`}
                value={owns[k] ?? colors[2]}
                palette={palette}
                names={names}
                disabled={shared}
                onChange={(v) => roleEdit((s) => setColumnColor(s, k, v), `Column ${k + 1} color`)}
              />
            </div>
          ))}
        </div>
      </Row>
      <Row label="See-through" title="What the source's transparent parts become">
        <DropDown
          value={sheet.clear}
          options={[
            { value: 0, label: "Transparent" },
            { value: 1, label: "Color 1 ($D025)" },
            { value: 3, label: "Color 2 ($D026)" },
            { value: 2, label: "Own color" },
          ]}
          onChange={(v) => roleEdit((s) => void (s.sprites.clear = v), "See-through parts")}
        />
      </Row>
    </>
  );
}

function FormatOptions(ctx: Ctx) {
  const id = ctx.format.id;
  return (
    <>
      {ctx.format.border && BorderOption(ctx)}
      {BG_FORMATS.has(id) && BackgroundOption(ctx)}
      {BG_FORMATS.has(id) &&
        id !== "koalafli" &&
        id !== "fli" &&
        SharedOption(
          ctx,
          "A third color every cell has (the color RAM filled with one color): each cell then picks only two of its own. Some demos need this; usually leave it off.",
        )}
      {id === "koalascpu" && ScpuOptions(ctx)}
      {id === "mixed" && MixedOptions(ctx)}
      {KS_FORMATS.has(id) && KsOptions(ctx)}
      {FLI_SPRITE_FORMATS.has(id) && FliSpriteOptions(ctx)}
      {id === "ecm" && EcmOptions(ctx)}
      {CHAR_FORMATS.has(id) && CharOptions(ctx)}
      {id === "sprites" && SheetOptions(ctx)}
    </>
  );
}

export function FormatPanel({ deps }: { deps: PanelDeps }) {
  const { store } = deps;
  const doc = useStore(store, (s) => s.doc);
  const init = useStore(store, (s) => s.init);
  const pic = useStore(store, (s) => s.pic);
  if (!doc || !init) return null;
  const format = store.formatInfo(doc.settings.format);
  if (!format) return null;
  const ctx: Ctx = {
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
