// Committing a finished stroke: one paint request, then one message saying what the cell limits
// did to it.

import { NO_EDIT } from "../engine/document";
import type { InterfaceStore } from "../client/interface_store";
import { counted, thousands } from "../client/words";
import { CellLimitModel } from "./cell_limit_model";
import { sendPaint } from "./paint_edits";

let commitCounter = 0;

/** Says the sprite formats' painting mode is still to come; the stroke is painted as in Recolor cells. */
export const SPRITES_NOT_YET =
  "Recolor + sprites isn't in this build yet: the stroke was painted as in Recolor cells.";

const FLASH_BELOW = 16;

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

/** The report of a committed model, or null when nothing needs saying. */
export function strokeReport(model: CellLimitModel): { text: string; kind: "info" | "error" } | null {
  const refused = [...new Set(model.refusedAsk.map(([i]) => i))].filter((i) => model.changes.get(i) === undefined || model.changes.get(i) !== model.askedAt.get(i));
  const { recolored, hand } = model.outcome();
  const many = recolored !== 1;
  const stays = many ? "their cells stay" : "its cell stays";
  if (refused.length > 0) {
    const n = refused.length;
    let what: string;
    if (refused.every((i) => inBorders(model, i))) {
      what = `${counted(n, "pixel", "pixels")} ${n === 1 ? "is" : "are"} in the borders, where only the sprites show: there a pixel takes the background or a color of the sprite over it`;
    } else {
      const reason = model.mode === "recolor" && model.mask ? ": the pixels outside the selection leave no room" : "";
      const why = model.rule?.why ? ` (${model.rule.why})` : "";
      what = `${counted(n, "pixel", "pixels")} didn't fit ${n === 1 ? "its" : "their"} ${cellSize(model, refused)} cell${n === 1 ? "" : "s"}${reason}${why}`;
    }
    let also = "";
    if (recolored > 0) {
      const who =
        hand === recolored
          ? recolored === 1 ? "One other pixel of yours" : `${counted(recolored, "other pixel", "other pixels")} of yours`
          : hand > 0
            ? `${counted(recolored, "other pixel", "other pixels")}, ${hand} of them yours,`
            : counted(recolored, "other pixel", "other pixels");
      also = ` ${who} recolored so ${stays} within the limit.`;
    }
    return { text: `${what}.${also}`, kind: "error" };
  }
  if (recolored > 0 && (hand > 0 || recolored >= FLASH_BELOW || [...model.recolored].some((i) => model.outside(i)))) {
    const who =
      hand === recolored
        ? recolored === 1 ? "One of your pixels" : `${thousands(recolored)} of your pixels`
        : hand > 0
          ? `${counted(recolored, "pixel", "pixels")}, ${hand} of them yours,`
          : counted(recolored, "pixel", "pixels");
    const wentIn = [...model.changes].some(([i, v]) => model.askedAt.get(i) === v);
    const text = wentIn
      ? `${who} recolored so ${stays} within the limit.`
      : `${who} ${many ? "stayed as they were" : "stayed as it was"} so ${stays} within the limit; nothing else changed.`;
    return { text, kind: "info" };
  }
  return null;
}

/** Replays a model's requests in another mode on the current picture. */
export function replay(model: CellLimitModel, store: InterfaceStore, mode: CellLimitModel["mode"]): CellLimitModel | null {
  const state = store.get();
  if (!state.pic || !state.doc) return null;
  const again = new CellLimitModel(
    { pic: state.pic, settings: state.doc.settings, info: store.formatInfo(state.doc.settings.format) },
    { mode, mask: model.mask },
  );
  const w = state.pic.w;
  for (const [i, v] of model.asked) again.set(i % w, Math.floor(i / w), model.bgAt.get(i) ?? v);
  return again;
}

/** Ends a stroke: sends its changes as one paint request and reports what the limits did. */
export async function commitModel(
  store: InterfaceStore,
  model: CellLimitModel,
  label: string,
  bulk = false,
): Promise<number | null | undefined> {
  const seq = ++commitCounter;
  let committed = model;
  let note: string | null = null;
  const now = store.get().pic;
  if (now && now !== model.pic && now.doc === model.pic.doc && now.w === model.pic.w && now.h === model.pic.h && now.refined !== model.pic.refined) {
    // Refined or unrefined while the stroke was drawn: the stroke goes onto the picture as it is now.
    committed = replay(model, store, model.mode) ?? model;
  }
  if (model.mode === "sprites") {
    // The sprite commits need the engine's sprite proposals; until then the stroke keeps to its cells.
    committed = replay(committed, store, "recolor") ?? committed;
    note = SPRITES_NOT_YET;
  }
  if (bulk) committed = committed.planned() ?? committed;
  const edits = new Map<number, number>();
  for (const [i, v] of committed.changes) {
    if (v !== (committed.pic.layer[i] ?? NO_EDIT) || committed.bgAt.has(i)) edits.set(i, v);
  }
  const step = await sendPaint(store, committed.pic, edits, label, committed.bgAt);
  if (seq !== commitCounter) return step;
  const report = strokeReport(committed);
  if (report) store.say(note ? `${note} ${report.text}` : report.text, report.kind);
  else if (note) store.say(note);
  return step;
}
