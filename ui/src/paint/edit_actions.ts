// The edit operations on the selection that need no tool: Clear, Revert to conversion and Fill
// with secondary, each one paint request through a cell-limit model.

import { NO_EDIT } from "../engine/document";
import type { InterfaceStore } from "../client/interface_store";
import { CellLimitModel } from "./cell_limit_model";
import { clearToValue, type ClearTarget } from "./paint_edits";
import type { StrokeReports } from "./stroke_report";
import type { ToolStateStore } from "./tool_state";

/** What the edit operations work on. */
export interface EditContext {
  store: InterfaceStore;
  tools: ToolStateStore;
  reports: StrokeReports;
  /** The floating piece, which Clear drops leaving its place cleared. */
  pieces?: { floating(): boolean; clearPiece(label: string): Promise<void> };
}

export const SELECT_FIRST = "Select something first (Ctrl+A selects everything).";

const TARGET_LABELS: Record<ClearTarget, (lines: boolean) => string> = {
  lines: () => "Each line’s background",
  background: (lines) => (lines ? "The picture’s background" : "The background color"),
  secondary: () => "The secondary color",
  conversion: () => "The conversion (no hand edits)",
};

export function clearTargetLabel(target: ClearTarget, lineBackgrounds: boolean): string {
  return TARGET_LABELS[target](lineBackgrounds);
}

function lineBackgrounds(store: InterfaceStore): boolean {
  const doc = store.get().doc;
  return !!doc && !!store.formatInfo(doc.settings.format)?.line_bg;
}

/**
 * Offers every selected pixel its value (a negative one leaves the pixel) and commits the model as
 * one bulk operation; gives the number of pixel values sent (0: nothing to do).
 */
export async function paintSelection({ store, tools, reports }: EditContext, label: string, valueAt: (x: number, y: number) => number): Promise<number> {
  const { pic, doc } = store.get();
  const mask = tools.get().sel.mask;
  if (!pic || !doc || !mask || mask.length !== pic.w * pic.h) return 0;
  const model = new CellLimitModel(
    { pic, settings: doc.settings, info: store.formatInfo(doc.settings.format) },
    { mode: tools.get().cellMode, mask },
  );
  for (let y = 0; y < pic.h; y++) {
    for (let x = 0; x < pic.w; x++) {
      if (!mask[y * pic.w + x]) continue;
      const value = valueAt(x, y);
      if (value >= 0) model.set(x, y, value);
    }
  }
  return commitBulk(reports, model, label);
}

/**
 * Commits a model that paints many pixels as one bulk operation, unless it would change nothing;
 * gives the number of pixel values it sends (0: nothing was sent).
 */
export async function commitBulk(reports: Pick<StrokeReports, "commit">, model: CellLimitModel, label: string): Promise<number> {
  const pic = model.pic;
  const changed = [...model.changes].filter(([i, v]) => v !== (pic.layer[i] ?? NO_EDIT)).length;
  const ties = [...model.bgAt].filter(([i, v]) => (pic.bgmark?.[i] ?? 0) !== (v === NO_EDIT ? 0 : v & 0x30)).length;
  // Refused pixels still go to the plan, which gives them the nearest colour their cell keeps.
  if (changed === 0 && ties === 0 && model.refusedAsk.length === 0) return 0;
  await reports.commit(model, label, true);
  return changed + ties + model.refusedAsk.length;
}

/** The Clear-to choice in force: each line's background means the picture's where lines have none. */
export function clearTarget({ store, tools }: Pick<EditContext, "store" | "tools">): ClearTarget {
  const stored = tools.get().clearTo;
  return stored === "lines" && !lineBackgrounds(store) ? "background" : stored;
}

/** The value Clear writes on each line now, or null without a document. */
export function clearValueNow(ctx: Pick<EditContext, "store" | "tools">): ((line: number) => number) | null {
  const { doc, pic, secondary } = ctx.store.get();
  if (!doc) return null;
  return clearToValue(clearTarget(ctx), ctx.tools.get().clearTo, doc.settings, pic, lineBackgrounds(ctx.store), secondary);
}

export async function clearSelection(ctx: EditContext): Promise<void> {
  const { store, tools } = ctx;
  if (ctx.pieces?.floating()) return ctx.pieces.clearPiece("Clear");
  const valueOf = clearValueNow(ctx);
  if (!tools.get().sel.mask || !valueOf) {
    store.say(SELECT_FIRST, "error");
    return;
  }
  const lines = lineBackgrounds(store);
  const target = clearTarget(ctx);
  const n = await paintSelection(ctx, "Clear", (_x, y) => valueOf(y));
  if (n > 0) return;
  if (target === "conversion") store.say("Nothing to clear: these pixels have no hand edits.");
  else {
    const label = clearTargetLabel(target, lines);
    store.say(`Nothing to clear: the selection is ${label.charAt(0).toLowerCase()}${label.slice(1)} already.`);
  }
}

export async function revertSelection(ctx: EditContext): Promise<void> {
  const { store, tools } = ctx;
  if (!tools.get().sel.mask) {
    store.say(SELECT_FIRST, "error");
    return;
  }
  const n = await paintSelection(ctx, "Revert to conversion", () => NO_EDIT);
  if (n === 0) store.say("Nothing to revert: these pixels have no hand edits.");
}

export async function fillWithSecondary(ctx: EditContext): Promise<void> {
  const { store, tools } = ctx;
  const piece = tools.get().sel.float;
  if (piece) {
    // The piece's pixels change where it floats; placing it paints them.
    const secondary = store.get().secondary & 15;
    tools.setSel({ float: { ...piece, pix: piece.pix.map((v) => (v === 255 ? v : secondary)) } });
    return;
  }
  if (!tools.get().sel.mask) {
    store.say(SELECT_FIRST, "error");
    return;
  }
  const secondary = store.get().secondary & 15;
  await paintSelection(ctx, "Fill with secondary", () => secondary);
}
