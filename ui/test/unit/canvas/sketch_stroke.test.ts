import { describe, expect, it } from "vitest";
import { createCanvasState } from "../../../src/canvas/canvas_state";
import { createSketchSettings } from "../../../src/canvas/sketch_layer";
import { createSketchLayer, sketchRecords, withSketch } from "../../../src/canvas/sketch_stroke";
import { placeCard } from "../../../src/canvas/card_place";
import { createToolState } from "../../../src/paint/tool_state";
import type { Pic } from "../../../src/client/picture";

describe("sketch strokes", () => {
  it("take the sketch colour whatever the tool painted; 255 erases with four zero bytes", () => {
    expect(sketchRecords(new Map([[3, 7], [9, 255]]), "#FF5A28")).toEqual([[3, 0xff, 0x5a, 0x28, 255], [9, 0, 0, 0, 0]]);
  });

  it("are written into the sketch plane at once, made empty at the picture's size when it had none", () => {
    const pic = { w: 2, h: 1, sketch: null, has_sketch: false } as unknown as Pic;
    const out = withSketch(pic, [[1, 1, 2, 3, 255]]);
    expect([...out.sketch!]).toEqual([0, 0, 0, 0, 1, 2, 3, 255]);
    expect(out.has_sketch).toBe(true);
    expect(pic.sketch).toBeNull();
  });

  it("turning drawing on takes the Pencil unless a sketch tool is current, and shows the layer; off only stops drawing", () => {
    const tools = createToolState({ storage: null, setTimer: () => 0, clearTimer: () => undefined });
    const settings = createSketchSettings(null);
    const store = { subscribe: () => () => undefined } as never;
    const layer = createSketchLayer({ store, settings, canvas: createCanvasState(), tools });
    tools.setTool("picker");
    settings.set({ show: false });
    layer.setDraw(true);
    expect(tools.get().tool).toBe("pencil");
    expect(settings.get()).toMatchObject({ draw: true, show: true });
    expect(layer.drawsWith("eraser")).toBe(true);
    expect(layer.drawsWith("picker")).toBe(false);
    tools.setTool("eraser");
    layer.setDraw(false);
    expect(tools.get().tool).toBe("eraser");
    expect(settings.get()).toMatchObject({ draw: false, show: true });
  });
});

describe("the checks card's place", () => {
  const base = { canvas: [800, 600] as [number, number], card: [200, 100] as [number, number], rulers: null, notice: null };
  it("is 10 pixels in from the top left, or clear of a floating panel there", () => {
    expect(placeCard({ ...base, panels: [] })).toEqual({ x: 10, y: 10, over: false, free: true });
    expect(placeCard({ ...base, panels: [[0, 0, 300, 200]] })).toEqual({ x: 308, y: 10, over: false, free: true });
  });

  it("goes over the panels, clear of their title bars, when no place is free", () => {
    const placed = placeCard({ ...base, panels: [[0, 0, 800, 600]] });
    expect(placed.free).toBe(false);
    expect(placed.over).toBe(true);
    expect(placed.y).toBeGreaterThanOrEqual(28);
  });
});
