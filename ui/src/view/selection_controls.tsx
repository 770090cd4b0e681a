// The controls the selection tools and the Move tool share in the options bar: the selection mode,
// "Clear to", the floating pieces' see-through colour and the selection readout; and the
// selection tools' bar itself.

import { Fragment } from "preact";
import { clearHint } from "../actions/clear_to";
import { clearTargetLabel } from "../paint/edit_actions";
import type { ClearTarget } from "../paint/paint_edits";
import type { ToolOptions } from "../paint/tool_state";
import { chooseLassoKind } from "../tools/lasso";
import { selectionHint } from "../tools/transform_options";
import type { ToolContext } from "../tools/tool";
import { DropDown, Seg } from "./controls";
import { Icon, type IconName } from "./icons";
import { Check, Keep, Popup, Separator } from "./option_controls";
import type { OptionRow } from "../tools/pencil_options";
import { OutlineShadowControls } from "./transform_controls";
import { useStore } from "./use_store";
import "./selection_controls.css";

const MODES: { value: ToolOptions["selMode"]; icon: IconName; title: string }[] = [
  { value: "new", icon: "selNew", title: "New selection" },
  { value: "add", icon: "selAdd", title: "Add to the selection (hold Shift)" },
  { value: "sub", icon: "selSub", title: "Take away from the selection (hold Alt)" },
  { value: "and", icon: "selAnd", title: "Keep what both have (hold Shift+Alt)" },
];

export function SelectionMode({ ctx }: { ctx: ToolContext }) {
  const mode = useStore(ctx.tools, (s) => s.selMode);
  return (
    <div class="seg icons" role="radiogroup" aria-label="Selection mode">
      {MODES.map((m) => (
        <button
          type="button"
          role="radio"
          aria-checked={m.value === mode}
          aria-label={m.title}
          class={m.value === mode ? "on" : undefined}
          title={m.title}
          onClick={(e) => {
            ctx.tools.setOptions({ selMode: m.value });
            (e.currentTarget as HTMLElement).blur();
          }}
        >
          <Icon name={m.icon} size={16} />
        </button>
      ))}
    </div>
  );
}

const CLEAR_TITLE = "What Delete, Cut and moving the selection leave where its pixels were (also Edit ▸ Clear to).";

export function ClearToChoice({ ctx }: { ctx: ToolContext }) {
  const stored = useStore(ctx.tools, (s) => s.clearTo);
  const doc = useStore(ctx.store, (s) => s.doc);
  const lines = !!doc && !!ctx.store.formatInfo(doc.settings.format)?.line_bg;
  const source = !!doc?.source;
  const shown: ClearTarget = stored === "lines" && !lines ? "background" : stored;
  const targets: ClearTarget[] = [...(lines ? (["lines"] as const) : []), "background", "secondary", "conversion"];
  return (
    <Keep>
      <span class="lbl">Clear to</span>
      <DropDown
        value={shown}
        title={`${CLEAR_TITLE}\n${clearHint(shown, lines, source)}`}
        options={targets.map((t) => ({ value: t, label: clearTargetLabel(t, lines), title: clearHint(t, lines, source) }))}
        // Without line backgrounds "lines" is the picture's background, and is what is kept.
        onChange={(t) => ctx.tools.setOptions({ clearTo: t === "background" && !lines ? "lines" : t })}
      />
    </Keep>
  );
}

const css = (rgb: readonly number[] | undefined) => (rgb ? `rgb(${rgb[0]}, ${rgb[1]}, ${rgb[2]})` : "transparent");

export function SeeThroughChoice({ ctx }: { ctx: ToolContext }) {
  const value = useStore(ctx.tools, (s) => s.transparent);
  const secondary = useStore(ctx.store, (s) => s.secondary);
  const palette = useStore(ctx.store, (s) => s.pic?.palette ?? s.init?.palettes[0]?.rgb ?? []);
  const names = useStore(ctx.store, (s) => s.init?.color_names ?? []);
  const chip = value === -1 ? null : value === -2 ? secondary : value;
  const name = value === -1 ? "None" : value === -2 ? "The secondary color" : `${value} ${names[value] ?? ""}`.trim();
  const set = (transparent: number) => ctx.tools.setOptions({ transparent });
  return (
    <Keep title="A color of a floating piece that doesn't cover what is under it">
      <span class="lbl">See-through</span>
      <Popup
        className="swatch-pick"
        width={260}
        title={name}
        label={<span class="sw-chip" style={chip === null ? undefined : { background: css(palette[chip & 15]) }} />}
      >
        {(close) => (
          <>
            <h3>See-through color</h3>
            <div class="row-line">
              {[
                [-1, "None"],
                [-2, "The secondary color"],
              ].map(([v, label]) => (
                <button type="button" class={`btn small${value === v ? " on" : ""}`} aria-pressed={value === v} onClick={() => (set(v as number), close())}>
                  {label}
                </button>
              ))}
            </div>
            <div class="swatches16">
              {Array.from({ length: 16 }, (_, c) => (
                <button
                  type="button"
                  class={c === value ? "on" : undefined}
                  style={{ background: css(palette[c]) }}
                  title={`${c} ${names[c] ?? ""}`.trim()}
                  onClick={() => (set(c), close())}
                />
              ))}
            </div>
          </>
        )}
      </Popup>
    </Keep>
  );
}

/** The readout of what is selected or floating. */
export function SelectionHint({ ctx }: { ctx: ToolContext }) {
  const sel = useStore(ctx.tools, (s) => s.sel);
  useStore(ctx.tools, (s) => s.selVersion);
  const selected = sel.mask ? sel.mask.reduce((n, v) => n + (v ? 1 : 0), 0) : 0;
  const text = selectionHint(sel.float ?? null, sel.float ? ctx.pieces.summary() : null, selected);
  return <span class="hint selection-hint">{text}</span>;
}

const MAGNETIC_TITLE =
  "Click along an edge: the line follows the edges in the picture between the points (Backspace takes the last back); a click on the start, a double-click or Enter closes it, Esc drops it";

/** How the options bar draws one of its shared rows (the mirror, the brush size, the cell limits). */
export type RowView = (props: { row: OptionRow; ctx: ToolContext }) => preact.JSX.Element;

/** The options of the Rectangle select, the Lasso and the Magic wand. */
export function SelectionToolOptions({ ctx, tool, Row }: { ctx: ToolContext; tool: "marquee" | "lasso" | "wand"; Row: RowView }) {
  const magnetic = useStore(ctx.tools, (s) => s.lassoMagnetic);
  const all = useStore(ctx.tools, (s) => s.wandAll);
  const groups = [
    tool === "lasso" && (
      <span class="opt-group">
        <Seg
          value={magnetic}
          options={[
            { value: false, label: "Freehand", title: "Draw around what to select" },
            { value: true, label: "Magnetic", title: MAGNETIC_TITLE },
          ]}
          onChange={(on) => chooseLassoKind(ctx, on)}
        />
      </span>
    ),
    <SelectionMode ctx={ctx} />,
    tool === "wand" && (
      <Check label="Contiguous" value={!all} title="Only the area of that color around the click; off: that color everywhere" onChange={(on) => ctx.tools.setOptions({ wandAll: !on })} />
    ),
    <>
      <Row row={{ kind: "shared", id: "mirror", disabled: null }} ctx={ctx} />
      <Separator />
      <OutlineShadowControls ctx={ctx} />
      <Separator />
      <ClearToChoice ctx={ctx} />
      <Separator />
      <SeeThroughChoice ctx={ctx} />
    </>,
    <SelectionHint ctx={ctx} />,
  ].filter(Boolean);
  return (
    <>
      {groups.map((g, i) => (
        <Fragment key={i}>
          {i > 0 && <Separator />}
          {g}
        </Fragment>
      ))}
    </>
  );
}
