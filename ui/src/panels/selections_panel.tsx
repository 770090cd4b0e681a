// The "Selections" panel: the selections kept by name with the document, loaded again with the
// click's combining mode, updated, renamed and deleted.

import type { SelectionInfo } from "../engine/shell";
import { combineModeOf, LOAD_KEYS, savedSelectionTooltip } from "../paint/saved_selection_rules";
import { TOOL_GROUPS } from "../tools/registry";
import { CollapsiblePanel } from "../view/controls";
import { useStore } from "../view/use_store";
import { Hint } from "./panel_controls";
import type { PanelDeps } from "./panel_deps";

const SELECTION_TOOLS: readonly string[] = TOOL_GROUPS[1]!;

function SelectionRow({ deps, saved, canSave, pic }: { deps: PanelDeps; saved: SelectionInfo; canSave: boolean; pic: { w: number; h: number; px: [number, number] } }) {
  const ops = deps.selections;
  const { name } = saved;
  return (
    <div class="preset-row">
      <button
        type="button"
        class="preset-name"
        title={savedSelectionTooltip(saved, pic, deps.adaptKeys(LOAD_KEYS))}
        onClick={(e) => void ops.load(name, combineModeOf(e))}
      >
        {name}
      </button>
      <button
        type="button"
        class="btn small icon"
        aria-label={`Update ${name}`}
        disabled={!canSave}
        title={canSave ? `Update: keep the current selection as ${name}` : `Update ${name}: select something first`}
        onClick={() => void ops.update(name)}
      >
        ⤓
      </button>
      <button type="button" class="btn small icon" aria-label={`Rename ${name}`} title={`Rename ${name}…`} onClick={() => void ops.rename(name)}>
        ✎
      </button>
      <button type="button" class="btn small icon" aria-label={`Delete ${name}`} title={`Delete ${name}`} onClick={() => void ops.remove(name)}>
        ×
      </button>
    </div>
  );
}

export function SelectionsPanel({ deps }: { deps: PanelDeps }) {
  const { store, tools } = deps;
  const saved = useStore(store, (s) => s.doc?.selections ?? []);
  const pic = useStore(store, (s) => s.pic);
  const format = useStore(store, (s) => (s.doc ? store.formatInfo(s.doc.settings.format) : undefined));
  const tool = useStore(tools, (t) => t.tool);
  // The selection changes without a redraw of the store's state.
  useStore(tools, (t) => t.selVersion);
  if (!pic || (saved.length === 0 && !SELECTION_TOOLS.includes(tool))) return null;
  const canSave = deps.selections.canSave();
  const px = format?.px ?? [1, 1];
  const shape = { w: pic.w, h: pic.h, px: [px[0], px[1]] as [number, number] };
  const header = (
    <button
      type="button"
      class="btn small"
      disabled={!canSave}
      title={canSave ? "Keep the selection by name, saved with the project, to load it again later" : "Select something first"}
      onClick={() => void deps.selections.save()}
    >
      Save…
    </button>
  );
  return (
    <CollapsiblePanel title="Selections" extra={header}>
      {saved.length === 0 ? (
        <Hint>Keep a selection by name to load it again later, saved with the project: Save….</Hint>
      ) : (
        <div class="presets sel-list">
          {saved.map((s) => (
            <SelectionRow deps={deps} saved={s} canSave={canSave} pic={shape} />
          ))}
        </div>
      )}
    </CollapsiblePanel>
  );
}
