// The options bar under the menu bar: the current tool's name and options on the left, fitted
// into rows, and the view switch and the zoom chooser on the right.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { InterfaceStore, View } from "../client/interface_store";
import { SKETCH_TOOLS, type SketchLayer } from "../canvas/sketch_stroke";
import { zoomSteps, zoomText } from "../canvas/geometry";
import type { ToolRouter } from "../tools/registry";
import type { ToolContext } from "../tools/tool";
import { Seg } from "./controls";
import { Separator } from "./option_controls";
import { fitRows, rowMemory, COLUMN_GAP } from "./row_fitting";
import { SketchControls } from "./sketch_controls";
import { TOOL_OPTIONS } from "./tool_options";
import { useStore } from "./use_store";
import "./options_bar.css";

const CRT_HINT = "The wheel zooms the tube at the pointer, dragging pans, a double-click or Ctrl+0 fits it";

const VIEWS: { value: View; label: string; title: string }[] = [
  { value: "result", label: "Result", title: "The converted picture (Alt+1)" },
  { value: "source", label: "Source", title: "The source picture and its frame (Alt+2)" },
  { value: "compare", label: "Compare", title: "Source and result side by side, split by a slider (Alt+3)" },
  { value: "crt", label: "CRT", title: "On a PAL or NTSC screen (Alt+4)" },
];

const ZOOM_TITLE =
  "Zoom: screen pixels per C64 line (each step keeps every pixel the same size: a whole number of the display's pixels)";

/** The zoom chooser's entries and the one shown. */
export function zoomEntries(zoom: number, fit: boolean, crt: boolean, crtFitted: boolean, ratio: number): { entries: { value: string; label: string; hidden?: boolean }[]; chosen: string } {
  const steps = zoomSteps(ratio);
  const entries: { value: string; label: string; hidden?: boolean }[] = [{ value: "fit", label: fit && !crt ? `Fit (${zoomText(zoom)})` : "Fit" }];
  if (crt && !crtFitted) entries.push({ value: "zoomed", label: "Zoomed", hidden: true });
  for (const s of steps) entries.push({ value: String(s), label: zoomText(s) });
  const onStep = steps.some((s) => Math.abs(s - zoom) < 1e-9);
  if (!fit && !onStep) entries.push({ value: String(zoom), label: zoomText(zoom) });
  const chosen = crt ? (crtFitted ? "fit" : "zoomed") : fit ? "fit" : String(zoom);
  return { entries, chosen };
}

function ZoomChooser({ store, ratio }: { store: InterfaceStore; ratio: () => number }) {
  const zoom = useStore(store, (s) => s.zoom);
  const fit = useStore(store, (s) => s.fit);
  const crt = useStore(store, (s) => s.view === "crt");
  const [crtFitted, setCrtFitted] = useState(true);
  useEffect(() => {
    const heard = (e: Event) => setCrtFitted((e as CustomEvent).detail !== false);
    window.addEventListener("kelvorin-crt-fit", heard);
    return () => window.removeEventListener("kelvorin-crt-fit", heard);
  }, []);
  const { entries, chosen } = zoomEntries(zoom, fit, crt, crtFitted, ratio());
  return (
    <select
      class="zoom-select"
      title={ZOOM_TITLE}
      value={chosen}
      onChange={(e) => {
        const el = e.target as HTMLSelectElement;
        if (el.value === "fit") store.set({ fit: true, pan: [0, 0] });
        else if (el.value !== "zoomed") store.set({ zoom: Number(el.value), fit: false });
        el.blur();
      }}
    >
      {entries.map((o) => (
        <option value={o.value} hidden={o.hidden}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

export interface OptionsBarProps {
  store: InterfaceStore;
  ctx: ToolContext;
  router: ToolRouter;
  sketch: SketchLayer;
  adaptKeys(text: string): string;
  ratio(): number;
}

export function OptionsBar({ store, ctx, router, sketch, adaptKeys, ratio }: OptionsBarProps) {
  const view = useStore(store, (s) => s.view);
  const toolId = useStore(ctx.tools, (s) => s.tool);
  const drawing = useStore(sketch.settings, (s) => s.draw);
  const tool = router.current();
  const crt = view === "crt";
  const Options = TOOL_OPTIONS[toolId];
  const area = useRef<HTMLDivElement>(null);
  const controls = useRef<HTMLDivElement>(null);
  const memory = useRef(rowMemory());

  const fit = () => {
    const a = area.current;
    const v = controls.current;
    if (!a || !v) return;
    const rowHeight = parseFloat(getComputedStyle(a).getPropertyValue("--opt-row")) || 28;
    memory.current = fitRows(a, v.getBoundingClientRect().left - COLUMN_GAP, memory.current, rowHeight).memory;
  };

  // Each tool and view gets the rows its own options need: only within one does the count hold.
  const shownFor = useRef("");
  useLayoutEffect(() => {
    const now = `${toolId} ${view}`;
    if (now !== shownFor.current) memory.current = rowMemory();
    shownFor.current = now;
    fit();
  }, [toolId, view, drawing]);
  useEffect(() => {
    const a = area.current;
    if (!a) return undefined;
    const changes = new MutationObserver(fit);
    changes.observe(a, { childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: ["class", "value", "disabled"] });
    let frame = 0;
    const sizes = new ResizeObserver(() => {
      if (!frame) frame = requestAnimationFrame(() => ((frame = 0), fit()));
    });
    sizes.observe(a.parentElement ?? a);
    return () => {
      changes.disconnect();
      sizes.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, []);

  return (
    <div class="optionsbar">
      <div class="tool-name">{crt ? "CRT" : tool.name}</div>
      <div class="tool-opts" ref={area}>
        {crt ? (
          <span class="hint" title={adaptKeys(CRT_HINT)}>
            {adaptKeys(CRT_HINT)}
          </span>
        ) : (
          <>
            <SketchControls sketch={sketch} store={store} tool={toolId} toolName={tool.name} />
            {(SKETCH_TOOLS.has(toolId) || drawing) && <Separator />}
            {Options ? (
              <Options ctx={ctx} />
            ) : (
              <span class="hint" title={adaptKeys(tool.tip)}>
                {adaptKeys(tool.tip)}
              </span>
            )}
          </>
        )}
      </div>
      <div class="view-ctl" ref={controls}>
        <Seg
          value={view}
          options={VIEWS.map((v) => ({ ...v, title: adaptKeys(v.title) }))}
          onChange={(v) => {
            store.set({ view: v });
            (document.activeElement as HTMLElement | null)?.blur();
          }}
        />
        <ZoomChooser store={store} ratio={ratio} />
      </div>
    </div>
  );
}
