// The page's composition root: every store, router and action table of the page, made once and
// in order over the real command client, chain, timers, storage and shell, and handed to the views.
// Nothing else in the interface makes state when it is loaded.

import { menuActions } from "../actions/action";
import { createActions } from "../actions/table";
import { createCanvasState } from "../canvas/canvas_state";
import { createCharsetData } from "../paint/charset_data";
import { createChecks } from "../canvas/checks";
import { createSpritePreviews } from "../canvas/sprite_previews";
import { createCrtSettings } from "../crt/crt_settings";
import { createFloatingPanels } from "../preview/floating";
import { createPopOut } from "../preview/pop_out";
import { createPreviewSettings } from "../preview/preview_settings";
import { createPreviewWindow } from "../preview/preview_window";
import { createRampsWindow } from "../panels/ramps/window_state";
import { createGuideList } from "../canvas/guide_drag";
import { createSketchLayer } from "../canvas/sketch_stroke";
import { createSketchSettings } from "../canvas/sketch_layer";
import { canvasBitmaps } from "../canvas/source_bitmaps";
import { createViewOptions } from "../canvas/view_options";
import { pageCommandClient } from "../client/command";
import { createInterfaceStore } from "../client/interface_store";
import { spritesOverBitmap } from "../engine/format_family";
import { createMainWindow } from "../client/main_window";
import { createMessages } from "../client/messages";
import { openLink } from "../client/open_link";
import { autoRefineOn, readPrefText, writePrefText } from "../client/prefs";
import { createRunner } from "../client/run";
import { MAKER_PAGE } from "../client/site";
import { createUpdatePrefs, createUpdates } from "../client/update";
import { createQuestions } from "../client/question";
import { createToasts } from "../client/toast";
import { createTurnChain } from "../client/turn";
import { readPreferences } from "../dialogs/preferences";
import { chooseFile, download } from "../files/browser_files";
import { removePref } from "../files/export_prefs";
import { addRecent, recentFiles } from "../files/recent";
import { createFileRoads } from "../files/roads";
import { createClipboard } from "../paint/clipboard";
import { browserPictureIO, scaledPng } from "../platform/picture_io";
import { showKeys } from "../keys/key_text";
import { createBrushState } from "../paint/brush";
import { watchBrushShape, watchCentre } from "../paint/brush_actions";
import { clearSelection, fillWithSecondary, revertSelection } from "../paint/edit_actions";
import { createFloatingPieces } from "../paint/floating_piece";
import { createMorphDialog, deselect, inverse, selectAll } from "../paint/selection";
import { createStrokeReports } from "../paint/stroke_report";
import { createToolState } from "../paint/tool_state";
import { createSavedSelections } from "../paint/saved_selections";
import { createSheetRoleData } from "../paint/sheet_roles";
import { watchModifiers } from "../keys/held_modifiers";
import { createSavedRamps, RAMPS_KEY } from "../paint/ramps/saved_ramps";
import { createPatternStores, MY_PATTERNS_KEY, PATTERNS_KEY } from "../paint/fills/my_patterns";
import { createPatternGrid } from "../patterns/pattern_grid";
import { emitEvent, inShell } from "../platform";
import { bridgeShellOps } from "../platform/bridge_shell_ops";
import { browserShellOps } from "../platform/shell_ops";
import { createToolRouter, reason, toolById } from "../tools/registry";
import { watchCallOffKeys } from "../tools/live_gradient";
import { createToolSessions, type ToolContext } from "../tools/tool";
import { createWarps } from "../tools/warp/warps";
import { modalOpen } from "../view/modal";
import type { EditOperations, PageParts } from "./parts";

function localStore(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** Hears another window's change of a local-storage key. */
function watchStorage(changed: (key: string | null) => void): () => void {
  const heard = (e: StorageEvent) => changed(e.key);
  window.addEventListener("storage", heard);
  return () => window.removeEventListener("storage", heard);
}

/** The own preview window's parts: the command client and the two shared settings. */
export function createPreviewPage() {
  return {
    send: pageCommandClient(globalThis.location?.search ?? ""),
    settings: createPreviewSettings(localStore(), watchStorage),
    crt: createCrtSettings(localStore(), watchStorage),
  };
}

export function createPage(): PageParts {
  const timers = {
    setTimer: (run: () => void, ms: number) => setTimeout(run, ms),
    clearTimer: (timer: unknown) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  };
  const adaptKeys = (text: string) => showKeys(text);
  // The port is worked out once, when the page loads.
  const send = pageCommandClient(globalThis.location?.search ?? "");
  const inTurn = createTurnChain();

  const store = createInterfaceStore({
    send,
    inTurn,
    now: () => Date.now(),
    ...timers,
    autoRefine: () => autoRefineOn(),
    pictureChanged: () => void emitEvent("kelvorin-changed").catch(() => undefined),
    bitmaps: canvasBitmaps,
    adaptKeys,
  });
  const questions = createQuestions();
  const shell = inShell() ? bridgeShellOps : browserShellOps;

  const tools = createToolState({ storage: localStore(), ...timers });
  const brush = createBrushState();
  const reports = createStrokeReports(store, { inTurn, send });
  const grid = createPatternGrid(store);
  const ramps = createSavedRamps({ read: () => readPrefText(RAMPS_KEY), write: (text) => writePrefText(RAMPS_KEY, text) });
  const patterns = createPatternStores({ read: readPrefText, write: writePrefText });
  // Another window of the program saved or forgot a ramp or a pattern.
  globalThis.addEventListener?.("storage", (e) => {
    const key = (e as StorageEvent).key;
    if (key === RAMPS_KEY) ramps.reload();
    if (key === MY_PATTERNS_KEY || key === PATTERNS_KEY) patterns.reload();
  });
  const views = createViewOptions(localStore());
  const canvasState = createCanvasState();
  const sketch = createSketchSettings(localStore());
  const sketchLayer = createSketchLayer({ store, settings: sketch, canvas: canvasState, tools });
  const toasts = createToasts({
    now: () => Date.now(),
    ...timers,
    adaptKeys,
    settingsText: () => JSON.stringify(store.get().doc?.settings ?? null),
  });
  const pieces = createFloatingPieces({ store, tools, reports, warn: (text) => void toasts.toast(text, { kind: "warn" }) });
  const morph = createMorphDialog();
  const warp = createWarps({ store, tools, reports, questions, redraw: () => canvasState.redraw() });
  const clipboard = createClipboard({
    store, tools, reports, pieces, grid, send, io: browserPictureIO,
    hover: () => canvasState.hover, centre: () => canvasState.center,
    timers: { setTimeout: timers.setTimer, clearTimeout: timers.clearTimer },
  });
  const chars = createCharsetData(store);
  // Selecting or hovering a character redraws its marks.
  chars.selection.subscribe(() => canvasState.redraw());
  const previews = createSpritePreviews({ send, inTurn, redraw: () => canvasState.redraw() });
  const toolContext: ToolContext = {
    store, tools, brush, reports, pieces, sketch: sketchLayer, chars, send, canvas: canvasState, previews, session: createToolSessions(), grid, ramps, patterns, warp, clipboard,
    toast: (text, actions) => void toasts.toast(text, { actions, kind: actions.length > 0 ? "info" : "warn" }),
    framedSource: () => inTurn(() => send("framed_preview")).then(({ json, bytes }) => ({ w: json.w, h: json.h, rgba: bytes })),
  };
  // Before the canvas hears them: a drag's cancel asks whether Escape or Ctrl+Z called it off.
  watchCallOffKeys(toolContext, window);

  const files = createFileRoads({
    store,
    send,
    inTurn,
    inShell: shell.inShell,
    saveFirst: (action) => win.saveFirst(action),
    confirm: (question) => questions.confirm(question),
    pickFile: (title, filters, defaultPath) => shell.pickFile(title, filters, defaultPath),
    saveFile: (title, filters, defaultPath) => shell.saveFile(title, filters, defaultPath),
    chooseFile,
    download,
    autoTone: () => readPreferences().autoTone,
    recentFiles,
    addRecent,
    // After an opening the Frame tool is taken for a picture that wants framing, and put down otherwise.
    afterOpening: (toFrame, replaced) => {
      if (toFrame) {
        if (!reason(toolById("frame"), toolContext)) tools.setTool("frame");
      } else if (!replaced && tools.get().tool === "frame") tools.setTool("pencil");
    },
    now: () => new Date(),
    ownCopyShape: (bytes) => clipboard.recognizeOwnCopy(new Blob([bytes as BlobPart], { type: "image/png" })),
    scaledPng: (bytes, fx, fy) => scaledPng(bytes, "image/png", fx, fy),
    spritesOverBitmap: () => {
      const doc = store.get().doc;
      return !!doc && spritesOverBitmap(store.formatInfo(doc.settings.format));
    },
  });

  const win = createMainWindow({
    store,
    questions,
    send,
    shell,
    setInterval: (run, ms) => setInterval(run, ms),
    clearInterval: (timer) => clearInterval(timer as ReturnType<typeof setInterval>),
    setPageTitle: (title) => void (document.title = title),
    openPath: (path) => files.openRecent(path),
    saveProject: () => files.saveProject(false),
    modalOpen,
  });
  const messages = createMessages(timers);

  const router = createToolRouter(toolContext);
  watchBrushShape(toolContext);
  watchCentre(toolContext);

  const crt = createCrtSettings(localStore(), watchStorage);
  const previewSettings = createPreviewSettings(localStore(), watchStorage);
  // The Preview and the Ramps window share one store of floating panels: which is in front, where each lies.
  const panels = createFloatingPanels();
  const rampsWindow = createRampsWindow(localStore());
  const preview = createPreviewWindow({
    store,
    crt,
    settings: previewSettings,
    panels,
    popOut: createPopOut(previewSettings, globalThis.location?.search ?? ""),
  });

  // Turned off anywhere (the menu, the card's ×), the preview forgets what it asked.
  previews.setOn(views.get().resolved);
  views.subscribe((v) => previews.setOn(v.resolved));
  const guides = createGuideList(store, views, () => canvasState.redraw());
  const checks = createChecks({ store, tools, views, reports, toasts, questions, canvas: canvasState });

  const selections = createSavedSelections({ store, tools, questions, toasts, send, inTurn, showKeys: (text) => showKeys(text) });
  const modifiers = watchModifiers(window);
  const sheetRoles = createSheetRoleData(store, send);
  const runner = createRunner({
    store,
    send,
    inTurn,
    confirm: (question) => questions.confirm(question),
    runPrefs: () => readPreferences().run,
    emit: (name) => window.dispatchEvent(new CustomEvent(name)),
  });
  const updates = createUpdates({
    send,
    prefs: createUpdatePrefs(() => globalThis.localStorage ?? null),
    now: () => Date.now(),
    ...timers,
    timersOn: shell.inShell || new URLSearchParams(globalThis.location?.search ?? "").has("updates"),
    openLink,
    makerPage: MAKER_PAGE,
  });

  const actions = createActions({
    store,
    tools,
    brush,
    router,
    ctx: toolContext,
    toasts,
    questions,
    files,
    views,
    sketch: sketchLayer,
    guides,
    checks,
    crt,
    preview,
    rampsWindow,
    runner,
    updates,
    inShell: shell.inShell,
    requestClose: () => void shell.requestClose().catch(() => undefined),
    openLink: (address) => void openLink(address),
    emit: (name, detail) => window.dispatchEvent(new CustomEvent(name, { detail })),
    devicePixelRatio: () => window.devicePixelRatio || 1,
    showKeys: (text) => showKeys(text),
    removePref,
    selections,
    morph,
    send,
    inTurn,
    modifiers: () => modifiers.held(),
  });

  const editOperations: EditOperations = {
    selectAll: () => {
      const pic = store.get().pic;
      if (pic) selectAll(tools, pic.w, pic.h);
    },
    deselect: () => deselect(tools),
    inverse: () => {
      const pic = store.get().pic;
      if (pic) inverse(tools, pic.w, pic.h);
    },
    clear: () => clearSelection(toolContext),
    revert: () => revertSelection(toolContext),
    fillWithSecondary: () => fillWithSecondary(toolContext),
  };

  return {
    send,
    inTurn,
    store,
    shell,
    questions,
    files,
    win,
    messages,
    toasts,
    adaptKeys,
    recentFiles,
    openLink: (address) => void openLink(address),
    modalOpen,
    tools,
    selections,
    morph,
    sheetRoles,
    chars,
    brush,
    reports,
    toolContext,
    router,
    editOperations,
    views,
    canvasState,
    sketch,
    sketchLayer,
    guides,
    checks,
    crt,
    preview,
    rampsWindow,
    runner,
    updates,
    canvas: { current: null },
    crtView: { current: null },
    actions,
    orderedActions: [...actions.menus.flatMap((m) => menuActions(m.entries)), ...actions.keysOnly],
    statusButtons: {
      action: (id) => actions.table.get(id),
      showFormatGuides: () => store.set({ cells: true }),
      toast: (text, options) => void toasts.toast(text, options),
      subscribe: (listener) => tools.subscribe(listener),
    },
    menuCloser: { close: () => undefined },
  };
}

/** The one inspection hook: the page's parts on the global object, for its console and the browser tests. */
export function inspectPage(parts: PageParts): void {
  Object.assign(globalThis as object, {
    __kelvorin: parts.store,
    __kelvorinParts: parts,
    __kelvorinTools: parts.tools,
    __kelvorinBrush: parts.brush,
    __kelvorinToolRouter: parts.router,
    __kelvorinEdit: parts.editOperations,
    __kelvorinViews: parts.views,
    __kelvorinCanvasState: parts.canvasState,
    __kelvorinSketch: parts.sketch,
    __kelvorinActions: parts.actions,
    __kelvorinCrt: parts.crt,
    __kelvorinPreview: parts.preview.settings,
    __kelvorinPanels: parts.preview.panels,
    __kelvorinRampsWindow: parts.rampsWindow,
    __kelvorinRamps: parts.toolContext.ramps,
    __kelvorinRunner: parts.runner,
    __kelvorinUpdates: parts.updates,
  });
  Object.defineProperty(globalThis, "__kelvorinCrtView", { configurable: true, get: () => parts.crtView.current ?? undefined });
  Object.defineProperty(globalThis, "__kelvorinCanvas", { configurable: true, get: () => parts.canvas.current ?? undefined });
}
