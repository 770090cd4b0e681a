// The update notice over the canvas: its text, for a newer version the download and what's-new
// buttons, and the close button. Its box is published so that the floating panels keep clear of it.

import { useLayoutEffect, useRef } from "preact/hooks";
import type { Updates } from "../client/update";
import type { FloatingPanels } from "../preview/floating";
import { useStore } from "./use_store";

export function UpdateNotice({ updates, panels }: { updates: Updates; panels: FloatingPanels }) {
  const notice = useStore(updates.notices, (s) => s.notice);
  const el = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const box = el.current;
    if (!box) return;
    const area = box.parentElement?.getBoundingClientRect();
    const r = box.getBoundingClientRect();
    panels.set({ notice: { left: r.left - (area?.left ?? 0), top: r.top - (area?.top ?? 0), w: r.width, h: r.height } });
    return () => panels.set({ notice: null });
  }, [notice, panels]);

  if (!notice) return null;
  const newer = notice.newer;
  return (
    <div ref={el} class={`update-notice${newer ? " newer" : ""}`} role="status" onPointerDown={(e) => e.stopPropagation()}>
      <span class="text">{notice.text}</span>
      {newer && (
        <span class="acts">
          <button type="button" class="btn small primary" onClick={() => void updates.openFromNotice("download")}>
            Download page
          </button>
          {newer.whatsNew && (
            <button type="button" class="btn small" onClick={() => void updates.openFromNotice("whatsNew")}>
              What's new
            </button>
          )}
        </span>
      )}
      <button type="button" class="close icon-btn" title="Dismiss" aria-label="Dismiss" onClick={() => updates.dismiss()}>
        ×
      </button>
    </div>
  );
}
