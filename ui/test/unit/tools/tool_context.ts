// A tool context over a test's stores, made as the page makes its one.

import type { InterfaceStore } from "../../../src/client/interface_store";
import { createBrushState, type BrushStateStore } from "../../../src/paint/brush";
import { createStrokeReports } from "../../../src/paint/stroke_report";
import type { ToolStateStore } from "../../../src/paint/tool_state";
import { createToolSessions, type ToolContext } from "../../../src/tools/tool";

export function toolContext(store: InterfaceStore, tools: ToolStateStore, brush: BrushStateStore = createBrushState()): ToolContext {
  return { store, tools, brush, reports: createStrokeReports(store), session: createToolSessions() };
}
