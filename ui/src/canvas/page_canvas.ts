// The page's one set of view options and its one canvas state.

import { createCanvasState } from "./canvas_state";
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

// For inspection from the page's console and the browser tests.
Object.assign(globalThis as object, { __kelvorinViews: viewOptions, __kelvorinCanvasState: canvasState });
