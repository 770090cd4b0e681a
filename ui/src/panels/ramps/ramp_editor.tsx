// The ramp editor: the ramp as swatches to pick, place, drag and remove, the buttons that add,
// make and turn it round, "Ramps…", optionally the saved ramps, and the save row.

import type { ComponentChildren } from "preact";
import { autoRamp } from "../../paint/ramps/ramps";
import type { RampSources } from "../../paint/ramps/ramp_choices";
import { rampName, rampNameRefusal, type SavedRamps } from "../../paint/ramps/saved_ramps";
import { RampStrip } from "../../view/controls";
import { useStore } from "../../view/use_store";
import { colorName, rgbCss } from "../color_text";
import { Hint, SaveRow } from "../panel_controls";
import { addAtEnd, canRemove, changedRamp, darkTextOn, editorHint, isFull, moveTo, putAt, removeAt, swatchTitle } from "./editor_rules";
import { RampsChooser } from "./ramps_chooser";

const DRAG_TYPE = "text/x-ramp";
const SAVED_CELL = 6;
const SAVED_MOST = 64;

export interface RampEditorProps {
  ramp: readonly number[];
  onChange(ramp: number[]): void;
  /** A click: the owner makes the colour the primary. */
  onPick(color: number): void;
  /** A right click: the owner makes the colour the secondary; without it a right click removes. */
  onPickSecond?(color: number): void;
  /** A ramp loaded by "Ramps…" or from the saved list: its name and whether it is a saved one. */
  onLoad?(name: string, saved: boolean): void;
  /** In place of the Reverse button. */
  reverse?: ComponentChildren;
  showSaved?: boolean;
  /** The saved ramp's name it was loaded as, or null. */
  loadedAs: string | null;
  onSaved?(name: string): void;
  /** Why the owner can't paint a colour, or null. */
  marked?(color: number): string | null;
  sources: RampSources;
  names: readonly string[];
  ramps: SavedRamps;
}

export function RampEditor(props: RampEditorProps) {
  const { ramp, sources, names, ramps } = props;
  const saved = useStore(ramps, (s) => s.saved);
  const notKept = useStore(ramps, (s) => s.refused);
  const palette = sources.palette.map(rgbCss);
  const second = props.onPickSecond !== undefined;
  const removable = canRemove(ramp);
  const full = isFull(ramp);
  const change = (next: readonly number[]) => {
    const ramp2 = changedRamp(ramp, next, sources.primary);
    if (ramp2) props.onChange(ramp2);
  };
  const load = (colors: number[], name: string, isSaved: boolean) => {
    change(colors);
    props.onLoad?.(name, isSaved);
  };

  return (
    <div class="ramp-editor">
      <div class="ramp">
        {ramp.map((c, at) => {
          const reason = props.marked?.(c) ?? null;
          return (
            <button
              type="button"
              class={`ramp-swatch${reason ? " off" : ""}`}
              style={{ background: palette[c], color: darkTextOn(sources.palette[c]) ? "#000" : "#fff" }}
              title={swatchTitle(c, colorName(names, c), reason, second)}
              draggable
              onDragStart={(e) => e.dataTransfer?.setData(DRAG_TYPE, String(at))}
              onDragOver={(e) => e.dataTransfer?.types.includes(DRAG_TYPE) && e.preventDefault()}
              onDrop={(e) => {
                const from = Number(e.dataTransfer?.getData(DRAG_TYPE));
                if (!Number.isInteger(from)) return;
                e.preventDefault();
                change(moveTo(ramp, from, at));
              }}
              onClick={(e) => {
                if (e.shiftKey) change(putAt(ramp, at, sources.primary));
                else if (!reason) props.onPick(c);
              }}
              onContextMenu={(e) => {
                e.preventDefault();
                if (second) {
                  if (!reason) props.onPickSecond!(c);
                } else if (removable) change(removeAt(ramp, at));
              }}
            >
              {c}
              {removable && (
                <span
                  class="ramp-x"
                  role="button"
                  title="Remove it"
                  onClick={(e) => {
                    e.stopPropagation();
                    change(removeAt(ramp, at));
                  }}
                >
                  ×
                </span>
              )}
            </button>
          );
        })}
        <button type="button" class="ramp-add" title="Add the primary color at the end" disabled={full} onClick={() => change(addAtEnd(ramp, sources.primary))}>
          +
        </button>
      </div>
      <Hint>{editorHint(second)}</Hint>
      <div class="ramp-buttons">
        <button type="button" class="btn small" title="Add the primary color at the end" disabled={full} onClick={() => change(addAtEnd(ramp, sources.primary))}>
          + Primary
        </button>
        <button type="button" class="btn small" title="Add the secondary color at the end" disabled={full} onClick={() => change(addAtEnd(ramp, sources.secondary))}>
          + Secondary
        </button>
        <button
          type="button"
          class="btn small"
          title="From the primary to the secondary color through the colors between them"
          onClick={() => change(autoRamp(sources.primary, sources.secondary, sources.palette, sources.allowed))}
        >
          Auto
        </button>
        {props.reverse ?? (
          <button type="button" class="btn small" title="Turn the ramp around" onClick={() => change([...ramp].reverse())}>
            Reverse
          </button>
        )}
        <RampsChooser sources={sources} saved={saved} onPick={load} />
      </div>
      {props.showSaved && (
        <div class="ramp-saved">
          {Object.entries(saved).map(([name, colors]) => (
            <div class="ramp-saved-row">
              <button type="button" class="ramp-saved-use" title="Use it" onClick={() => load([...colors], name, true)}>
                {`★ ${name}`}
                <RampStrip colors={colors} palette={palette} width={Math.min(SAVED_MOST, SAVED_CELL * colors.length)} />
              </button>
              <button type="button" class="float-btn" title="Forget it" onClick={() => ramps.forget(name)}>
                ×
              </button>
            </div>
          ))}
        </div>
      )}
      <SaveRow
        what="ramp"
        loadedAs={props.loadedAs}
        keptName={rampName}
        refusal={rampNameRefusal}
        exists={(name) => Object.hasOwn(saved, name)}
        notKept={notKept}
        onSave={(name) => {
          if (ramps.save(name, ramp).kept) props.onSaved?.(name);
        }}
      />
    </div>
  );
}
