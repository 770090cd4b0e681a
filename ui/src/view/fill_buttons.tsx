// The button beside a tool's "Paints" choice: the chosen pattern or dither mix as a small sample with
// its name or level, opening a pop-up to choose another pattern, or the mix's level and method.

import { useEffect, useRef } from "preact/hooks";
import type { Rgb } from "../engine/settings";
import { mixLevelText } from "../paint/fills/fill_color";
import { defaultFillStyle, type FillStyle } from "../paint/fills/fill_style";
import { ditherLevels, fillDitherMethod, FillDithers, snapLevel } from "../patterns/fill_dithers";
import { ditherThreshold } from "../patterns/thresholds";
import { BuiltInPatterns, patternBit } from "../patterns/two_color_patterns";
import { rgbCss } from "../panels/color_text";
import { currentPalette } from "../paint/ramps/ramps";
import type { ToolContext } from "../tools/tool";
import { DropDown } from "./controls";
import { Popup } from "./option_controls";
import { useStore } from "./use_store";

const PLAIN_GRID = { wide: false, pattern: "classic" } as const;

/** A sample of `cols` × `rows` cells at `cell` pixels, each cell painted by `color`. */
function Sample({ cols, rows, cell, color }: { cols: number; rows: number; cell: number; color: (c: number, r: number) => string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const g = canvas.current?.getContext("2d");
    if (!g) return;
    for (let r = 0; r < rows; r++) {
      for (let c = 0; c < cols; c++) {
        g.fillStyle = color(c, r);
        g.fillRect(c * cell, r * cell, cell, cell);
      }
    }
  });
  return <canvas ref={canvas} class="fill-sample" width={cols * cell} height={rows * cell} aria-hidden="true" />;
}

interface Paint {
  primary: string;
  secondary: string;
}

function usePaint(ctx: ToolContext): Paint {
  const palette: readonly Rgb[] = useStore(ctx.store, (s) => currentPalette(s));
  const primary = useStore(ctx.store, (s) => s.primary);
  const secondary = useStore(ctx.store, (s) => s.secondary);
  return { primary: rgbCss(palette[primary]), secondary: rgbCss(palette[secondary]) };
}

const CLEAR_CELL = "#2a2a33";

function PatternButton({ ctx, style, owner }: { ctx: ToolContext; style: FillStyle; owner: string }) {
  const paint = usePaint(ctx);
  const p = style.pattern;
  const w = p.rows[0]?.length ?? 0;
  const cellOf = (pattern: typeof p) => (c: number, r: number) =>
    patternBit(pattern, c, r) ? paint.primary : pattern.clear ? CLEAR_CELL : paint.secondary;
  return (
    <Popup
      className="fill-btn"
      width={400}
      title="Edit the pattern"
      label={
        <>
          <Sample cols={24} rows={8} cell={2} color={cellOf(p)} />
          <span class="fill-name">{p.name}</span>
        </>
      }
    >
      {(close) => (
        <>
          <h3>{`Pattern: ${p.name} (${w} × ${p.rows.length})`}</h3>
          <div class="pattern-list">
            {BuiltInPatterns.map((b) => {
              const chosen = { ...p, rows: [...b.rows], name: b.name, ox: 0, oy: 0, from: null };
              return (
                <button
                  type="button"
                  class={`pattern-pick${b.name === p.name ? " on" : ""}`}
                  title={b.name}
                  onClick={() => {
                    ctx.tools.setFill(owner, { pattern: chosen });
                    close();
                  }}
                >
                  <Sample cols={16} rows={8} cell={2} color={cellOf(chosen)} />
                  <span>{b.name}</span>
                </button>
              );
            })}
          </div>
          <p class="hint">The primary color on the set cells, the secondary on the rest.</p>
        </>
      )}
    </Popup>
  );
}

function DitherButton({ ctx, style, owner }: { ctx: ToolContext; style: FillStyle; owner: string }) {
  const paint = usePaint(ctx);
  const method = fillDitherMethod(style.dither);
  const level = snapLevel(method, style.level);
  const levels = ditherLevels(method);
  const methodLabel = FillDithers.find((d) => d.value === method)?.label ?? method;
  const cell = (c: number, r: number) => (ditherThreshold(PLAIN_GRID, method, c, r) < level ? paint.primary : style.mixClear ? CLEAR_CELL : paint.secondary);
  return (
    <Popup
      className="fill-btn"
      title={`Edit the dither mix: ${mixLevelText(style)}, ${methodLabel}`}
      label={
        <>
          <Sample cols={12} rows={8} cell={2} color={cell} />
          <span class="fill-level">{`${Math.round(level * 100)}%`}</span>
        </>
      }
    >
      {() => (
        <>
          <h3>{`Dither mix: ${mixLevelText(style)}`}</h3>
          <Sample cols={56} rows={16} cell={5} color={cell} />
          <p class="hint">The primary color on the level's share of the pixels, the secondary on the rest (the right button swaps them).</p>
          <div class="row-line" title="The primary color's share (Shift+[ and Shift+]: a step less or more)">
            <span class="lbl">Level</span>
            <input
              type="range"
              min={0}
              max={levels}
              step={1}
              value={Math.round(level * levels)}
              aria-label="Level"
              onInput={(e) => ctx.tools.setFill(owner, { level: Number((e.target as HTMLInputElement).value) / levels })}
            />
            <span class="num-readout">{`${Math.round(level * 100)}%`}</span>
          </div>
          <div class="row-line">
            <span class="lbl">Dither</span>
            <DropDown
              value={method}
              options={FillDithers.map((d) => ({ value: d.value, label: d.label, title: d.title }))}
              onChange={(value: string) => ctx.tools.setFill(owner, { dither: value, level: snapLevel(value, level) })}
            />
          </div>
        </>
      )}
    </Popup>
  );
}

/** The editor button of a tool's fill style, for the kinds that have one here. */
export function FillEditorButton({ ctx, owner }: { ctx: ToolContext; owner: string }) {
  const style = useStore(ctx.tools, (s) => s.fills[owner]) ?? defaultFillStyle(owner);
  if (style.kind === "dither") return <DitherButton ctx={ctx} style={style} owner={owner} />;
  if (style.kind === "pattern") return <PatternButton ctx={ctx} style={style} owner={owner} />;
  return null;
}

/** The button beside the Pencil's "Paints" choice, for the kinds that have one here. */
export function PencilFillButton({ ctx }: { ctx: ToolContext }) {
  const on = useStore(ctx.tools, (s) => s.pencilPattern);
  return on ? <FillEditorButton ctx={ctx} owner="pencil" /> : null;
}
