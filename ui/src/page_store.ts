// The page's one InterfaceStore, wired to the real command client, chain, timers and storage.

import { emitEvent } from "./platform";
import { canvasBitmaps } from "./canvas/source_bitmaps";
import { send_command } from "./client/command";
import { createInterfaceStore, type InterfaceStore } from "./client/interface_store";
import { autoRefineOn } from "./client/prefs";
import { run_in_turn } from "./client/turn";

export const interfaceStore: InterfaceStore = createInterfaceStore({
  send: send_command,
  inTurn: run_in_turn,
  now: () => Date.now(),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  autoRefine: () => autoRefineOn(),
  pictureChanged: () => void emitEvent("kelvorin-changed").catch(() => undefined),
  bitmaps: canvasBitmaps,
  adaptKeys: (text) => text,
});

// For inspection from the page's console and the browser tests.
(globalThis as { __kelvorin?: InterfaceStore }).__kelvorin = interfaceStore;
