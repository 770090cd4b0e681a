// The FLI band tool, the Sprites tool on the FLI-with-sprites formats: a click chooses a band of
// the sprites; its bar sets the band's own colour and the two shared colours through the engine
// (`fli_colors`), what painted pixels do when a colour changes, and Fit (`fli_fit`).

import { createStore, type Store } from "../client/store";
import type { StateReply } from "../engine/shell";
import type { Fli, OptionalColor } from "../engine/settings";
import { drawChosenBands, drawFliBandMarks } from "../canvas/fli_band_marks";
import { bandAt, fliBandMap, type FliBand } from "../paint/cell_rules";
import type { Pointer, ToolContext } from "./tool";

export interface FliBandState {
  /** The chosen band's index, or null. */
  band: number | null;
  /** Painted pixels follow a changed colour (Follow) or stay (Keep). */
  follow: boolean;
  /** A Fit is running. */
  fitting: boolean;
}

/** The band store of the page; every change redraws the canvas, a new document forgets the band. */
export const fliBands = (ctx: ToolContext): Store<FliBandState> =>
  ctx.session("fliBands", () => {
    const st = createStore<FliBandState>({ band: null, follow: true, fitting: false });
    st.subscribe(() => ctx.canvas?.redraw());
    ctx.store.onDocumentReplaced(() => st.set({ band: null }));
    return st;
  });

const hovered = (ctx: ToolContext) => ctx.session("fliBandHover", () => ({ n: -1 }));

/** The band under a pointer over the picture, or null. */
function bandUnder(ctx: ToolContext, p: Pointer): FliBand | null {
  const pic = ctx.store.get().pic;
  return pic && p.inside ? bandAt(pic, p.x, p.y) : null;
}

/** The chosen band as the picture lays it out, or null. */
export function chosenBand(ctx: ToolContext): FliBand | null {
  const pic = ctx.store.get().pic;
  const n = fliBands(ctx).get().band;
  const map = pic ? fliBandMap(pic) : null;
  return n === null || !map ? null : (map.list.find((b) => b.n === n) ?? null);
}

export type SlotState = "set" | "picked" | "auto";

/** What the three states of a sprite colour mean, for the tooltips of its pickers. */
export const COLOR_STATE_TEXT =
  "Automatic: the converter’s choice. Picked: chosen by Fit or by painting in Cells: Recolor + sprites (or kept as it was while another color changed); they may change it again. A color you choose here stays until you choose Automatic.";

/** Who chose a colour slot (0-35 the bands, 36 and 37 sprite colours 1 and 2). */
export function slotState(fli: Pick<Fli, "owns" | "d025" | "d026" | "picked">, slot: number): SlotState {
  const own = slot === 36 ? fli.d025 : slot === 37 ? fli.d026 : (fli.owns[slot] ?? null);
  if (own !== null && own !== undefined) return "set";
  return (fli.picked?.[slot] ?? null) !== null ? "picked" : "auto";
}

/** Why a colour can't be chosen when the settings allow some colours only (none set allows all). */
const notAllowed = (allowed: readonly boolean[], c: number): string | null =>
  allowed.some((a) => a) && !allowed[c] ? "not an allowed color" : null;

/** Why a colour can't be a band's own: the shared colours add nothing there. */
export const ownRefusal = (shared: readonly number[], allowed: readonly boolean[]) => (c: number): string | null =>
  shared.includes(c) ? "already Sprite color 1 or 2: as a band’s own color it adds nothing" : notAllowed(allowed, c);

/** Why a colour can't be sprite colour k (1 or 2): the other one holds it. */
export const sharedRefusal = (k: 1 | 2, shared: readonly number[], allowed: readonly boolean[]) => (c: number): string | null =>
  c === shared[2 - k] ? `already Sprite color ${3 - k}: as both it adds nothing` : notAllowed(allowed, c);

/** The label of a band's own-colour edit. */
export const bandColorLabel = (band: Pick<FliBand, "sprite" | "y0" | "y1">): string => `Band color: sprite ${band.sprite}, lines ${band.y0}–${band.y1 - 1}`;

/** Says a note of the engine: with pixels to show, as a toast with "Show" (the pixels that followed a colour
 *  only until the content next changes, when they no longer are what it shows); else in the status bar. */
function sayNote(ctx: ToolContext, note: string | null | undefined, pixels: readonly number[] | undefined, warn: boolean): void {
  if (!note) return;
  if (pixels && pixels.length > 0) {
    const show = [{ label: "Show", run: () => ctx.canvas?.flashPixels([...pixels]) }];
    if (warn) ctx.reports.warning(note, show);
    else ctx.store.atNextContentChange(ctx.reports.notice(note, show));
  } else {
    ctx.store.say(note);
    ctx.store.clearMessageAtNextChange();
  }
}

/** Sets band or shared colours as one undo step, painted pixels following them as the bar says. */
export async function setFliColors(
  ctx: ToolContext,
  change: { owns?: [number, OptionalColor][]; d025?: OptionalColor; d026?: OptionalColor },
  label: string,
): Promise<void> {
  await ctx.store.placePendingPieces();
  const pic = ctx.store.get().pic;
  if (!pic) return;
  const reply = await ctx.store.applyReplying(
    "fli_colors",
    { owns: change.owns ?? [], ...change, follow: fliBands(ctx).get().follow, label, size: [pic.w, pic.h] },
    undefined,
    true,
  );
  const moved = (reply as (StateReply & { moved?: number[] }) | null)?.moved;
  if (reply) sayNote(ctx, reply.note, moved, false);
}

/** Whether Fit can run: an FLI-with-sprites picture, and no Fit running. */
export function canFit(ctx: ToolContext): boolean {
  const { doc, pic } = ctx.store.get();
  const info = doc ? ctx.store.formatInfo(doc.settings.format) : undefined;
  return !!pic && info?.family === "fli_sprites" && !fliBands(ctx).get().fitting;
}

/** Picks the sprite colours again from the painting; with a selection only the bands it touches. */
export async function fitFli(ctx: ToolContext): Promise<void> {
  if (!canFit(ctx)) return;
  const st = fliBands(ctx);
  await ctx.store.placePendingPieces();
  st.set({ fitting: true });
  try {
    const pic = ctx.store.get().pic!;
    const mask = ctx.tools.get().sel.mask;
    const body = mask && mask.length === pic.w * pic.h ? mask : undefined;
    const reply = await ctx.store.applyReplying("fli_fit", {}, body, true);
    const stopped = (reply as (StateReply & { stopped?: number[] }) | null)?.stopped;
    if (reply) sayNote(ctx, reply.note, stopped, true);
  } finally {
    st.set({ fitting: false });
  }
}

/** The handlers the Sprites tool hands over on the FLI-with-sprites formats. */
export const fliBandTool = {
  down(p: Pointer, ctx: ToolContext): void {
    const st = fliBands(ctx);
    st.set({ band: !p.inside || p.button === 2 ? null : (bandUnder(ctx, p)?.n ?? null) });
  },
  hover(p: Pointer | null, ctx: ToolContext): void {
    const h = hovered(ctx);
    const n = p ? (bandUnder(ctx, p)?.n ?? -1) : -1;
    if (n === h.n) return;
    h.n = n;
    ctx.canvas?.redraw();
  },
  cancel(ctx: ToolContext): void {
    hovered(ctx).n = -1;
  },
  cursor: (p: Pointer, ctx: ToolContext): string => (bandUnder(ctx, p) ? "pointer" : "default"),
  keys(text: string, ctx: ToolContext): boolean {
    const st = fliBands(ctx);
    if (text !== "Esc" || st.get().band === null) return false;
    st.set({ band: null });
    return true;
  },
  overlay(g: CanvasRenderingContext2D, scale: [number, number], ctx: ToolContext): void {
    const pic = ctx.store.get().pic;
    if (!pic || !fliBandMap(pic)) return;
    // With the cells view on, the format guides draw the bands in full.
    if (!ctx.store.get().cells) drawFliBandMarks(g, scale, pic, true);
    const n = hovered(ctx).n;
    const hover = n < 0 ? null : (fliBandMap(pic)!.list.find((b) => b.n === n) ?? null);
    drawChosenBands(g, scale, hover, chosenBand(ctx));
  },
};
