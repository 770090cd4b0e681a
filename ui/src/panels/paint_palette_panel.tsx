// The "Paint palette" panel: the two paint colours picked from the 16 C64 colours, each marked by
// what painting it under the pointer would cost its cell; for the sprite sheet its four roles.

import { useEffect, useMemo, useState } from "preact/hooks";
import { modeInForce } from "../paint/cell_limit_model";
import { CollapsiblePanel } from "../view/controls";
import { useStore } from "../view/use_store";
import { colorName, inkOn, rgbCss } from "./color_text";
import { CheckBox, Hint } from "./panel_controls";
import type { PanelDeps } from "./panel_deps";
import { createMarker, legendTitle, MARK_KINDS, marksApply, snapApplies, type Mark } from "./palette_marks";
import { OWN_ROLE, SHEET_ROLES } from "./sheet_role_keys";

const MARKS_TITLE =
  "With the Pencil or Shapes in hand, mark each color by what painting it at the pixel under the pointer would cost its cell (free, adds a color, the cell full, not there), and show the sprite's colors there";
const ROLE_HINT = "A sprite sheet paints in four roles; keys 1–4 pick the primary, Shift+1–4 the secondary.";
const CLICKS = "Click: primary · right-click: secondary";

const ICON_PATHS: Record<Mark, string> = {
  free: "M2 6 L4.5 8.5 L9 3",
  room: "M5.5 2 V9 M2 5.5 H9",
  full: "M2.5 2.5 L8.5 8.5 M8.5 2.5 L2.5 8.5",
  never: "M8.5 2.5 L2.5 8.5",
  band: "M5.5 1.5 L9.5 5.5 L5.5 9.5 L1.5 5.5 Z",
};

export function MarkIcon({ kind }: { kind: Mark }) {
  const d = ICON_PATHS[kind];
  return (
    <svg class={`mark ${kind}`} viewBox="0 0 11 11" width="11" height="11" aria-hidden="true">
      <path d={d} fill="none" stroke="rgba(0,0,0,0.85)" stroke-width="3.4" stroke-linecap="round" stroke-linejoin="round" />
      <path d={d} fill="none" stroke="#fff" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round" />
    </svg>
  );
}

/** The pointer's last pixel over the picture; several reports in one frame count as one. */
function useHover(): [number, number] | null {
  const [point, setPoint] = useState<[number, number] | null>(null);
  useEffect(() => {
    let next: [number, number] | null = null;
    let frame = 0;
    const hover = (e: Event) => {
      next = ((e as CustomEvent).detail as [number, number] | null) ?? null;
      if (!frame) frame = requestAnimationFrame(() => ((frame = 0), setPoint(next)));
    };
    window.addEventListener("kelvorin-hover", hover);
    return () => {
      window.removeEventListener("kelvorin-hover", hover);
      cancelAnimationFrame(frame);
    };
  }, []);
  return point;
}

const pick = (deps: PanelDeps, color: number) => ({
  onClick: () => deps.store.set({ primary: color }),
  onContextMenu: (e: MouseEvent) => {
    e.preventDefault();
    deps.store.set({ secondary: color });
  },
});

function RoleList({ deps, colors, names, palette }: { deps: PanelDeps; colors: number[]; names: string[]; palette: string[] }) {
  const primary = useStore(deps.store, (s) => s.primary);
  const secondary = useStore(deps.store, (s) => s.secondary);
  return (
    <>
      <div class="role-list">
        {SHEET_ROLES.map((role, i) => {
          const c = colors[i]!;
          const n = i + 1;
          return (
            <button type="button" class="role" title={`${role.title}\n${c} ${colorName(names, c)} · key ${n} (Shift+${n}: secondary)\n${CLICKS}`} {...pick(deps, c)}>
              <span class="swatch-dot" style={{ background: palette[c] }} />
              <span class="key">{n}</span>
              <span class="name">{i === OWN_ROLE ? "Own (per column)" : role.name}</span>
              <span class="color">{colorName(names, c)}</span>
              {c === primary && <span class="badge">1st</span>}
              {c === secondary && <span class="badge">2nd</span>}
            </button>
          );
        })}
      </div>
      <Hint>{ROLE_HINT}</Hint>
    </>
  );
}

export function PaintPalettePanel({ deps }: { deps: PanelDeps }) {
  const { store, tools, views } = deps;
  const init = useStore(store, (s) => s.init);
  const pic = useStore(store, (s) => s.pic);
  const doc = useStore(store, (s) => s.doc);
  const primary = useStore(store, (s) => s.primary);
  const secondary = useStore(store, (s) => s.secondary);
  const marksOn = useStore(views, (v) => v.paletteMarks);
  const tool = useStore(tools, (t) => t.tool);
  const pencilMode = useStore(tools, (t) => t.pencilMode);
  const shape = useStore(tools, (t) => t.shape);
  const shapeFill = useStore(tools, (t) => t.fills.shapes?.kind ?? "");
  const spriteSnap = useStore(tools, (t) => t.spriteSnap && !(t.wholeCells && t.pencilMode !== "spray"));
  const pattern = useStore(tools, (t) => t.pencilPattern);
  const cellMode = useStore(tools, (t) => t.cellMode);
  const customBrush = useStore(deps.brush, (b) => b.custom !== null);
  const hover = useHover();
  const rampsOpen = useStore(deps.rampsWindow, (w) => w.open);
  const marker = useMemo(createMarker, []);
  if (!init || !pic || !doc) return null;
  const names = init.color_names;
  const palette = pic.palette.map(rgbCss);
  const rampsButton = (
    <button type="button" class={`btn small${rampsOpen ? " on" : ""}`} aria-pressed={rampsOpen} title="Ramps window (F4)" onClick={deps.toggleRamps}>
      Ramps
    </button>
  );

  if (doc.settings.format === "sprites") {
    const colors = deps.sheetRoles.roleColors();
    return (
      <CollapsiblePanel title="Paint palette" extra={rampsButton}>
        {colors && <RoleList deps={deps} colors={colors} names={names} palette={palette} />}
      </CollapsiblePanel>
    );
  }

  const info = store.formatInfo(doc.settings.format);
  const applies = marksOn && hover !== null && marksApply(tool, pencilMode, deps.sketch.drawsWith(tool), shape, shapeFill);
  const snap = snapApplies({ tool, pencilMode, spriteSnap, pattern, customBrush, shape });
  const place = applies ? marker(pic, doc.settings, info, hover[0], hover[1], { snap, mode: modeInForce(cellMode, info) }) : null;
  const header = (
    <>
      <label class="check" title={MARKS_TITLE}>
        <CheckBox checked={marksOn} onChange={(on) => views.set({ paletteMarks: on })} />
        Marks
      </label>
      {rampsButton}
    </>
  );
  return (
    <CollapsiblePanel title="Paint palette" extra={header}>
      <div class="swatches paint-palette">
        {palette.map((css, c) => {
          const cost = place?.costs[c];
          const kind = cost ? MARK_KINDS.find((k) => k.kind === cost) : undefined;
          const used = pic.used[c] ?? 0;
          const title =
            `${c} ${colorName(names, c)}${used > 0 ? ` · ${used} pixels` : ""}\n${CLICKS}` +
            (kind && place ? `\nAt ${place.x}, ${place.y}: ${kind.tip}` : "");
          return (
            <button
              type="button"
              class={`swatch${cost === "never" ? " never" : ""}`}
              style={{ background: css, color: inkOn(pic.palette[c]) }}
              title={title}
              {...pick(deps, c)}
            >
              <span class="index">{c}</span>
              {c === primary && <span class="slot">1</span>}
              {c === secondary && <span class="slot">2</span>}
              {cost && <MarkIcon kind={cost} />}
            </button>
          );
        })}
      </div>
      {place && (
        <div class="place-line">
          <span title={`The cell rule: ${place.rule.what}`}>{`At ${place.x}, ${place.y}`}</span>
          {place.sprite && (
            <span class="place-sprite">
              {` · ${place.sprite.name}`}
              {place.sprite.swatches.map((s) => (
                <span
                  class={`sprite-swatch${s.offHere ? " off-here" : ""}`}
                  style={{ background: palette[s.color] }}
                  title={`${s.label}: ${s.color} ${colorName(names, s.color)}${s.offHere ? " (not on this line here: sprite 6’s last line, x 304-311)" : ""}`}
                />
              ))}
            </span>
          )}
          <span class="legend" title={legendTitle(snap && !!place.rule.fs)}>
            {MARK_KINDS.filter((k) => k.kind !== "band" || place.costs.includes("band")).map((k) => (
              <span class="legend-kind">
                <MarkIcon kind={k.kind} />
                {k.label}
              </span>
            ))}
          </span>
        </div>
      )}
    </CollapsiblePanel>
  );
}
