// The top bar of the own frame: the brand, the document's name and, inside the shell, the window
// buttons, drawn as SVG since the system icon fonts are not there on every platform.

import type { ComponentChildren } from "preact";
import type { InterfaceStore } from "../client/interface_store";
import type { MainWindow } from "../client/main_window";
import { documentName } from "../client/window_title";
import type { ShellOps } from "./shell_ops";
import { useStore } from "./use_store";

const BRAND_SQUARES = ["#6c5eb5", "#9ae29b", "#b8c76f", "#6abfc6"];

function Glyph({ children }: { children: ComponentChildren }) {
  return (
    <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1">
      {children}
    </svg>
  );
}

function WindowButtons({ shell }: { shell: ShellOps }) {
  const run = (op: () => Promise<void>) => () => void op().catch(() => undefined);
  return (
    <div class="win-ctl">
      <button type="button" title="Minimize" aria-label="Minimize" onClick={run(shell.minimize)}>
        <Glyph>
          <path d="M0 5.5h10" />
        </Glyph>
      </button>
      <button type="button" title="Maximize" aria-label="Maximize" onClick={run(shell.toggleMaximize)}>
        <Glyph>
          <rect x="0.5" y="0.5" width="9" height="9" />
        </Glyph>
      </button>
      <button type="button" class="close" title="Close" aria-label="Close" onClick={run(shell.requestClose)}>
        <Glyph>
          <path d="M0.5 0.5l9 9M9.5 0.5l-9 9" />
        </Glyph>
      </button>
    </div>
  );
}

export function TitleBar({ store, win, shell, children }: { store: InterfaceStore; win: MainWindow; shell: ShellOps; children?: ComponentChildren }) {
  const name = useStore(store, (s) => documentName(s.doc));
  const dirty = useStore(store, (s) => s.doc?.dirty === true);
  const focused = useStore(win.state, (s) => s.focused);
  return (
    <div
      class={`menubar${shell.inShell && !focused ? " inactive" : ""}`}
      onPointerDown={(e) => {
        // Only the bar's own background moves the window, never its buttons and menus.
        if (shell.inShell && e.button === 0 && e.target === e.currentTarget) void shell.startDrag().catch(() => undefined);
      }}
    >
      <span class="brand">
        <span class="squares">
          {BRAND_SQUARES.map((c) => (
            <i style={{ background: c }} />
          ))}
        </span>
        Kelvorin
      </span>
      {children}
      <span class="doc-title" title={name ?? undefined}>
        {name ?? ""}
        {dirty && <span class="dot"> •</span>}
      </span>
      {shell.inShell && <WindowButtons shell={shell} />}
    </div>
  );
}
