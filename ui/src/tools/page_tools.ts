// The page's tool state, brush state and tool router, over the page's one InterfaceStore.

import { interfaceStore } from "../page/wiring";
import { createBrushState } from "../paint/brush";
import { watchBrushShape, watchCentre } from "../paint/brush_actions";
import { clearSelection, fillWithSecondary, revertSelection } from "../paint/edit_actions";
import { deselect, inverse, selectAll } from "../paint/selection";
import { createToolState } from "../paint/tool_state";
import { createToolRouter } from "./registry";
import type { ToolContext } from "./tool";

function localStore() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export const toolState = createToolState({
  storage: localStore(),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
});

export const brushState = createBrushState();

export const toolContext: ToolContext = { store: interfaceStore, tools: toolState, brush: brushState };

export const toolRouter = createToolRouter(toolContext);
watchBrushShape(toolContext);
watchCentre(toolContext);

// For inspection from the page's console and the browser tests.
Object.assign(globalThis as object, { __kelvorinTools: toolState, __kelvorinBrush: brushState, __kelvorinToolRouter: toolRouter });

/** The selection and edit operations, reachable before the menus that will offer them. */
export const editOperations = {
  selectAll: () => {
    const pic = interfaceStore.get().pic;
    if (pic) selectAll(toolState, pic.w, pic.h);
  },
  deselect: () => deselect(toolState),
  inverse: () => {
    const pic = interfaceStore.get().pic;
    if (pic) inverse(toolState, pic.w, pic.h);
  },
  clear: () => clearSelection(interfaceStore, toolState),
  revert: () => revertSelection(interfaceStore, toolState),
  fillWithSecondary: () => fillWithSecondary(interfaceStore, toolState),
};

Object.assign(globalThis as object, { __kelvorinEdit: editOperations });
