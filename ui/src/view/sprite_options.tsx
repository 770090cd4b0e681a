// The Sprites tool's bar: the Sprites mode (statistics, the chosen sprite, its kind, colour and pin,
// Place and All, Faint, the Sprites view and the legend) or the Zones mode (the chosen zone's
// fields, Delete, Clear all, Add and Keep out).

import { createStore } from "../client/store";
import { thousands } from "../client/words";
import { spritesOverBitmap } from "../engine/format_family";
import type { ReportSprite, SpriteBitmapReport } from "../engine/shell";
import { droppedPin } from "../canvas/sprite_marks";
import { toggleSprites } from "../canvas/sprite_previews";
import { pinSprite, unpinSprite } from "../tools/sprite_pins";
import {
  chosenSprite, chosenZone, deleteChosen, pinAllSprites, placeOptions, placeSprites, SELECT_FIRST, setMode, setPins, setZones,
  spriteScene, spriteState, spriteTicks, unpinAll, type PlaceOptions,
} from "../tools/sprites";
import type { ToolContext } from "../tools/tool";
import { Seg } from "./controls";
import { Check, Popup, Separator, Stepper, SwatchPicker } from "./option_controls";
import { useStore } from "./use_store";
import { FliBandOptions } from "./fli_band_options";

const IDLE = createStore<object>({});

type Scene = NonNullable<ReturnType<typeof spriteScene>>;

/** The statistics of the sprites report: its text, title and whether it shows as an error. */
export function spriteStats(r: SpriteBitmapReport): { text: string; title: string; error: boolean } {
  const n = r.sprites.length;
  const p = r.sprites.filter((s) => s.pin !== null).length;
  const d = r.dropped.length;
  const video = r.video === "ntsc" ? "n NTSC" : " PAL";
  let title = `${n} sprites of the 64 the multiplexer can show (${p} pinned${d > 0 ? `, ${d} pins left out` : ""}). Their raster code takes ${r.raster_pct}% of a${video} frame (the status bar's Raster: the whole viewer's); the busiest line has ${r.most} sprites (8 at most).`;
  if (!r.timed) title += ` They can’t be timed: ${r.why ?? ""}.`;
  return { text: `${n}/64 sprites · sprite code ${r.raster_pct}% · max ${r.most} on a line`, title, error: !r.timed };
}

/** Who a sprite is: its pin's id (or place in the list), else auto-placed. */
export function spriteWho(s: ReportSprite): string {
  return s.pin === null ? "Auto-placed" : `Pin ${s.pin_id ?? s.pin + 1}`;
}

function ChosenSprite({ ctx, scene, names }: { ctx: ToolContext; scene: Scene; names: readonly string[] }) {
  const st = spriteState(ctx);
  const { k, lost } = chosenSprite(st, scene);
  const report = scene.report!;
  if (lost !== null) {
    const pin = scene.pins[lost]!;
    const entry = report.dropped.find((e) => Number(e[0]) === lost);
    const why = entry ? droppedPin(entry).why ?? "it can’t be shown" : "it can’t be shown";
    const id = pin.id ?? lost + 1;
    return <span class="ks-info" title={`Pin ${id} at ${pin.x}, ${pin.y} was left out: ${why}. Del removes it.`}>{`Pin ${id} left out`}</span>;
  }
  if (k === null) return <span class="ks-info none" title="Click a sprite to choose it">No sprite chosen</span>;
  const s = report.sprites[k]!;
  const kind = s.kind === "mc" ? "multicolor" : "hires";
  const hw = s.slot === null ? "no hardware sprite (they can’t be timed)" : `hardware sprite ${s.slot}`;
  const how = s.pin === null ? "auto-placed by the converter" : "pinned: kept through every conversion";
  const title = `${s.kind === "mc" ? "Multicolor" : "Hires"} sprite at ${s.x}, ${s.y}, own color ${s.own} ${names[s.own] ?? ""}, ${hw}; ${how}.`;
  return <span class="ks-info" title={title}>{`${spriteWho(s)} · ${kind} · HW ${s.slot ?? "–"}`}</span>;
}

function SpritesBar({ ctx, scene }: { ctx: ToolContext; scene: Scene }) {
  const names = useStore(ctx.store, (s) => s.init?.color_names ?? []);
  const tools = useStore(ctx.tools, (t) => t);
  useStore(ctx.previews?.resolved ?? IDLE, (v) => v);
  const report = scene.report;
  if (!report) return <span class="hint">Converting…</span>;
  const own = ctx.previews?.ownSprites();
  const st = spriteState(ctx);
  const { k, lost } = chosenSprite(st, scene);
  const s = k === null ? null : report.sprites[k]!;
  const pin = s && s.pin !== null ? scene.pins[s.pin] : undefined;
  const stats = spriteStats(report);
  const o = placeOptions(ctx);
  const setPlace = (change: Partial<PlaceOptions>) => ctx.tools.setOptions({ ksPlace: { ...o, ...change } });
  const selection = tools.sel.mask !== null;
  const canPlace = spritesOverBitmap(scene.info);
  const pins = scene.pins.length;
  const edit = (fields: Parameters<typeof pinSprite>[2], label: string) => s && setPins(ctx, pinSprite(scene.pins, s, fields), label);
  const shared = report.shared;
  const allowed = scene.settings.allowed;
  return (
    <>
      {own ? (
        <span
          class="ks-stats"
          title={`The preview of resolved clashes: the picture would have ${own.length} sprites. Turn the preview off (P) to see, choose and move the sprites as they are.`}
        >{`Preview: ${own.length}/64 sprites (P: as they are)`}</span>
      ) : (
        <span class="ks-stats" title={stats.title} style={stats.error ? { color: "var(--error, #ff5050)" } : undefined}>
          {stats.text}
        </span>
      )}
      <ChosenSprite ctx={ctx} scene={scene} names={names} />
      <label
        class="opt"
        title="Hires: 24 × 21 pixels in its own color; multicolor: 12 × 21 pairs in $D025, $D026 and its own. Choosing pins it."
      >
        Kind
        <select
          disabled={!s}
          value={s ? (pin?.kind ?? (s.pin === null ? "auto" : s.kind)) : "auto"}
          onChange={(e) => edit({ kind: (e.target as HTMLSelectElement).value as "auto" | "hires" | "mc" }, "Sprite kind")}
        >
          <option value="auto">Auto</option>
          <option value="hires">Hires</option>
          <option value="mc">Multicolor</option>
        </select>
      </label>
      <span class="opt" title="Its own color. Choosing pins it.">
        Color
        {s ? (
          <SwatchPicker
            value={pin ? pin.own : null}
            auto={s.own}
            palette={ctx.store.get().pic?.palette ?? []}
            names={names}
            heading="Own color"
            none="Auto"
            allowReset
            title="The sprite's own color (Auto: the converter's choice for its place). Choosing pins it."
            refuse={(c) =>
              s.kind === "mc" && (shared[0] === c || shared[1] === c)
                ? "a shared color ($D025, $D026)"
                : allowed && allowed[c] === false
                  ? "not an allowed color"
                  : null
            }
            onChange={(c) => edit({ own: c }, "Sprite color")}
          />
        ) : (
          <button type="button" class="swatch blank" disabled />
        )}
      </span>
      <button
        type="button"
        class="btn small"
        disabled={!s}
        title="A pinned sprite stays where it is through every conversion"
        onClick={() => s && (s.pin === null ? edit({}, "Pin sprite") : setPins(ctx, unpinSprite(scene.pins, s), "Unpin sprite"))}
      >
        {s && s.pin !== null ? "Unpin" : "Pin"}
      </button>
      <button
        type="button"
        class="btn small"
        disabled={k === null && lost === null}
        title="Take it away (Del): a pin is removed; an auto-placed sprite's box becomes a sprite-free zone"
        onClick={() => deleteChosen(ctx)}
      >
        Delete
      </button>
      <Separator />
      <Popup label="Place ▾" title="Place sprites over the selection, along its edge, or where the painting needs them">
        {(close) => (
          <div class="ks-place">
            <h4>Place sprites</h4>
            <div class="row">
              Kind
              <Seg
                value={o.kind}
                onChange={(kind) => setPlace({ kind })}
                options={[
                  { value: "auto" as const, label: "Best", title: "Hires or multicolor, whichever shows the painting better there" },
                  { value: "hires" as const, label: "Hires", title: "24 × 21 pixels in one color of its own" },
                  { value: "mc" as const, label: "Multicolor", title: "12 × 21 wide pixels in $D025, $D026 and its own color" },
                ]}
              />
            </div>
            <div class="row">
              Color
              <Seg
                value={o.color}
                onChange={(color) => setPlace({ color })}
                options={[
                  { value: "painting" as const, label: "From the painting", title: "Each sprite the color the painting under it needs most (nothing painted there: the primary)" },
                  { value: "primary" as const, label: "Primary", title: "Every sprite in the primary color" },
                ]}
              />
            </div>
            <div class="row" title="The most sprites one Place adds (the picture can show 64 in all)">
              At most <Stepper value={o.most} min={1} max={64} onChange={(most) => setPlace({ most })} /> sprites
            </div>
            <div class="row" title="Along its edge: a band this wide, inside the selection, outside it or both">
              Edge <Stepper value={o.band} min={1} max={64} onChange={(band) => setPlace({ band })} /> px
              <Seg
                value={o.side}
                onChange={(side) => setPlace({ side })}
                options={[
                  { value: "inside" as const, label: "In" },
                  { value: "outside" as const, label: "Out" },
                  { value: "both" as const, label: "Both" },
                ]}
              />
            </div>
            <div class="row">
              {(
                [
                  ["fill", "Over the selection", "Sprites over as much of the selection as they can cover, pinned (the Sprites tool’s Place ▾ options)"],
                  ["edge", "Along its edge", "Sprites along the selection’s edge, a band inside it, outside it or both, pinned (the Place ▾ options)"],
                  ["needs", "Where the painting needs them", "Sprites where what you painted can’t show as painted (in the selection, or anywhere), pinned"],
                ] as const
              ).map(([how, label, title]) => (
                <button
                  type="button"
                  class="btn small"
                  disabled={!canPlace || (how !== "needs" && !selection)}
                  title={how !== "needs" && !selection ? SELECT_FIRST : title}
                  onClick={() => {
                    close();
                    void placeSprites(ctx, how);
                  }}
                >
                  {label}
                </button>
              ))}
            </div>
            <p class="hint">Each is pinned, one undo step. Pins stay where they are; the converter’s own sprites make way. As many as each line has room for.</p>
          </div>
        )}
      </Popup>
      <Popup label="All ▾" title="Pin or unpin every sprite" width={220}>
        {(close) => (
          <div class="ks-all">
            <button
              type="button"
              class="btn small"
              disabled={report.sprites.length === 0}
              title="Every sprite pinned where it is now"
              onClick={() => (close(), pinAllSprites(ctx))}
            >
              {`Pin all ${report.sprites.length}`}
            </button>
            <button type="button" class="btn small" disabled={pins === 0} title="No pins: the converter places every sprite" onClick={() => (close(), unpinAll(ctx))}>
              {pins > 0 ? `Unpin all ${pins}` : "Unpin all"}
            </button>
          </div>
        )}
      </Popup>
      <Check label="Faint" title="Draw the boxes not chosen faint, so they don't cover the picture" value={tools.ksFaint} onChange={(on) => ctx.tools.setOptions({ ksFaint: on })} />
      <Check
        label="Sprites (Q)"
        title="Show the sprites, or the bitmap alone (Q)"
        value={!tools.spritesHidden}
        onChange={(on) => toggleSprites({ tools: ctx.tools, previewOn: ctx.previews?.isOn() ?? false, say: (t) => ctx.reports.notice(t), redraw: () => ctx.canvas?.redraw() }, on)}
      />
      <span
        class="ks-legend"
        title="Hires sprites cyan, multicolor magenta; solid: pinned (kept through every conversion), dashed: auto-placed by the converter; gray hatched: a sprite-free zone; red dotted: a pin it had to leave out"
      >
        <i class="h" />
        hires <i class="m" />
        mc <i class="a" />
        auto <i class="k" />
        zone
      </span>
    </>
  );
}

function ZoneField({ label, title, value, min, max, onChange }: { label: string; title: string; value: number | null; min: number; max: number; onChange(v: number): void }) {
  return (
    <label class="zone-field" title={title}>
      {label}
      {value === null ? (
        <input disabled value="–" />
      ) : (
        <input
          key={value}
          defaultValue={String(value)}
          inputMode="numeric"
          onChange={(e) => {
            const n = Math.round(Number((e.target as HTMLInputElement).value));
            onChange(Number.isFinite(n) ? Math.min(max, Math.max(min, n)) : value);
          }}
        />
      )}
    </label>
  );
}

function ZonesBar({ ctx, scene }: { ctx: ToolContext; scene: Scene }) {
  const st = spriteState(ctx);
  const { zones, width, height } = scene;
  const chosen = chosenZone(st, zones);
  const z = chosen === null ? null : zones[chosen]!;
  const n = zones.length;
  const set = (field: "x" | "y" | "w" | "h", v: number) => {
    if (chosen === null || !z) return;
    setZones(ctx, zones.map((old, i) => (i === chosen ? { ...old, [field]: v } : old)), "Sprite-free zone", chosen);
  };
  const mask = ctx.tools.get().sel.mask;
  const pic = scene.pic;
  const addSelection = () => {
    if (!mask || mask.length !== pic.w * pic.h) return void ctx.store.say(SELECT_FIRST, "error");
    let [x0, y0, x1, y1] = [Infinity, Infinity, -1, -1];
    for (let i = 0; i < mask.length; i++) {
      if (!mask[i]) continue;
      const x = i % pic.w;
      const y = (i - x) / pic.w;
      [x0, y0, x1, y1] = [Math.min(x0, x), Math.min(y0, y), Math.max(x1, x), Math.max(y1, y)];
    }
    if (x1 < 0) return void ctx.store.say(SELECT_FIRST, "error");
    const box = { x: x0 * scene.pw, y: y0, w: (x1 + 1 - x0) * scene.pw, h: y1 + 1 - y0 };
    setZones(ctx, [...zones, box], "Sprite-free zone from the selection", n);
  };
  return (
    <>
      <span
        class={`ks-info zone-info${z ? "" : " none"}`}
        title={z ? `Zone ${chosen! + 1}: no sprite in ${z.w} × ${z.h} from ${z.x}, ${z.y}` : "Click a zone to choose it, or drag one out on a clear spot"}
      >
        {z ? `Zone ${chosen! + 1} of ${n}` : n === 0 ? "No zones" : `${thousands(n)} ${n === 1 ? "zone" : "zones"}`}
      </span>
      <ZoneField label="X" title="Its left edge (hires pixels)" value={z?.x ?? null} min={0} max={width - (z?.w ?? 0)} onChange={(v) => set("x", v)} />
      <ZoneField label="Y" title="Its top line" value={z?.y ?? null} min={0} max={height - (z?.h ?? 0)} onChange={(v) => set("y", v)} />
      <ZoneField label="W" title="Its width (hires pixels)" value={z?.w ?? null} min={1} max={width - (z?.x ?? 0)} onChange={(v) => set("w", v)} />
      <ZoneField label="H" title="Its height (lines)" value={z?.h ?? null} min={1} max={height - (z?.y ?? 0)} onChange={(v) => set("h", v)} />
      <button
        type="button"
        class="btn small"
        disabled={chosen === null}
        title="Remove the chosen zone (Del)"
        onClick={() => setZones(ctx, zones.filter((_, i) => i !== chosen), "Remove sprite-free zone", null)}
      >
        Delete
      </button>
      <button type="button" class="btn small" disabled={n === 0} title="Remove every zone" onClick={() => setZones(ctx, [], "Clear sprite-free zones", null)}>
        Clear all
      </button>
      <AddZone ctx={ctx} scene={scene} addSelection={addSelection} />
      <Separator />
      <span class="opt" title="What a zone keeps out">
        Keep out
        <Seg
          value={scene.dma}
          onChange={(dma) => ctx.store.updateSettings((s) => void (s.ks.zone_dma = dma), "Sprite-free zones keep out")}
          options={[
            {
              value: true,
              label: "DMA",
              title:
                "For raster timing: no sprite in a zone, nor starting on the line just below one (the VIC fetches a sprite’s first line on the line before). The VIC fetches a sprite’s data whatever its X: for timing, make the zone as wide as the picture (Add ▾ lines).",
            },
            { value: false, label: "Pixels", title: "No sprite pixel in a zone: a sprite may start on the line just below one" },
          ]}
        />
      </span>
    </>
  );
}

function AddZone({ ctx, scene, addSelection }: { ctx: ToolContext; scene: Scene; addSelection(): void }) {
  const { height, width, zones } = scene;
  const st = spriteState(ctx);
  const lines = (st as { lines?: [number, number] }).lines ?? [Math.min(100, height - 1), height - 1];
  const keep = (v: [number, number]) => ((st as { lines?: [number, number] }).lines = v);
  const [a, b] = [Math.min(lines[0], lines[1]), Math.max(lines[0], lines[1])];
  const selection = ctx.tools.get().sel.mask !== null;
  return (
    <Popup label="Add ▾" title="Add a zone: lines the picture's width, or the selection's box (or drag one out on the picture)" width={260}>
      {(close) => (
        <div class="ks-add">
          <h4>Sprite-free lines</h4>
          <div class="row">
            <span title="The zone's first line (the picture's: 0 is its top)">From</span>
            <Stepper value={lines[0]} min={0} max={height - 1} onChange={(v) => keep([v, lines[1]])} />
            <span title="Its last line">To</span>
            <Stepper value={lines[1]} min={0} max={height - 1} onChange={(v) => keep([lines[0], v])} />
          </div>
          <button
            type="button"
            class="btn small"
            title="A zone as wide as the picture: no sprite on these lines"
            onClick={() => {
              close();
              setZones(ctx, [...zones, { x: 0, y: a, w: width, h: b + 1 - a }], "Sprite-free lines", zones.length);
            }}
          >{`Add lines ${a}–${b}`}</button>
          <h4>The selection</h4>
          <button
            type="button"
            class="btn small"
            disabled={!selection}
            title={selection ? "A zone over the selection’s box" : SELECT_FIRST}
            onClick={() => (close(), addSelection())}
          >
            Add its box
          </button>
        </div>
      )}
    </Popup>
  );
}

export function SpriteOptions({ ctx }: { ctx: ToolContext }) {
  useStore(spriteTicks(ctx), (t) => t.n);
  useStore(ctx.store, (s) => s.pic);
  useStore(ctx.store, (s) => s.doc?.settings);
  useStore(ctx.tools, (t) => t);
  const scene = spriteScene(ctx);
  if (!scene) return <span class="hint">Converting…</span>;
  if (!spritesOverBitmap(scene.info)) return <FliBandOptions ctx={ctx} />;
  const st = spriteState(ctx);
  return (
    <>
      <Seg
        value={st.mode}
        onChange={(mode) => setMode(ctx, mode)}
        options={[
          { value: "sprites" as const, label: "Sprites", title: "Choose, move, add and pin sprites" },
          { value: "zones" as const, label: "Zones", title: "Sprite-free zones: rectangles no sprite may be in (drag one out, drag its edges to resize it)" },
        ]}
      />
      <Separator />
      {st.mode === "sprites" ? <SpritesBar ctx={ctx} scene={scene} /> : <ZonesBar ctx={ctx} scene={scene} />}
    </>
  );
}
