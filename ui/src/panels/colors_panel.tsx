// The "Colors & dither" panel: the palette (also one loaded from a VICE file), the conversion's
// quality, the colours the converter may use, and the dither method with its parameters.

import { useRef, useState } from "preact/hooks";
import { autoRefineOn, AUTO_REFINE_KEY, writePrefText } from "../client/prefs";
import type { InterfaceStore } from "../client/interface_store";
import { messageOf } from "../client/command";
import { isMulticolor, isRefinable } from "../engine/format_family";
import type { Dither, Settings } from "../engine/settings";
import type { FormatFamily, FormatInfo } from "../engine/shell";
import { CollapsiblePanel, DropDown, Row, Seg, Slider } from "../view/controls";
import { useStore } from "../view/use_store";
import {
  DIFFUSION_PATTERNS,
  DITHER_GROUPS,
  DITHER_LIST,
  ditherInfo,
  isDiffusion,
  isHand,
  isOrdered,
  isPair,
  laysRegularPattern,
  stepDither,
} from "./dither_methods";
import type { PanelDeps } from "./panel_deps";
import { colorName, inkOn, rgbCss } from "./color_text";
import { Check, GroupedSelect, Hint, type SelectGroup } from "./panel_controls";
import { paletteName, readVicePalette, rememberPaletteName } from "./vice_palette";

const LOAD_ENTRY = "\u0000load";

export type QualityChoice = "auto" | "fast" | "best";

export function shownQuality(settings: Settings, autoRefine: boolean): QualityChoice {
  return settings.quality === "best" ? "best" : autoRefine ? "auto" : "fast";
}

export const isMajority = (settings: Settings) => settings.frame.filter === "majority";

/** The colours the converter may use; no flag set allows every one. */
export function allowedColors(allowed: readonly boolean[]): boolean[] {
  const none = !allowed.some(Boolean);
  return Array.from({ length: 16 }, (_, i) => none || allowed[i] === true);
}

/** The flags after a click on colour i; the last allowed colour stays allowed. */
export function flipAllowed(allowed: readonly boolean[], i: number): boolean[] {
  const next = allowedColors(allowed);
  next[i] = !next[i];
  if (!next.some(Boolean)) next[i] = true;
  return next;
}

export function hasWidePixels(format: FormatInfo, settings: Settings): boolean {
  return isMulticolor(format) || (format.family === "mixed" && settings.mixed.chunky === "2x1");
}

/** Moves the dither method one place, as Shift+D and Alt+Shift+D do; gives the notice to show, if any. */
export function stepDitherMethod(store: InterfaceStore, step: 1 | -1): string | null {
  const doc = store.get().doc;
  if (!doc || isMajority(doc.settings)) return null;
  const next = stepDither(doc.settings.dither.method, step);
  const label = `Dither: ${next.name}`;
  store.updateSettings((s) => void (s.dither.method = next.id), label);
  return label;
}

export function chooseQuality(deps: Pick<PanelDeps, "store" | "send" | "inTurn">, choice: QualityChoice): void {
  const { store } = deps;
  const state = store.get();
  if (!state.doc) return;
  if (choice !== "best") writePrefText(AUTO_REFINE_KEY, choice === "auto" ? "1" : "0");
  const wanted = choice === "best" ? "best" : "fast";
  if (wanted !== (state.doc.settings.quality ?? "fast")) {
    store.updateSettings((s) => void (s.quality = wanted), `Quality: ${choice}`);
  } else if (choice === "fast" && state.pic?.refined) {
    void deps
      .inTurn(() => deps.send("unrefine"))
      .catch((error: unknown) => store.say(messageOf(error), "error"))
      .finally(() => store.render());
  } else {
    store.render();
  }
}

function ditherTooltip(method: string, dither: Dither): string {
  if (isHand(method)) return "How readily an area is dithered instead of flat: 0 is flat colors only, higher dithers more of the in-between tones";
  if (isDiffusion(method)) {
    return (dither.pattern ?? "off") !== "off"
      ? "How much of each pixel's error passes to its neighbors, correcting the pattern (0: the pattern alone)"
      : "How much of each pixel's error passes to its neighbors";
  }
  return "How far each pixel's mix of colors reaches: 0 is no dither";
}

function spreadTooltip(method: string): string {
  if (isPair(method) || isHand(method)) {
    return "Mix only similar colors: low allows any pair (black and white for gray: noisy), high keeps mixes between neighboring colors (smoother)";
  }
  if (isOrdered(method)) {
    return "Keep far colors out of each area's mix: low lets a lone dark dot into a flat light area when its light helps, high keeps mixes to the colors nearest the area's";
  }
  return "How each cell's colors are chosen before the error diffusion: low lets a cell take colors far apart (more contrast, more grain), high keeps a cell's colors near each other (smoother)";
}

const DITHER_GROUPS_LIST: SelectGroup<string>[] = [
  { label: null, options: DITHER_LIST.filter((m) => m.group === null).map((m) => ({ value: m.id, label: m.name, title: m.description })) },
  ...DITHER_GROUPS.map((g) => ({
    label: g,
    options: DITHER_LIST.filter((m) => m.group === g).map((m) => ({ value: m.id, label: m.name, title: m.description })),
  })),
];

const WIDE_CHOICES = [
  {
    value: "diagonal" as const,
    label: "Diagonal",
    title: "A checkerboard at half, diagonal lines at the quarters, no rows or columns: the finest texture, for photos and smooth gradients",
  },
  {
    value: "classic" as const,
    label: "Classic",
    title: "The Bayer pattern as on square pixels: columns at the quarters, the look most multicolor art has",
  },
  {
    value: "rows" as const,
    label: "Rows",
    title:
      "Whole lines first: horizontal lines at the in-between levels. A PAL screen (and the CRT view in PAL) blends the color of neighboring lines, not their brightness: lines of two colors of similar brightness read as one tone, lines of different brightness stay visible",
  },
];

function PaletteRow({ deps, settings }: { deps: PanelDeps; settings: Settings }) {
  const { store } = deps;
  const init = useStore(store, (s) => s.init)!;
  const file = useRef<HTMLInputElement>(null);
  const options = init.palettes.map((p) => ({ value: p.id, label: p.name || p.id }));
  if (settings.custom_palette) {
    options.push({ value: "custom", label: paletteName(settings.custom_palette.rgb) ?? "Loaded palette" });
  }
  options.push({ value: LOAD_ENTRY, label: "Load a VICE palette (.vpl)…" });

  async function loaded(input: HTMLInputElement): Promise<void> {
    const chosen = input.files?.[0];
    input.value = "";
    if (!chosen) return;
    const result = readVicePalette(chosen.name, await chosen.text());
    if (!result.ok) {
      store.say(result.error, "error");
      return;
    }
    rememberPaletteName(result.colors, chosen.name);
    const name = paletteName(result.colors);
    store.updateSettings((s) => {
      s.palette = "custom";
      s.custom_palette = { rgb: result.colors };
    }, `Palette: ${name ?? "loaded from a file"}`);
    store.say(`Loaded ${name ?? "the palette"}.`);
  }

  return (
    <Row label="Palette" title="How the 16 colors look: measurements differ between C64 models and emulators">
      <DropDown
        value={settings.palette}
        options={options}
        onChange={(id) => {
          if (id === LOAD_ENTRY) {
            file.current?.click();
            return;
          }
          const name = options.find((o) => o.value === id)?.label || id;
          store.updateSettings((s) => void (s.palette = id), `Palette: ${name}`);
        }}
      />
      <input
        ref={file}
        type="file"
        accept=".vpl,text/plain"
        class="hidden-file"
        style={{ display: "none" }}
        aria-label="VICE palette file"
        onChange={(e) => void loaded(e.target as HTMLInputElement)}
      />
    </Row>
  );
}

function QualityRow({ deps, settings }: { deps: PanelDeps; settings: Settings }) {
  const { store } = deps;
  const refined = useStore(store, (s) => s.pic?.refined ?? false);
  const held = useStore(store, (s) => s.doc?.refine_held ?? false);
  // The automatic refine lives in local storage, which no store watches: a choice redraws the row.
  const [, chosen] = useState(0);
  const choice = shownQuality(settings, autoRefineOn());
  return (
    <>
      <Row
        label="Quality"
        title="How hard the converter works on the colors of each cell. Best tries every background and refines each cell against the source: clearly better, and slower (a quarter to half a second for Koala and hires, up to about two seconds for the FLI formats)."
      >
        <Seg<QualityChoice>
          value={choice}
          onChange={(c) => {
            chooseQuality(deps, c);
            chosen((n) => n + 1);
          }}
          options={[
            { value: "auto", label: "Auto", title: "Fast while you adjust, refined to Best when you pause" },
            { value: "fast", label: "Fast", title: "Always the fast conversion" },
            { value: "best", label: "Best", title: "Best on every change (slower to follow a slider)" },
          ]}
        />
      </Row>
      {choice === "auto" && (
        <Hint>
          {refined
            ? "Showing the refined picture (Best)."
            : held
              ? "Not refined: you painted over this conversion, and Best would recolor the cells under your edits. A settings change refines again."
              : "Refines to Best when you pause."}
        </Hint>
      )}
    </>
  );
}

function AllowedColors({ deps, settings }: { deps: PanelDeps; settings: Settings }) {
  const { store } = deps;
  const names = useStore(store, (s) => s.init?.color_names ?? []);
  const palette = useStore(store, (s) => s.pic?.palette ?? []);
  const allowed = allowedColors(settings.allowed);
  return (
    <>
      <Row label="Allowed colors" title="The colors the converter may use (painting can use any). Click a color to leave it out.">
        <button type="button" class="btn small" onClick={() => store.updateSettings((s) => void (s.allowed = new Array(16).fill(true)), "Allow all colors")}>
          All
        </button>{" "}
        <button
          type="button"
          class="btn small"
          title="Only black (then click colors to add them)"
          onClick={() => store.updateSettings((s) => void (s.allowed = Array.from({ length: 16 }, (_, i) => i === 0)), "Allow only black")}
        >
          None
        </button>
      </Row>
      <div class="swatches allowed">
        {allowed.map((on, i) => {
          const name = colorName(names, i);
          return (
            <button
              type="button"
              class={`swatch-btn${on ? "" : " off"}`}
              style={{ background: rgbCss(palette[i]), color: inkOn(palette[i]) }}
              title={`${name}: ${on ? "used" : "left out"}`}
              aria-pressed={on}
              onClick={() => store.updateSettings((s) => void (s.allowed = flipAllowed(s.allowed, i)), on ? `Leave out ${name}` : `Use ${name}`)}
            >
              {i}
            </button>
          );
        })}
      </div>
    </>
  );
}

function DitherControls({ deps, settings, format }: { deps: PanelDeps; settings: Settings; format: FormatInfo }) {
  const { store } = deps;
  const majority = isMajority(settings);
  const { dither, edges } = settings;
  const method = dither.method;
  const info = ditherInfo(method);
  const set = (edit: (s: Settings) => void, label: string, merge = false) => store.updateSettings(edit, label, merge);
  const colourCells = format.cells.kind !== "none";
  const pattern = dither.pattern ?? "off";
  return (
    <>
      <Row
        label="Dither"
        title={
          majority
            ? "Downscale: Majority keeps flat colors: no dither (choose another Downscale, in the Frame panel, to dither)"
            : deps.adaptKeys("How the colors are mixed (Shift+D: the next method, Alt+Shift+D: the one before)")
        }
      >
        {majority ? (
          <GroupedSelect
            label="Dither"
            value="none"
            disabled
            groups={[{ label: null, options: [{ value: "none", label: "None (Majority keeps flat colors)" }] }]}
            onChange={() => undefined}
          />
        ) : (
          <GroupedSelect
            label="Dither"
            value={method}
            groups={DITHER_GROUPS_LIST}
            onChange={(id) => set((s) => void (s.dither.method = id as Dither["method"]), `Dither: ${ditherInfo(id)?.name ?? id}`)}
          />
        )}
      </Row>
      <Hint>
        {majority
          ? "Downscale: Majority gives each pixel the color most of its area has, so there is nothing to dither. Another Downscale (Frame panel) dithers again."
          : (info?.description ?? "")}
      </Hint>
      {!majority && (
        <>
          {isDiffusion(method) && (
            <Row
              label="Pattern"
              title="For the Error diffusion methods: a pattern the diffusion follows. The pattern places the dots, the diffusion corrects what it can't show"
            >
              <DropDown
                value={pattern}
                options={DIFFUSION_PATTERNS.map((p) => ({ value: p.id, label: p.name, title: p.title }))}
                onChange={(id) => set((s) => void (s.dither.pattern = id), `Pattern: ${DIFFUSION_PATTERNS.find((p) => p.id === id)?.name ?? id}`)}
              />
            </Row>
          )}
          {hasWidePixels(format, settings) && laysRegularPattern(dither) && (
            <Row
              label="Wide pixels"
              title="On pixels twice as wide as tall (multicolor's, and 2×1 chunky blocks) every regular pattern makes some lines at the in-between levels: choose the ones that suit the picture"
            >
              <Seg value={dither.wide ?? "diagonal"} options={WIDE_CHOICES} onChange={(v) => set((s) => void (s.dither.wide = v), `Wide pixels: ${v}`)} />
            </Row>
          )}
          {(isDiffusion(method) || isOrdered(method) || isHand(method)) && (
            <Slider
              label="Strength"
              title={ditherTooltip(method, dither)}
              value={dither.strength}
              min={0}
              max={2}
              def={1}
              onChange={(v, merge) => set((s) => void (s.dither.strength = v), "Dither strength", merge)}
            />
          )}
          {isHand(method) && (
            <Slider
              label="Simplify"
              title="How much of a photo's texture is smoothed away first, within each area and not across its edges: higher gives larger flat areas; thin lines and dots stay"
              value={dither.simplify ?? 0.5}
              min={0}
              max={1}
              def={0.5}
              onChange={(v, merge) => set((s) => void (s.dither.simplify = v), "Simplify", merge)}
            />
          )}
          {(isPair(method) || isOrdered(method) || isHand(method) || (isDiffusion(method) && colourCells)) && (
            <Slider
              label="Similar only"
              title={spreadTooltip(method)}
              value={dither.spread}
              min={0}
              max={1}
              def={0.15}
              onChange={(v, merge) => set((s) => void (s.dither.spread = v), "Similar only", merge)}
            />
          )}
          {isDiffusion(method) && (
            <Check
              label="Serpentine (alternate direction each row)"
              checked={dither.serpentine}
              onChange={(on) => set((s) => void (s.dither.serpentine = on), "Serpentine")}
            />
          )}
          {method !== "none" && (
            <>
              <Slider
                label="Protect outlines"
                title="Pixels on hard edges get no dither, so outlines stay clean"
                value={edges.protect}
                min={0}
                max={1}
                def={0}
                onChange={(v, merge) => set((s) => void (s.edges.protect = v), "Protect outlines", merge)}
              />
              {edges.protect > 0 && (
                <Slider
                  label="Outline width"
                  value={edges.grow}
                  min={0}
                  max={3}
                  step={1}
                  def={0}
                  format={(v) => `${v} px`}
                  parse={(v) => Math.round(v)}
                  onChange={(v, merge) => set((s) => void (s.edges.grow = v), "Outline width", merge)}
                />
              )}
            </>
          )}
        </>
      )}
    </>
  );
}

const FAMILY_HINTS: Partial<Record<FormatFamily, string>> = {
  charset_logo: "A charset logo has two colors: the letter shape and the ink around it. The shape comes from the source by brightness or transparency (Format panel).",
  sprite_sheet: "A sprite sheet paints in four roles, set in the Format panel; each source color goes to the nearest role.",
};

export function ColorsPanel({ deps }: { deps: PanelDeps }) {
  const { store } = deps;
  const settings = useStore(store, (s) => s.doc?.settings);
  const init = useStore(store, (s) => s.init);
  const hasPic = useStore(store, (s) => s.pic !== null);
  const hasSource = useStore(store, (s) => s.doc?.source != null);
  if (!settings || !init || !hasPic) return null;
  const format = store.formatInfo(settings.format);
  const hint = format ? FAMILY_HINTS[format.family] : undefined;
  const showsQuality = hasSource && isRefinable(format) && (!isHand(settings.dither.method) || isMajority(settings));
  return (
    <CollapsiblePanel title="Colors & dither">
      <PaletteRow deps={deps} settings={settings} />
      {showsQuality && <QualityRow deps={deps} settings={settings} />}
      {hint !== undefined ? (
        <Hint>{hint}</Hint>
      ) : (
        hasSource &&
        format && (
          <>
            <AllowedColors deps={deps} settings={settings} />
            <DitherControls deps={deps} settings={settings} format={format} />
          </>
        )
      )}
    </CollapsiblePanel>
  );
}
