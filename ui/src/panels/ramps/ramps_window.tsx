// The Ramps window (F4): a floating panel listing every ramp as swatches to pick the paint colours
// from, with a ramp editor of its own whose saves join the list.

import { useEffect, useRef, useState } from "preact/hooks";
import { showsWelcome, type InterfaceStore } from "../../client/interface_store";
import type { SheetRoleData } from "../../paint/sheet_roles";
import { currentPalette } from "../../paint/ramps/ramps";
import { rowTitle, windowRows, type RampSources, type WindowRow } from "../../paint/ramps/ramp_choices";
import type { SavedRamps } from "../../paint/ramps/saved_ramps";
import { FloatingPanel } from "../../preview/floating_panel";
import type { FloatingPanels } from "../../preview/floating";
import { useStore } from "../../view/use_store";
import { colorName, rgbCss } from "../color_text";
import { RampEditor } from "./ramp_editor";
import type { RampsWindow } from "./window_state";
import "./ramps.css";

const FLASH_MS = 1600;
/** A longer ramp shows on two rows. */
const ONE_ROW = 18;
const NOT_SHEET = "Not one of the sprite sheet's four colors (it paints in them)";
const EDIT_OWN = "Edit a ramp of your own and save it (a click on a ramp’s name edits a copy of it)";

export interface RampsWindowProps {
  store: InterfaceStore;
  window: RampsWindow;
  panels: FloatingPanels;
  ramps: SavedRamps;
  sheetRoles: SheetRoleData;
}

export function RampsWindowPanel(props: RampsWindowProps) {
  const { store, window: win, ramps } = props;
  const fields = useStore(win, (s) => s);
  const pic = useStore(store, (s) => s.pic);
  const init = useStore(store, (s) => s.init);
  const doc = useStore(store, (s) => s.doc);
  const primary = useStore(store, (s) => s.primary);
  const secondary = useStore(store, (s) => s.secondary);
  const welcome = useStore(store, showsWelcome);
  const saved = useStore(ramps, (s) => s.saved);
  const [flash, setFlash] = useState<{ name: string } | null>(null);
  const list = useRef<HTMLDivElement>(null);
  const palette = currentPalette({ pic, init });

  useEffect(() => {
    if (flash === null) return undefined;
    list.current?.querySelector(".ramp-row.flash")?.scrollIntoView({ block: "nearest" });
    const timer = setTimeout(() => setFlash(null), FLASH_MS);
    return () => clearTimeout(timer);
  }, [flash]);

  if (!fields.open || !pic || welcome || palette.length === 0) return null;
  const names = init?.color_names ?? [];
  const css = palette.map(rgbCss);
  const sources: RampSources = { primary, secondary, palette, allowed: doc?.settings.allowed };
  // On a sprite sheet only its four colours paint.
  const sheet = doc?.settings.format === "sprites" ? props.sheetRoles.roleColors() : null;
  const marked = (c: number) => (sheet && !sheet.includes(c) ? NOT_SHEET : null);
  const fromSaved = fields.fromSaved && Object.hasOwn(saved, fields.from);
  const edit = (row: WindowRow) =>
    win.set({ ramp: [...row.colors], from: row.saved ? row.name : row.label, fromSaved: row.saved, edit: true });

  const title = (
    <>
      <span class="float-name">Ramps</span>
      <button
        type="button"
        class={`float-btn${fields.edit ? " on" : ""}`}
        aria-pressed={fields.edit}
        title={fields.edit ? "Hide the ramp editor" : EDIT_OWN}
        onClick={() => win.set({ edit: !fields.edit })}
      >
        ✎
      </button>
      <button type="button" class="float-btn" title="Close (F4)" onClick={() => win.set({ open: false })}>
        ×
      </button>
    </>
  );

  const swatch = (c: number) => {
    const reason = marked(c);
    return (
      <button
        type="button"
        class={`ramp-swatch${reason ? " off" : ""}`}
        style={{ background: css[c] }}
        disabled={!!reason}
        title={`${c} ${colorName(names, c)}\n${reason ?? "Click: primary · right-click: secondary"}`}
        onClick={() => store.set({ primary: c })}
        onContextMenu={(e) => {
          e.preventDefault();
          if (!reason) store.set({ secondary: c });
        }}
      >
        {c === primary && <span class="slot">p</span>}
        {c === secondary && <span class="slot">s</span>}
      </button>
    );
  };

  return (
    <FloatingPanel
      id="ramps"
      panels={props.panels}
      anchor="left"
      className="ramps-panel"
      titleClass="preview-title ramps-title"
      label="Ramps"
      x={fields.x}
      y={fields.y}
      place={(x, y) => win.set({ x, y })}
      title={title}
    >
      <div class="ramp-rows" ref={list}>
        {windowRows(sources, saved).map((row) => {
          const half = Math.ceil(row.colors.length / 2);
          const lines = row.colors.length > ONE_ROW ? [row.colors.slice(0, half), row.colors.slice(half)] : [row.colors];
          return (
            <div class={`ramp-row${row.saved && flash?.name === row.name ? " flash" : ""}`}>
              <button type="button" class="ramp-name" title={rowTitle(row)} onClick={() => edit(row)}>
                {row.label}
              </button>
              <div class="ramp-colors">
                {lines.map((line) => (
                  <div class="ramp-line">{line.map(swatch)}</div>
                ))}
              </div>
              {row.saved && (
                <button type="button" class="float-btn" title={`Forget ${row.name}`} onClick={() => ramps.forget(row.name)}>
                  ×
                </button>
              )}
            </div>
          );
        })}
      </div>
      {fields.edit && (
        <div class="ramps-edit">
          {fromSaved ? (
            <div class="ramps-from" title="Save keeps it under its name; type another to keep it as a new ramp">{`★ ${fields.from}`}</div>
          ) : (
            <div class="ramps-from">{`A copy of ${fields.from}`}</div>
          )}
          <RampEditor
            ramp={fields.ramp}
            onChange={(ramp) => win.set({ ramp })}
            onPick={(c) => store.set({ primary: c })}
            onPickSecond={(c) => store.set({ secondary: c })}
            onLoad={(from, isSaved) => win.set({ from, fromSaved: isSaved })}
            loadedAs={fromSaved ? fields.from : null}
            onSaved={(name) => {
              win.set({ from: name, fromSaved: true });
              setFlash({ name });
            }}
            marked={marked}
            sources={sources}
            names={names}
            ramps={ramps}
          />
        </div>
      )}
    </FloatingPanel>
  );
}
