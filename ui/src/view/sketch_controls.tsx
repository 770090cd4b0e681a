// The sketch layer's controls in the options bar: the toggle, its pop-up (colour, opacity, show,
// over or under, clear), or, with another tool in hand while drawing is on, a note saying so.

import type { InterfaceStore } from "../client/interface_store";
import { SKETCH_TOOLS, type SketchLayer } from "../canvas/sketch_stroke";
import { Slider } from "./controls";
import { blurAfterPointer, Popup } from "./option_controls";
import { useStore } from "./use_store";

export const SKETCH_COLORS: readonly { name: string; color: string }[] = [
  { name: "Cyan", color: "#40e0ff" },
  { name: "Magenta", color: "#ff40d0" },
  { name: "Yellow", color: "#ffe030" },
  { name: "Green", color: "#50ff70" },
  { name: "Orange", color: "#ff5a28" },
  { name: "White", color: "#ffffff" },
];

const TOGGLE_TITLE =
  "Draw on sketch layer (S): construction lines and rough sketches in a free color, over or under the picture. They are saved with the project and never exported or sent to a C64.";
const UNDER_TITLE =
  "The sketch under the picture: it shows through the pixels in the background color (the format’s background, else the picture’s most common color), so painting over a line hides it";

export function SketchControls({ sketch, store, tool, toolName }: { sketch: SketchLayer; store: InterfaceStore; tool: string; toolName: string }) {
  const look = useStore(sketch.settings, (s) => s);
  const count = useStore(store, (s) => s.doc?.sketch ?? 0);
  const dot = <span class="dot" style={{ background: look.color }} />;
  if (!SKETCH_TOOLS.has(tool)) {
    if (!look.draw) return null;
    return (
      <span class="sketch-off opt-keep" title="The sketch layer takes the Pencil, the Eraser, the Shapes and the Text: this tool paints the picture">
        {dot}
        <span>{`Sketch on: ${toolName} paints the picture`}</span>
        <button type="button" class="btn small" title="Stop drawing on the sketch layer (S)" onClick={(e) => (sketch.setDraw(false), blurAfterPointer(e))}>
          Off
        </button>
      </span>
    );
  }
  return (
    <span class="sketch-ctl opt-keep">
      <button
        type="button"
        class={`sketch-toggle${look.draw ? " on" : ""}`}
        aria-pressed={look.draw}
        title={look.draw ? `${TOGGLE_TITLE}\nOn: this tool draws on the sketch layer.` : TOGGLE_TITLE}
        onClick={(e) => {
          sketch.setDraw(!look.draw);
          (e.currentTarget as HTMLElement).blur();
        }}
      >
        {dot}
        Sketch
      </button>
      <Popup label="" className="sketch-pop-btn" width={264} title="The sketch layer: color, opacity, show, over or under the picture">
        {() => (
          <>
            <h3>Sketch layer</h3>
            <div class="sketch-colors">
              {SKETCH_COLORS.map((c) => (
                <button
                  type="button"
                  class={look.color.toLowerCase() === c.color ? "on" : undefined}
                  title={c.name}
                  style={{ background: c.color }}
                  onClick={() => sketch.settings.set({ color: c.color })}
                />
              ))}
              <input type="color" title="Another color" value={look.color} onInput={(e) => sketch.settings.set({ color: (e.target as HTMLInputElement).value })} />
            </div>
            <Slider
              label="Opacity"
              value={look.opacity}
              min={0.1}
              max={1}
              step={0.05}
              def={0.8}
              format={(v) => `${Math.round(v * 100)}%`}
              parse={(typed) => typed / 100}
              onChange={(v) => sketch.settings.set({ opacity: v })}
            />
            <label class="check">
              <input type="checkbox" checked={look.show} onChange={(e) => sketch.settings.set({ show: (e.target as HTMLInputElement).checked })} />
              Show sketch (Shift+S)
            </label>
            <label class="check" title="The sketch over every pixel">
              <input type="radio" name="sketch-place" checked={!look.under} onChange={() => sketch.settings.set({ under: false, show: true })} />
              Over the picture
            </label>
            <label class="check" title={UNDER_TITLE}>
              <input type="radio" name="sketch-place" checked={look.under} onChange={() => sketch.settings.set({ under: true, show: true })} />
              Under: shows through the background color
            </label>
            <div class="row-line">
              <button
                type="button"
                class="btn small sketch-clear"
                title="Clear the whole sketch layer (Undo brings it back)"
                disabled={count === 0}
                onClick={() => void store.apply("sketch_clear")}
              >
                Clear sketch
              </button>
              <span class="hint">{count > 0 ? `${count.toLocaleString()} pixels` : "Empty"}</span>
            </div>
            <p class="hint">Strokes on it are colored lines over the picture, not C64 pixels: no cells, no palette. Undo takes them back with the rest.</p>
          </>
        )}
      </Popup>
    </span>
  );
}
