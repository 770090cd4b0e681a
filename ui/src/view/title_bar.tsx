// The top bar of the own frame: the brand, the menus, the document's name and, in a window without
// the system's frame, the window buttons. The buttons use the system's icon font where it is
// installed, else the same marks drawn as SVG.

import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";
import type { InterfaceStore } from "../client/interface_store";
import type { MainWindow } from "../client/main_window";
import { documentName } from "../client/window_title";
import type { ShellOps } from "../platform/shell_ops";
import { useStore } from "./use_store";

/** The palette's colours 2, 5, 6 and 7; grey before a picture is rendered. */
const BRAND_COLORS = [2, 5, 6, 7];
const BRAND_GREY = "#888";

const ICON_FONT = "Segoe Fluent Icons";
const ICON_FONT_OLD = "Segoe MDL2 Assets";

/** Whether the icon font draws the glyphs: a missing font falls back to the generic one alike. */
function iconFontThere(): boolean {
  try {
    const g = document.createElement("canvas").getContext("2d");
    if (!g) return false;
    const width = (font: string) => {
      g.font = `16px ${font}`;
      return g.measureText("\ue921\ue8bb").width;
    };
    return [ICON_FONT, ICON_FONT_OLD].some((f) =>
      ["serif", "monospace"].some((generic) => width(`"${f}", ${generic}`) !== width(generic)),
    );
  } catch {
    return false;
  }
}

/** Whether the window has no frame of its own: inside the shell, or in a browser with `winctl`. */
export function ownFrame(shell: ShellOps, search: string = location.search): boolean {
  return shell.inShell || new URLSearchParams(search).has("winctl");
}

function Glyph({ children }: { children: ComponentChildren }) {
  return (
    <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1">
      {children}
    </svg>
  );
}

const MARKS = {
  minimize: <path d="M0 5.5h10" />,
  maximize: <rect x="0.5" y="0.5" width="9" height="9" />,
  restore: (
    <>
      <rect x="0.5" y="2.5" width="7" height="7" />
      <path d="M2.5 2.5v-2h7v7h-2" />
    </>
  ),
  close: <path d="M0.5 0.5l9 9M9.5 0.5l-9 9" />,
};
const GLYPHS = { minimize: "\ue921", maximize: "\ue922", restore: "\ue923", close: "\ue8bb" };

export function WindowButtons({ shell, onClose, closeMenus }: { shell: ShellOps; onClose(): void; closeMenus(): void }) {
  const [maximized, setMaximized] = useState(false);
  const [font] = useState(iconFontThere);
  useEffect(() => {
    // The window opens unmaximised; maximising or restoring it resizes it.
    const read = () => void shell.isMaximized().then(setMaximized, () => undefined);
    return shell.onResized(read);
  }, [shell]);
  const mark = (which: keyof typeof MARKS) => (font ? <span class="glyph" aria-hidden="true">{GLYPHS[which]}</span> : <Glyph>{MARKS[which]}</Glyph>);
  const button = (cls: string, label: string, which: keyof typeof MARKS, run: () => void) => (
    <button
      type="button"
      class={cls}
      title={label}
      aria-label={label}
      tabIndex={-1}
      onMouseDown={(e) => e.preventDefault()}
      onPointerDown={closeMenus}
      onClick={run}
    >
      {mark(which)}
    </button>
  );
  const quiet = (op: () => Promise<void>) => () => void op().catch(() => undefined);
  return (
    <div class="win-ctl">
      {button("", "Minimize", "minimize", quiet(shell.minimize))}
      {maximized
        ? button("", "Restore Down", "restore", quiet(shell.toggleMaximize))
        : button("", "Maximize", "maximize", quiet(shell.toggleMaximize))}
      {button("close", "Close", "close", onClose)}
    </div>
  );
}

export interface TitleBarProps {
  store: InterfaceStore;
  win: MainWindow;
  shell: ShellOps;
  children?: ComponentChildren;
  /** The window buttons' Close: the File menu's Exit. */
  onClose?: () => void;
  closeMenus?: () => void;
}

export function TitleBar({ store, win, shell, children, onClose, closeMenus }: TitleBarProps) {
  const name = useStore(store, (s) => documentName(s.doc));
  const path = useStore(store, (s) => s.doc?.path ?? null);
  const dirty = useStore(store, (s) => s.doc?.dirty === true);
  const palette = useStore(store, (s) => s.pic?.palette ?? null);
  const focused = useStore(win.state, (s) => s.focused);
  const framed = ownFrame(shell);
  const squares = BRAND_COLORS.map((i) => {
    const c = palette?.[i];
    return c ? `rgb(${c[0]}, ${c[1]}, ${c[2]})` : BRAND_GREY;
  });
  return (
    <div
      class={`menubar${framed && !focused ? " inactive" : ""}`}
      onPointerDown={(e) => {
        // Only the bar's own background moves the window, never its buttons and menus.
        if (shell.inShell && e.button === 0 && e.target === e.currentTarget) void shell.startDrag().catch(() => undefined);
      }}
    >
      <span class="brand">
        <span class="squares">
          {squares.map((c) => (
            <i style={{ background: c }} />
          ))}
        </span>
        Kelvorin
      </span>
      {children}
      <span class="doc-title" title={path ?? name ?? undefined}>
        {name ?? ""}
        {dirty && (
          <span class="dot" title="Unsaved changes">
            {" •"}
          </span>
        )}
      </span>
      {framed && (
        <WindowButtons
          shell={shell}
          onClose={onClose ?? (() => void shell.requestClose().catch(() => undefined))}
          closeMenus={closeMenus ?? (() => undefined)}
        />
      )}
    </div>
  );
}
