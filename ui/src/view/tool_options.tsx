// The option rows a tool hands the options bar, drawn as its controls: choices, checks, ranges,
// buttons and texts, and the shared ones (brush size, mirror, cell limits, whole cells).

import { Fragment } from "preact";
import { cellRule, cellLimitNote } from "../paint/cell_rules";
import { cellModeWhy, cellsTitle, CELL_MODES, type CellMode } from "../paint/cell_limit_model";
import { biggerBrush, smallerBrush } from "../paint/brush";
import { transformCustomBrush, useSelectionAsBrush, usualBrush } from "../paint/brush_actions";
import type { MirrorMode } from "../paint/tool_state";
import { hasSprites } from "../engine/format_family";
import { rgbCss } from "../panels/color_text";
import { currentPalette } from "../paint/ramps/ramps";
import { choosePencilOption, eraserOptionRows, pencilOptionRows, setToolOption, type OptionRow, type PencilEnv } from "../tools/pencil_options";
import { fillOptionRows, gradientOptionRows, lightOptionRows, replaceOptionRows, type FillRowsEnv } from "../tools/fill_options";
import { liveGradient, type Owner } from "../tools/live_gradient";
import { FillChooserView } from "./fill_chooser";
import { FrameOptions } from "./frame_options";
import type { ToolContext } from "../tools/tool";
import { Seg, DropDown } from "./controls";
import { PencilFillButton } from "./fill_buttons";
import { firstTile } from "../paint/fills/pattern_from_sel";
import { blurAfterPointer, Check, Keep, Popup, Separator, Stepper } from "./option_controls";
import { useStore } from "./use_store";
import { WarpOptions } from "./warp_options";
import { MoveOptions } from "./move_options";
import { SelectionToolOptions } from "./selection_controls";
import { ShapesOptions } from "./shapes_options";
import { SnapOptions } from "./snap_options";
import { LinesOptions } from "./lines_options";
import { SpriteOptions } from "./sprite_options";
import { TextOptionsView } from "./text_options";
import { ImageOptionsView } from "./image_options";

const MIRRORS: { value: MirrorMode; label: string; title: string }[] = [
  { value: "none", label: "Off", title: "No mirror" },
  { value: "h", label: "↔", title: "Left ↔ right" },
  { value: "v", label: "↕", title: "Top ↕ bottom" },
  { value: "hv", label: "✣", title: "Both: four ways" },
  { value: "r4", label: "↻4", title: "Turned 4 ways around the center (90° each)" },
  { value: "r8", label: "↻8", title: "Turned 8 ways around the center (45° each)" },
];

const MIRROR_TITLE =
  "Mirror painting and new selections about the center (the picture's middle until its handle is dragged with the Pencil or the Eraser): left and right, top and bottom, four ways, or turned around it 4 or 8 ways";

const WHOLE_CELLS_TITLE =
  "Painting fills every cell it reaches, all of it, to block in the colors and paint the detail later: lines, outlines, the Pencil and the Eraser the cells they touch (the brush sized in cells); filled shapes, fills and gradients the cells they cover at least half of. FLI’s cells: the 8-line character.";

function SharedControl({ id, disabled, ctx }: { id: "size" | "mirror" | "cells" | "wholeCells"; disabled: string | null; ctx: ToolContext }) {
  const { tools, brush, store } = ctx;
  const o = useStore(tools, (s) => s);
  const centre = useStore(brush, (b) => b.center);
  const pic = useStore(store, (s) => s.pic);
  const doc = useStore(store, (s) => s.doc);
  const info = doc ? store.formatInfo(doc.settings.format) : undefined;
  const rule = pic && doc ? cellRule(pic, doc.settings, info) : null;
  const note = cellLimitNote(doc?.settings ?? null, info);
  if (id === "size") {
    return (
      <Keep title="The brush's size in pixels ([ and ], or Alt+wheel)">
        <span class="lbl">Size</span>
        <Stepper
          value={o.brush}
          min={1}
          max={64}
          step={(v, d) => (d > 0 ? biggerBrush(v) : smallerBrush(v))}
          onChange={(v) => tools.setOptions({ brush: v })}
          disabled={!!disabled}
        />
      </Keep>
    );
  }
  if (id === "mirror") {
    const middle = !pic || centre === null;
    return (
      <Keep title={MIRROR_TITLE}>
        <span class="lbl">Mirror</span>
        <DropDown value={o.mirror} options={MIRRORS} title={MIRROR_TITLE} className="narrow" onChange={(v) => tools.setOptions({ mirror: v })} />
        <button
          type="button"
          class="btn small"
          disabled={o.mirror === "none" || middle}
          title={
            o.mirror !== "none" && !middle
              ? "The center back to the picture's middle (drag its handle with the Pencil or the Eraser to move it)"
              : "The center is the picture's middle (with Mirror on, drag its handle with the Pencil or the Eraser)"
          }
          onClick={(e) => {
            brush.set({ center: null });
            blurAfterPointer(e);
          }}
        >
          Center
        </button>
      </Keep>
    );
  }
  if (id === "cells") {
    const title = cellsTitle(rule, o.cellMode, note);
    return (
      <Keep title={title}>
        <span class="lbl">Cells</span>
        {rule ? (
          <DropDown
            value={o.cellMode}
            options={CELL_MODES.filter((m) => m.value !== "sprites" || hasSprites(info)).map((m) => ({ value: m.value, label: m.label, title: m.tip }))}
            title={title}
            className="kind-select"
            onChange={(v: CellMode) => !cellModeWhy(v, info, rule, note) && tools.setOptions({ cellMode: v })}
          />
        ) : (
          <button type="button" class="pop-btn kind-select" disabled title={note}>
            No limits
          </button>
        )}
      </Keep>
    );
  }
  const block = rule ? `${rule.cw} × ${Math.max(8, rule.ch)}` : "";
  return (
    <Check
      label="Whole cells"
      value={o.wholeCells || disabled === "Cell color always changes whole cells"}
      title={rule ? `${WHOLE_CELLS_TITLE} (Shift+W)\nHere: ${block} pixels.` : note}
      disabled={!rule ? note : disabled}
      onChange={(on) => tools.setOptions({ wholeCells: on })}
    />
  );
}

function setChoice(ctx: ToolContext, key: string, value: string): void {
  const { tools, brush } = ctx;
  if (key === "round") return brush.set({ round: value === "round" });
  if (choosePencilOption(tools, key, value, () => firstTile(ctx))) return;
  setToolOption(tools, key, value);
}

function runButton(ctx: ToolContext, id: string): void {
  if (id === "applyLive") void liveGradient(ctx).apply();
  else if (id === "cancelLive") liveGradient(ctx).drop();
  else if (id === "flipH" || id === "flipV" || id === "rotate") transformCustomBrush(ctx, id);
  else if (id === "usualBrush") usualBrush(ctx);
  else if (id === "brushFromSelection") useSelectionAsBrush(ctx);
}

/** A choice with too many entries to show side by side, each ramp's colours as a strip. */
function ChoiceList({ row, ctx }: { row: Extract<OptionRow, { kind: "choice" }>; ctx: ToolContext }) {
  const palette = useStore(ctx.store, (s) => currentPalette(s)).map(rgbCss);
  return (
    <span class="opt-group" title={row.title || undefined}>
      <DropDown
        value={row.value}
        options={row.choices.map((c) => ({ value: c.value, label: c.label, title: c.title || undefined, colors: c.colors, disabled: c.disabled }))}
        title={row.title}
        palette={palette}
        onChange={(v: string) => setChoice(ctx, row.key, v)}
      />
    </span>
  );
}

export function OptionRowView({ row, ctx }: { row: OptionRow; ctx: ToolContext }) {
  switch (row.kind) {
    case "choice":
      if (row.key === "paints") {
        return (
          <Keep>
            <span class="lbl">Paints</span>
            <ChoiceList row={row} ctx={ctx} />
            <PencilFillButton ctx={ctx} />
          </Keep>
        );
      }
      if (row.list && row.label) {
        return (
          <Keep title={row.title}>
            <span class="lbl">{row.label}</span>
            <ChoiceList row={row} ctx={ctx} />
          </Keep>
        );
      }
      if (row.list) return <ChoiceList row={row} ctx={ctx} />;
      return (
        <span class="opt-group" title={row.title || undefined}>
          <Seg
            value={row.value}
            options={row.choices.map((c) => ({ value: c.value, label: c.label, title: c.disabled ?? c.title, disabled: !!c.disabled }))}
            onChange={(v) => setChoice(ctx, row.key, v)}
          />
        </span>
      );
    case "check":
      return <Check label={row.label} title={row.title} value={row.value} disabled={row.disabled} onChange={(on) => setToolOption(ctx.tools, row.key, on)} />;
    case "number":
      return (
        <Keep title={row.title}>
          <span class="lbl">{row.label}</span>
          <Stepper
            value={row.value}
            min={row.min}
            max={row.max}
            title={row.title}
            step={row.by5 ? (v, d) => (d > 0 ? Math.floor(v / 5) * 5 + 5 : Math.ceil(v / 5) * 5 - 5) : undefined}
            onChange={(v) => setToolOption(ctx.tools, row.key, v)}
          />
        </Keep>
      );
    case "fill":
      return <FillChooserView owner={row.owner} chooser={row.chooser} ctx={ctx} />;
    case "range":
      return (
        <Keep title={row.title}>
          <span class="lbl" onDblClick={() => setToolOption(ctx.tools, row.key, row.reset)}>
            {row.label}
          </span>
          <input
            type="range"
            min={row.min}
            max={row.max}
            step={1}
            value={row.value}
            style={{ width: "96px" }}
            aria-label={row.label}
            onInput={(e) => setToolOption(ctx.tools, row.key, Number((e.target as HTMLInputElement).value))}
            onDblClick={() => setToolOption(ctx.tools, row.key, row.reset)}
            onPointerUp={(e) => (e.currentTarget as HTMLElement).blur()}
          />
          <span class="num-readout">{row.readout}</span>
        </Keep>
      );
    case "button":
      return (
        <button
          type="button"
          class="btn small"
          title={row.disabled ?? row.title}
          disabled={!!row.disabled}
          onClick={(e) => {
            runButton(ctx, row.id);
            blurAfterPointer(e);
          }}
        >
          {row.label}
        </button>
      );
    case "text":
      // A titled text is a hint: the bar may cut it, its title keeping the whole.
      return (
        <span class={row.title ? "hint" : "opt-text"} title={row.title}>
          {row.label}
        </span>
      );
    case "shared":
      return <SharedControl id={row.id} disabled={row.disabled} ctx={ctx} />;
  }
}

const rowKey = (row: OptionRow, i: number) => `${row.kind}-${"key" in row ? row.key : "id" in row ? row.id : i}`;

/** What a folded row is called in the "More" button's title. */
function rowName(row: OptionRow): string {
  if (row.kind === "shared") return { size: "Size", mirror: "Mirror", cells: "Cells", wholeCells: "Whole cells" }[row.id];
  return "label" in row ? (row.label ?? "") : "";
}

/** The rarer rows, folded into a pop-up at the end of the bar. */
function MoreOptions({ rows, ctx }: { rows: readonly OptionRow[]; ctx: ToolContext }) {
  return (
    <Popup label="More" title={`More options: ${rows.map(rowName).filter(Boolean).join(", ")}`} className="more-btn" width={340}>
      {() => (
        <div class="tool-opts more-opts">
          {rows.map((row, i) => (
            <Fragment key={rowKey(row, i)}>
              <OptionRowView row={row} ctx={ctx} />
            </Fragment>
          ))}
        </div>
      )}
    </Popup>
  );
}

/** The rows, a separator between each two, the rarer ones in the "More" pop-up after them. */
export function OptionRows({ rows, ctx }: { rows: readonly OptionRow[]; ctx: ToolContext }) {
  const shown = rows.filter((row) => !row.more);
  const folded = rows.filter((row) => row.more);
  return (
    <>
      {shown.map((row, i) => (
        <Fragment key={rowKey(row, i)}>
          {i > 0 && <Separator />}
          <OptionRowView row={row} ctx={ctx} />
        </Fragment>
      ))}
      {folded.length > 0 && (
        <>
          {shown.length > 0 && <Separator />}
          <MoreOptions rows={folded} ctx={ctx} />
        </>
      )}
    </>
  );
}

/** The Pencil's and the Eraser's options, from their rows. */
export function PencilOptions({ ctx, eraser }: { ctx: ToolContext; eraser: boolean }) {
  const o = useStore(ctx.tools, (s) => s);
  const b = useStore(ctx.brush, (s) => s);
  const pic = useStore(ctx.store, (s) => s.pic);
  const doc = useStore(ctx.store, (s) => s.doc);
  const saved = useStore(ctx.ramps, (s) => s.saved);
  const look = ctx.sketch ? useStore(ctx.sketch.settings, (s) => s.draw) : false;
  const info = doc ? ctx.store.formatInfo(doc.settings.format) : undefined;
  const env: PencilEnv = {
    format: doc?.settings.format ?? "",
    sketch: look && !!ctx.sketch?.drawsWith(o.tool),
    custom: b.custom ? { w: b.custom.w, h: b.custom.h } : null,
    hasRule: !!(pic && doc && cellRule(pic, doc.settings, info)),
    hasSelection: o.sel.mask !== null || o.sel.float != null,
    round: b.round,
    savedRamps: saved,
    palette: useStore(ctx.store, (s) => currentPalette(s)),
    allowed: doc?.settings.allowed,
  };
  return <OptionRows rows={eraser ? eraserOptionRows(o, env) : pencilOptionRows(o, env)} ctx={ctx} />;
}

const FILL_ROWS = { fill: fillOptionRows, gradient: gradientOptionRows, light: lightOptionRows };

/** The Fill, Gradient and Light tools' options, with the live gradient's readout when it is theirs. */
function LiveGradientOptions({ ctx, owner }: { ctx: ToolContext; owner: Owner }) {
  const o = useStore(ctx.tools, (s) => s);
  const live = liveGradient(ctx);
  useStore(live.changes, (s) => s.n);
  const primary = useStore(ctx.store, (s) => s.primary);
  const secondary = useStore(ctx.store, (s) => s.secondary);
  const palette = useStore(ctx.store, (s) => currentPalette(s));
  const doc = useStore(ctx.store, (s) => s.doc);
  const saved = useStore(ctx.ramps, (s) => s.saved);
  const env: FillRowsEnv = {
    sketch: false, primary, secondary, palette, allowed: doc?.settings.allowed, savedRamps: saved,
    readout: live.owner() === owner ? live.readout() : null,
  };
  return <OptionRows rows={FILL_ROWS[owner](o, env)} ctx={ctx} />;
}

/** The options component of each tool that has one. */
export const TOOL_OPTIONS: Readonly<Record<string, (props: { ctx: ToolContext }) => preact.JSX.Element>> = {
  pencil: ({ ctx }) => <PencilOptions ctx={ctx} eraser={false} />,
  eraser: ({ ctx }) => <PencilOptions ctx={ctx} eraser={true} />,
  move: ({ ctx }) => <MoveOptions ctx={ctx} />,
  marquee: ({ ctx }) => <SelectionToolOptions ctx={ctx} tool="marquee" Row={OptionRowView} />,
  lasso: ({ ctx }) => <SelectionToolOptions ctx={ctx} tool="lasso" Row={OptionRowView} />,
  wand: ({ ctx }) => <SelectionToolOptions ctx={ctx} tool="wand" Row={OptionRowView} />,
  shapes: ({ ctx }) => <ShapesOptions ctx={ctx} Row={OptionRowView} />,
  fill: ({ ctx }) => <LiveGradientOptions ctx={ctx} owner="fill" />,
  gradient: ({ ctx }) => <LiveGradientOptions ctx={ctx} owner="gradient" />,
  light: ({ ctx }) => <LiveGradientOptions ctx={ctx} owner="light" />,
  replace: ({ ctx }) => <OptionRows rows={replaceOptionRows()} ctx={ctx} />,
  frame: ({ ctx }) => <FrameOptions ctx={ctx} />,
  warp: ({ ctx }) => <WarpOptions ctx={ctx} />,
  snap: ({ ctx }) => <SnapOptions ctx={ctx} />,
  lines: ({ ctx }) => <LinesOptions ctx={ctx} />,
  sprites: ({ ctx }) => <SpriteOptions ctx={ctx} />,
  text: ({ ctx }) => <TextOptionsView ctx={ctx} Row={OptionRowView} />,
  image: ({ ctx }) => <ImageOptionsView ctx={ctx} Row={OptionRowView} />,
};
