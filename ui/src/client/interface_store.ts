// The interface's main state and its command flow. The interface keeps no document of its own: it
// shows the last state reply, with only the settings edits still on their way laid over it, and
// the last rendered picture.

import type { ArgsOf, CommandName } from "../engine/commands";
import type { PixelEdit } from "../engine/document";
import { encodePixelEdits } from "../engine/document";
import { isRefinable } from "../engine/format_family";
import type { FormatId, Settings } from "../engine/settings";
import type { FormatInfo, InitReply, RenderReply, StateReply } from "../engine/shell";
import { messageOf, type Reply, type SendCommand } from "./command";
import { decodeRender, type Pic } from "./picture";
import { mergeSettings, settingsFailureMessage } from "./settings_merge";
import {
  framingOf,
  previewFullKey,
  previewKey,
  redrawPlan,
  rotatedSize,
  type Framing,
  type PreviewBitmap,
  type PreviewBitmaps,
} from "./source_preview";
import { createStore, type Store } from "./store";
import type { RunInTurn } from "./turn";
import { thousands } from "./words";

export type View = "result" | "source" | "compare" | "crt";
/** The kinds of work the busy dot stands for. */
export type WorkKind = "render" | "run";
export type MessageKind = "info" | "error";

export interface Message {
  text: string;
  kind: MessageKind;
  at: number;
}

export interface InterfaceState {
  view: View;
  primary: number;
  secondary: number;
  zoom: number;
  fit: boolean;
  pan: [number, number];
  grid: boolean;
  cells: boolean;
  markEdits: boolean;
  showBase: boolean;
  comparePos: number;
  viewport: [number, number];
  dropping: boolean;
  init: InitReply | null;
  doc: StateReply | null;
  pic: Pic | null;
  sourceImage: PreviewBitmap | null;
  sourceSize: [number, number] | null;
  busy: boolean;
  message: Message | null;
  renderError: string | null;
  welcomed: boolean;
}

export function initialInterfaceState(): InterfaceState {
  return {
    view: "result",
    primary: 1,
    secondary: 0,
    zoom: 3,
    fit: true,
    pan: [0, 0],
    grid: false,
    cells: false,
    markEdits: false,
    showBase: false,
    comparePos: 0.5,
    viewport: [800, 600],
    dropping: false,
    init: null,
    doc: null,
    pic: null,
    sourceImage: null,
    sourceSize: null,
    busy: false,
    message: null,
    renderError: null,
    welcomed: false,
  };
}

/** What the command flow needs from the page; tests hand in their own. */
export interface FlowDeps {
  send: SendCommand;
  inTurn: RunInTurn;
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  autoRefine(): boolean;
  /** Tells the other windows that the picture changed. */
  pictureChanged(): void;
  bitmaps: PreviewBitmaps;
  /** Key names in messages, as the platform writes them. */
  adaptKeys(text: string): string;
}

/** A holder of unplaced work: a floating piece, a paste, a transform in progress. */
export interface PendingPieces {
  holds(): boolean;
  place(): void | Promise<void>;
}

/** The picture a stroke was drawn on. */
export interface StrokePicture {
  doc: number;
  w: number;
  h: number;
}

interface PendingEdit {
  settings: Settings;
  label: string;
  merge: boolean;
  settle: boolean;
}

interface CachedPreview {
  key: string;
  bitmap: PreviewBitmap;
  framing: Framing;
  full: [number, number];
}

/** Commands whose reply is a new document, unless they only replace the source (`keep`). */
const REPLACING: ReadonlySet<string> = new Set(["open_file", "open_file_bytes", "open_project", "recover", "new"]);

const REFINE_DELAY_MS = 700;
const SOURCE_PREVIEW_MAX = 2048;
const PIECE_PASSES = 3;

export const STALE_STROKE = "The picture changed before this stroke landed, so it wasn't painted. Draw it again.";

/** Said for a stroke while the document's picture can't be converted, before the reason. */
export const NOTHING_TO_PAINT = "The picture couldn't be converted, so there is nothing to paint on.";

/** The render error as the error box shows it: a format this build doesn't convert is named. */
export function renderErrorText(error: string, formatName: string | undefined): string {
  return error.includes("isn't ported yet") ? `${formatName ?? "This format"} isn't available yet in this build.` : error;
}

export function showsWelcome(state: InterfaceState): boolean {
  const doc = state.doc;
  return (
    doc !== null &&
    !state.welcomed &&
    doc.source === null &&
    doc.edits === 0 &&
    doc.history.length === 0 &&
    state.view !== "crt"
  );
}

/** What changes with the document's content: a new step, an undo or a redo. */
function contentKey(doc: StateReply | null): string {
  if (!doc) return "";
  return `${doc.made}|${doc.history.map((h) => `${h.done ? 1 : 0}${h.label}`).join("\n")}`;
}

function cells(n: number): string {
  return n === 1 ? "cell" : "cells";
}

export type InterfaceStore = ReturnType<typeof createInterfaceStore>;

export function createInterfaceStore(deps: FlowDeps) {
  const store: Store<InterfaceState> = createStore(initialInterfaceState());
  const { send, inTurn } = deps;

  let pendingEdits: PendingEdit[] = [];
  let drainHanded = false;
  let drainNumber = 0;
  let confirmedSettings: Settings | null = null;
  let documentGeneration = 0;
  const resetHooks: (() => void)[] = [];
  const pendingPieces: PendingPieces[] = [];
  let renderRunning = false;
  let renderAgain = false;
  // Each kind counts its own work, so the end of one doesn't hide another still waiting.
  const working: Record<WorkKind, number> = { render: 0, run: 0 };
  let refineTimer: unknown = null;
  let deferredRefine: (() => void) | null = null;
  let pointerDown = false;
  let paintCount = 0;
  /** Paints shown on the page whose request hasn't been answered, oldest first. */
  const unsentPaints: ((pic: Pic) => Pic)[] = [];
  let settingsChanged = false;
  let presetNote: string | null = null;
  let refinedRender = false;
  let lastRenderNote: string | null = null;
  let lastRenderNoteGeneration = -1;
  let settingsErrorAt: number | null = null;
  // What the notes on clashing cells count from: the picture before the gesture of settings edits
  // that makes one undo step (a drag, a wheel turn), so a note says what the gesture did, not a step.
  let clashesBefore: number | null = null;
  let gestureLabel: string | null = null;
  let clashNoteAt: number | null = null;
  /** How long the last automatic refine took, until the render that shows its picture. */
  let refineTook: number | null = null;
  let lastAt = 0;
  let previewCache: CachedPreview | null = null;
  let previewKeyShown: string | null = null;

  const get = store.get;
  const set = store.set;

  function say(text: string, kind: MessageKind = "info"): void {
    // Strictly increasing, so that a message can be told from the one before it by its time alone.
    lastAt = Math.max(deps.now(), lastAt + 1);
    set({ message: { text: deps.adaptKeys(text), kind, at: lastAt } });
  }

  function withNewestPending(reply: StateReply): StateReply {
    const newest = pendingEdits.at(-1);
    return newest ? { ...reply, settings: structuredClone(newest.settings) } : reply;
  }

  // Boot.

  async function boot(): Promise<void> {
    const init = (await send("init")).json;
    const doc = (await send("state")).json;
    confirmedSettings = doc.settings;
    set({ init, doc });
    render();
    loadSourcePreview();
  }

  // Document commands.

  function appliedReply(command: string, args: unknown, reply: StateReply): void {
    const previous = confirmedSettings;
    confirmedSettings = reply.settings;
    const keep = typeof args === "object" && args !== null && (args as { keep?: unknown }).keep === true;
    const replaced = REPLACING.has(command) && !keep;
    if (replaced) {
      documentGeneration++;
      previewCache = null;
      previewKeyShown = null;
      for (const hook of resetHooks) hook();
    } else if (previous) {
      for (const edit of pendingEdits) {
        edit.settings = mergeSettings(edit.settings, previous, reply.settings) as Settings;
      }
    }
    set({ doc: replaced ? reply : withNewestPending(reply) });

    const note = reply.note || null;
    if (reply.missing_source) {
      say(`The source picture ${reply.missing_source} wasn't found.${note ? ` ${note}` : ""}`, "error");
    } else if (note) {
      say(note);
    }
    if (reply.history_note) say(note ? `${note} ${reply.history_note}` : reply.history_note);

    set({ welcomed: true });
    if (command === "apply_preset") {
      settingsChanged = true;
      presetNote = note;
      startGesture(null);
    } else if (command !== "set_settings") {
      gestureLabel = null;
    }
    render();
    loadSourcePreview();
  }

  /** Sends a document command through the chain and installs its reply; never call it from a chain job. */
  async function apply<N extends CommandName>(command: N, args?: ArgsOf<N>, body?: Uint8Array): Promise<boolean> {
    return (await applyReplying(command, args, body)) !== null;
  }

  /**
   * As `apply`, giving the reply, or null when the command failed (said as an error); with
   * `ownNote` the reply's note is left to the caller instead of being said.
   */
  async function applyReplying<N extends CommandName>(command: N, args?: ArgsOf<N>, body?: Uint8Array, ownNote = false): Promise<StateReply | null> {
    if (REPLACING.has(command)) set({ message: null });
    try {
      return await inTurn(async () => {
        const reply = (await send(command, args ?? ({} as ArgsOf<N>), body)).json as StateReply;
        appliedReply(command, args ?? {}, ownNote ? { ...reply, note: null } : reply);
        return reply;
      });
    } catch (error) {
      say(messageOf(error), "error");
      return null;
    }
  }

  function newPicture(format: FormatId): Promise<boolean> {
    set({ fit: true, pan: [0, 0] });
    return apply("new", { format });
  }

  // Settings edits.

  function updateSettings(edit: (settings: Settings) => void, label: string, merge = false, settle = false): void {
    const doc = get().doc;
    if (!doc) return;
    const settings = structuredClone(doc.settings);
    edit(settings);
    set({ doc: { ...doc, settings: structuredClone(settings) } });
    settingsChanged = true;
    cancelRefine();
    if (!(merge && label === gestureLabel)) startGesture(label);

    const newest = pendingEdits.at(-1);
    if (newest && merge && newest.label === label) {
      newest.settings = settings;
      newest.settle ||= settle;
    } else {
      pendingEdits.push({ settings, label, merge, settle });
    }
    // An edit made while the drain runs joins it; edits are pending only while a drain is handed in.
    if (!drainHanded) {
      drainHanded = true;
      const number = ++drainNumber;
      inTurn(() => drainSettings(number)).catch((error: unknown) => say(messageOf(error), "error"));
    }
  }

  /** One chain job sends every pending edit; edits made meanwhile join it. */
  async function drainSettings(number: number): Promise<void> {
    // Once this drain stops taking edits, the next edit hands in a drain of its own; a failed
    // edit may have handed in a newer one already, which this one must leave alone.
    const done = () => {
      if (drainNumber === number) drainHanded = false;
    };
    try {
      await sendPendingEdits(done);
    } finally {
      done();
    }
  }

  async function sendPendingEdits(done: () => void): Promise<void> {
    while (pendingEdits.length > 0) {
      // An edit leaves the list the moment it is sent, so it is never changed afterwards.
      const edit = pendingEdits.shift()!;
      let reply: StateReply;
      try {
        reply = (
          await send("set_settings", {
            settings: edit.settings,
            label: edit.label,
            merge: edit.merge,
            settle: edit.settle,
          })
        ).json;
      } catch (error) {
        await settingsFailed(edit, error);
        return;
      }
      confirmedSettings = reply.settings;
      for (const later of pendingEdits) {
        later.settings = mergeSettings(later.settings, edit.settings, reply.settings) as Settings;
      }
      set({ doc: withNewestPending(reply) });
      if (reply.note) {
        say(reply.note);
        presetNote = reply.note;
      }
      if (reply.history_note) say(reply.history_note);
    }
    done();
    const message = get().message;
    if (message && settingsErrorAt !== null && message.at === settingsErrorAt) set({ message: null });
    render();
    loadSourcePreview();
  }

  async function settingsFailed(edit: PendingEdit, error: unknown): Promise<void> {
    pendingEdits = [];
    // An edit made from here on starts a drain of its own, after this one.
    drainHanded = false;
    say(settingsFailureMessage(edit.label, messageOf(error)), "error");
    settingsErrorAt = get().message?.at ?? null;
    try {
      // This runs inside the drain's own turn: waiting on the chain here would never end.
      const state = (await send("state")).json;
      if (pendingEdits.length === 0) {
        confirmedSettings = state.settings;
        set({ doc: state });
      }
    } catch {
      // The panels keep showing the edit; the next reply that works puts them right.
    }
    render();
  }

  /** A new gesture of settings edits: its notes count from the picture shown now. */
  function startGesture(label: string | null): void {
    gestureLabel = label;
    clashesBefore = get().pic?.clash?.length ?? 0;
  }

  // Painting.

  function strokeBody(edits: readonly PixelEdit[]): Uint8Array {
    return encodePixelEdits(edits);
  }

  /** Sends one paint request through the chain; a chain job paints with `paintIn` instead. */
  async function paint(
    edits: readonly PixelEdit[],
    label: string,
    size: [number, number],
    refined: boolean,
    shownLocally?: (pic: Pic) => Pic,
  ): Promise<number | null | undefined> {
    if (edits.length === 0) return undefined;
    refinedRender = false;
    paintCount++;
    gestureLabel = null;
    const args = { label, size, refined };
    // A render already queued answers with the picture before this paint: it must not wipe the
    // paint off the screen while the paint waits its turn.
    if (shownLocally) unsentPaints.push(shownLocally);
    try {
      return await inTurn(async () => {
        const reply = (await send("paint", args, strokeBody(edits))).json;
        appliedReply("paint", args, reply);
        return reply.step ?? null;
      });
    } catch (error) {
      say(messageOf(error), "error");
      render();
      return undefined;
    } finally {
      const at = shownLocally ? unsentPaints.indexOf(shownLocally) : -1;
      if (at >= 0) unsentPaints.splice(at, 1);
    }
  }

  /** Sent directly: its callers run inside their own chain job and order their requests themselves. */
  async function paintIn(
    edits: readonly PixelEdit[],
    label: string,
    size: [number, number],
    refined: boolean,
    extra: Record<string, unknown> = {},
  ): Promise<Record<string, unknown> | false> {
    if (edits.length === 0) return {};
    refinedRender = false;
    paintCount++;
    gestureLabel = null;
    try {
      const reply = await send("paint", { ...extra, label, size, refined }, strokeBody(edits));
      return reply.json as unknown as Record<string, unknown>;
    } catch (error) {
      say(messageOf(error), "error");
      return false;
    }
  }

  // Renders.

  /**
   * A failed render keeps the last picture that worked, but only of this document: one of the
   * document before would be shown, counted and painted on as if it were this one's.
   */
  function renderFailed(error: unknown): void {
    const pic = get().pic;
    set({ renderError: messageOf(error), ...(pic && pic.doc !== documentGeneration ? { pic: null } : {}) });
  }

  function installRender(reply: Reply<RenderReply>): Pic {
    const previousClashes = get().pic?.clash?.length ?? 0;
    let pic = decodeRender(reply.json, reply.bytes, documentGeneration);
    const before = get().pic;
    if (before && before.doc === pic.doc && before.w === pic.w && before.h === pic.h) {
      for (const shownLocally of unsentPaints) pic = shownLocally(pic);
    }
    // A refined picture is made by the refine; the render after it only lays it out. Its time is
    // the refine's.
    if (refineTook !== null) {
      if (pic.refined) pic = { ...pic, ms: refineTook + pic.ms };
      refineTook = null;
    }
    set({ pic, renderError: null });
    deps.pictureChanged();

    const note = pic.note || null;
    if (note && !(lastRenderNote && lastRenderNoteGeneration === documentGeneration)) say(note);
    lastRenderNote = note;
    lastRenderNoteGeneration = documentGeneration;

    const doc = get().doc;
    const clashes = pic.clash?.length ?? 0;
    const more = clashes - previousClashes;
    if (doc && refinedRender && doc.edits > 0 && more > 0) {
      say(
        `Refining to Best leaves ${thousands(more)} more ${cells(more)} clashing with your hand edits ` +
          "(outlined red); Quality: Fast keeps the fast conversion.",
      );
    } else if (doc && settingsChanged && (doc.edits > 0 || doc.imported)) {
      // Counted from before the gesture: the note of an earlier step of it is replaced, or goes.
      const added = clashes - (clashesBefore ?? previousClashes);
      if (added > 0) {
        const what = doc.imported
          ? `${cells(added)} of ${doc.imported.name} clashing`
          : `${cells(added)} clashing with your hand edits`;
        say(`${presetNote ? `${presetNote} ` : ""}The new settings leave ${thousands(added)} more ${what} (outlined red); Undo goes back.`);
        clashNoteAt = get().message?.at ?? null;
      } else if (clashNoteAt !== null && get().message?.at === clashNoteAt) {
        set({ message: null });
      }
    }
    settingsChanged = false;
    presetNote = null;
    refinedRender = false;
    considerRefine(pic);
    return pic;
  }

  /** Asks for a render: at most one runs, and any number asked meanwhile make one more. */
  function render(): void {
    if (renderRunning) {
      renderAgain = true;
      return;
    }
    renderRunning = true;
    startWork("render");
    cancelRefine();
    void inTurn(async () => {
      try {
        installRender(await send("render"));
      } catch (error) {
        renderFailed(error);
      } finally {
        renderRunning = false;
        endWork("render");
        if (renderAgain) {
          renderAgain = false;
          render();
        }
      }
    });
  }

  /** Work of a kind starts: the store is busy until every kind's work has ended. */
  function startWork(kind: WorkKind): void {
    working[kind] += 1;
    set({ busy: true });
  }

  function endWork(kind: WorkKind): void {
    working[kind] -= 1;
    set({ busy: Object.values(working).some((n) => n > 0) });
  }

  /**
   * Renders now, for a job that already holds the chain's turn (a sprite commit renders between
   * its paints); `render` would queue behind that very job. Gives the new picture, or null.
   */
  async function renderInTurn(): Promise<Pic | null> {
    try {
      return installRender(await send("render"));
    } catch (error) {
      renderFailed(error);
      return null;
    }
  }

  // Automatic refine.

  function cancelRefine(): void {
    if (refineTimer !== null) deps.clearTimer(refineTimer);
    refineTimer = null;
    deferredRefine = null;
  }

  function considerRefine(pic: Pic): void {
    const doc = get().doc;
    if (
      deps.autoRefine() &&
      !pic.refined &&
      doc &&
      !doc.refine_held &&
      doc.source &&
      isRefinable(formatInfo(doc.settings.format)) &&
      doc.settings.quality !== "best"
    ) {
      scheduleRefine();
    }
  }

  function scheduleRefine(): void {
    cancelRefine();
    refineTimer = deps.setTimer(refineDue, REFINE_DELAY_MS);
  }

  function refineDue(): void {
    refineTimer = null;
    if (pointerDown) {
      deferredRefine = scheduleRefine;
      return;
    }
    const paintsBefore = paintCount;
    inTurn(async () => {
      const started = deps.now();
      const reply = await send("refine");
      return { reply, took: deps.now() - started };
    }).then(
      ({ reply, took }) => {
        if (reply.json.refined !== true) return;
        if (paintCount === paintsBefore) refinedRender = true;
        refineTook = took;
        render();
      },
      () => {
        // A failed or declined refine leaves the fast picture.
      },
    );
  }

  /** The window tells the flow when a pointer button goes down or comes up anywhere. */
  function setPointerDown(down: boolean): void {
    pointerDown = down;
    if (!down && deferredRefine) {
      const run = deferredRefine;
      deferredRefine = null;
      run();
    }
  }

  // Source preview.

  function clearPreview(): void {
    previewCache = null;
    previewKeyShown = null;
    set({ sourceImage: null, sourceSize: null });
  }

  function loadSourcePreview(): void {
    const doc = get().doc;
    const source = doc?.source;
    if (!doc || !source) {
      clearPreview();
      return;
    }
    const frame = doc.settings.frame;
    const key = previewKey(source, frame);
    const fullKey = previewFullKey(source, frame);
    if (fullKey === previewKeyShown) return;
    previewKeyShown = fullKey;

    const cached = previewCache;
    if (cached && cached.key === key) {
      const [w, h] = rotatedSize(source.w, source.h, cached.framing.rotate);
      if (w === cached.full[0] && h === cached.full[1]) {
        const next = framingOf(frame);
        const plan = redrawPlan([source.w, source.h], cached, next);
        const bitmap = deps.bitmaps.redraw(cached.bitmap, plan, frame.matte);
        if (previewKeyShown === fullKey) set({ sourceImage: bitmap, sourceSize: rotatedSize(source.w, source.h, next.rotate) });
        return;
      }
    }

    const framing = framingOf((confirmedSettings ?? doc.settings).frame);
    inTurn(() => send("source_preview", { max: SOURCE_PREVIEW_MAX }))
      .then((reply) => {
        const { w, h, full } = reply.json;
        const bitmap = deps.bitmaps.fromRgba(w, h, reply.bytes.subarray(0, w * h * 4));
        previewCache = { key, bitmap, framing, full };
        if (previewKeyShown !== fullKey) {
          previewKeyShown = null;
          loadSourcePreview();
          return;
        }
        set({ sourceImage: bitmap, sourceSize: full });
      })
      .catch(() => {
        previewKeyShown = null;
        set({ sourceImage: null, sourceSize: null });
      });
  }

  // Helpers other parts of the interface call.

  function formatInfo(id: string): FormatInfo | undefined {
    return get().init?.formats.find((f) => f.id === id);
  }

  /** Why nothing can be painted now (the document's picture doesn't convert), or null. */
  function paintRefusal(): string | null {
    const { renderError, doc } = get();
    if (renderError === null) return null;
    const name = doc ? formatInfo(doc.settings.format)?.name : undefined;
    return `${NOTHING_TO_PAINT} ${renderErrorText(renderError, name)}`;
  }

  function strokeIsStale(picture: StrokePicture): boolean {
    const refusal = paintRefusal();
    if (refusal !== null) {
      say(refusal, "error");
      return true;
    }
    const pic = get().pic;
    const stale = picture.doc !== documentGeneration || !pic || picture.w !== pic.w || picture.h !== pic.h;
    if (stale) say(STALE_STROKE, "error");
    return stale;
  }

  function registerPendingPieces(holder: PendingPieces): () => void {
    pendingPieces.push(holder);
    return () => {
      const at = pendingPieces.indexOf(holder);
      if (at >= 0) pendingPieces.splice(at, 1);
    };
  }

  function hasPendingPieces(): boolean {
    return pendingPieces.some((p) => p.holds());
  }

  /** Places what the holders hold; call it before handing a job to the chain, not from one. */
  async function placePendingPieces(): Promise<void> {
    for (let pass = 0; pass < PIECE_PASSES && hasPendingPieces(); pass++) {
      for (const holder of [...pendingPieces]) if (holder.holds()) await holder.place();
    }
  }

  /** Runs `then` once, at the document's next content change (a new step, an undo, a redo, another document);
   *  nothing runs when `wanted` turns false first. */
  function atNextContentChange(then: () => void, wanted: (state: InterfaceState) => boolean = () => true): void {
    const from = contentKey(get().doc);
    const generation = documentGeneration;
    const stop = store.subscribe((state) => {
      if (!wanted(state)) return void stop();
      if (generation === documentGeneration && contentKey(state.doc) === from) return;
      stop();
      then();
    });
  }

  /** The message showing now goes at the document's next content change, unless another replaces it first. */
  function clearMessageAtNextChange(): void {
    const message = get().message;
    if (!message) return;
    atNextContentChange(() => set({ message: null }), (state) => state.message?.at === message.at);
  }

  function onDocumentReplaced(hook: () => void): () => void {
    resetHooks.push(hook);
    return () => {
      const at = resetHooks.indexOf(hook);
      if (at >= 0) resetHooks.splice(at, 1);
    };
  }

  return {
    get,
    set,
    subscribe: store.subscribe,
    say,
    atNextContentChange,
    clearMessageAtNextChange,
    boot,
    apply,
    applyReplying,
    appliedReply,
    updateSettings,
    paint,
    paintIn,
    newPicture,
    render,
    renderInTurn,
    startWork,
    endWork,
    loadSourcePreview,
    setPointerDown,
    formatInfo,
    paintRefusal,
    strokeIsStale,
    hasPendingPieces,
    placePendingPieces,
    registerPendingPieces,
    onDocumentReplaced,
    /** Raised each time a command replaces the document. */
    documentGeneration: () => documentGeneration,
    /** The settings of the last reply that carried settings. */
    confirmedSettings: () => confirmedSettings,
  };
}
