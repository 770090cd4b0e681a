// The panels' own small controls beside the shared ones: lists with option groups, check boxes and
// hints, which hand the keys back to the picture after a pointer change.

import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { saveRowView } from "./save_row_rules";

/**
 * After a change made with the pointer, the control gives up the focus so that the next key goes
 * to the picture's shortcuts; a change made with the keyboard keeps it.
 */
export function usePointerRelease() {
  const byPointer = useRef(false);
  return {
    onPointerDown: () => void (byPointer.current = true),
    onKeyDown: () => void (byPointer.current = false),
    release(target: EventTarget | null): void {
      if (byPointer.current && target instanceof HTMLElement) target.blur();
    },
  };
}

export interface SelectOption<T extends string> {
  value: T;
  label: string;
  title?: string;
}

export interface SelectGroup<T extends string> {
  label: string | null;
  options: SelectOption<T>[];
}

/** A list with option groups; options outside a group have a null group label. */
export function GroupedSelect<T extends string>(props: {
  value: T;
  groups: SelectGroup<T>[];
  onChange(value: T): void;
  title?: string;
  label: string;
  disabled?: boolean;
  className?: string;
}) {
  const focus = usePointerRelease();
  return (
    <select
      onPointerDown={focus.onPointerDown}
      onKeyDown={focus.onKeyDown}
      class={`grouped${props.className ? ` ${props.className}` : ""}`}
      value={props.value}
      title={props.title}
      aria-label={props.label}
      disabled={props.disabled}
      onChange={(e) => {
        props.onChange((e.target as HTMLSelectElement).value as T);
        focus.release(e.target);
      }}
    >
      {props.groups.map((g) =>
        g.label === null ? (
          g.options.map((o) => (
            <option value={o.value} title={o.title}>
              {o.label}
            </option>
          ))
        ) : (
          <optgroup label={g.label}>
            {g.options.map((o) => (
              <option value={o.value} title={o.title}>
                {o.label}
              </option>
            ))}
          </optgroup>
        ),
      )}
    </select>
  );
}

/** A check box alone; with a label it is a labelled line of its own. */
export function CheckBox(props: { checked: boolean; onChange(checked: boolean): void; label?: string; disabled?: boolean }) {
  const focus = usePointerRelease();
  return (
    <input
      type="checkbox"
      checked={props.checked}
      aria-label={props.label}
      disabled={props.disabled}
      onPointerDown={focus.onPointerDown}
      onKeyDown={focus.onKeyDown}
      onChange={(e) => {
        props.onChange((e.target as HTMLInputElement).checked);
        focus.release(e.target);
      }}
    />
  );
}

export function Check(props: { label: ComponentChildren; checked: boolean; onChange(checked: boolean): void; title?: string }) {
  return (
    <label class="check" title={props.title}>
      <CheckBox checked={props.checked} onChange={props.onChange} />
      {props.label}
    </label>
  );
}

export function Hint({ children, title }: { children: ComponentChildren; title?: string }) {
  return (
    <div class="hint" title={title}>
      {children}
    </div>
  );
}

export interface SaveRowProps {
  /** "ramp" or "pattern". */
  what: string;
  /** The name it was loaded as, when it was loaded from a saved one: the field starts with it and keeps it. */
  loadedAs: string | null;
  /** The typed text as it will be kept. */
  keptName(typed: string): string;
  refusal(name: string): string | null;
  exists(name: string): boolean;
  /** The store's last write was refused by the storage. */
  notKept: boolean;
  onSave(name: string): void;
}

/** A name and "Save" (Enter saves too), with what the name would refuse or replace said under it. */
export function SaveRow(props: SaveRowProps) {
  const [typed, setTyped] = useState(props.loadedAs ?? "");
  useEffect(() => setTyped(props.loadedAs ?? ""), [props.loadedAs]);
  const name = props.keptName(typed);
  const view = saveRowView({
    what: props.what,
    name,
    loadedAs: props.loadedAs,
    refusal: props.refusal(name),
    exists: props.exists(name),
    notKept: props.notKept,
  });
  const save = () => {
    if (!view.canSave) return;
    const keep = props.loadedAs !== null;
    props.onSave(name);
    setTyped(keep ? name : "");
  };
  return (
    <div class="save-row">
      <div class="save-line">
        <input
          type="text"
          class="save-name"
          placeholder={`A name for this ${props.what}`}
          aria-label={`A name for this ${props.what}`}
          value={typed}
          onInput={(e) => setTyped((e.target as HTMLInputElement).value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              save();
            }
          }}
        />
        <button type="button" class="btn small" disabled={!view.canSave} title={view.title} onClick={save}>
          Save
        </button>
      </div>
      {view.refusal && <div class="save-note warn">{view.refusal}</div>}
      {view.note && <div class="save-note">{view.note}</div>}
      {view.notKept && <div class="save-note warn">{view.notKept}</div>}
    </div>
  );
}
