// The page's one set of view options, its one canvas state and its sketch layer's look.

import { createCanvasState } from "./canvas_state";
import { createSketchSettings } from "./sketch_layer";
import { createViewOptions } from "./view_options";

function localStore() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export const viewOptions = createViewOptions(localStore());
export const canvasState = createCanvasState();
export const sketchSettings = createSketchSettings(localStore());

// For inspection from the page's console and the browser tests.
Object.assign(globalThis as object, { __kelvorinViews: viewOptions, __kelvorinCanvasState: canvasState, __kelvorinSketch: sketchSettings });
