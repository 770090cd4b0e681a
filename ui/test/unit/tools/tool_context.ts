// A tool context over a test's stores, made as the page makes its one.

import type { InterfaceStore } from "../../../src/client/interface_store";
import { createBrushState, type BrushStateStore } from "../../../src/paint/brush";
import { createFloatingPieces } from "../../../src/paint/floating_piece";
import { createStrokeReports, type SpriteCommitDeps } from "../../../src/paint/stroke_report";
import type { SendCommand } from "../../../src/client/command";
import { createTurnChain } from "../../../src/client/turn";
import { createSavedRamps, type SavedRamps } from "../../../src/paint/ramps/saved_ramps";
import { createPatternStores, type PatternStores } from "../../../src/paint/fills/my_patterns";
import type { ToolStateStore } from "../../../src/paint/tool_state";
import { createPatternGrid } from "../../../src/patterns/pattern_grid";
import { createToolSessions, type ToolContext } from "../../../src/tools/tool";

/** The tool tests run no sprite commit: their strokes reach the engine through the store. */
const NO_SPRITE_COMMITS: SpriteCommitDeps = {
  inTurn: createTurnChain(),
  send: (() => Promise.reject(new Error("the tool tests send no sprite commit"))) as unknown as SendCommand,
};

/** Saved ramps held in memory, as if the storage were empty. */
export function memoryRamps(): SavedRamps {
  let text: string | null = null;
  return createSavedRamps({ read: () => text, write: (t) => ((text = t), true) });
}

/** My patterns and the saved patterns held in memory, starting from `stored` (key → text). */
export function memoryPatterns(stored: Record<string, string> = {}, ids?: () => string): PatternStores {
  const held = { ...stored };
  return createPatternStores({ read: (key) => held[key] ?? null, write: (key, t) => ((held[key] = t), true) }, ids);
}

export function toolContext(store: InterfaceStore, tools: ToolStateStore, brush: BrushStateStore = createBrushState()): ToolContext {
  const reports = createStrokeReports(store, NO_SPRITE_COMMITS);
  return {
    store, tools, brush, reports, session: createToolSessions(),
    grid: createPatternGrid(store), ramps: memoryRamps(), patterns: memoryPatterns(),
    pieces: createFloatingPieces({ store, tools, reports, warn: (text) => store.say(text, "error") }),
  };
}
