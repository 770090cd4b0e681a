// What the transform options do beside the floating piece's own operations: scaling by the five
// factors (shrinking by whole blocks when the size as lifted divides into them), the drop
// shadow's offsets as typed, and the floating piece's readout in the selection hint.

import { thousands } from "../client/words";
import type { FloatingPieces, PieceSummary } from "../paint/floating_piece";

export const SCALE_FACTORS: readonly { f: number; label: string; title: string }[] = [
  { f: 1 / 3, label: "⅓", title: "A third the size: each 3 × 3 block one color" },
  { f: 1 / 2, label: "½", title: "Half the size: each 2 × 2 block one color" },
  { f: 2, label: "2×", title: "Twice the size" },
  { f: 3, label: "3×", title: "Three times the size" },
  { f: 4, label: "4×", title: "Four times the size" },
];

/** The tooltip of a control that needs a selection, while there is none. */
export const SELECT_FIRST_TIP = "Select something first (Ctrl+A selects everything)";

const TOLERANCE = 1e-9;
export const MAX_SHADOW = 8;

/** The size a factor gives: whole multiples up, rounded up for the fractions. */
export function factorSize(w: number, h: number, f: number): [number, number] {
  if (f >= 2) return [w * f, h * f];
  return [Math.ceil(w * f - TOLERANCE), Math.ceil(h * f - TOLERANCE)];
}

/** The blocks a shrink to W × H takes from the size as lifted, when both ways divide into whole blocks of 2 or more. */
export function shrinkBlocks(srcW: number, srcH: number, W: number, H: number): [number, number] | null {
  const block = (src: number, now: number) => {
    const b = Math.round(src / now);
    return b >= 2 && Math.ceil(src / b) === now ? b : null;
  };
  const bx = block(srcW, W);
  const by = block(srcH, H);
  return bx !== null && by !== null ? [bx, by] : null;
}

/** Scales the floating piece (the selection lifted first) by a factor; whether it changed. */
export function scaleBy(pieces: FloatingPieces, f: number): boolean {
  if (!pieces.floating() && !pieces.liftSelection(false)) return false;
  const s = pieces.summary();
  if (!s) return false;
  const [W, H] = factorSize(s.w, s.h, f);
  return pieces.scalePiece(W, H, { blocks: f < 1 ? shrinkBlocks(s.srcW, s.srcH, W, H) : null });
}

/** A shadow offset as typed: rounded and held to −8..8. */
export function shadowOffset(typed: number): number {
  if (!Number.isFinite(typed)) return 0;
  return Math.min(MAX_SHADOW, Math.max(-MAX_SHADOW, Math.round(typed))) || 0;
}

/** The selection tools' hint: the floating piece with how it was changed, the count selected, or nothing. */
export function selectionHint(piece: { x: number; y: number; w: number; h: number } | null, summary: PieceSummary | null, selected: number): string {
  if (piece && summary) {
    const scaled = summary.w !== summary.srcW || summary.h !== summary.srcH;
    const turned = summary.angle !== 0;
    const how =
      scaled || turned
        ? ` (${summary.srcW} × ${summary.srcH}${scaled ? ` scaled to ${summary.w} × ${summary.h}` : ""}${turned ? ` turned ${summary.angle}°` : ""})`
        : "";
    return `Floating ${piece.w} × ${piece.h}${how} at ${piece.x}, ${piece.y} · Enter places it, Esc puts it back`;
  }
  if (selected > 0) return `${thousands(selected)} ${selected === 1 ? "pixel" : "pixels"} selected`;
  return "Nothing selected";
}
