// The sketch layer as the tools and the menus use it: whether a tool draws on it, switching that
// on and off, and committing a stroke, shown at once from a local copy of the plane and sent as
// one `sketch_paint` of 8-byte records.

import type { InterfaceStore } from "../client/interface_store";
import type { Pic } from "../client/picture";
import { encodeSketchEdits, NO_EDIT, type SketchEdit } from "../engine/document";
import type { ToolStateStore } from "../paint/tool_state";
import type { CanvasState } from "./canvas_state";
import { defaultSketch, type SketchSettings } from "./sketch_layer";

/** The tools that can draw on the sketch layer. */
export const SKETCH_TOOLS: ReadonlySet<string> = new Set(["pencil", "eraser", "shapes", "text"]);

export const DRAWING_ON_SKETCH = "Drawing on the sketch layer (the Pencil, the Eraser, the Shapes, the Text)";
export const DRAWING_ON_PICTURE = "Drawing on the picture";

/** The `sketch_paint` records of a stroke: the sketch colour where painted, four zero bytes where erased. */
export function sketchRecords(changes: ReadonlyMap<number, number>, color: string): SketchEdit[] {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(color.slice(i, i + 2), 16) || 0) as [number, number, number];
  return [...changes].map(([i, v]): SketchEdit => (v === NO_EDIT ? [i, 0, 0, 0, 0] : [i, r, g, b, 255]));
}

/** The picture with the records written into its sketch plane (made empty when it had none). */
export function withSketch(pic: Pic, records: readonly SketchEdit[]): Pic {
  const n = pic.w * pic.h;
  const plane = pic.sketch && pic.sketch.length >= 4 * n ? new Uint8Array(pic.sketch.subarray(0, 4 * n)) : new Uint8Array(4 * n);
  for (const [i, r, g, b, a] of records) if (i >= 0 && i < n) plane.set([r, g, b, a], 4 * i);
  return { ...pic, sketch: plane, has_sketch: true };
}

export interface SketchLayer {
  settings: SketchSettings;
  /** The tool draws on the sketch layer now. */
  drawsWith(tool: string): boolean;
  /** Turning drawing on takes the Pencil unless a sketch tool is current, and shows the layer. */
  setDraw(on: boolean): void;
  /** Shows a sketch stroke in progress (null: none). */
  preview(changes: Map<number, number> | null): void;
  /** Sends a finished sketch stroke as one undo step "Sketch: {label}"; gives whether it went out. */
  commit(pic: Pic, changes: ReadonlyMap<number, number>, label: string): Promise<boolean>;
  /** The sketch options back to their defaults, shown, not drawing. */
  reset(): void;
}

export function createSketchLayer(deps: {
  store: InterfaceStore;
  settings: SketchSettings;
  canvas: CanvasState;
  tools: ToolStateStore;
}): SketchLayer {
  const { store, settings, canvas, tools } = deps;
  // The layer shows by itself when a sketch arrives while it is hidden.
  store.subscribe((s, previous) => {
    if ((s.doc?.sketch ?? 0) > 0 && (previous.doc?.sketch ?? 0) === 0 && !settings.get().show) settings.set({ show: true });
  });
  return {
    settings,
    drawsWith: (tool) => settings.get().draw && SKETCH_TOOLS.has(tool),
    setDraw(on) {
      if (!on) return settings.set({ draw: false });
      if (!SKETCH_TOOLS.has(tools.get().tool)) tools.setTool("pencil");
      settings.set({ draw: true, show: true });
    },
    preview: (changes) => canvas.setPreview(changes, true),
    async commit(pic, changes, label) {
      if (changes.size === 0) return false;
      if (store.strokeIsStale({ doc: pic.doc, w: pic.w, h: pic.h })) return false;
      const records = sketchRecords(changes, settings.get().color);
      const now = store.get().pic;
      if (now) store.set({ pic: withSketch(now, records) });
      settings.set({ show: true });
      canvas.redraw();
      const ok = await store.apply("sketch_paint", { label: `Sketch: ${label}`, size: [pic.w, pic.h] }, encodeSketchEdits(records));
      // A refused stroke goes from the screen with the next render.
      if (!ok) store.render();
      return ok;
    },
    reset: () => settings.set({ ...defaultSketch() }),
  };
}
