// What the side panels share: the roads to the engine, colour texts and swatches, grouped lists,
// check boxes, and the focus hygiene that hands keys back to the picture after a pointer change.

import type { ComponentChildren } from "preact";
import { useRef } from "preact/hooks";
import type { InterfaceStore } from "../client/interface_store";
import type { SendCommand } from "../client/command";
import type { RunInTurn } from "../client/turn";
import type { Rgb } from "../engine/settings";

export interface PanelDeps {
  store: InterfaceStore;
  send: SendCommand;
  inTurn: RunInTurn;
  /** Key names as the platform writes them. */
  adaptKeys(text: string): string;
  /** Opens a picture as the new source (keep) or as a new document. */
  openSource(keep: boolean): void;
}

export function rgbCss(rgb: Rgb | undefined): string {
  if (!rgb) return "#000";
  return `rgb(${Math.round(rgb[0])}, ${Math.round(rgb[1])}, ${Math.round(rgb[2])})`;
}

/** "#rrggbb" in lower case. */
export function rgbHex(rgb: Rgb): string {
  return `#${rgb.map((v) => Math.min(255, Math.max(0, Math.round(v))).toString(16).padStart(2, "0")).join("")}`;
}

export function colorName(names: readonly string[], index: number): string {
  return names[index] ?? String(index);
}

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
