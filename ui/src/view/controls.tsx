// The shared controls of the panels, the options bar and the floating windows. Their edits reach
// the document through the settings edit, with merge and settle set so one gesture is one step.

import type { ComponentChildren } from "preact";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { createNumberEdit, type NumberFieldProps } from "../controls/number_field";
import { readNumber } from "../controls/number_text";
import { createSliderGesture, sliderChanged } from "../controls/slider_gesture";
import { nextActive, typeAhead, type TypeAhead } from "../controls/drop_down";
import { readPrefText, writePrefText } from "../client/prefs";

export interface SliderProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step?: number;
  def?: number;
  format?: (value: number) => string;
  parse?: (typed: number) => number;
  onChange(value: number, merge: boolean): void;
  title?: string;
  disabled?: boolean;
}

export function Slider(props: SliderProps) {
  const { label, value, min, max, def, title, disabled } = props;
  const gesture = useMemo(() => createSliderGesture(() => performance.now()), []);
  const [typing, setTyping] = useState<string | null>(null);
  // Set by Escape: the blur that follows drops the typed text.
  const dropped = useRef(false);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    const up = () => gesture.pointerUp();
    window.addEventListener("pointerup", up, true);
    window.addEventListener("pointercancel", up, true);
    return () => {
      window.removeEventListener("pointerup", up, true);
      window.removeEventListener("pointercancel", up, true);
    };
  }, [gesture]);

  const shown = props.format ? props.format(value) : String(Math.round(value * 100) / 100);
  const labelTitle = def === undefined ? title : title ? `${title}\nDouble-click to reset` : "Double-click to reset";

  function leaveValue(text: string): void {
    setTyping(null);
    // Leaving without typing is no edit.
    if (text === shown) return;
    const typed = readNumber(text);
    if (typed === null) return;
    const n = latest.current.parse ? latest.current.parse(typed) : typed;
    if (Number.isFinite(n)) latest.current.onChange(Math.min(max, Math.max(min, n)), false);
  }

  return (
    <div class={`slider${sliderChanged(value, def) ? " changed" : ""}`} title={title}>
      <span class="lbl" title={labelTitle} onDblClick={() => def !== undefined && props.onChange(def, false)}>
        {label}
      </span>
      <input
        type="range"
        min={min}
        max={max}
        step={props.step ?? 0.01}
        value={value}
        disabled={disabled}
        aria-label={label}
        onPointerDown={() => gesture.pointerDown()}
        onKeyUp={() => gesture.keyUpOrBlur()}
        onBlur={() => gesture.keyUpOrBlur()}
        onInput={(e) => latest.current.onChange(Number((e.target as HTMLInputElement).value), gesture.change())}
        onDblClick={() => def !== undefined && latest.current.onChange(def, gesture.resetMerges())}
      />
      <input
        class="val"
        value={typing ?? shown}
        disabled={disabled}
        aria-label={`${label} value`}
        onFocus={(e) => {
          setTyping(shown);
          (e.target as HTMLInputElement).select();
        }}
        onInput={(e) => setTyping((e.target as HTMLInputElement).value)}
        onBlur={(e) => {
          if (dropped.current) {
            dropped.current = false;
            setTyping(null);
          } else leaveValue((e.target as HTMLInputElement).value);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") (e.target as HTMLInputElement).blur();
          if (e.key === "Escape") {
            e.stopPropagation();
            dropped.current = true;
            (e.target as HTMLInputElement).blur();
          }
        }}
      />
    </div>
  );
}

export interface NumberFieldViewProps extends NumberFieldProps {
  title?: string;
  disabled?: boolean;
  /** The application's Undo and Redo, when enabled. */
  undo?: () => void;
  redo?: () => void;
}

export function NumberField(props: NumberFieldViewProps) {
  const latest = useRef(props);
  latest.current = props;
  const edit = useMemo(() => createNumberEdit(() => latest.current), []);
  const [, redraw] = useState(0);
  const refresh = () => redraw((n) => n + 1);
  const shownValue = useRef(props.value);
  if (shownValue.current !== props.value) {
    shownValue.current = props.value;
    edit.outsideValue();
  }

  function keyDown(e: KeyboardEvent): void {
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key.toLowerCase();
    if (ctrl && (key === "z" || key === "y")) {
      e.preventDefault();
      e.stopPropagation();
      if (key === "z" && !e.shiftKey && edit.holdsOwnEdit()) {
        edit.escape();
      } else {
        edit.escape();
        (e.target as HTMLInputElement).blur();
        if (key === "z" && !e.shiftKey) latest.current.undo?.();
        else latest.current.redo?.();
      }
      refresh();
      return;
    }
    if (e.key === "Enter") edit.enter();
    else if (e.key === "Escape") edit.escape();
    else if (e.key === "ArrowUp" || e.key === "ArrowDown") edit.arrow(e.key === "ArrowUp", e.shiftKey);
    else return;
    e.preventDefault();
    e.stopPropagation();
    refresh();
  }

  return (
    <input
      class="num"
      inputMode="decimal"
      value={edit.text()}
      title={props.title}
      disabled={props.disabled}
      onFocus={() => {
        edit.focus();
        refresh();
      }}
      onInput={(e) => {
        edit.type((e.target as HTMLInputElement).value);
        refresh();
      }}
      onBlur={() => {
        edit.blur();
        refresh();
      }}
      onKeyDown={keyDown}
    />
  );
}

export interface SegOption<T> {
  value: T;
  label: ComponentChildren;
  title?: string;
  disabled?: boolean;
}

export function Seg<T>({ value, options, onChange }: { value: T; options: SegOption<T>[]; onChange(value: T): void }) {
  return (
    <div class="seg" role="group">
      {options.map((o) => (
        <button
          type="button"
          class={o.value === value ? "on" : undefined}
          title={o.title}
          disabled={o.disabled}
          aria-pressed={o.value === value}
          onClick={() => onChange(o.value)}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

export function Row({ label, title, children }: { label: ComponentChildren; title?: string; children?: ComponentChildren }) {
  return (
    <div class="row" title={title}>
      <span class="lbl">{label}</span>
      <div class="grow">{children}</div>
    </div>
  );
}

export const panelKey = (title: string) => `kelvorin.panel.${title}`;

export function panelOpenAtStart(title: string, defaultOpen: boolean): boolean {
  const stored = readPrefText(panelKey(title));
  return stored === "1" ? true : stored === "0" ? false : defaultOpen;
}

export function CollapsiblePanel(props: {
  title: string;
  children?: ComponentChildren;
  extra?: ComponentChildren;
  defaultOpen?: boolean;
  forceOpen?: boolean;
}) {
  const { title, forceOpen = false } = props;
  const [open, setOpen] = useState(() => panelOpenAtStart(title, props.defaultOpen ?? true));
  const shown = open || forceOpen;
  const toggle = () => {
    writePrefText(panelKey(title), open ? "0" : "1");
    setOpen(!open);
  };
  return (
    <section class={`panel${shown ? "" : " closed"}`}>
      <div class="header" onClick={toggle}>
        <button type="button" class="panel-toggle" aria-expanded={shown} onClick={(e) => (e.stopPropagation(), toggle())}>
          <span class="caret">▾</span>
          {title}
        </button>
        {props.extra !== undefined && (
          <span class="extra" onClick={(e) => e.stopPropagation()}>
            {props.extra}
          </span>
        )}
      </div>
      {shown && <div class="body">{props.children}</div>}
    </section>
  );
}

export interface DropOption<T> {
  value: T;
  label: string;
  title?: string;
  colors?: number[];
  /** Why it can't be chosen now: shown dimmed with the reason as its title. */
  disabled?: string | null;
}

/**
 * A ramp's colours as a row of small blocks, each `cell` pixels wide unless a total width is
 * given; nothing for an empty ramp or palette.
 */
export function RampStrip({ colors, palette, cell = 10, width }: { colors: readonly number[]; palette: readonly string[]; cell?: number; width?: number }) {
  if (colors.length === 0 || palette.length === 0) return null;
  return (
    <span class="ramp-strip" style={{ width: `${width ?? cell * colors.length}px` }}>
      {colors.map((c) => (
        <span style={{ background: palette[c & 15] ?? "#000", flex: 1 }} />
      ))}
    </span>
  );
}

export function DropDown<T>(props: {
  value: T;
  options: DropOption<T>[];
  onChange(value: T): void;
  placeholder?: string;
  title?: string;
  className?: string;
  /** CSS colours of the 16 C64 colours, for the strips. */
  palette?: string[];
}) {
  const { value, options, title, palette = [] } = props;
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const search = useRef<TypeAhead>({ text: "", at: -Infinity });
  const chosenAt = options.findIndex((o) => o.value === value);
  const chosen = options[chosenAt];
  const label = chosen?.label ?? props.placeholder ?? "";

  useEffect(() => {
    if (!open) return;
    const press = (e: PointerEvent) => {
      const target = e.target as Node;
      if (!button.current?.contains(target) && !list.current?.contains(target)) setOpen(false);
    };
    window.addEventListener("pointerdown", press, true);
    return () => window.removeEventListener("pointerdown", press, true);
  }, [open]);

  useEffect(() => {
    if (!open || !list.current || !button.current) return;
    const place = () => {
      const b = button.current!.getBoundingClientRect();
      const l = list.current!;
      const width = Math.min(Math.max(b.width, l.scrollWidth), window.innerWidth - 16);
      const below = window.innerHeight - b.bottom - 8;
      const above = b.top - 8;
      const fits = l.scrollHeight <= below;
      l.style.width = `${width}px`;
      l.style.left = `${Math.max(8, Math.min(b.left, window.innerWidth - 8 - width))}px`;
      if (fits || below >= above) {
        l.style.top = `${b.bottom + 2}px`;
        l.style.maxHeight = `${below}px`;
        l.style.bottom = "";
      } else {
        l.style.top = "";
        l.style.bottom = `${window.innerHeight - b.top + 2}px`;
        l.style.maxHeight = `${above}px`;
      }
      l.style.visibility = "visible";
    };
    place();
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    return () => {
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
    };
  }, [open]);

  useEffect(() => {
    list.current?.querySelector(".rs-opt.hot")?.scrollIntoView({ block: "nearest" });
  }, [open, active]);

  function choose(at: number): void {
    const option = options[at];
    if (option?.disabled) return;
    setOpen(false);
    if (option) props.onChange(option.value);
  }

  function keyDown(e: KeyboardEvent): void {
    if (e.ctrlKey || e.metaKey) return;
    if (!open) {
      if (["ArrowDown", "ArrowUp", "Enter", " "].includes(e.key)) {
        setActive(Math.max(0, chosenAt));
        setOpen(true);
        e.preventDefault();
        e.stopPropagation();
      }
      return;
    }
    if (e.key === "Tab") {
      setOpen(false);
      return;
    }
    if ((e.key === "ArrowDown" || e.key === "ArrowUp") && e.altKey) setOpen(false);
    else if (e.key === "Enter" || e.key === " ") choose(active);
    else if (e.key === "Escape") {
      if (document.querySelector(".modal-back .modal") && !button.current?.closest(".modal")) return;
      setOpen(false);
      button.current?.focus();
    } else {
      const moved = nextActive(e.key, active, options.length);
      if (moved !== null) setActive(moved);
      else if (e.key.length === 1 && !e.altKey) {
        const found = typeAhead(search.current, e.key, performance.now(), active, options.map((o) => o.label));
        if (found !== null) setActive(found);
      } else return;
    }
    e.preventDefault();
    e.stopPropagation();
  }

  return (
    <>
      <button
        ref={button}
        type="button"
        role="combobox"
        aria-expanded={open}
        aria-label={chosen?.title ? `${label}: ${chosen.title}` : label}
        class={`pop-btn ramp-select${open ? " open" : ""}${props.className ? ` ${props.className}` : ""}`}
        title={[chosen ? [chosen.label, chosen.title].filter(Boolean).join(": ") : "", title].filter(Boolean).join("\n")}
        onClick={() => {
          setActive(Math.max(0, chosenAt));
          setOpen(!open);
        }}
        onKeyDown={keyDown}
      >
        <span class="label">{label}</span>
        {chosen?.colors && <RampStrip colors={chosen.colors} width={44} palette={palette} />}
        <span class="caret">▾</span>
      </button>
      {open && (
        <div ref={list} class="popover ramp-list" role="listbox" style={{ visibility: "hidden" }}>
          {options.map((o, at) => (
            <div
              role="option"
              aria-selected={at === chosenAt}
              aria-disabled={o.disabled ? "true" : undefined}
              class={`rs-opt${at === active ? " hot" : ""}${at === chosenAt ? " on" : ""}${o.disabled ? " off" : ""}`}
              title={o.disabled ?? o.title}
              onPointerEnter={() => setActive(at)}
              onClick={() => choose(at)}
            >
              <span class="label">{o.label}</span>
              {o.colors && <RampStrip colors={o.colors} width={Math.min(160, 10 * o.colors.length)} palette={palette} />}
            </div>
          ))}
        </div>
      )}
    </>
  );
}
