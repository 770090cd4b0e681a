// "Use selection as fill pattern": the selected pixels become a tile in pattern coordinates, kept in
// My patterns and given to a tool's fill style, as a pattern of the paint colours from the pattern
// editor when it has two colours; and putting one of My patterns to use.

import type { ToolContext } from "../../tools/tool";
import { seeThroughColor, type FloatingPiece } from "../floating_piece";
import { defaultFillStyle, FILL_OWNERS, type FillOwner, type PatternTile } from "./fill_style";
import { colorCount, linedUp, sameTile, tileColors, tileFromPixels, twoColorTest, type MyPattern, type PickedPixels } from "./my_patterns";

const OWNER_NAMES: Readonly<Record<string, string>> = {
  fill: "the Fill tool", shapes: "the Shapes tool", text: "the Text tool", image: "the Image tool", pencil: "the Pencil",
};

/** The filled shape a line, outline or polygon becomes when it paints a pattern. */
const FILLED: Readonly<Record<string, [string, string]>> = {
  line: ["box", "Filled box"], curve: ["box", "Filled box"], rect: ["box", "Filled box"],
  rrect: ["rbox", "Filled rounded box"], ellipse: ["disc", "Filled ellipse"], poly: ["polyfill", "Filled polygon"],
};

export const BRUSH_PUT_DOWN = "The brush picked up from the selection is put down, so the Pencil paints the pattern.";

function pieceToPick(piece: FloatingPiece, clear: number): PickedPixels {
  const pix = piece.pix.map((v) => (v === clear ? 255 : v));
  return { x: piece.x, y: piece.y, w: piece.w, h: piece.h, pix };
}

function maskToPick(shown: Uint8Array, w: number, mask: Uint8Array): PickedPixels | null {
  let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  for (let i = 0; i < mask.length; i++) {
    if (!mask[i]) continue;
    const x = i % w, y = Math.floor(i / w);
    x0 = Math.min(x0, x), x1 = Math.max(x1, x), y0 = Math.min(y0, y), y1 = Math.max(y1, y);
  }
  if (x1 < 0) return null;
  const bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  const pix = new Uint8Array(bw * bh).fill(255);
  for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) if (mask[y * w + x]) pix[(y - y0) * bw + (x - x0)] = shown[y * w + x]! & 15;
  return { x: x0, y: y0, w: bw, h: bh, pix };
}

/** The owner the pick-up goes to, and whether the Fill tool has to be taken for it. */
export function pickUpOwner(tool: string, given?: string): { owner: FillOwner; takeFill: boolean } {
  if (given && given !== "gradient" && (FILL_OWNERS as readonly string[]).includes(given)) return { owner: given as FillOwner, takeFill: false };
  if (tool !== "gradient" && (FILL_OWNERS as readonly string[]).includes(tool)) return { owner: tool as FillOwner, takeFill: false };
  return { owner: "fill", takeFill: !given };
}

/** The paint colours become the pattern's two; gives the "Keep my colors" action when they changed. */
function toPaintColors(ctx: ToolContext, owner: string, tile: PatternTile): { changed: boolean; keep: () => void } | null {
  const two = twoColorTest(tile, ctx.store.get().primary, ctx.store.get().secondary);
  if (!two) return null;
  const { primary, secondary } = ctx.store.get();
  const paper = two.paper ?? secondary;
  ctx.tools.setFill(owner, { kind: "pattern", pattern: two.pattern });
  const changed = primary !== two.ink || secondary !== paper;
  if (changed) ctx.store.set({ primary: two.ink, secondary: paper });
  return { changed, keep: () => ctx.store.set({ primary, secondary }) };
}

function tell(ctx: ToolContext, text: string, keep: (() => void) | null): void {
  if (keep && ctx.toast) ctx.toast(text, [{ label: "Keep my colors", run: keep }]);
  else ctx.store.say(text);
}

export interface PickUpOptions {
  /** The owner whose editor asked. */
  owner?: string;
  /** Asked from the pattern editor: a two-colour tile becomes a pattern of the paint colours. */
  asPattern?: boolean;
}

export function useSelectionAsFillPattern(ctx: ToolContext, options: PickUpOptions = {}): boolean {
  const pic = ctx.store.get().pic;
  const { sel, transparent, tool } = ctx.tools.get();
  const piece = ctx.pieces.current();
  const picked = piece
    ? pieceToPick(piece, seeThroughColor(transparent, ctx.store.get().secondary))
    : pic && sel.mask && sel.mask.length === pic.w * pic.h ? maskToPick(pic.shown, pic.w, sel.mask) : null;
  if (!picked || picked.pix.every((v) => v === 255)) {
    ctx.store.say(piece ? "The floating piece is all transparent: nothing to fill with." : "Select the pixels to fill with first.", "error");
    return false;
  }
  const made = tileFromPixels(picked, ctx.grid.get());
  if ("refusal" in made) {
    ctx.store.say(made.refusal, "error");
    return false;
  }
  const entry = ctx.patterns.add(made.tile);
  const tile = entry.tile;
  const { owner, takeFill } = pickUpOwner(tool, options.owner);
  if (takeFill) ctx.tools.setTool("fill");

  const notes: string[] = [];
  if (owner === "shapes") {
    const filled = FILLED[ctx.tools.get().shape];
    if (filled) {
      ctx.tools.setOptions({ shape: filled[0] });
      notes.push(`Shape: ${filled[1]}.`);
    }
  } else if (owner === "pencil") {
    ctx.tools.setOptions({ pencilPattern: true, ...(ctx.tools.get().pencilMode === "shade" || ctx.tools.get().pencilMode === "cells" ? { pencilMode: "draw" } : {}) });
    if (ctx.brush.get().custom) {
      ctx.brush.set({ custom: null });
      notes.push(BRUSH_PUT_DOWN);
    }
  } else if (owner === "image") {
    ctx.tools.setOptions({ image: { ...ctx.tools.get().image, colors: "fill" } });
  }
  if (piece) {
    notes.push(piece.label === "Paste" ? "The piece was not placed." : "The piece is back where it was.");
    ctx.pieces.putBack();
  }
  ctx.tools.setSel({ mask: null });

  let text = `Fill pattern (${OWNER_NAMES[owner]}): ${tile.w} × ${tile.h}`;
  const paint = options.asPattern ? toPaintColors(ctx, owner, tile) : null;
  if (paint) text += `, in the paint colors${paint.changed ? ", now its own two" : ""}, kept as “${tile.name}”.`;
  else {
    ctx.tools.setFill(owner, { kind: "tile", tile });
    text += `, ${colorCount(tile)} of its own, kept as “${tile.name}”.`;
    if (twoColorTest(tile, 0, 0)) text += " Two colors: its options make it a pattern of the paint colors.";
  }
  tell(ctx, [text, ...notes].join(" "), paint?.changed ? paint.keep : null);
  return true;
}

/** The owner's tile as a pattern of the paint colours ("As a pattern of the paint colors"). */
export function tileAsPattern(ctx: ToolContext, owner: string): void {
  const style = ctx.tools.get().fills[owner] ?? defaultFillStyle(owner);
  const paint = toPaintColors(ctx, owner, style.tile);
  if (paint) tell(ctx, "A pattern of the paint colors, now its own two.", paint.changed ? paint.keep : null);
}

/** One of My patterns put to use, lined up; from the pattern editor a two-colour one becomes a pattern of the paint colours. */
export function useMyPattern(ctx: ToolContext, owner: string, entry: MyPattern, fromPatternEditor: boolean): void {
  const tile = linedUp(entry.tile, ctx.grid.get());
  if (fromPatternEditor) {
    const paint = toPaintColors(ctx, owner, tile);
    if (paint) {
      tell(ctx, `“${tile.name}” in the paint colors${paint.changed ? ", now its own two" : ""}.`, paint.changed ? paint.keep : null);
      return;
    }
  }
  ctx.tools.setFill(owner, { kind: "tile", tile });
  if (fromPatternEditor) ctx.store.say(`“${tile.name}” has ${tileColors(tile).length} colors: it paints them as a pattern in its own colors.`);
}

/** A rename of one of My patterns: every tool whose tile equals it takes the new name. */
export function renameMyPattern(ctx: ToolContext, entry: MyPattern, typed: string): void {
  const name = ctx.patterns.rename(entry.id, typed);
  if (name === null) return;
  const fills = ctx.tools.get().fills;
  for (const [owner, style] of Object.entries(fills)) {
    if (sameTile(style.tile, entry.tile)) ctx.tools.setFill(owner, { tile: { ...style.tile, name } });
  }
}

/** The most recent of My patterns, lined up, for a style that has no tile yet. */
export function firstTile(ctx: Pick<ToolContext, "patterns" | "grid">): PatternTile | null {
  const first = ctx.patterns.mine()[0];
  return first ? linedUp(first.tile, ctx.grid.get()) : null;
}
