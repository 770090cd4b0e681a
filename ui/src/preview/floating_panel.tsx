// A floating panel over the canvas area, anchored to its left or right edge: dragged by its title
// bar, brought to the front by a press, its box kept in the shared store while it is open.

import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { useStore } from "../view/use_store";
import { clampPlace, panelMaxHeight, setBox, type FloatingPanels } from "./floating";

export interface FloatingPanelProps {
  id: string;
  panels: FloatingPanels;
  anchor: "left" | "right";
  className: string;
  label: string;
  /** Classes of the title bar beside its own. */
  titleClass?: string;
  /** The stored place, and where a drag stores a new one. */
  x: number;
  y: number;
  place(x: number, y: number): void;
  title: ComponentChildren;
  children: ComponentChildren;
}

function areaOf(el: HTMLElement | null): { w: number; h: number } {
  const area = el?.parentElement;
  return { w: area?.clientWidth ?? 0, h: area?.clientHeight ?? 0 };
}

export function FloatingPanel(props: FloatingPanelProps) {
  const { id, panels, anchor } = props;
  const ref = useRef<HTMLDivElement>(null);
  const front = useStore(panels, (s) => s.front === id);
  const [dragged, setDragged] = useState<{ x: number; y: number } | null>(null);
  const drag = useRef<{ px: number; py: number; x: number; y: number; last: { x: number; y: number } } | null>(null);
  const [, remeasure] = useState(0);
  const area = areaOf(ref.current);
  const width = ref.current?.offsetWidth ?? 0;
  const shown = clampPlace(dragged?.x ?? props.x, dragged?.y ?? props.y, width, area);

  useEffect(() => {
    const el = ref.current;
    if (!el) return undefined;
    const measure = () => {
      const a = el.parentElement!.getBoundingClientRect();
      const r = el.getBoundingClientRect();
      setBox(panels, id, { left: r.left - a.left, top: r.top - a.top, w: r.width, h: r.height });
    };
    const observer = new ResizeObserver(() => {
      measure();
      remeasure((n) => n + 1);
      // A place the area no longer holds is stored held.
      const held = clampPlace(props.x, props.y, el.offsetWidth, areaOf(el));
      if (held.x !== props.x || held.y !== props.y) props.place(held.x, held.y);
    });
    observer.observe(el);
    if (el.parentElement) observer.observe(el.parentElement);
    return () => {
      observer.disconnect();
      setBox(panels, id, undefined);
    };
  }, [panels, id, props.x, props.y]);

  const finish = (x: number, y: number) => {
    drag.current = null;
    setDragged(null);
    const held = clampPlace(x, y, ref.current?.offsetWidth ?? 0, areaOf(ref.current));
    props.place(held.x, held.y);
  };

  const side = anchor === "right" ? { right: `${shown.x}px` } : { left: `${shown.x}px` };
  return (
    <div
      ref={ref}
      class={`float-panel ${props.className}${front ? " front" : ""}`}
      role="dialog"
      aria-label={props.label}
      style={{ ...side, top: `${shown.y}px`, maxHeight: panelMaxHeight(shown.y, area.h) }}
      onPointerDown={() => panels.set({ front: id, presses: panels.get().presses + 1 })}
    >
      <div
        class={`float-title${props.titleClass ? ` ${props.titleClass}` : ""}`}
        onPointerDown={(e) => {
          if (e.button !== 0 || (e.target as HTMLElement).closest("button")) return;
          (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
          drag.current = { px: e.clientX, py: e.clientY, x: shown.x, y: shown.y, last: shown };
        }}
        onPointerMove={(e) => {
          const d = drag.current;
          if (!d) return;
          if (e.buttons === 0) return finish(d.last.x, d.last.y);
          const dx = e.clientX - d.px;
          const next = { x: d.x + (anchor === "right" ? -dx : dx), y: d.y + e.clientY - d.py };
          d.last = clampPlace(next.x, next.y, ref.current?.offsetWidth ?? 0, areaOf(ref.current));
          setDragged(d.last);
        }}
        onPointerUp={() => drag.current && finish(drag.current.last.x, drag.current.last.y)}
        onPointerCancel={() => drag.current && finish(shown.x, shown.y)}
        onLostPointerCapture={() => drag.current && finish(shown.x, shown.y)}
      >
        {props.title}
      </div>
      {props.children}
    </div>
  );
}
