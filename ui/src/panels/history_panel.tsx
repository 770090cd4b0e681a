// The "History" panel: the document's undo history, any step of which a click goes back or
// forward to.

import { useLayoutEffect, useRef } from "preact/hooks";
import { CollapsiblePanel } from "../view/controls";
import { useStore } from "../view/use_store";
import type { PanelDeps } from "./panel_deps";

/** How far a list must scroll to show a button with the least movement; 0 when it shows already. */
export function scrollToShow(list: { top: number; height: number }, button: { top: number; height: number }): number {
  if (button.top < list.top) return button.top - list.top;
  const below = button.top + button.height - (list.top + list.height);
  return below > 0 ? below : 0;
}

export function HistoryPanel({ deps }: { deps: PanelDeps }) {
  const { store } = deps;
  const history = useStore(store, (s) => s.doc?.history);
  const list = useRef<HTMLDivElement>(null);
  const done = history ? history.filter((h) => h.done).length : 0;

  useLayoutEffect(() => {
    const box = list.current;
    const current = box?.querySelector<HTMLElement>(".current");
    if (!box || !current) return;
    const a = box.getBoundingClientRect();
    const b = current.getBoundingClientRect();
    box.scrollTop += scrollToShow({ top: a.top, height: box.clientHeight }, { top: b.top, height: b.height });
  }, [history, done]);

  if (!history) return null;
  const goto = (to: number) => void store.apply("goto", { done: to });
  return (
    <CollapsiblePanel title="History">
      <div class="history" ref={list}>
        <button type="button" class={done === 0 ? "current" : undefined} onClick={() => goto(0)}>
          Start
        </button>
        {history.map((entry, i) => (
          <button
            type="button"
            class={!entry.done ? "undone" : i + 1 === done ? "current" : undefined}
            title={entry.label}
            onClick={() => goto(i + 1)}
          >
            {entry.label}
          </button>
        ))}
      </div>
    </CollapsiblePanel>
  );
}
