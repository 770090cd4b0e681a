// The actions table over a scripted command layer, fresh tool and brush state and a router.

import { createActions } from "../../../src/actions/table";
import { createCanvasState } from "../../../src/canvas/canvas_state";
import { createChecks } from "../../../src/canvas/checks";
import { createCrtSettings } from "../../../src/crt/crt_settings";
import { createFloatingPanels } from "../../../src/preview/floating";
import { createPopOut } from "../../../src/preview/pop_out";
import { createPreviewSettings } from "../../../src/preview/preview_settings";
import { createPreviewWindow } from "../../../src/preview/preview_window";
import { createRampsWindow } from "../../../src/panels/ramps/window_state";
import { createGuideList } from "../../../src/canvas/guide_drag";
import { createSketchSettings } from "../../../src/canvas/sketch_layer";
import { createSketchLayer } from "../../../src/canvas/sketch_stroke";
import { createViewOptions } from "../../../src/canvas/view_options";
import { createRunner } from "../../../src/client/run";
import { MAKER_PAGE } from "../../../src/client/site";
import { createUpdatePrefs, createUpdates } from "../../../src/client/update";
import { readPreferences } from "../../../src/dialogs/preferences";
import { createQuestions } from "../../../src/client/question";
import { createToasts } from "../../../src/client/toast";
import type { FileRoads } from "../../../src/files/roads";
import { createBrushState } from "../../../src/paint/brush";
import { createToolState } from "../../../src/paint/tool_state";
import { createSavedSelections } from "../../../src/paint/saved_selections";
import { createMorphDialog } from "../../../src/paint/selection";
import { createToolRouter } from "../../../src/tools/registry";
import { stateReply } from "../../fixtures/records";
import { makeFlow } from "../client/flow_harness";
import { toolContext } from "../tools/tool_context";

export function pageActions(doc: Parameters<typeof stateReply>[0] = {}) {
  const flow = makeFlow();
  flow.engine.on("state", () => ({ json: stateReply(doc) }));
  const tools = createToolState({ storage: null, setTimer: () => 0, clearTimer: () => undefined });
  const brush = createBrushState();
  const canvas = createCanvasState();
  const sketch = createSketchLayer({ store: flow.store, settings: createSketchSettings(null), canvas, tools });
  const ctx = { ...toolContext(flow.store, tools, brush), sketch };
  const router = createToolRouter(ctx);
  const toasts = createToasts({ now: () => 0, setTimer: () => 0, clearTimer: () => undefined, adaptKeys: (t) => t, settingsText: () => null });
  const emitted: string[] = [];
  const held = { shiftKey: false, altKey: false };
  const views = createViewOptions(null);
  const questions = createQuestions();
  const crt = createCrtSettings(null);
  const previewSettings = createPreviewSettings(null);
  const preview = createPreviewWindow({ store: flow.store, crt, settings: previewSettings, panels: createFloatingPanels(), popOut: createPopOut(previewSettings, "") });
  const rampsWindow = createRampsWindow(null);
  const checks = createChecks({ store: flow.store, tools, views, reports: ctx.reports, toasts, questions, canvas });
  const a = createActions({
    store: flow.store, tools, brush, router, ctx, toasts, questions, files: {} as FileRoads, views, inShell: false,
    runner: createRunner({ store: flow.store, send: flow.engine.send, inTurn: flow.inTurn, confirm: (q) => questions.confirm(q), runPrefs: () => readPreferences().run, emit: (name) => void emitted.push(name) }),
    updates: createUpdates({
      send: flow.engine.send, prefs: createUpdatePrefs(() => null), now: () => flow.timers.now, setTimer: flow.timers.setTimer,
      clearTimer: flow.timers.clearTimer, timersOn: false, openLink: async () => undefined, makerPage: MAKER_PAGE,
    }),
    sketch, guides: createGuideList(flow.store, views), checks, crt, preview, rampsWindow,
    requestClose: () => undefined, openLink: () => undefined, emit: (name) => void emitted.push(name), devicePixelRatio: () => 1,
    showKeys: (t) => t, removePref: () => undefined,
    selections: createSavedSelections({ store: flow.store, tools, questions, toasts, send: flow.engine.send, inTurn: flow.inTurn, showKeys: (t) => t }),
    morph: createMorphDialog(),
    send: flow.engine.send,
    inTurn: flow.inTurn,
    modifiers: () => held,
  });
  return { flow, tools, a, emitted, toasts, views, sketch, questions, canvas, crt, preview, rampsWindow, held };
}
