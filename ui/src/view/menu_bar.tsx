// The menu bar's six menus: opened by a press on a title, F10, a lone Alt on Windows or Alt and a
// menu's initial; walked with the arrows; each row an action of the table.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { Action, Menu, MenuEntry, Submenu } from "../actions/action";
import { actionEnabled, isAction, isSubmenu, itemsOf, shownLabel, submenuEnabled, submenuEnterable } from "../actions/action";
import "./menu_bar.css";

export interface MenuBarProps {
  menus: readonly Menu[];
  mac: boolean;
  windows: boolean;
  showKeys(text: string): string;
  modalOpen(): boolean;
  /** Hears every change that may change what the rows show; gives the function that stops. */
  watch(changed: () => void): () => void;
  /** Set by the bar so that the window buttons can close the menus. */
  closer?: { close: () => void };
}

const LRM = "\u200e";
const OPEN_SUB_MS = 120;
const SWITCH_SUB_MS = 300;

function selectable(entry: MenuEntry): boolean {
  if (isAction(entry)) return actionEnabled(entry);
  if (isSubmenu(entry)) return submenuEnterable(entry);
  return false;
}

function step(entries: readonly MenuEntry[], from: number, dir: 1 | -1): number {
  const n = entries.length;
  for (let k = 1; k <= n; k++) {
    const i = (((from + dir * k) % n) + n) % n;
    if (selectable(entries[i]!)) return i;
  }
  return -1;
}

function radioText(sub: Submenu): string | null {
  if (!sub.radio) return null;
  const on = itemsOf(sub).find((e) => isAction(e) && e.checked?.()) as Action | undefined;
  return on ? shownLabel(on) : null;
}

interface RowProps {
  entry: MenuEntry;
  active: boolean;
  props: MenuBarProps;
  onHover(): void;
  onChoose(): void;
  rowRef?: (el: HTMLDivElement | null) => void;
}

function Row({ entry, active, props, onHover, onChoose, rowRef }: RowProps) {
  const ref = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (active) ref.current?.focus({ preventScroll: true });
  }, [active]);
  const setRef = (el: HTMLDivElement | null) => {
    ref.current = el;
    rowRef?.(el);
  };
  if (entry === "-") return <div class="menu-sep" role="separator" />;
  if (isSubmenu(entry)) {
    const on = submenuEnabled(entry);
    const tip = on ? (entry.why?.() ?? undefined) : (itemsOf(entry).length === 0 ? entry.empty : (entry.why?.() ?? entry.empty));
    const right = radioText(entry);
    return (
      <div
        ref={setRef}
        class={`menu-row sub${on ? "" : " disabled"}${active ? " active" : ""}`}
        role="menuitem"
        aria-haspopup="menu"
        aria-disabled={!on}
        tabIndex={-1}
        title={tip ? props.showKeys(tip) : undefined}
        onPointerEnter={onHover}
        onClick={() => on && onChoose()}
      >
        <span class="check" />
        <span class="label">{entry.label}</span>
        {right && <span class="radio-now">{right}</span>}
        <span class="arrow">▸</span>
      </div>
    );
  }
  const action = entry as Action;
  const on = actionEnabled(action);
  const keys = (props.mac && action.macKeys) || action.keys;
  const tip = action.why?.();
  return (
    <div
      ref={setRef}
      class={`menu-row${on ? "" : " disabled"}${active ? " active" : ""}`}
      role={action.checked ? "menuitemcheckbox" : "menuitem"}
      aria-checked={action.checked ? action.checked() : undefined}
      aria-disabled={!on}
      data-action={action.id}
      tabIndex={-1}
      title={tip ? props.showKeys(tip) : undefined}
      onPointerEnter={onHover}
      onClick={() => on && onChoose()}
    >
      <span class="check">{action.checked?.() ? "✓" : ""}</span>
      <span class="label">{shownLabel(action)}</span>
      {action.note && <span class="note">{`${LRM}${action.note}${LRM}`}</span>}
      {keys && <span class="keys">{props.showKeys(keys)}</span>}
    </div>
  );
}

/** Places a submenu beside its row: right, else left, else below or above, inside the window. */
function placeSub(row: DOMRect, w: number, h: number, vw: number, vh: number): { left: number; top: number; maxHeight?: number } {
  const margin = 4;
  const top = Math.max(margin, Math.min(row.top - 5, vh - margin - h));
  if (row.right + 3 + w <= vw - margin) return { left: row.right + 3, top };
  if (row.left - 3 - w >= margin) return { left: row.left - 3 - w, top };
  const left = Math.max(margin, Math.min(row.left, vw - margin - w));
  const below = vh - margin - row.bottom;
  const above = row.top - margin;
  return below >= above ? { left, top: row.bottom, maxHeight: below } : { left, top: Math.max(margin, row.top - h), maxHeight: above };
}

function SubList({ sub, anchor, active, props, onHover, onChoose }: {
  sub: Submenu;
  anchor: HTMLElement | null;
  active: number;
  props: MenuBarProps;
  onHover(i: number): void;
  onChoose(i: number): void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number; maxHeight?: number } | null>(null);
  useLayoutEffect(() => {
    if (!anchor || !ref.current) return;
    const r = ref.current.getBoundingClientRect();
    setPlace(placeSub(anchor.getBoundingClientRect(), r.width, r.height, window.innerWidth, window.innerHeight));
  }, [anchor, sub]);
  const items = itemsOf(sub);
  return (
    <div
      ref={ref}
      class="menu-drop sub-drop"
      role="menu"
      aria-label={sub.label}
      style={place ? { left: `${place.left}px`, top: `${place.top}px`, maxHeight: place.maxHeight ? `${place.maxHeight}px` : undefined } : { visibility: "hidden", left: 0, top: 0 }}
    >
      {items.map((e, i) => (
        <Row entry={e} active={i === active} props={props} onHover={() => onHover(i)} onChoose={() => onChoose(i)} />
      ))}
    </div>
  );
}

export function MenuBar(props: MenuBarProps) {
  const { menus } = props;
  const [open, setOpen] = useState<number | null>(null);
  const [active, setActive] = useState(-1);
  const [sub, setSub] = useState<{ at: number; active: number } | null>(null);
  const [, setTick] = useState(0);
  const redraw = () => setTick((t) => t + 1);
  const titles = useRef<(HTMLButtonElement | null)[]>([]);
  const rows = useRef<(HTMLDivElement | null)[]>([]);
  const bar = useRef<HTMLDivElement>(null);
  const before = useRef<HTMLElement | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const state = useRef({ open, active, sub });
  state.current = { open, active, sub };

  const entries = open === null ? [] : menus[open]!.entries;
  const subMenu = sub && isSubmenu(entries[sub.at] ?? "-") ? (entries[sub.at] as Submenu) : null;

  const clearTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  const remember = () => {
    const at = document.activeElement as HTMLElement | null;
    if (!bar.current?.contains(at)) before.current = at;
  };

  const giveBack = () => {
    const el = before.current;
    before.current = null;
    if (el && el.isConnected && el !== document.body) el.focus({ preventScroll: true });
    else (document.activeElement as HTMLElement | null)?.blur?.();
  };

  const close = (restore = true) => {
    clearTimer();
    setOpen(null);
    setActive(-1);
    setSub(null);
    if (restore) giveBack();
  };
  if (props.closer) props.closer.close = () => state.current.open !== null && close();

  const openMenu = (i: number, focusFirst: boolean) => {
    remember();
    clearTimer();
    setOpen(i);
    setSub(null);
    setActive(focusFirst ? step(menus[i]!.entries, -1, 1) : -1);
  };

  const choose = (entry: MenuEntry, at: number, inSub: boolean) => {
    if (isSubmenu(entry)) {
      if (!inSub && submenuEnterable(entry)) {
        setActive(at);
        setSub({ at, active: step(itemsOf(entry), -1, 1) });
      }
      return;
    }
    if (!isAction(entry) || !actionEnabled(entry)) return;
    close();
    void Promise.resolve(entry.run()).catch(() => undefined);
  };

  // While a menu is open its rows follow the stores.
  useEffect(() => (open === null ? undefined : props.watch(redraw)), [open]);

  // Presses outside the bar close it.
  useEffect(() => {
    if (open === null) return;
    const down = (e: PointerEvent) => {
      const t = e.target as Node;
      if (!bar.current?.contains(t)) close(false);
    };
    window.addEventListener("pointerdown", down, true);
    return () => window.removeEventListener("pointerdown", down, true);
  }, [open]);

  // Keys, before any element sees them.
  useEffect(() => {
    let loneAlt = false;
    const stop = (e: Event) => {
      e.preventDefault();
      e.stopImmediatePropagation();
    };
    const toggleBar = () => {
      const { open: o } = state.current;
      if (o !== null || bar.current?.contains(document.activeElement)) close();
      else {
        remember();
        titles.current[0]?.focus({ preventScroll: true });
      }
    };
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Alt") loneAlt = false;
      else if (!e.repeat && !e.ctrlKey && !e.shiftKey && !e.metaKey) loneAlt = true;
      const plain = !e.ctrlKey && !e.altKey && !e.shiftKey && !e.metaKey;
      if (e.key === "F10" && plain) {
        stop(e);
        toggleBar();
        return;
      }
      if (e.altKey && !e.ctrlKey && !e.shiftKey && !e.metaKey && !e.repeat && /^Key[A-Z]$/.test(e.code) && !props.modalOpen()) {
        const letter = e.code.slice(3);
        const i = menus.findIndex((m) => m.name[0]!.toUpperCase() === letter);
        if (i >= 0) {
          stop(e);
          openMenu(i, true);
          return;
        }
      }
      const { open: o, active: a, sub: s } = state.current;
      const titleAt = titles.current.findIndex((t) => t !== null && t === document.activeElement);
      if (o === null) {
        if (titleAt < 0) return;
        if (e.key === "ArrowDown" || e.key === "Enter" || e.key === " ") {
          stop(e);
          openMenu(titleAt, true);
        } else if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
          stop(e);
          const n = menus.length;
          titles.current[(titleAt + (e.key === "ArrowRight" ? 1 : n - 1)) % n]?.focus({ preventScroll: true });
        } else if (e.key === "Escape") {
          stop(e);
          giveBack();
        }
        return;
      }
      if (["Shift", "Control", "Alt", "Meta", "AltGraph"].includes(e.key)) return;
      const list = menus[o]!.entries;
      const subList = s && isSubmenu(list[s.at] ?? "-") ? itemsOf(list[s.at] as Submenu) : null;
      const n = menus.length;
      switch (e.key) {
        case "ArrowDown":
        case "ArrowUp": {
          stop(e);
          const dir = e.key === "ArrowDown" ? 1 : -1;
          if (s && subList) setSub({ at: s.at, active: step(subList, s.active, dir) });
          else setActive(step(list, a, dir));
          return;
        }
        case "ArrowRight": {
          stop(e);
          const here = list[a];
          if (!s && here && isSubmenu(here) && submenuEnterable(here)) setSub({ at: a, active: step(itemsOf(here), -1, 1) });
          else openMenu((o + 1) % n, true);
          return;
        }
        case "ArrowLeft":
          stop(e);
          if (s) setSub(null);
          else openMenu((o + n - 1) % n, true);
          return;
        case "Escape":
          stop(e);
          if (s) setSub(null);
          else close();
          return;
        case "Enter":
        case " ": {
          stop(e);
          if (s && subList) {
            const entry = subList[s.active];
            if (entry) choose(entry, s.active, true);
          } else {
            const entry = list[a];
            if (entry) choose(entry, a, false);
          }
          return;
        }
        default:
          close();
      }
    };
    const up = (e: KeyboardEvent) => {
      if (e.key !== "Alt") return;
      const lone = loneAlt;
      loneAlt = false;
      if (!props.windows || !lone || props.modalOpen()) return;
      stop(e);
      toggleBar();
    };
    const cancelAlt = () => void (loneAlt = false);
    window.addEventListener("keydown", key, true);
    window.addEventListener("keyup", up, true);
    window.addEventListener("pointerdown", cancelAlt, true);
    window.addEventListener("wheel", cancelAlt, true);
    return () => {
      window.removeEventListener("keydown", key, true);
      window.removeEventListener("keyup", up, true);
      window.removeEventListener("pointerdown", cancelAlt, true);
      window.removeEventListener("wheel", cancelAlt, true);
    };
  }, [menus]);

  const hoverRow = (i: number) => {
    const entry = entries[i];
    clearTimer();
    setActive(i);
    if (entry && isSubmenu(entry)) {
      if (sub?.at === i) return;
      const wait = sub ? SWITCH_SUB_MS : OPEN_SUB_MS;
      timer.current = setTimeout(() => {
        timer.current = null;
        if (submenuEnabled(entry)) setSub({ at: i, active: -1 });
      }, wait);
    } else if (sub) {
      timer.current = setTimeout(() => {
        timer.current = null;
        setSub(null);
      }, SWITCH_SUB_MS);
    }
  };

  return (
    <div class="menus" ref={bar} role="menubar">
      {menus.map((m, i) => (
        <div class="menu-top">
          <button
            type="button"
            ref={(el) => void (titles.current[i] = el)}
            class={`menu-title${open === i ? " open" : ""}`}
            aria-haspopup="menu"
            aria-expanded={open === i}
            tabIndex={-1}
            onPointerDown={(e) => {
              if (e.button !== 0) return;
              e.preventDefault();
              if (open === i) close();
              else openMenu(i, false);
            }}
            onPointerEnter={() => open !== null && open !== i && openMenu(i, false)}
          >
            {m.name}
          </button>
          {open === i && (
            <div class="menu-drop" role="menu" aria-label={m.name}>
              {entries.map((e, k) => (
                <Row
                  entry={e}
                  active={k === active && !(sub && sub.active >= 0)}
                  props={props}
                  rowRef={(el) => void (rows.current[k] = el)}
                  onHover={() => hoverRow(k)}
                  onChoose={() => choose(e, k, false)}
                />
              ))}
            </div>
          )}
        </div>
      ))}
      {subMenu && sub && (
        <SubList
          sub={subMenu}
          anchor={rows.current[sub.at] ?? null}
          active={sub.active}
          props={props}
          onHover={(k) => {
            clearTimer();
            setActive(sub.at);
            setSub({ at: sub.at, active: k });
          }}
          onChoose={(k) => {
            const entry = itemsOf(subMenu)[k];
            if (entry) choose(entry, k, true);
          }}
        />
      )}
    </div>
  );
}
