// Committing a finished stroke: one paint request, then one message saying what the cell limits
// did to it, with actions to show, undo, recolour or allow clashes instead.

import { NO_EDIT } from "../engine/document";
import type { InterfaceStore } from "../client/interface_store";
import type { ToastAction, ToastKind } from "../client/toast";
import { createStore } from "../client/store";
import { counted, thousands } from "../client/words";
import { hasSprites } from "../engine/format_family";
import { CellLimitModel, type CellMode } from "./cell_limit_model";
import { applyLocally, sendPaint } from "./paint_edits";

/** Says the sprite formats' painting mode is still to come; the stroke is painted as in Recolor cells. */
export const SPRITES_NOT_YET =
  "Recolor + sprites isn't in this build yet: the stroke was painted as in Recolor cells.";

const FLASH_BELOW = 16;
const ASK_FROM = 16;

/** Where the reports go: the toast over the canvas. Without one they are said in the status bar. */
export interface ReportSink {
  toast(text: string, options: { kind: ToastKind; actions: ToastAction[]; ask?: () => void }): void;
  dismiss(): void;
}

function cellSize(model: CellLimitModel, refused: number[]): string {
  const rule = model.rule;
  if (!rule) return "";
  if (rule.size) return rule.size;
  const merge = rule.merge;
  const inMerged = merge !== undefined && merge < model.pic.h && refused.every((i) => Math.floor(i / model.pic.w) >= merge);
  return `${rule.cw} × ${inMerged ? model.pic.h - merge : rule.ch}`;
}

function inBorders(model: CellLimitModel, i: number): boolean {
  return !!model.guard?.inBorder(i % model.pic.w, Math.floor(i / model.pic.w));
}

/** In the left 24 hires pixels of an FLI-with-sprites picture, where only sprite 0 shows. */
function inSpriteZero(model: CellLimitModel, i: number): boolean {
  const fs = model.rule?.fs;
  return !!fs && i % model.pic.w < (fs.hires ? 24 : 12);
}

/** The refused pixels that did not end as asked. */
export function refusedPixels(model: CellLimitModel): number[] {
  return [...new Set(model.refusedAsk.map(([i]) => i))].filter((i) => model.changes.get(i) !== model.askedAt.get(i));
}

/** Whether some pixel of the stroke got what was asked for it. */
function wentIn(model: CellLimitModel): boolean {
  return [...model.changes].some(([i, v]) => model.askedAt.get(i) === v);
}

/** What a report needs besides the model. */
export interface ReportContext {
  store: InterfaceStore;
  label: string;
  /** The document's `made` stamp after the stroke's paint; null or undefined when nothing went in. */
  step: number | null | undefined;
  /** A note of the commit to put first (the sprite formats' fallback). */
  note?: string | null;
  /** The report of a sprite commit, which offers no "Recolor + sprites". */
  spriteCommit?: boolean;
}

export interface StrokeReport {
  text: string;
  kind: ToastKind;
  actions: string[];
  /** Pixels flashed on the canvas without a toast. */
  flash?: number[];
  /** Said in the status bar instead of a toast. */
  status?: boolean;
}

/** The report of a committed model: what the toast says and which actions it offers; null when nothing needs saying. */
export function strokeReport(model: CellLimitModel, ctx: Pick<ReportContext, "note" | "spriteCommit"> = {}): StrokeReport | null {
  const refused = refusedPixels(model);
  const { recolored, hand } = model.outcome();
  const note = ctx.note ? `${ctx.note} ` : "";
  const stays = recolored === 1 ? "its cell stays" : "their cells stay";
  if (refused.length > 0) {
    const n = refused.length;
    const border = refused.every((i) => inBorders(model, i));
    let what: string;
    if (border) {
      what = `${counted(n, "pixel", "pixels")} ${n === 1 ? "is" : "are"} in the borders, where only the sprites show: there a pixel takes the background or a color of the sprite over it`;
    } else if (model.rule?.fs && model.mode === "recolor" && model.mask && refused.every((i) => inSpriteZero(model, i))) {
      const size = model.rule.fs.hires ? "2 × 2" : "1 × 2";
      what = `${counted(n, "pixel", "pixels")} in the left 24 pixels didn't fit: ${n === 1 ? "its sprite pixel" : "their sprite pixels"} (${size}) ${n === 1 ? "reaches" : "reach"} outside the selection`;
    } else {
      const reason = model.mode === "recolor" && model.mask ? ": the pixels outside the selection leave no room" : "";
      const why = model.rule?.why ? ` (${model.rule.why})` : "";
      what = `${counted(n, "pixel", "pixels")} didn't fit ${n === 1 ? "its" : "their"} ${cellSize(model, refused)} cell${n === 1 ? "" : "s"}${reason}${why}`;
    }
    let also = "";
    if (recolored > 0) {
      const who =
        hand === recolored
          ? recolored === 1 ? "One other pixel of yours" : `${thousands(recolored)} other pixels of yours`
          : hand > 0
            ? `${counted(recolored, "other pixel", "other pixels")}, ${thousands(hand)} of them yours,`
            : counted(recolored, "other pixel", "other pixels");
      also = ` ${who} recolored so ${stays} within the limit.`;
    }
    const actions = ["Show"];
    if (model.mode !== "recolor" && !border) actions.push("Recolor cells");
    actions.push("Allow clashes");
    return { text: `${note}${what}.${also}`, kind: "warn", actions };
  }
  if (recolored > 0) {
    const mine = [...model.recolored].filter((i) => model.askedAt.get(i) !== model.changes.get(i));
    const outside = mine.filter((i) => model.outside(i)).length;
    const left = mine.filter((i) => inSpriteZero(model, i)).length;
    const needsToast = hand > 0 || outside > 0 || left > 0 || recolored >= FLASH_BELOW;
    if (!needsToast) return { text: "", kind: "info", actions: [], flash: mine };
    const who =
      hand === recolored
        ? recolored === 1 ? "One of your pixels" : `${thousands(recolored)} of your pixels`
        : hand > 0
          ? `${counted(recolored, "pixel", "pixels")}, ${thousands(hand)} of them yours,`
          : counted(recolored, "pixel", "pixels");
    const one = recolored === 1;
    const outsideText =
      outside === 0 ? "" : `; ${outside === recolored ? (one ? "it is" : "all are") : `${thousands(outside)} ${outside === 1 ? "is" : "are"}`} outside the selection`;
    const size = model.rule?.fs?.hires ? "2 × 2" : "1 × 2";
    const leftText =
      left === 0
        ? ""
        : `; ${left === recolored ? (one ? "it is" : "all are") : `${thousands(left)} of them ${left === 1 ? "is" : "are"}`} in the left 24 pixels, which show only sprite 0’s colors, a whole sprite pixel (${size}) at a time`;
    const what = wentIn(model)
      ? `recolored so ${stays} within the limit${outsideText}${leftText}.`
      : `${one ? "stayed as it was" : "stayed as they were"} so ${stays} within the limit${outsideText}${leftText}; nothing else changed.`;
    const actions = ["Show"];
    if (model.mode === "recolor" && !ctx.spriteCommit && hasSprites(model.context.info)) actions.push("Recolor + sprites");
    actions.push("Undo");
    return { text: `${note}${who} ${what}`, kind: "info", actions };
  }
  if (ctx.note) return { text: `${ctx.note}${wentIn(model) ? "" : " Nothing changed."}`, kind: "info", actions: [], status: true };
  return null;
}

export const NOT_LAST_STEP = "That stroke isn’t the last step any more: Edit ▸ Undo or the History panel takes it back.";
export const NOTHING_WENT_IN = "Nothing of that stroke went in: there is nothing to undo.";
export const NOT_LAST_FOR_SPRITES = "That stroke isn’t the last step any more: paint it again with Cells: Recolor + sprites.";

/** Whether the stroke with this label and step is still the document's last step. */
function isLastStep(store: InterfaceStore, label: string, step: number | null | undefined): boolean {
  const doc = store.get().doc;
  if (!doc || step === null || step === undefined) return false;
  const last = doc.history[doc.history.length - 1];
  return !!last && last.done && last.label === label && doc.made === step;
}

/** A new model on the current picture in another mode with the requests replayed (all, or the refused ones). */
export function replay(model: CellLimitModel, store: InterfaceStore, mode: CellMode, only?: readonly number[]): CellLimitModel | null {
  const state = store.get();
  if (!state.pic || !state.doc) return null;
  const again = new CellLimitModel(
    { pic: state.pic, settings: state.doc.settings, info: store.formatInfo(state.doc.settings.format) },
    { mode, mask: model.mask },
  );
  again.origin = model;
  const keep = only ? new Set(only) : null;
  const w = state.pic.w;
  for (const [i, v] of model.asked) {
    if (keep && !keep.has(i)) continue;
    again.set(i % w, Math.floor(i / w), model.bgAt.get(i) ?? v);
  }
  return again;
}

/** The keep-question: most of a bulk operation didn't fit its cells. */
export function keepQuestionText(model: CellLimitModel): string | null {
  const refused = refusedPixels(model);
  const asked = new Set(model.asked.map(([i]) => i)).size;
  if (model.mode !== "keep" || refused.length < ASK_FROM || refused.length * 10 <= asked) return null;
  const n = counted(refused.length, "pixel", "pixels");
  return refused.every((i) => inBorders(model, i))
    ? `${n} of ${thousands(asked)} ${refused.length === 1 ? "is" : "are"} in the borders, where only the sprites show.`
    : `${n} of ${thousands(asked)} don't fit their cells.`;
}

function editsOf(model: CellLimitModel): Map<number, number> {
  const edits = new Map<number, number>();
  for (const [i, v] of model.changes) {
    if (v !== (model.pic.layer[i] ?? NO_EDIT) || model.bgAt.has(i)) edits.set(i, v);
  }
  return edits;
}


type KeepAnswer = "keep" | "recolor" | "allow";

/**
 * The page's stroke reports: the one commit counter (only the newest commit reports), the one
 * pending keep-question, the pixels flashed on the canvas, and where the reports go.
 */
export function createStrokeReports(store: InterfaceStore) {
  let sink: ReportSink | null = null;
  let commitCounter = 0;
  let pendingKeep: { answer(how: KeepAnswer): Promise<unknown> } | null = null;
  /** The pixels to flash on the canvas (picture indices), with the time they were asked for. */
  const flash = createStore<{ pixels: readonly number[]; at: number }>({ pixels: [], at: 0 });

  function flashPixels(pixels: Iterable<number>): void {
    flash.set({ pixels: [...new Set(pixels)], at: Date.now() });
  }

  function say(text: string, kind: ToastKind, actions: ToastAction[]): void {
    if (sink) sink.toast(text, { kind, actions });
    else store.say(text, kind === "info" ? "info" : "error");
  }

  /** Connects the reports to the toasts, and the keep-question to the document's life. */
  function connect(to: ReportSink | null): () => void {
    sink = to;
    const stops = [
      // A new document cancels the question without sending anything.
      store.onDocumentReplaced(() => {
        if (pendingKeep) {
          pendingKeep = null;
          sink?.dismiss();
        }
      }),
      // Saving, exporting or running places what is pending: the question is answered with "Keep what fits".
      store.registerPendingPieces({
        holds: () => pendingKeep !== null,
        place: () => answerKeepQuestion("keep"),
      }),
    ];
    return () => {
      for (const stop of stops) stop();
      sink = null;
    };
  }

  /** Answers the pending keep-question, if there is one. */
  async function answerKeepQuestion(how: KeepAnswer): Promise<void> {
    const pending = pendingKeep;
    pendingKeep = null;
    if (pending) await pending.answer(how);
  }

  function runAction(model: CellLimitModel, ctx: ReportContext, name: string): ToastAction {
    const { label, step } = ctx;
    const run = (): void => {
      switch (name) {
        case "Show":
          flashPixels([...refusedPixels(model), ...model.recolored]);
          return;
        case "Recolor cells":
        case "Allow clashes": {
          const mode = name === "Recolor cells" ? "recolor" : "allow";
          const again = replay(model, store, mode, refusedPixels(model));
          if (again) void commit(again, `${label}: ${mode === "recolor" ? "recolor cells" : "allow clashes"}`);
          return;
        }
        case "Undo":
          if (step === null || step === undefined) store.say(NOTHING_WENT_IN);
          else if (!isLastStep(store, label, step)) store.say(NOT_LAST_STEP);
          else void store.apply("undo");
          return;
        case "Recolor + sprites":
          if (!isLastStep(store, label, step)) {
            store.say(NOT_LAST_FOR_SPRITES);
            return;
          }
          void (async () => {
            if (!(await store.apply("undo"))) return;
            await store.renderInTurn();
            const again = replay(model, store, "sprites");
            if (again) {
              again.fromAction = true;
              await commit(again, label);
            }
          })();
          return;
      }
    };
    return { label: name, run };
  }

  /** Shows the report of a committed model. */
  function showReport(model: CellLimitModel, ctx: ReportContext): void {
    const report = strokeReport(model, ctx);
    if (!report) return;
    if (report.flash) {
      flashPixels(report.flash);
      if (ctx.note) store.say(ctx.note);
      return;
    }
    if (report.status) {
      store.say(report.text);
      return;
    }
    say(report.text, report.kind, report.actions.map((name) => runAction(model, ctx, name)));
  }

  async function send(model: CellLimitModel, label: string, seq: number, note: string | null): Promise<number | null | undefined> {
    const step = await sendPaint(store, model.pic, editsOf(model), label, model.bgAt);
    // Only the newest commit reports.
    if (seq === commitCounter) showReport(model, { store, label, step, note, spriteCommit: note === SPRITES_NOT_YET });
    return step;
  }

  /** Ends a stroke: sends its changes as one paint request and reports what the limits did. */
  async function commit(model: CellLimitModel, label: string, bulk = false): Promise<number | null | undefined> {
    const seq = model.origin?.seq ?? ++commitCounter;
    model.seq = seq;
    if (pendingKeep) await answerKeepQuestion("keep");
    sink?.dismiss();
    let committed = model;
    let note: string | null = null;
    const now = store.get().pic;
    if (now && now !== model.pic && now.doc === model.pic.doc && now.w === model.pic.w && now.h === model.pic.h && now.refined !== model.pic.refined) {
      // Refined or unrefined while the stroke was drawn: the stroke goes onto the picture as it is now.
      committed = replay(model, store, model.mode) ?? model;
    }
    if (committed.mode === "sprites") {
      // The sprite formats' own commit needs the engine's sprite proposals, which this build has not:
      // the stroke keeps to its cells instead, and says so.
      committed = replay(committed, store, "recolor") ?? committed;
      note = SPRITES_NOT_YET;
    }
    if (bulk) committed = committed.planned() ?? committed;
    committed.seq = seq;
    const question = bulk ? keepQuestionText(committed) : null;
    if (question) return askKeep(committed, label, seq, question);
    return send(committed, label, seq, note);
  }

  /** Asks what to do with a bulk operation that mostly didn't fit; its changes stay previewed meanwhile. */
  function askKeep(model: CellLimitModel, label: string, seq: number, text: string): Promise<number | null | undefined> {
    const before = store.get().pic;
    const preview = before ? applyLocally(before, editsOf(model)) : null;
    if (preview) store.set({ pic: preview });
    const border = text.includes("in the borders");
    return new Promise((resolve) => {
      const answer = async (how: KeepAnswer) => {
        if (preview && store.get().pic === preview && before) store.set({ pic: before });
        if (how === "keep") {
          resolve(await send(model, label, seq, null));
          return;
        }
        const again = replay(model, store, how);
        if (!again) {
          resolve(undefined);
          return;
        }
        resolve(await commit(again, `${label} (${how === "recolor" ? "recolored cells" : "clashes allowed"})`, true));
      };
      const pending = {
        answer: (how: KeepAnswer) => {
          if (pendingKeep === pending) pendingKeep = null;
          return answer(how);
        },
      };
      pendingKeep = pending;
      const choose = (how: KeepAnswer) => () => {
        if (pendingKeep === pending) void pending.answer(how);
      };
      const actions: ToastAction[] = [
        ...(border ? [] : [{ label: "Recolor cells", run: choose("recolor") }]),
        { label: "Keep what fits", run: choose("keep") },
        { label: "Allow clashes", run: choose("allow") },
      ];
      // Without the toasts there is no one to ask: what fits goes in.
      if (sink) sink.toast(text, { kind: "warn", actions, ask: choose("keep") });
      else void pending.answer("keep");
    });
  }

  return {
    flash,
    connect,
    commit,
    /** A notice over the canvas with its actions (in the status bar without the toasts). */
    notice: (text: string, actions: ToastAction[] = []) => say(text, "info", actions),
    /** A failure over the canvas (in the status bar without the toasts). */
    problem: (text: string) => say(text, "error", []),
    answerKeepQuestion,
    hasKeepQuestion: () => pendingKeep !== null,
  };
}

export type StrokeReports = ReturnType<typeof createStrokeReports>;
