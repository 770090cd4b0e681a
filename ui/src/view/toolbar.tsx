// The tool bar left of the canvas: the tools in their groups, and the paint colour chips.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { InterfaceStore } from "../client/interface_store";
import type { ToolStateStore } from "../paint/tool_state";
import { reason, toolGroups } from "../tools/registry";
import type { ToolContext } from "../tools/tool";
import { useStore } from "./use_store";
import "./toolbar.css";
import { Icon } from "./icons";
import { shapeById } from "../tools/shapes/shape_list";
import { inkOn } from "../panels/color_text";
import { modalOpen } from "./modal";

const CHIPS_TITLE =
  "Paint colors: left button paints the primary (front), right button the secondary. Click one to choose its color (right-click: the secondary). X swaps them.";

function cssColor(rgb: [number, number, number] | undefined): string {
  return rgb ? `rgb(${rgb[0]}, ${rgb[1]}, ${rgb[2]})` : "transparent";
}

/** Where the colour pop-up opens: 8 px right of the chips, at their top, held 8 px inside the window's height. */
export function chipPopupPlace(chips: { right: number; top: number }, height: number, windowHeight: number): { left: number; top: number } {
  const top = Math.max(8, Math.min(chips.top, windowHeight - 8 - height));
  return { left: chips.right + 8, top };
}

function ColorPopup({ store, slot, close, chips }: { store: InterfaceStore; slot: "primary" | "secondary"; close: () => void; chips: HTMLElement | null }) {
  const palette = useStore(store, (s) => s.pic?.palette ?? s.init?.palettes[0]?.rgb ?? []);
  const names = useStore(store, (s) => s.init?.color_names ?? []);
  const primary = useStore(store, (s) => s.primary);
  const secondary = useStore(store, (s) => s.secondary);
  const format = useStore(store, (s) => s.doc?.settings.format ?? null);
  const panel = useRef<HTMLDivElement>(null);
  const picked = slot === "primary" ? primary : secondary;

  useLayoutEffect(() => {
    const place = () => {
      const p = panel.current;
      if (!p || !chips) return;
      const at = chipPopupPlace(chips.getBoundingClientRect(), p.offsetHeight, window.innerHeight);
      Object.assign(p.style, { left: `${at.left}px`, top: `${at.top}px` });
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [chips]);

  // Listening from the moment it shows: a press right after it opened closes it too.
  useLayoutEffect(() => {
    const press = (e: PointerEvent) => {
      const t = e.target as Element;
      if (panel.current?.contains(t) || chips?.contains(t)) return;
      close();
      // The press that closes it paints nothing.
      if (t.closest?.(".canvas-area")) {
        e.preventDefault();
        e.stopPropagation();
      }
    };
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || modalOpen()) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close();
    };
    window.addEventListener("pointerdown", press, true);
    window.addEventListener("keydown", key, true);
    return () => {
      window.removeEventListener("pointerdown", press, true);
      window.removeEventListener("keydown", key, true);
    };
  }, [chips]);

  // A new format brings new colours: the choice made for the old one is gone.
  const opened = useRef(format);
  useEffect(() => {
    if (format !== opened.current) close();
  }, [format]);

  return (
    <div ref={panel} class="popover chip-colors" role="dialog" aria-label={slot === "primary" ? "Primary color" : "Secondary color"}>
      <h3>{slot === "primary" ? "Primary color" : "Secondary color"}</h3>
      <div class="swatches">
        {Array.from({ length: 16 }, (_, c) => (
          <button
            key={c}
            class={`swatch${c === picked ? " picked" : ""}`}
            style={{ background: cssColor(palette[c]), color: inkOn(palette[c]) }}
            title={`${c} ${names[c] ?? ""}`.trim()}
            onClick={() => {
              store.set(slot === "primary" ? { primary: c } : { secondary: c });
              close();
            }}
          >
            {c}
            {c === primary && <span class="mark">1</span>}
            {c === secondary && <span class="mark">2</span>}
          </button>
        ))}
      </div>
    </div>
  );
}

function PaintChips({ store }: { store: InterfaceStore }) {
  const primary = useStore(store, (s) => s.primary);
  const secondary = useStore(store, (s) => s.secondary);
  const palette = useStore(store, (s) => s.pic?.palette ?? s.init?.palettes[0]?.rgb ?? []);
  const [open, setOpen] = useState<"primary" | "secondary" | null>(null);
  const chips = useRef<HTMLDivElement>(null);
  const toggle = (slot: "primary" | "secondary") => setOpen(open === slot ? null : slot);
  return (
    <div class="paint">
      <div class="chips" title={CHIPS_TITLE} ref={chips}>
        {(["primary", "secondary"] as const).map((slot) => (
          <button
            key={slot}
            class={`chip ${slot}`}
            aria-label={slot === "primary" ? "Primary color" : "Secondary color"}
            style={{ background: cssColor(palette[slot === "primary" ? primary : secondary]) }}
            onClick={() => toggle(slot)}
            onContextMenu={(e) => {
              e.preventDefault();
              toggle("secondary");
            }}
          />
        ))}
        <button class="swap" title="Swap colors (X)" onClick={() => store.set({ primary: secondary, secondary: primary })}>
          ⇄
        </button>
      </div>
      {open && <ColorPopup store={store} slot={open} close={() => setOpen(null)} chips={chips.current} />}
    </div>
  );
}

export function ToolBar({ ctx, tools }: { ctx: ToolContext; tools: ToolStateStore }) {
  const store = ctx.store;
  const format = useStore(store, (s) => (s.doc ? store.formatInfo(s.doc.settings.format) : undefined));
  useStore(store, (s) => s.doc);
  const current = useStore(tools, (s) => s.tool);
  const shape = shapeById(useStore(tools, (s) => s.shape));
  const groups = toolGroups(format);
  return (
    <nav class="toolbar" aria-label="Tools">
      {groups.map((group, g) => (
        <div class="tool-group" key={g}>
          {g > 0 && <hr class="tool-sep" />}
          {group.map((tool) => {
            const why = reason(tool, ctx);
            return (
              <button
                key={tool.id}
                class={`tool${tool.id === current ? " on" : ""}`}
                aria-label={tool.name}
                aria-disabled={why ? "true" : undefined}
                data-tool={tool.id}
                // The Shapes button is named and drawn by its current shape.
                title={`${tool.id === "shapes" ? `Shapes: ${shape.name}` : tool.name} (${tool.key})\n${why ?? tool.tip}`}
                onClick={() => tools.setTool(tool.id)}
              >
                <Icon name={tool.id === "shapes" ? shape.id : tool.icon} />
                {tool.id === "shapes" && <span class="sub" aria-hidden="true" />}
              </button>
            );
          })}
        </div>
      ))}
      <PaintChips store={store} />
    </nav>
  );
}
