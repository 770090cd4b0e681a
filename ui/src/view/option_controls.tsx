// The options bar's controls: separators, kept groups, steppers, check boxes, option pop-ups
// (placed by their button, movable by a grip) and the swatch picker built on them.

import type { ComponentChildren } from "preact";
import { createPortal } from "preact/compat";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { inkOn } from "../panels/color_text";
import { modalOpen } from "./modal";
import { movedPlace, placePopup } from "./popup_place";

/** After a click with the pointer (not a key), the control gives up the focus, so keys reach the shortcuts. */
export function blurAfterPointer(e: MouseEvent): void {
  const target = e.currentTarget as HTMLElement | null;
  if (target && e.detail > 0) target.blur();
}

export function Separator() {
  return <span class="opt-sep" aria-hidden="true" />;
}

export function Keep({ children, title }: { children: ComponentChildren; title?: string }) {
  return (
    <span class="opt-keep" title={title}>
      {children}
    </span>
  );
}

export function Check(props: { label: string; title?: string; value: boolean; disabled?: string | null; onChange(on: boolean): void }) {
  const disabled = !!props.disabled;
  return (
    <label class={`check${disabled ? " disabled" : ""}`} title={props.disabled ? props.disabled : props.title}>
      <input
        type="checkbox"
        checked={props.value}
        disabled={disabled}
        onChange={(e) => props.onChange((e.target as HTMLInputElement).checked)}
        onClick={blurAfterPointer}
      />
      {props.label}
    </label>
  );
}

/** A whole number held to min..max (wrapped for a cyclic stepper); a non-number becomes the minimum. */
export function stepperValue(typed: string | number, min: number, max: number, cyclic = false): number {
  const n = typeof typed === "number" ? typed : Number(String(typed).trim() === "" ? NaN : typed);
  if (!Number.isFinite(n)) return min;
  const v = Math.round(n);
  if (!cyclic) return Math.min(max, Math.max(min, v));
  const span = max - min + 1;
  return min + ((((v - min) % span) + span) % span);
}

export function Stepper(props: {
  value: number;
  min: number;
  max: number;
  title?: string;
  cyclic?: boolean;
  /** The value one step up (+1) or down (−1); one by default. */
  step?: (value: number, direction: 1 | -1) => number;
  onChange(value: number): void;
  disabled?: boolean;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  const { min, max, cyclic } = props;
  const set = (v: number) => {
    setDraft(null);
    const next = stepperValue(v, min, max, cyclic);
    if (next !== props.value) props.onChange(next);
  };
  const step = (d: 1 | -1) => set(props.step ? props.step(props.value, d) : props.value + d);
  return (
    <span class="stepper" title={props.title}>
      <button type="button" disabled={props.disabled} aria-label="Less" onClick={(e) => (step(-1), blurAfterPointer(e))}>
        −
      </button>
      <input
        value={draft ?? String(props.value)}
        inputMode="numeric"
        disabled={props.disabled}
        onInput={(e) => setDraft((e.target as HTMLInputElement).value)}
        onBlur={() => draft !== null && set(stepperValue(draft, min, max, cyclic))}
        onKeyDown={(e) => {
          if (e.key === "Enter") (e.target as HTMLInputElement).blur();
          else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
            e.preventDefault();
            step(e.key === "ArrowUp" ? 1 : -1);
          } else if (e.key === "Escape") {
            setDraft(null);
            (e.target as HTMLInputElement).blur();
          } else return;
          e.stopPropagation();
        }}
      />
      <button type="button" disabled={props.disabled} aria-label="More" onClick={(e) => (step(1), blurAfterPointer(e))}>
        +
      </button>
    </span>
  );
}

const CONTROLS = "button, input, select, textarea, canvas, label, a, [contenteditable], [tabindex]";
const MOVE_AFTER = 4;

/** An option pop-up: a button that opens a panel on the page's body, placed by the button. */
export function Popup(props: {
  label: ComponentChildren;
  title: string;
  width?: number;
  className?: string;
  children: (close: () => void) => ComponentChildren;
}) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const moved = useRef<{ left: number; top: number } | null>(null);
  const [moving, setMoving] = useState(false);
  const width = props.width ?? 320;
  const close = () => {
    moved.current = null;
    setOpen(false);
  };

  const place = () => {
    const b = button.current;
    const p = panel.current;
    if (!b || !p) return;
    const size: [number, number] = [window.innerWidth, window.innerHeight];
    if (moved.current) {
      const at = movedPlace(moved.current.left, moved.current.top, p.offsetWidth, size);
      Object.assign(p.style, { left: `${at.left}px`, top: `${at.top}px`, bottom: "", maxHeight: `${at.maxHeight}px` });
      return;
    }
    const r = b.getBoundingClientRect();
    const at = placePopup([r.left, r.top, r.right, r.bottom], width, p.scrollHeight, size);
    Object.assign(p.style, {
      width: `${at.width}px`,
      left: `${at.left}px`,
      top: at.top === null ? "" : `${at.top}px`,
      bottom: at.bottom === null ? "" : `${at.bottom}px`,
      maxHeight: `${at.maxHeight}px`,
    });
  };

  useLayoutEffect(() => {
    if (!open) return undefined;
    place();
    const sizes = new ResizeObserver(() => place());
    const children = new MutationObserver(() => place());
    if (panel.current) {
      sizes.observe(panel.current);
      children.observe(panel.current, { childList: true, subtree: true });
    }
    window.addEventListener("resize", place);
    window.addEventListener("kelvorin-optrows", place);
    const press = (e: MouseEvent) => {
      const t = e.target as Element;
      if (panel.current?.contains(t) || button.current?.contains(t)) return;
      // Pop-ups opened from inside this one belong to it.
      if (t.closest?.(".popover, .ramp-list")) return;
      close();
    };
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || modalOpen()) return;
      if (document.querySelectorAll(".popover").length > 1) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close();
    };
    window.addEventListener("mousedown", press, true);
    window.addEventListener("keydown", key, true);
    return () => {
      sizes.disconnect();
      children.disconnect();
      window.removeEventListener("resize", place);
      window.removeEventListener("kelvorin-optrows", place);
      window.removeEventListener("mousedown", press, true);
      window.removeEventListener("keydown", key, true);
    };
  }, [open]);

  const dragFrom = (e: PointerEvent) => {
    const p = panel.current;
    if (!p || e.button !== 0) return;
    const onGrip = (e.target as Element).closest(".pop-grip");
    if (!onGrip && (e.target as Element).closest(CONTROLS)) return;
    const start = [e.clientX, e.clientY];
    const r = p.getBoundingClientRect();
    let going = false;
    const follow = (m: PointerEvent) => {
      if (!going && Math.hypot(m.clientX - start[0]!, m.clientY - start[1]!) < MOVE_AFTER) return;
      going = true;
      setMoving(true);
      moved.current = { left: r.left + m.clientX - start[0]!, top: r.top + m.clientY - start[1]! };
      place();
    };
    const stop = () => {
      setMoving(false);
      window.removeEventListener("pointermove", follow);
      window.removeEventListener("pointerup", stop);
    };
    window.addEventListener("pointermove", follow);
    window.addEventListener("pointerup", stop);
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        class={`pop-btn${open ? " open" : ""}${props.className ? ` ${props.className}` : ""}`}
        title={props.title}
        aria-expanded={open}
        onClick={(e) => {
          if (open) close();
          else setOpen(true);
          blurAfterPointer(e);
        }}
      >
        {props.label}
        <span class="caret">▾</span>
      </button>
      {open &&
        createPortal(
          <div ref={panel} class={`popover${moving ? " moving" : ""}`} role="dialog" style={{ width: `${width}px` }} onPointerDown={dragFrom}>
            <div class="pop-grip" title="Drag to move" />
            {props.children(close)}
          </div>,
          document.body,
        )}
    </>
  );
}

export interface SwatchPickerProps {
  value: number | null;
  /** The 16 colours of the rendered palette. */
  palette: readonly [number, number, number][];
  names: readonly string[];
  title: string;
  heading?: string;
  /** The colour shown for an automatic value. */
  auto?: number | null;
  /** The text for no colour, offering a button that chooses none. */
  none?: string;
  /** The button's text in place of the colour's number and name. */
  text?: string;
  allowReset?: boolean;
  /** Why a colour can't be chosen, or null. */
  refuse?: (c: number) => string | null;
  onChange(value: number | null): void;
}

const css = (rgb: readonly number[] | undefined) => (rgb ? `rgb(${rgb[0]}, ${rgb[1]}, ${rgb[2]})` : "transparent");

export function SwatchPicker(props: SwatchPickerProps) {
  const { value, palette, names } = props;
  const shown = value ?? props.auto ?? null;
  const name = props.text ?? (value !== null ? `${value} ${names[value] ?? ""}`.trim() : (props.none ?? "–"));
  return (
    <Popup
      className="swatch-pick"
      width={292}
      title={props.title}
      label={
        <>
          <span class="sw-chip" style={shown === null ? undefined : { background: css(palette[shown]) }} />
          <span class="sw-name">{name}</span>
        </>
      }
    >
      {(close) => (
        <>
          {props.heading && <h3>{props.heading}</h3>}
          <div class="swatches16">
            {Array.from({ length: 16 }, (_, c) => {
              const why = props.refuse?.(c) ?? null;
              const label = `${c} ${names[c] ?? ""}`.trim();
              return (
                <button
                  type="button"
                  class={`${c === value ? "on" : ""}${why ? " off" : ""}`.trim() || undefined}
                  style={{ background: css(palette[c]), color: inkOn(palette[c] as [number, number, number]) }}
                  title={why ? `${label}: ${why}` : label}
                  disabled={!!why}
                  onClick={() => {
                    props.onChange(c);
                    close();
                  }}
                />
              );
            })}
          </div>
          {props.none !== undefined && (
            <button
              type="button"
              class="btn small"
              disabled={value === null && !props.allowReset}
              onClick={() => {
                props.onChange(null);
                close();
              }}
            >
              {props.none}
            </button>
          )}
        </>
      )}
    </Popup>
  );
}
