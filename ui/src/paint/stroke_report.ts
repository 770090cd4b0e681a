// Committing a finished stroke: one paint request, then one message saying what the cell limits
// did to it, with actions to show, undo, recolour or allow clashes instead.

import { NO_EDIT, encodePixelEdits, type PixelEdit } from "../engine/document";
import type { StateReply } from "../engine/shell";
import type { FliForReply, SpritesForReply } from "../engine/tools";
import { messageOf, type SendCommand } from "../client/command";
import type { InterfaceStore } from "../client/interface_store";
import { layerFlags, type Pic } from "../client/picture";
import type { RunInTurn } from "../client/turn";
import type { ToastAction, ToastKind } from "../client/toast";
import { createStore } from "../client/store";
import { counted, thousands } from "../client/words";
import { hasSprites, spritesOverBitmap } from "../engine/format_family";
import { CellLimitModel, type CellMode } from "./cell_limit_model";
import { applyLocally, sendPaint, withBackgroundFlags } from "./paint_edits";
import { AS_THEY_ARE, blockedNote, clashChange, colorsFailed, colorText, giveLabels, giveOf, keptNote, newColorsNote, noSpriteColor } from "./fli_commit_notes";
import { bandAt } from "./cell_rules";

/** The "Recolor + sprites" action found no sprite for the stroke, which was recoloured within its cells. */
export const NO_SPRITE_HELPS =
  "No sprite lets these pixels show as painted: the lines there have no room left, pins are in the way, or a sprite would show too few of them.";

/** The second half of a sprite commit failed: the stroke is in as painted. */
export function secondHalfFailed(note: string | null, message: string): string {
  return `${note ? `${note} ` : ""}The stroke went in as you painted it, but painting it again within the cells failed (${message}): Undo takes it back.`;
}

const FLASH_BELOW = 16;
const ASK_FROM = 16;

/** Where the reports go: the toast over the canvas. Without one they are said in the status bar. */
export interface ReportSink {
  /** Shows a toast and gives its id. */
  toast(text: string, options: { kind: ToastKind; actions: ToastAction[]; ask?: () => void }): number;
  /** Removes the toast shown; given an id, only when that toast is still the one shown. */
  dismiss(id?: number): void;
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

/**
 * What the bands the engine kept became (FLI with sprites): per band, the colour its recoloured
 * pixels asked in the band's wanted colour ended with most often; empty when there are none.
 */
export function bandsBecame(model: CellLimitModel, names: readonly string[]): string {
  const wanted = new Map(model.give.map((g) => [g.band, g.color]));
  if (wanted.size === 0) return "";
  const counts = new Map<number, number[]>();
  for (const i of model.recolored) {
    const band = bandAt(model.pic, i % model.pic.w, Math.floor(i / model.pic.w));
    if (!band || !wanted.has(band.n) || model.askedAt.get(i) !== wanted.get(band.n)) continue;
    const got = model.changes.get(i);
    const c = got === undefined || got === NO_EDIT ? (model.pic.base[i] ?? 0) & 15 : got & 15;
    const list = counts.get(band.n) ?? new Array<number>(16).fill(0);
    list[c]!++;
    counts.set(band.n, list);
  }
  const colors: number[] = [];
  for (const list of counts.values()) {
    const best = list.reduce((b, k, c) => (k > list[b]! ? c : b), 0);
    if (!colors.includes(best)) colors.push(best);
  }
  if (colors.length === 0) return "";
  const named = colors.map((c) => colorText(c, names));
  const list = named.length === 1 ? named[0]! : `${named.slice(0, -1).join(", ")} and ${named.at(-1)}`;
  const asked = new Set(wanted.values());
  const who = asked.size === 1 ? `The ${colorText([...asked][0]!, names)}` : "What you painted";
  return wentIn(model) ? `${who} there was recolored to ${list}.` : `${who} there stays ${list}.`;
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
  /** FLI with sprites: what the bands the engine kept became, and the action that gives them their colours. */
  bands?: { text: string; action: string | null };
  /** The cells that can't show as painted after the commit against before it, and the pixels "Show" flashes. */
  clashes?: { text: string; rose: boolean; pixels: readonly number[] };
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
export function strokeReport(model: CellLimitModel, ctx: Pick<ReportContext, "note" | "spriteCommit" | "bands" | "clashes"> = {}): StrokeReport | null {
  const refused = refusedPixels(model);
  const { recolored, hand } = model.outcome();
  const said = model.sayFull ?? ctx.note;
  const note = said ? `${said} ` : "";
  const clashes = ctx.clashes ? ` ${ctx.clashes.text}` : "";
  const showClashes = ctx.clashes ? ["Show clashes"] : [];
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
    const actions = ["Show", ...showClashes];
    if (model.mode !== "recolor" && !border) actions.push("Recolor cells");
    actions.push("Allow clashes");
    return { text: `${note}${what}.${also}${clashes}`, kind: "warn", actions };
  }
  if (recolored > 0) {
    const mine = [...model.recolored].filter((i) => model.askedAt.get(i) !== model.changes.get(i));
    const outside = mine.filter((i) => model.outside(i)).length;
    const left = mine.filter((i) => inSpriteZero(model, i)).length;
    // A clash count has nowhere else to go.
    const needsToast = hand > 0 || outside > 0 || left > 0 || recolored >= FLASH_BELOW || !!ctx.bands?.text || !!ctx.clashes;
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
    const actions = ["Show", ...showClashes];
    if (ctx.bands?.action) actions.push(ctx.bands.action);
    if (model.mode === "recolor" && !ctx.spriteCommit && hasSprites(model.context.info)) actions.push("Recolor + sprites");
    actions.push("Undo");
    const bands = ctx.bands?.text ? `${ctx.bands.text} ` : "";
    return { text: `${note}${bands}${who} ${what}${clashes}`, kind: ctx.clashes?.rose ? "warn" : "info", actions };
  }
  if (ctx.clashes) return { text: `${note}${ctx.clashes.text}`, kind: ctx.clashes.rose ? "warn" : "info", actions: ["Show"] };
  if (model.sayFull) return { text: model.sayFull, kind: "info", actions: [], status: true };
  if (ctx.note) return { text: `${ctx.note}${wentIn(model) ? "" : " Nothing changed."}`, kind: "info", actions: [], status: true };
  return null;
}

export const NOT_LAST_STEP = "That stroke isn’t the last step any more: Edit ▸ Undo or the History panel takes it back.";
export const NOTHING_WENT_IN = "Nothing of that stroke went in: there is nothing to undo.";
export const NOT_LAST_FOR_BANDS = "That stroke isn’t the last step any more: the band’s color can be set in the Sprites tool.";
export const NOT_LAST_FOR_SPRITES = "That stroke isn’t the last step any more: paint it again with Cells: Recolor + sprites.";

/** Whether the stroke with this label and step is still the document's last step. */
function isLastStep(store: InterfaceStore, label: string, step: number | null | undefined): boolean {
  const doc = store.get().doc;
  if (!doc || step === null || step === undefined) return false;
  const last = doc.history[doc.history.length - 1];
  return !!last && last.done && last.label === label && doc.made === step;
}

/**
 * A new model in another mode with the requests replayed (all, or the refused ones), on the current
 * picture or the one given; by default band groups are collapsed to the pixels the tool hit.
 */
export function replay(
  model: CellLimitModel,
  store: InterfaceStore,
  mode: CellMode,
  only?: readonly number[],
  on?: Pic,
  requests: Iterable<[number, number]> = model.replay,
): CellLimitModel | null {
  const state = store.get();
  const pic = on ?? state.pic;
  if (!pic || !state.doc) return null;
  const again = new CellLimitModel(
    { pic, settings: state.doc.settings, info: store.formatInfo(state.doc.settings.format) },
    { mode, mask: model.mask },
  );
  again.origin = model;
  const keep = only ? new Set(only) : null;
  const w = pic.w;
  for (const [i, v] of requests) {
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


/**
 * The picture after a stroke went in, with the stroke's pixels as they were before it: a replay on
 * it paints them again, and the cell limits see what the picture's new sprites show.
 */
function withoutStroke(pic: Pic, stroke: CellLimitModel): Pic {
  const before = stroke.pic;
  const layer = new Uint8Array(pic.layer);
  const shown = new Uint8Array(pic.shown);
  const bgmark = pic.bgmark ? new Uint8Array(pic.bgmark) : before.bgmark ? new Uint8Array(layer.length) : null;
  for (const [i] of stroke.asked) {
    if (i < 0 || i >= layer.length) continue;
    layer[i] = before.layer[i] ?? NO_EDIT;
    shown[i] = before.shown[i] ?? shown[i]!;
    if (bgmark) bgmark[i] = before.bgmark?.[i] ?? 0;
  }
  return { ...pic, layer, shown, bgmark };
}

/** The records that change `pic`'s edit layer. */
function changing(pic: Pic, records: PixelEdit[]): PixelEdit[] {
  return records.filter(([i, v]) => (pic.layer[i] ?? NO_EDIT) !== (v === NO_EDIT ? NO_EDIT : v & 15) || (pic.bgmark?.[i] ?? 0) !== layerFlags(v));
}

/** A model's changes as paint records, with their background ties. */
function paintRecords(model: CellLimitModel): PixelEdit[] {
  return [...withBackgroundFlags(model.pic, editsOf(model), model.bgAt)];
}

/** The pixels of the picture's clash cells. */
function clashPixels(pic: Pic, stroke: CellLimitModel): number[] {
  const rule = stroke.rule;
  if (!rule) return [];
  const pixels: number[] = [];
  for (const { cx, cy } of pic.clash) {
    for (let y = cy * rule.ch; y < Math.min(pic.h, (cy + 1) * rule.ch); y++) {
      for (let x = cx * rule.cw; x < Math.min(pic.w, (cx + 1) * rule.cw); x++) pixels.push(y * pic.w + x);
    }
  }
  return pixels;
}

/** Whether a clash cell of the picture holds a pixel the stroke asked for. */
function touchesClash(pic: Pic, stroke: CellLimitModel): boolean {
  const rule = stroke.rule;
  if (!rule || pic.clash.length === 0) return false;
  const cells = new Set(pic.clash.map((c) => `${c.cx},${c.cy}`));
  for (const [i] of stroke.asked) {
    if (cells.has(`${Math.floor((i % pic.w) / rule.cw)},${Math.floor(Math.floor(i / pic.w) / rule.ch)}`)) return true;
  }
  return false;
}

type KeepAnswer = "keep" | "recolor" | "allow";

/** How the sprite commit reaches the engine: the command chain it runs as one job of, and the client inside it. */
export interface SpriteCommitDeps {
  inTurn: RunInTurn;
  send: SendCommand;
}

/**
 * The page's stroke reports: the one commit counter (only the newest commit reports), the one
 * pending keep-question, the pixels flashed on the canvas, and where the reports go.
 */
export function createStrokeReports(store: InterfaceStore, engine: SpriteCommitDeps) {
  let sink: ReportSink | null = null;
  let commitCounter = 0;
  let pendingKeep: { answer(how: KeepAnswer): Promise<unknown> } | null = null;
  /** The pixels to flash on the canvas (picture indices), with the time they were asked for. */
  const flash = createStore<{ pixels: readonly number[]; at: number }>({ pixels: [], at: 0 });

  function flashPixels(pixels: Iterable<number>): void {
    flash.set({ pixels: [...new Set(pixels)], at: Date.now() });
  }

  /** Says a report and gives what takes it away again (nothing once a newer one replaced it). */
  function say(text: string, kind: ToastKind, actions: ToastAction[]): () => void {
    if (sink) {
      const to = sink;
      const id = to.toast(text, { kind, actions });
      return () => to.dismiss(id);
    }
    store.say(text, kind === "info" ? "info" : "error");
    const at = store.get().message?.at;
    return () => {
      if (store.get().message?.at === at) store.set({ message: null });
    };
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
        case "Show": {
          const pixels = [...refusedPixels(model), ...model.recolored];
          // A report of the clash count alone shows the cells it counts.
          flashPixels(pixels.length > 0 ? pixels : (ctx.clashes?.pixels ?? []));
          return;
        }
        case "Show clashes":
          flashPixels(ctx.clashes?.pixels ?? []);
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
        case ctx.bands?.action:
          giveBands(model, label, step);
          return;
        case "Recolor + sprites":
          if (!isLastStep(store, label, step)) {
            store.say(NOT_LAST_FOR_SPRITES);
            return;
          }
          void spriteCommit(model, label, ++commitCounter, true);
          return;
      }
    };
    return { label: name, run };
  }

  /** The bands part of a report: what they became, and "Give …" while the stroke is the last step. */
  function bandsPart(model: CellLimitModel): ReportContext["bands"] {
    if (model.give.length === 0) return undefined;
    const names = store.get().init?.color_names ?? [];
    return { text: bandsBecame(model, names), action: giveLabels(model.give, model.pic, names)?.action ?? null };
  }

  /** Gives the bands the engine kept the colours the stroke asked for them, with the stroke's pixels of those colours. */
  function giveBands(model: CellLimitModel, label: string, step: number | null | undefined): void {
    if (!isLastStep(store, label, step)) {
      store.say(NOT_LAST_FOR_BANDS);
      return;
    }
    const names = store.get().init?.color_names ?? [];
    const labels = giveLabels(model.give, model.pic, names);
    const wanted = new Map(model.give.map((g) => [g.band, g.color]));
    const records: PixelEdit[] = [];
    for (const [i, v] of model.asked) {
      const band = bandAt(model.pic, i % model.pic.w, Math.floor(i / model.pic.w));
      if (band && v !== NO_EDIT && wanted.get(band.n) === (v & 15)) records.push([i, v & 15]);
    }
    void store.apply(
      "fli_colors",
      {
        owns: model.give.map((g) => [g.band, g.color]), pick: true, follow: false, strict: false,
        label: labels?.step ?? "Band colors", size: [model.pic.w, model.pic.h],
      },
      encodePixelEdits(records),
    );
  }

  /** Shows the report of a committed model. */
  function showReport(model: CellLimitModel, ctx: ReportContext): void {
    ctx = { ...ctx, bands: ctx.bands ?? bandsPart(model) };
    const report = strokeReport(model, ctx);
    if (!report) return;
    if (report.flash) {
      flashPixels(report.flash);
      const said = model.sayFull ?? ctx.note;
      if (said) store.say(said);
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
    if (seq === commitCounter) showReport(model, { store, label, step, note });
    return step;
  }

  /** Ends a stroke: sends its changes as one paint request and reports what the limits did. */
  async function commit(model: CellLimitModel, label: string, bulk = false): Promise<number | null | undefined> {
    const seq = model.origin?.seq ?? ++commitCounter;
    model.seq = seq;
    if (pendingKeep) await answerKeepQuestion("keep");
    sink?.dismiss();
    let committed = model;
    const now = store.get().pic;
    if (now && now !== model.pic && now.doc === model.pic.doc && now.w === model.pic.w && now.h === model.pic.h && now.refined !== model.pic.refined) {
      // Refined or unrefined while the stroke was drawn: the stroke goes onto the picture as it is now.
      committed = replay(model, store, model.mode) ?? model;
    }
    if (committed.mode === "sprites") return spriteCommit(committed, label, seq, false);
    if (bulk) committed = committed.planned() ?? committed;
    committed.seq = seq;
    const question = bulk ? keepQuestionText(committed) : null;
    if (question) return askKeep(committed, label, seq, question);
    return send(committed, label, seq, null);
  }

  /**
   * The bitmap-with-sprites commit, one job of the chain: the engine proposes sprites for the
   * stroke, the stroke is painted with them pinned, and what still can't show is recoloured within
   * its cells as an amendment of the same step. `again` repaints the last step so: it is undone
   * first, in the same job. The stroke stays previewed until the job ends.
   */
  function spriteCommit(stroke: CellLimitModel, label: string, seq: number, again: boolean): Promise<number | null | undefined> {
    const size: [number, number] = [stroke.pic.w, stroke.pic.h];
    const drawnOn = { doc: stroke.pic.doc, w: stroke.pic.w, h: stroke.pic.h };
    const shownBefore = store.get().pic;
    let preview = again ? null : previewOf(paintRecords(stroke));
    let rendered: Pic | null = null;

    function previewOf(records: PixelEdit[]): Pic | null {
      const now = store.get().pic;
      if (!now || records.length === 0) return null;
      const shown = applyLocally(now, new Map(records));
      store.set({ pic: shown });
      return shown;
    }
    /** A render that keeps the stroke previewed; null ends the commit (the picture is gone or another). */
    async function renderKeeping(records: PixelEdit[]): Promise<Pic | null> {
      const pic = await store.renderInTurn();
      if (!pic || store.strokeIsStale(drawnOn)) return null;
      rendered = pic;
      preview = previewOf(records);
      return pic;
    }
    function report(model: CellLimitModel, step: number | null | undefined, note: string | null, clashes?: ReportContext["clashes"]): void {
      if (seq === commitCounter) showReport(model, { store, label, step, note, spriteCommit: true, ...(clashes ? { clashes } : {}) });
    }
    function installed(reply: unknown): StateReply & { step?: number | null } {
      store.appliedReply("paint", {}, reply as StateReply);
      return reply as StateReply & { step?: number | null };
    }

    /** Sends what still can't show as an amendment of the stroke's step; false when that failed, which it says. */
    async function amend(pic: Pic, rest: PixelEdit[], step: number | null, note: string | null): Promise<boolean> {
      const now = store.get().pic;
      if (now) store.set({ pic: applyLocally(now, new Map(rest)) });
      const args = { label, size, refined: pic.refined, amend: true, ...(step !== null ? { step } : {}) };
      try {
        installed((await engine.send("paint", args, encodePixelEdits(rest))).json);
        return true;
      } catch (error) {
        store.say(secondHalfFailed(note, messageOf(error)), "error");
        store.render();
        return false;
      }
    }

    /** Paints records as one step, and reports the model; gives the step (undefined when the paint failed). */
    async function paintReporting(model: CellLimitModel, records: PixelEdit[], note: string | null): Promise<number | null | undefined> {
      const reply = await store.paintIn(records, label, size, model.pic.refined);
      if (reply === false) return undefined;
      preview = null;
      const step = records.length === 0 ? undefined : (installed(reply).step ?? null);
      report(model, step, note);
      return step;
    }

    /** The stroke within its cells on the picture as rendered, with the note. */
    function recolorWith(model: CellLimitModel, note: string | null, give: CellLimitModel["give"] = []) {
      const recolored = replay(model, store, "recolor", undefined, rendered ?? undefined) ?? model;
      recolored.seq = seq;
      recolored.give = give;
      return paintReporting(recolored, paintRecords(recolored), note);
    }

    /**
     * The FLI + sprites commit: the engine says which band and shared colours would let the stroke
     * show; they are set with the stroke in one step, and what still can't show is recoloured within
     * its cells as an amendment of that step.
     */
    async function fliCommit(model: CellLimitModel, records: PixelEdit[]): Promise<number | null | undefined> {
      const names = store.get().init?.color_names ?? [];
      const before = rendered!.clash.length;
      const ask = async (recs: PixelEdit[]): Promise<FliForReply | null> => {
        const body = encodePixelEdits(recs);
        const mask = model.mask;
        const full = mask ? new Uint8Array(body.length + mask.length) : body;
        if (mask) full.set(body), full.set(mask, body.length);
        try {
          return (await engine.send("fli_for", { n: recs.length, size, refined: rendered!.refined }, full)).json;
        } catch {
          // A failed proposal is no proposal: the stroke keeps to its cells.
          return null;
        }
      };
      let proposal = await ask(records);
      if (store.strokeIsStale(drawnOn)) return undefined;
      const asIs = (shown: CellLimitModel) => {
        if (model.fromAction) shown.sayFull = AS_THEY_ARE;
        return shown;
      };
      if (proposal?.fits) {
        if (model.bandGroups.length > 0) {
          // The whole sprite pixels were asked for a band's colour that isn't needed: the pixels the tool hit alone.
          const hit = replay(model, store, "allow", undefined, rendered ?? undefined);
          const hitRecords = hit ? paintRecords(hit) : [];
          const again = hit ? await ask(hitRecords) : null;
          if (store.strokeIsStale(drawnOn)) return undefined;
          if (hit && again?.fits) {
            hit.seq = seq;
            return paintReporting(asIs(hit), hitRecords, null);
          }
        }
        return paintReporting(asIs(model), records, null);
      }
      const give = proposal ? giveOf(proposal.kept).map(({ band, color }) => ({ band, color })) : [];
      const aside = proposal ? [blockedNote(proposal.blocked, rendered!), keptNote(proposal.kept, rendered!, names)].filter((t) => t !== "").join(" ") : "";
      const proposes = !!proposal && (proposal.owns.length > 0 || typeof proposal.d025 === "number" || typeof proposal.d026 === "number");
      if (!proposes) {
        const hires = !!model.rule?.fs?.hires;
        return recolorWith(model, aside || (model.fromAction ? noSpriteColor(hires) : null), give);
      }
      proposal = proposal!;
      let colored: StateReply & { step?: number | null; refused?: string; colors?: string };
      try {
        const args = {
          owns: proposal.owns,
          ...(proposal.d025 !== undefined ? { d025: proposal.d025 } : {}),
          ...(proposal.d026 !== undefined ? { d026: proposal.d026 } : {}),
          pick: true, quiet: true, follow: false, label: `${label} (sprite colors)`, size,
        };
        colored = (await engine.send("fli_colors", args, encodePixelEdits(records))).json;
      } catch (error) {
        if (store.strokeIsStale(drawnOn)) return undefined;
        return recolorWith(model, colorsFailed(messageOf(error)), give);
      }
      if (store.strokeIsStale(drawnOn)) return undefined;
      if (colored.refused) return recolorWith(model, colored.refused, give);
      store.appliedReply("fli_colors", {}, colored);
      preview = null;
      if (colored.colors) store.say(colored.colors);
      const step = colored.step ?? null;
      const pic = await store.renderInTurn();
      if (!pic || store.strokeIsStale(drawnOn)) return step;
      const notes = [newColorsNote(proposal, pic, names), aside];
      const done = (shown: CellLimitModel, after: Pic) => {
        // "Show" flashes the cells that still clash, else the ones that did before.
        const cells = after.clash.length > 0 ? after : rendered!;
        const clashes = { ...clashChange(before, after.clash.length), pixels: clashPixels(cells, model) };
        report(shown, step, notes.filter((t) => t !== "").join(" ") || null, clashes);
        return step;
      };
      // Every pixel the stroke sent goes in again, whole sprite pixels too.
      const amended = replay(model, store, "recolor", undefined, withoutStroke(pic, model), model.asked);
      if (!amended) return step;
      amended.seq = seq;
      amended.give = give;
      const rest = changing(pic, paintRecords(amended));
      // Nothing the stroke touched clashes any more: nothing more is painted.
      if (rest.length === 0 || !touchesClash(pic, model)) return done(model, pic);
      if (!(await amend(pic, rest, step, notes.filter((t) => t !== "").join(" ") || null))) return step;
      const after = await store.renderInTurn();
      return done(amended, after && !store.strokeIsStale(drawnOn) ? after : pic);
    }

    return engine.inTurn(async () => {
      let model = stroke;
      try {
        if (again) {
          if (store.strokeIsStale(drawnOn)) return undefined;
          store.appliedReply("undo", {}, (await engine.send("undo")).json as StateReply);
          const pic = await store.renderInTurn();
          if (!pic || store.strokeIsStale(drawnOn)) return undefined;
          const replayed = replay(stroke, store, "sprites", undefined, pic);
          if (!replayed) return undefined;
          replayed.fromAction = true;
          model = replayed;
          rendered = pic;
          preview = previewOf(paintRecords(model));
        } else {
          if (store.strokeIsStale(drawnOn)) return undefined;
          if (!(await renderKeeping(paintRecords(model)))) return undefined;
        }
        const records = paintRecords(model);
        if (records.length === 0) return undefined;
        if (!spritesOverBitmap(model.context.info)) return await fliCommit(model, records);
        let proposal: SpritesForReply | null = null;
        try {
          proposal = (await engine.send("sprites_for", {}, encodePixelEdits(records))).json;
        } catch {
          // A failed proposal is no proposal: the stroke keeps to its cells.
        }
        if (store.strokeIsStale(drawnOn)) return undefined;

        if (!proposal || proposal.sprites.length === 0) return await recolorWith(model, model.fromAction ? NO_SPRITE_HELPS : null);

        const pinned = await store.paintIn(records, label, size, model.pic.refined, {
          pins: proposal.sprites,
          shared: proposal.shared,
          chose: proposal.chose,
        });
        if (pinned === false) return undefined;
        preview = null;
        const first = installed(pinned);
        const step = first.step ?? null;
        const note = first.note || null;
        // The stroke is in with its sprites; what still can't show is recoloured within its cells.
        const pic = await store.renderInTurn();
        if (!pic || store.strokeIsStale(drawnOn)) return step;
        const amended = replay(model, store, "recolor", undefined, withoutStroke(pic, model));
        if (!amended) return step;
        amended.seq = seq;
        const rest = changing(pic, paintRecords(amended));
        if (rest.length > 0 && !(await amend(pic, rest, step, note))) return step;
        report(amended, step, note);
        return step;
      } catch (error) {
        store.say(`${label}: ${messageOf(error)}`, "error");
        return undefined;
      } finally {
        // Nothing of the stroke was sent: its preview goes.
        if (preview && store.get().pic === preview) store.set({ pic: rendered ?? shownBefore });
      }
    });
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
    /** A warning over the canvas with its actions (an error in the status bar without the toasts). */
    warning: (text: string, actions: ToastAction[] = []) => say(text, "warn", actions),
    /** A failure over the canvas (in the status bar without the toasts). */
    problem: (text: string) => say(text, "error", []),
    answerKeepQuestion,
    hasKeepQuestion: () => pendingKeep !== null,
  };
}

export type StrokeReports = ReturnType<typeof createStrokeReports>;
