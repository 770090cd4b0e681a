// The page's tool state, brush state and tool router, over the page's one InterfaceStore.

import { interfaceStore } from "../page_store";
import { createBrushState } from "../paint/brush";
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

// For inspection from the page's console and the browser tests.
Object.assign(globalThis as object, { __kelvorinTools: toolState, __kelvorinBrush: brushState, __kelvorinToolRouter: toolRouter });
