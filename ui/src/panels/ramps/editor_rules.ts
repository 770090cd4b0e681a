// The ramp editor's rules: every change through one road, the swatches' texts, and the edits a
// click, a drag or a button makes.

import type { Rgb } from "../../engine/settings";
import { MAX_RAMP } from "../../paint/ramps/ramps";

/**
 * The ramp a change leads to: an empty ramp becomes the primary colour alone; null when it equals
 * the current one (nothing changes).
 */
export function changedRamp(current: readonly number[], next: readonly number[], primary: number): number[] | null {
  const ramp = next.length === 0 ? [primary] : [...next];
  return ramp.length === current.length && ramp.every((c, i) => c === current[i]) ? null : ramp;
}

export const removeAt = (ramp: readonly number[], at: number): number[] => ramp.filter((_, i) => i !== at);

/** The colour at `from` taken out and put in at `to`. */
export function moveTo(ramp: readonly number[], from: number, to: number): number[] {
  if (from === to || from < 0 || from >= ramp.length) return [...ramp];
  const out = removeAt(ramp, from);
  out.splice(Math.min(Math.max(0, to), out.length), 0, ramp[from]!);
  return out;
}

export const putAt = (ramp: readonly number[], at: number, color: number): number[] => ramp.map((c, i) => (i === at ? color : c));

/** The colour added at the end, unless the ramp is full. */
export const addAtEnd = (ramp: readonly number[], color: number): number[] => (ramp.length >= MAX_RAMP ? [...ramp] : [...ramp, color]);

export const isFull = (ramp: readonly number[]) => ramp.length >= MAX_RAMP;

/** Removing is offered while the ramp has more than one colour. */
export const canRemove = (ramp: readonly number[]) => ramp.length > 1;

/** Dark text reads better on the colour. */
export const darkTextOn = (rgb: Rgb | undefined) => !!rgb && 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2] > 150;

/** A swatch's title; `reason` is why the owner can't paint the colour, `second` whether a right click picks the secondary. */
export function swatchTitle(index: number, name: string, reason: string | null, second: boolean): string {
  const right = second ? "right-click: make it the secondary" : "right-click or ×: remove it";
  return (
    `${index} ${name}${reason ? `: ${reason}` : ""}\n` +
    `Click: make it the primary color · ${right} · Shift+click: put the primary here · drag: move it${second ? " · ×: remove it" : ""}`
  );
}

export function editorHint(second: boolean): string {
  return second
    ? "Click: primary · right-click: secondary · Shift+click: put the primary here · drag to move · ×: remove"
    : "Click a color to make it the primary · Shift+click puts the primary there · drag to move it · × removes it.";
}
