// The editor button beside a tool's fill-style choice (and the Pencil's "Paints"): the chosen
// pattern, tile, dither mix or generated fill as a small sample with its name or level, opening its
// editor in a pop-up.

import { mixLevelText } from "../paint/fills/fill_color";
import { defaultFillStyle, type FillStyle } from "../paint/fills/fill_style";
import { fillDitherMethod, FillDithers, snapLevel } from "../patterns/fill_dithers";
import { generatedPatternOf } from "../patterns/generated/catalogue";
import { pictureThreshold } from "../patterns/thresholds";
import {
  CLEAR_CELL, DitherEditor, GeneratedEditor, PatternEditor, patternCellColor, Sample, TileEditor, tileCellColor, usePaint,
} from "../panels/fill_editors";
import { tileButtonColumns } from "../panels/fill_editor_rules";
import type { ToolContext } from "../tools/tool";
import { GradientEditor } from "../panels/gradient_editor";
import { RampStrip } from "./controls";
import { Popup } from "./option_controls";
import { useStore } from "./use_store";

function PatternButton({ ctx, style, owner }: { ctx: ToolContext; style: FillStyle; owner: string }) {
  const paint = usePaint(ctx);
  const p = style.pattern;
  return (
    <Popup
      className="fill-btn"
      width={320}
      title="Edit the pattern"
      label={
        <>
          <Sample cols={24} rows={8} cell={2} color={patternCellColor(paint, p)} />
          <span class="fill-name">{p.name}</span>
        </>
      }
    >
      {() => <PatternEditor ctx={ctx} owner={owner} style={style} />}
    </Popup>
  );
}

function TileButton({ ctx, style, owner }: { ctx: ToolContext; style: FillStyle; owner: string }) {
  const paint = usePaint(ctx);
  const ax = useStore(ctx.grid, (g) => g.ax);
  const t = style.tile;
  return (
    <Popup
      className="fill-btn"
      width={330}
      title="Edit the pattern"
      label={t.w > 0 ? <Sample cols={tileButtonColumns(ax)} rows={8} cell={2} cw={2 * ax} color={tileCellColor(paint, { ...t, ox: 0, oy: 0 })} /> : <span class="fill-name">None yet</span>}
    >
      {() => <TileEditor ctx={ctx} owner={owner} style={style} />}
    </Popup>
  );
}

function DitherButton({ ctx, style, owner }: { ctx: ToolContext; style: FillStyle; owner: string }) {
  const paint = usePaint(ctx);
  const grid = useStore(ctx.grid, (g) => g);
  const method = fillDitherMethod(style.dither);
  const level = snapLevel(method, style.level);
  const methodLabel = FillDithers.find((d) => d.value === method)?.label ?? method;
  const cell = (c: number, r: number) =>
    pictureThreshold(grid, method, c * grid.gx, r, false) < level ? paint.primary : style.mixClear ? CLEAR_CELL : paint.secondary;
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
      {() => <DitherEditor ctx={ctx} owner={owner} style={style} />}
    </Popup>
  );
}

function GeneratedButton({ ctx, style, owner }: { ctx: ToolContext; style: FillStyle; owner: string }) {
  const g = generatedPatternOf(style.gen.id);
  return (
    <Popup className="fill-btn" width={330} title="Edit the generated fill" label={<span class="fill-name">{g.name}</span>}>
      {() => <GeneratedEditor ctx={ctx} owner={owner} style={style} />}
    </Popup>
  );
}

/** The editor button of a tool's fill style, for the kinds that have one. */
export function FillEditorButton({ ctx, owner }: { ctx: ToolContext; owner: string }) {
  const style = useStore(ctx.tools, (s) => s.fills[owner]) ?? defaultFillStyle(owner);
  if (style.kind === "dither") return <DitherButton ctx={ctx} style={style} owner={owner} />;
  if (style.kind === "pattern") return <PatternButton ctx={ctx} style={style} owner={owner} />;
  if (style.kind === "tile") return <TileButton ctx={ctx} style={style} owner={owner} />;
  if (style.kind === "generated") return <GeneratedButton ctx={ctx} style={style} owner={owner} />;
  return null;
}

/** The button beside the Pencil's "Paints" choice. */
export function PencilFillButton({ ctx }: { ctx: ToolContext }) {
  const on = useStore(ctx.tools, (s) => s.pencilPattern);
  return on ? <FillEditorButton ctx={ctx} owner="pencil" /> : null;
}

/** The 96 × 14 strip of a gradient's ramp as it paints, opening the gradient editor. */
export function GradientStripButton({ ctx, owner, ramp, title }: { ctx: ToolContext; owner: string; ramp: readonly number[]; title: string }) {
  const style = useStore(ctx.tools, (s) => s.fills[owner]) ?? defaultFillStyle(owner);
  const paint = usePaint(ctx);
  return (
    <Popup className="fill-btn fill-strip-btn" width={330} title={title} label={<RampStrip colors={ramp} palette={paint.palette} width={96} />}>
      {() => <GradientEditor ctx={ctx} owner={owner} style={style} />}
    </Popup>
  );
}
