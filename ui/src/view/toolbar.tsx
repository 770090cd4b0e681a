// The tool bar left of the canvas: the tools in their groups, and the paint colour chips.

import { useState } from "preact/hooks";
import type { InterfaceStore } from "../client/interface_store";
import type { ToolStateStore } from "../paint/tool_state";
import { reason, toolGroups } from "../tools/registry";
import type { ToolContext } from "../tools/tool";
import { useStore } from "./use_store";
import "./toolbar.css";
import { Icon } from "./icons";

const CHIPS_TITLE =
  "Paint colors: left button paints the primary (front), right button the secondary. Click one to choose its color (right-click: the secondary). X swaps them.";

function cssColor(rgb: [number, number, number] | undefined): string {
  return rgb ? `rgb(${rgb[0]}, ${rgb[1]}, ${rgb[2]})` : "transparent";
}

function ColorPopup({ store, slot, close }: { store: InterfaceStore; slot: "primary" | "secondary"; close: () => void }) {
  const palette = useStore(store, (s) => s.pic?.palette ?? s.init?.palettes[0]?.rgb ?? []);
  const names = useStore(store, (s) => s.init?.color_names ?? []);
  const primary = useStore(store, (s) => s.primary);
  const secondary = useStore(store, (s) => s.secondary);
  const picked = slot === "primary" ? primary : secondary;
  return (
    <div class="popover chip-colors" role="dialog" aria-label={slot === "primary" ? "Primary color" : "Secondary color"}>
      <h3>{slot === "primary" ? "Primary color" : "Secondary color"}</h3>
      <div class="swatches">
        {Array.from({ length: 16 }, (_, c) => (
          <button
            key={c}
            class={`swatch${c === picked ? " picked" : ""}`}
            style={{ background: cssColor(palette[c]) }}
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
  const toggle = (slot: "primary" | "secondary") => setOpen(open === slot ? null : slot);
  return (
    <div class="paint">
      <div class="chips" title={CHIPS_TITLE}>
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
      {open && <ColorPopup store={store} slot={open} close={() => setOpen(null)} />}
    </div>
  );
}

export function ToolBar({ ctx, tools }: { ctx: ToolContext; tools: ToolStateStore }) {
  const store = ctx.store;
  const format = useStore(store, (s) => (s.doc ? store.formatInfo(s.doc.settings.format) : undefined));
  useStore(store, (s) => s.doc);
  const current = useStore(tools, (s) => s.tool);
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
                // The Shapes button is named by its current shape: a line until shapes can be chosen.
                title={`${tool.id === "shapes" ? "Shapes: Line" : tool.name} (${tool.key})\n${why ?? tool.tip}`}
                onClick={() => tools.setTool(tool.id)}
              >
                <Icon name={tool.icon} />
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
