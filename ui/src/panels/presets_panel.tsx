// The "Presets" panel: the named presets of the engine's presets file, applied, updated, deleted
// and saved from here, and the one new pictures start from. The engine does all preset work; the
// panel sends the commands and asks first where a step can't be taken back.

import { useEffect, useRef, useState } from "preact/hooks";
import type { PresetGroup } from "../engine/document";
import type { PresetInfo } from "../engine/shell";
import { CollapsiblePanel, DropDown, Row } from "../view/controls";
import { useStore } from "../view/use_store";
import { CheckBox, Hint } from "./panel_controls";
import type { PanelDeps } from "./panel_deps";
import { defaultPresetGroups, groupsText, PRESET_GROUPS, presetNamed, presetTooltip } from "./preset_groups";

const EMPTY_HINT =
  "Keep the adjustments, dithering and other settings that suit a kind of picture, to start the next pictures from: Save…";

function PresetRow({ deps, preset }: { deps: PanelDeps; preset: PresetInfo }) {
  const { store, questions } = deps;
  const groups = groupsText(preset.groups);
  const update = async () => {
    const yes = await questions.confirm({
      title: "Update the preset?",
      text: `Keep the current ${groups} in ${preset.name}, in place of what it holds now?`,
      ok: "Update",
    });
    if (yes && (await store.apply("save_preset", { name: preset.name, groups: preset.groups }))) {
      store.say(`Updated the preset ${preset.name}.`);
    }
  };
  const remove = async () => {
    const yes = await questions.confirm({
      title: "Delete the preset?",
      text: `Delete the preset ${preset.name}? Pictures already converted with it keep their settings.`,
      ok: "Delete",
      danger: true,
    });
    if (yes) await store.apply("delete_preset", { name: preset.name });
  };
  return (
    <div class={`preset-row${preset.in_use ? " in-use" : ""}`}>
      <button
        type="button"
        class="preset-name"
        disabled={preset.usable.length === 0}
        title={presetTooltip(preset)}
        onClick={() => void store.apply("apply_preset", { name: preset.name })}
      >
        {preset.name}
        {preset.in_use && <span class="badge">in use</span>}
      </button>
      <button type="button" class="btn small" title={`Keep the current ${groups} in ${preset.name}`} onClick={() => void update()}>
        Update
      </button>
      <button type="button" class="btn small icon" title={`Delete ${preset.name}`} aria-label={`Delete ${preset.name}`} onClick={() => void remove()}>
        ×
      </button>
    </div>
  );
}

function SaveForm({ deps, list, close }: { deps: PanelDeps; list: readonly PresetInfo[]; close(): void }) {
  const { store, questions } = deps;
  const [name, setName] = useState("");
  // In the order they were ticked: the engine keeps them so.
  const [groups, setGroups] = useState<PresetGroup[]>(defaultPresetGroups);
  const form = useRef<HTMLFormElement>(null);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    field.current?.focus();
    form.current?.scrollIntoView?.({ block: "nearest" });
  }, []);
  const trimmed = name.trim();
  const tick = (id: PresetGroup, on: boolean) => setGroups((now) => (on ? [...now.filter((g) => g !== id), id] : now.filter((g) => g !== id)));

  const save = async () => {
    if (trimmed === "" || groups.length === 0) return;
    const existing = presetNamed(list, trimmed);
    if (existing) {
      const replace = await questions.confirm({
        title: "Replace the preset?",
        text: `There's already a preset called ${existing.name}. Replace it with the current settings?`,
        ok: "Replace",
      });
      if (!replace) {
        field.current?.focus();
        return;
      }
    }
    if (await store.apply("save_preset", { name: trimmed, groups })) {
      close();
      store.say(`Saved the preset ${trimmed}: ${groupsText(groups)}.`);
    }
  };

  return (
    <form
      ref={form}
      class="preset-form"
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
      onKeyDown={(e) => {
        if (e.key !== "Escape") return;
        e.stopPropagation();
        e.preventDefault();
        close();
      }}
    >
      <input
        ref={field}
        class="text"
        value={name}
        placeholder="Name, e.g. Scanned covers"
        aria-label="Preset name"
        onInput={(e) => setName((e.target as HTMLInputElement).value)}
      />
      {PRESET_GROUPS.map((g) => (
        <label class="check" title={g.title}>
          <CheckBox checked={groups.includes(g.id)} onChange={(on) => tick(g.id, on)} />
          {g.name}
        </label>
      ))}
      <div class="form-buttons">
        <button type="button" class="btn small" onClick={close}>
          Cancel
        </button>
        <button
          type="submit"
          class="btn small primary"
          disabled={trimmed === "" || groups.length === 0}
          title={groups.length === 0 ? "Choose at least one group" : undefined}
        >
          Save preset
        </button>
      </div>
    </form>
  );
}

export function PresetsPanel({ deps }: { deps: PanelDeps }) {
  const { store } = deps;
  const presets = useStore(store, (s) => s.doc?.presets);
  const [formOpen, setFormOpen] = useState(false);
  if (!presets) return null;
  const { list, error } = presets;
  const header = formOpen ? undefined : (
    <button type="button" class="btn small" title="Keep the current settings as a preset, to start other pictures from" onClick={() => setFormOpen(true)}>
      Save…
    </button>
  );
  return (
    <CollapsiblePanel title="Presets" extra={header} forceOpen={formOpen}>
      {error !== undefined && (
        <>
          <div class="hint warn">{`The presets file couldn't be read: ${error}`}</div>
          <button
            type="button"
            class="btn small"
            title="Rename the file (it is kept, for you to look into) and begin a new one"
            onClick={() => void store.apply("presets_set_aside")}
          >
            Set it aside and start over
          </button>
        </>
      )}
      {list.length === 0 && !formOpen && error === undefined && <Hint>{EMPTY_HINT}</Hint>}
      {list.length > 0 && (
        <div class="presets">
          {list.map((p) => (
            <PresetRow deps={deps} preset={p} />
          ))}
        </div>
      )}
      {list.length > 0 && (
        <Row
          label="New pictures"
          title="Every picture opened to convert starts from this preset (a picture already in a C64 format still opens exactly as it is)"
        >
          <DropDown<string>
            value={presets.for_new ?? ""}
            options={[{ value: "", label: "The last picture's settings" }, ...list.map((p) => ({ value: p.name, label: `Start from ${p.name}` }))]}
            onChange={(name) => void store.apply("preset_for_new", { name: name === "" ? null : name })}
          />
        </Row>
      )}
      {formOpen && <SaveForm deps={deps} list={list} close={() => setFormOpen(false)} />}
    </CollapsiblePanel>
  );
}
