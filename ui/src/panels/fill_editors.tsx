// The fill-style editors the option rows open: the two-colour pattern, the pattern in its own
// colours with My patterns, the dither mix and the generated fill. Each edits one owner's fill
// style at once, so the tool's preview follows.

import { useEffect, useRef, useState } from "preact/hooks";
import { currentPalette } from "../paint/ramps/ramps";
import type { FillPattern, FillStyle, PatternTile } from "../paint/fills/fill_style";
import { mixLevelText, tileColor } from "../paint/fills/fill_color";
import { isLinedUp, pickedHere, sameTile, twoColorTest, type MyPattern } from "../paint/fills/my_patterns";
import { renameMyPattern, tileAsPattern, useMyPattern, useSelectionAsFillPattern } from "../paint/fills/pattern_from_sel";
import { ditherLevels, fillDitherMethod, FillDithers } from "../patterns/fill_dithers";
import { clashShare, fillGlyphs, generatedPainter } from "../patterns/generated/sampling";
import { GENERATED_PATTERNS, generatedPatternOf } from "../patterns/generated/catalogue";
import { alignedScale, defaultScale, fittingScales, generatedParams } from "../patterns/generated/scale_choice";
import { inRampMode, keepsCells } from "../patterns/generated/tiles";
import type { GeneratedPattern } from "../patterns/generated/pattern";
import { pictureThreshold } from "../patterns/thresholds";
import { BuiltInPatterns, patternBit } from "../patterns/two_color_patterns";
import type { ToolContext } from "../tools/tool";
import { DropDown, RampStrip, Seg } from "../view/controls";
import { Check, Stepper } from "../view/option_controls";
import { useStore } from "../view/use_store";
import { rgbCss } from "./color_text";
import {
  charsetBudget, charsetCountLine, cycledOffset, flipCell, gridNote, mixLevel, mixLevelButtons, mixSampleColumns, MY_PATTERNS_EMPTY, myPatternTitle,
  NO_TILE, PATTERN_SIZES, patternCell, resizedPattern, thumbCell, TILE_HINT, tileCell, tileHeading,
} from "./fill_editor_rules";
import { SaveRow } from "./panel_controls";
import { RampsChooser } from "./ramps/ramps_chooser";

export const CLEAR_CELL = "#2a2a33";
const CHECKER = ["#3a3a44", "#55555f"];

/** A sample of `cols` × `rows` cells of `cw` × `ch` pixels, each painted by `color` (null: a checker). */
export function Sample(props: { cols: number; rows: number; cell: number; cw?: number; color: (c: number, r: number) => string | null; onCell?: (c: number, r: number) => void; label?: string }) {
  const { cols, rows, cell } = props;
  const cw = props.cw ?? cell;
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const g = canvas.current?.getContext("2d");
    if (!g) return;
    for (let r = 0; r < rows; r++) {
      for (let c = 0; c < cols; c++) {
        g.fillStyle = props.color(c, r) ?? CHECKER[(c + r) & 1]!;
        g.fillRect(c * cw, r * cell, cw, cell);
      }
    }
  });
  const click = props.onCell
    ? (e: MouseEvent) => {
        const r = (e.target as HTMLCanvasElement).getBoundingClientRect();
        props.onCell!(Math.floor((e.clientX - r.left) / cw), Math.floor((e.clientY - r.top) / cell));
      }
    : undefined;
  return (
    <canvas
      ref={canvas}
      class="fill-sample"
      width={cols * cw}
      height={rows * cell}
      aria-hidden={props.label ? undefined : "true"}
      aria-label={props.label}
      onClick={click}
    />
  );
}

export interface Paint {
  primary: string;
  secondary: string;
  palette: string[];
}

export function usePaint(ctx: ToolContext): Paint {
  const palette = useStore(ctx.store, (s) => currentPalette(s)).map(rgbCss);
  const primary = useStore(ctx.store, (s) => s.primary);
  const secondary = useStore(ctx.store, (s) => s.secondary);
  return { primary: palette[primary] ?? "#000", secondary: palette[secondary] ?? "#000", palette };
}

export const patternCellColor = (paint: Paint, p: FillPattern) => (c: number, r: number) =>
  patternBit(p, c, r) ? paint.primary : p.clear ? CLEAR_CELL : paint.secondary;

export const tileCellColor = (paint: Paint, tile: PatternTile) => (c: number, r: number) => {
  const v = tileColor(tile, c, r);
  return v < 0 ? null : (paint.palette[v] ?? null);
};

/** The check "Lined up with where it was picked up" and the offset steppers of a pattern or a tile. */
function LinedUp({ ctx, owner, which }: { ctx: ToolContext; owner: string; which: "pattern" | "tile" }) {
  const grid = useStore(ctx.grid, (g) => g);
  const style = useStore(ctx.tools, (s) => s.fills[owner]);
  if (!style) return null;
  const p = which === "pattern" ? style.pattern : style.tile;
  const scale = Math.max(1, Math.floor(p.scale) || 1);
  const [w, h] = which === "pattern" ? [(style.pattern.rows[0]?.length ?? 0) * scale, style.pattern.rows.length * scale] : [style.tile.w * scale, style.tile.h * scale];
  const set = (over: { ox?: number; oy?: number }) =>
    which === "pattern" ? ctx.tools.setFill(owner, { pattern: { ...style.pattern, ...over } }) : ctx.tools.setFill(owner, { tile: { ...style.tile, ...over } });
  const offsetTitle = "Where its top left corner lands, in the format's pixels from the picture's top left corner (it repeats every width, height from there)";
  return (
    <>
      {pickedHere(p, grid) && p.from && (
        <Check
          label="Lined up with where it was picked up"
          title="On: the pattern repeats from where it was picked up, so a fill continues it. Off: from the picture's top left corner."
          value={isLinedUp(which === "pattern" ? style.pattern : style.tile, grid)}
          onChange={(on) => set(on ? { ox: p.from![0], oy: p.from![1] } : { ox: 0, oy: 0 })}
        />
      )}
      <div class="row-line" title={offsetTitle}>
        <span class="lbl">Offset</span>
        <Stepper value={cycledOffset(p.ox, w)} min={0} max={Math.max(0, w - 1)} cyclic title={offsetTitle} onChange={(ox) => set({ ox })} />
        <Stepper value={cycledOffset(p.oy, h)} min={0} max={Math.max(0, h - 1)} cyclic title={offsetTitle} onChange={(oy) => set({ oy })} />
      </div>
    </>
  );
}

function hasPick(ctx: ToolContext): boolean {
  const sel = ctx.tools.get().sel;
  return !!sel.mask || !!sel.float || ctx.pieces.current() !== null;
}

function PickUpButton({ ctx, owner, asPattern }: { ctx: ToolContext; owner: string; asPattern: boolean }) {
  useStore(ctx.tools, (s) => s.selVersion);
  const can = hasPick(ctx);
  return (
    <button
      type="button"
      class="btn small"
      disabled={!can}
      title={
        can
          ? "The selected pixels become the fill pattern, in their own colors, lined up with where they are"
          : "Select pixels first (a small tile you painted), then use them as the fill pattern"
      }
      onClick={() => void useSelectionAsFillPattern(ctx, { owner, asPattern })}
    >
      Use selection as fill pattern
    </button>
  );
}

/** My patterns: a thumbnail each, marked while the owner paints it; click to use, ✎ or a double-click to rename, × to forget. */
export function MyPatterns({ ctx, owner, fromPatternEditor }: { ctx: ToolContext; owner: string; fromPatternEditor: boolean }) {
  const mine = useStore(ctx.patterns, (s) => s.mine);
  const style = useStore(ctx.tools, (s) => s.fills[owner]);
  const ax = useStore(ctx.grid, (g) => g.ax);
  const paint = usePaint(ctx);
  const [editing, setEditing] = useState<string | null>(null);
  const rename = (entry: MyPattern, typed: string) => {
    setEditing(null);
    renameMyPattern(ctx, entry, typed);
  };
  return (
    <div class="my-patterns">
      <h4>My patterns</h4>
      {mine.length === 0 && <p class="hint">{MY_PATTERNS_EMPTY}</p>}
      {mine.map((entry) => {
        const t = entry.tile;
        const cell = thumbCell(t, ax);
        const on = style?.kind === "tile" && sameTile(style.tile, t);
        return (
          <div class={`my-pattern${on ? " on" : ""}`} key={entry.id}>
            <button type="button" class="my-pattern-use" title={myPatternTitle(t)} onClick={() => useMyPattern(ctx, owner, entry, fromPatternEditor)}>
              <Sample cols={t.w} rows={t.h} cell={cell} cw={cell * ax} color={tileCellColor(paint, { ...t, ox: 0, oy: 0, scale: 1 })} />
            </button>
            {editing === entry.id ? (
              <input
                type="text"
                class="my-pattern-name"
                aria-label="The pattern's name"
                value={t.name}
                ref={(el) => el?.focus()}
                onKeyDown={(e) => {
                  if (e.key === "Enter") rename(entry, (e.target as HTMLInputElement).value);
                  else if (e.key === "Escape") setEditing(null);
                  e.stopPropagation();
                }}
                onBlur={(e) => rename(entry, (e.target as HTMLInputElement).value)}
              />
            ) : (
              <span class="my-pattern-name" onDblClick={() => setEditing(entry.id)}>
                {t.name}
              </span>
            )}
            <button type="button" class="btn small" title="Rename it" onClick={() => setEditing(entry.id)}>
              ✎
            </button>
            <button type="button" class="btn small" title="Forget it (a fill style using it keeps it)" onClick={() => ctx.patterns.forget(entry.id)}>
              ×
            </button>
          </div>
        );
      })}
    </div>
  );
}

export function PatternEditor({ ctx, owner, style }: { ctx: ToolContext; owner: string; style: FillStyle }) {
  const paint = usePaint(ctx);
  const saved = useStore(ctx.patterns, (s) => s.saved);
  const refused = useStore(ctx.patterns, (s) => s.refused);
  const [menu, setMenu] = useState<"none" | "patterns" | "size">("none");
  const p = style.pattern;
  const w = p.rows[0]?.length ?? 0;
  const h = p.rows.length;
  const cell = patternCell(w, h);
  const set = (pattern: FillPattern) => ctx.tools.setFill(owner, { pattern });
  const editColor = (c: number, r: number) => (p.rows[r]?.[c] === "#" ? paint.primary : p.clear ? CLEAR_CELL : paint.secondary);
  return (
    <>
      <h3>{`Pattern: ${p.name} (${w} × ${h})`}</h3>
      <Sample cols={w} rows={h} cell={cell} color={editColor} label="The pattern's cells" onCell={(c, r) => c < w && r < h && set(flipCell(p, c, r))} />
      <p class="hint">Click a cell to flip it. The primary color on the set cells, the secondary on the rest.</p>
      <div class="row-line">
        <button type="button" class="btn small" aria-expanded={menu === "patterns"} onClick={() => setMenu(menu === "patterns" ? "none" : "patterns")}>
          Patterns…
        </button>
        <button type="button" class="btn small" title="A new size: the pattern tiled into it" aria-expanded={menu === "size"} onClick={() => setMenu(menu === "size" ? "none" : "size")}>
          Size…
        </button>
      </div>
      {menu === "patterns" && (
        <div class="pattern-list">
          {BuiltInPatterns.map((b) => {
            const chosen: FillPattern = { ...p, rows: [...b.rows], name: b.name, ox: 0, oy: 0, from: null };
            return (
              <button type="button" class={`pattern-pick${b.name === p.name ? " on" : ""}`} title={b.name} onClick={() => (set(chosen), setMenu("none"))}>
                <Sample cols={16} rows={8} cell={2} color={patternCellColor(paint, chosen)} />
                <span>{b.name}</span>
              </button>
            );
          })}
        </div>
      )}
      {menu === "size" && (
        <div class="row-line">
          {PATTERN_SIZES.map(([sw, sh]) => (
            <button type="button" class="btn small" onClick={() => (set(resizedPattern(p, sw, sh)), setMenu("none"))}>
              {`${sw} × ${sh}`}
            </button>
          ))}
        </div>
      )}
      <div class="row-line" title="Each pattern cell this many pixels">
        <span class="lbl">Scale</span>
        <Stepper value={p.scale} min={1} max={8} title="Each pattern cell this many pixels" onChange={(scale) => set({ ...p, scale })} />
      </div>
      <Check label="Secondary is see-through" title="The secondary color doesn't paint: only the set cells change pixels" value={p.clear} onChange={(clear) => set({ ...p, clear })} />
      <Check label="Invert" title="Set and clear cells swapped" value={p.invert} onChange={(invert) => set({ ...p, invert })} />
      {Object.entries(saved).map(([name, rows]) => (
        <div class="row-line saved-pattern">
          <span>{`★ ${name}`}</span>
          <button type="button" class="btn small" onClick={() => set({ ...p, rows: [...rows], name, ox: 0, oy: 0, from: null })}>
            Use it
          </button>
          <button type="button" class="btn small" title="Forget it" onClick={() => ctx.patterns.forgetPattern(name)}>
            ×
          </button>
        </div>
      ))}
      <SaveRow
        what="pattern"
        loadedAs={Object.hasOwn(saved, p.name) ? p.name : null}
        keptName={(typed) => [...typed.trim()].slice(0, 40).join("")}
        refusal={() => null}
        exists={(name) => Object.hasOwn(saved, name)}
        notKept={refused}
        onSave={(name) => {
          const kept = ctx.patterns.savePattern(name, p.rows);
          if (kept) set({ ...p, name: kept });
        }}
      />
      <LinedUp ctx={ctx} owner={owner} which="pattern" />
      <PickUpButton ctx={ctx} owner={owner} asPattern />
      <p class="hint">
        Tiled from the picture's top left corner (moved by the offset), so fills side by side line up. A selection of two colors picked up stays a pattern of the paint colors (which become its two); one of more paints its own colors.
      </p>
      <MyPatterns ctx={ctx} owner={owner} fromPatternEditor />
    </>
  );
}

export function TileEditor({ ctx, owner, style }: { ctx: ToolContext; owner: string; style: FillStyle }) {
  const paint = usePaint(ctx);
  const grid = useStore(ctx.grid, (g) => g);
  const primary = useStore(ctx.store, (s) => s.primary);
  const secondary = useStore(ctx.store, (s) => s.secondary);
  const t = style.tile;
  const cell = tileCell(t, grid.ax);
  const note = t.w > 0 ? gridNote(t, grid) : null;
  return (
    <>
      <h3>{tileHeading(t)}</h3>
      {t.w > 0 ? (
        <Sample cols={t.w} rows={t.h} cell={cell} cw={cell * grid.ax} color={tileCellColor(paint, { ...t, ox: 0, oy: 0, scale: 1 })} label="The tile" />
      ) : (
        <p class="hint">{NO_TILE}</p>
      )}
      <PickUpButton ctx={ctx} owner={owner} asPattern={false} />
      {t.w > 0 && (
        <>
          <div class="row-line" title="Each tile pixel this many pixels">
            <span class="lbl">Scale</span>
            <Stepper value={t.scale} min={1} max={8} title="Each tile pixel this many pixels" onChange={(scale) => ctx.tools.setFill(owner, { tile: { ...t, scale } })} />
          </div>
          <LinedUp ctx={ctx} owner={owner} which="tile" />
          {twoColorTest(t, primary, secondary) && (
            <button
              type="button"
              class="btn small"
              title="The same pixels as a pattern of the two paint colors, which become its two (the primary on its set cells), to recolor it"
              onClick={() => tileAsPattern(ctx, owner)}
            >
              As a pattern of the paint colors
            </button>
          )}
          {note && <p class="hint grid-note">{note}</p>}
          <p class="hint">{TILE_HINT}</p>
        </>
      )}
      <MyPatterns ctx={ctx} owner={owner} fromPatternEditor={false} />
    </>
  );
}

/** The dither method choice the editors share: `none` under the owner's label where it is offered, else shown as bayer4. */
export function DitherChoice({ value, none, onChange }: { value: string; none?: string; onChange(method: string): void }) {
  const options = [
    ...(none ? [{ value: "none", label: none }] : []),
    ...FillDithers.map((d) => ({ value: d.value, label: d.label, title: d.title })),
  ];
  return <DropDown value={none || value !== "none" ? value : "bayer4"} options={options} onChange={onChange} />;
}

export function DitherEditor({ ctx, owner, style }: { ctx: ToolContext; owner: string; style: FillStyle }) {
  const paint = usePaint(ctx);
  const grid = useStore(ctx.grid, (g) => g);
  const pixelWidth = useStore(ctx.store, (s) => (s.pic ? s.pic.px[0] / s.pic.px[1] : 1));
  const method = fillDitherMethod(style.dither);
  const levels = ditherLevels(method);
  const level = mixLevel(method, style.level);
  const at = (lv: number) => (c: number, r: number) =>
    pictureThreshold(grid, method, c * grid.gx, r, false) < lv ? paint.primary : style.mixClear ? CLEAR_CELL : paint.secondary;
  const setLevel = (lv: number) => ctx.tools.setFill(owner, { level: mixLevel(method, lv) });
  const cols = mixSampleColumns(pixelWidth, grid.gx);
  return (
    <>
      <h3>{`Dither mix: ${mixLevelText({ dither: method, level })}`}</h3>
      <Sample cols={cols} rows={16} cell={5} cw={Math.max(1, Math.round(5 * pixelWidth * grid.gx))} color={at(level)} label="The mix" />
      <p class="hint">The primary color on the level's share of the pixels, the secondary on the rest (the right button swaps them).</p>
      <div class="mix-levels">
        {mixLevelButtons(method).map((lv) => (
          <button type="button" class={`mix-level${Math.abs(lv - level) < 1e-9 ? " on" : ""}`} title={`${Math.round(lv * 100)}%`} onClick={() => setLevel(lv)}>
            <Sample cols={8} rows={8} cell={1} color={at(mixLevel(method, lv))} />
          </button>
        ))}
      </div>
      <div class="row-line" title="The primary color's share (Shift+[ and Shift+]: a step less or more)">
        <span class="lbl">Level</span>
        <input
          type="range"
          min={0}
          max={100}
          step={100 / levels}
          value={level * 100}
          aria-label="Level"
          onInput={(e) => setLevel(Number((e.target as HTMLInputElement).value) / 100)}
        />
        <span class="num-readout">{`${Math.round(level * 100)}%`}</span>
      </div>
      <div class="row-line">
        <span class="lbl">Dither</span>
        <DitherChoice value={method} onChange={(value) => ctx.tools.setFill(owner, { dither: value, level: mixLevel(value, level) })} />
      </div>
      <Check
        label="Secondary is see-through (mix over the picture)"
        title="The secondary color doesn't paint: the primary is mixed into what is there at the level"
        value={style.mixClear}
        onChange={(mixClear) => ctx.tools.setFill(owner, { mixClear })}
      />
      <p class="hint">Tiled from the picture's top left corner, in the format's own pixels, so mixes side by side line up and painting over one again changes nothing.</p>
    </>
  );
}

const DITHERED_GENERATORS: ReadonlySet<string> = new Set(["plasma", "bevel", "tartan"]);

function offersDither(g: GeneratedPattern, a: number): boolean {
  return DITHERED_GENERATORS.has(g.id) || (g.id === "cubes" && a === 0) || (g.id === "floor" && a === 1);
}

/** A sample of the style with generator `g`, around its focus point when it has one. */
function generatedSample(ctx: ToolContext, style: FillStyle, g: GeneratedPattern, cols: number, rows: number, paint: Paint, primary: number, secondary: number) {
  const grid = ctx.grid.get();
  const fill = { ...style, gen: { ...style.gen, id: g.id } };
  const color = generatedPainter(fill, grid, style.ramp);
  const params = generatedParams(fill.gen, g, grid.ax, inRampMode(fill, g), grid.plan);
  const [fx, fy] = g.focus ? g.focus(grid.pw, grid.ph, params.a, params.b) : [cols / 2, rows / 2];
  const x0 = Math.round(fx - cols / 2);
  const y0 = Math.round(fy - rows / 2);
  return (c: number, r: number) => {
    const v = color(x0 + c, y0 + r, primary, secondary);
    return v < 0 ? null : (paint.palette[v] ?? null);
  };
}

export function GeneratedEditor({ ctx, owner, style }: { ctx: ToolContext; owner: string; style: FillStyle }) {
  const paint = usePaint(ctx);
  const grid = useStore(ctx.grid, (g) => g);
  const primary = useStore(ctx.store, (s) => s.primary);
  const secondary = useStore(ctx.store, (s) => s.secondary);
  const palette = useStore(ctx.store, (s) => currentPalette(s));
  const allowed = useStore(ctx.store, (s) => s.doc?.settings.allowed);
  const savedRamps = useStore(ctx.ramps, (s) => s.saved);
  const g = generatedPatternOf(style.gen.id);
  const ramp = inRampMode(style, g);
  const params = generatedParams(style.gen, g, grid.ax, ramp, grid.plan);
  const sets = (style.gen.sets[g.id] ?? {}) as Record<string, unknown>;
  const setParam = (over: Record<string, number>) =>
    ctx.tools.setFill(owner, { gen: { ...style.gen, sets: { ...style.gen.sets, [g.id]: { ...sets, ...over } } } });
  const setGen = (over: Partial<FillStyle["gen"]>) => ctx.tools.setFill(owner, { gen: { ...style.gen, ...over } });
  const aligned = style.gen.align && grid.cell !== null && !!g.pitch;
  const scales = aligned ? fittingScales(g, params, grid.cell, grid.ax) : [];
  const stepScale = (v: number, d: 1 | -1) => {
    if (!aligned) return v + d;
    const next = d > 0 ? scales.find((s) => s > v) : [...scales].reverse().find((s) => s < v);
    return next ?? v;
  };
  const scaleTitle = aligned ? `${g.scale.title}. Aligned: the scales whose structure repeats on the cells` : g.scale.title;
  const alignWhy = grid.cell === null ? "This format has no color cells to align to" : !g.pitch ? "Nothing in this fill repeats to align to the cells: it is made for the picture" : null;
  const [cw, ch] = grid.cell ?? [0, 0];
  const keeping = keepsCells(style, grid, g);
  const share = ramp ? clashShare(style, grid, style.ramp) : 0;
  const pic = useStore(ctx.store, (s) => s.pic);
  const budget = grid.plan.charset && pic ? charsetBudget(pic.report, pic.w, pic.h) : null;
  const count = budget && pic ? charsetCountLine(budget.reserved + fillGlyphs(style, grid, pic.w, pic.h, primary, secondary, style.ramp), budget.limit) : null;
  const param = (key: "a" | "b") => {
    const def = g[key];
    if (!def) return null;
    const value = params[key];
    // The scales' seigaiha (three rings and more) wants scales of 16 pixels and more.
    const raises = (v: number) => g.id === "scales" && key === "a" && v >= 3 && value < 3;
    const set = (v: number) => setParam(raises(v) ? { [key]: v, scale: Math.max(params.scale, Math.round(16 / grid.ax)) } : { [key]: v });
    const control = def.options ? (
      <Seg value={value} options={def.options.map((label, v) => ({ value: v, label }))} onChange={set} />
    ) : def.max - def.min <= 24 && def.unit !== "%" ? (
      <Stepper value={value} min={def.min} max={def.max} title={def.title} onChange={set} />
    ) : (
      <input type="range" min={def.min} max={def.max} value={value} aria-label={def.label} onInput={(e) => set(Number((e.target as HTMLInputElement).value))} />
    );
    return (
      <div class="row-line" title={def.title}>
        <span class="lbl">{def.label}</span>
        {control}
      </div>
    );
  };
  return (
    <>
      <h3>{`Generated: ${g.name}`}</h3>
      <Sample cols={148} rows={44} cell={2} color={generatedSample(ctx, style, g, 148, 44, paint, primary, secondary)} label="The generated fill" />
      <div class="generator-list">
        {GENERATED_PATTERNS.map((each) => (
          <button
            type="button"
            class={`pattern-pick generator${each.id === g.id ? " on" : ""}`}
            title={`${each.name}: ${each.title}`}
            onClick={() => setGen({ id: each.id })}
          >
            <Sample cols={52} rows={30} cell={1} color={generatedSample(ctx, style, each, 52, 30, paint, primary, secondary)} />
            <span>{each.name}</span>
          </button>
        ))}
      </div>
      <div class="row-line" title={scaleTitle}>
        <span class="lbl">Scale</span>
        <Stepper
          value={params.scale}
          min={g.scale.min}
          max={g.scale.max}
          title={scaleTitle}
          step={stepScale}
          onChange={(scale) => setParam({ scale: aligned ? alignedScale(g, { ...params, scale }, grid.cell, grid.ax, true) : scale })}
        />
      </div>
      <div class="row-line" title="The same seed makes the same fill">
        <span class="lbl">Seed</span>
        <Stepper value={style.gen.seed} min={1} max={99999} title="The same seed makes the same fill" onChange={(seed) => setGen({ seed })} />
        <button
          type="button"
          class="btn small"
          title="A new seed"
          onClick={() => {
            let seed = style.gen.seed;
            while (seed === style.gen.seed) seed = 1 + Math.floor(Math.random() * 99999);
            setGen({ seed });
          }}
        >
          New
        </button>
      </div>
      {param("a")}
      {param("b")}
      <Check
        label="Align to cells"
        title={`The scale snapped so the structure repeats on the ${cw} × ${ch} color cells: each cell then holds the same piece of it, so a tile recolored later recolors whole cells, and a charset reuses its characters. Two-color fills don't clash either way.`}
        disabled={alignWhy}
        value={style.gen.align}
        onChange={(align) => setGen({ align })}
      />
      {g.ramp && (
        <Check
          label="Through the ramp"
          title="Its value through the gradient's ramp of colors, dithered, instead of the two paint colors"
          value={style.gen.ramp}
          onChange={(on) => {
            // A scale left at the other mode's default takes this mode's.
            const moved = params.scale === defaultScale(g, grid.ax, ramp) ? { [g.id]: { ...sets, scale: defaultScale(g, grid.ax, on) } } : {};
            setGen({ ramp: on, sets: { ...style.gen.sets, ...moved } });
          }}
        />
      )}
      {count && <p class={`hint${count.over ? " warn" : ""} charset-count`}>{count.text}</p>}
      {!ramp && (
        <>
          <Check label="Secondary is see-through" title="The secondary color doesn't paint: only the lines and shapes change pixels" value={style.gen.clear} onChange={(clear) => setGen({ clear })} />
          <Check label="Invert" title="The two colors swapped" value={style.gen.invert} onChange={(invert) => setGen({ invert })} />
          {offersDither(g, params.a) && (
            <div class="row-line" title="How the shades between the two colors are dithered">
              <span class="lbl">Dither</span>
              <DitherChoice value={style.dither} onChange={(dither) => ctx.tools.setFill(owner, { dither })} />
            </div>
          )}
        </>
      )}
      {ramp && (
        <>
          <RampStrip colors={style.ramp} palette={paint.palette} width={296} />
          <span title="The gradient's ramp (the gradient fills share it)">
            <RampsChooser sources={{ primary, secondary, palette, allowed }} saved={savedRamps} onPick={(colors) => ctx.tools.setFill(owner, { ramp: colors, rampColors: false })} />
          </span>
          <div class="row-line">
            <span class="lbl">Dither</span>
            <DitherChoice value={style.dither} none="None (bands)" onChange={(dither) => ctx.tools.setFill(owner, { dither })} />
          </div>
          <Check
            label="Keep to the cell"
            title={
              grid.plan.cell === null
                ? "This format has no color cells: every pixel takes its own ramp color"
                : `Each ${cw} × ${ch} color cell keeps to the ramp colors it may have (${grid.plan.limit}${grid.plan.free ? " and the free ones" : ""}): those its values need most, dithered between, so nothing is recolored when it is painted. Off: every pixel takes its own ramp color, and the cells' limits recolor what doesn't fit.`
            }
            disabled={grid.plan.cell === null ? "This format has no color cells: every pixel takes its own ramp color" : null}
            value={style.gen.keep}
            onChange={(keep) => setGen({ keep })}
          />
          <button type="button" class="btn small" title="The ramp the other way round" onClick={() => ctx.tools.setFill(owner, { ramp: [...style.ramp].reverse(), rampColors: false })}>
            Reverse
          </button>
          {share >= 0.0005 && (
            <p
              class="warn"
              title="Painted over the whole picture, this share of the pixels would leave their cells over the limit: the Cells option recolors them (or refuses them). Keep to the cell avoids it."
            >
              {`~${share < 0.01 ? "<1" : Math.round(share * 100)}% will be recolored in this format`}
            </p>
          )}
        </>
      )}
      <p class="hint">
        {`${g.tiles} From the picture's top left corner, in the format's own pixels, so fills side by side line up. `}
        {!ramp
          ? "The primary color on the lines and shapes."
          : keeping
            ? `Its values take the ramp's colors, dithered: in each color cell the ${grid.plan.limit} it may have that show them best.`
            : "Its values take the ramp's colors, dithered, every pixel its own."}
      </p>
    </>
  );
}
