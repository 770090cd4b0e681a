// Where the checks card goes over the canvas: by the rulers' corner, clear of the floating panels
// and the notice when it can be, over them when it can't.

import type { Rect } from "./rulers";

export interface CardInput {
  canvas: [number, number];
  card: [number, number];
  /** With the format guides: the picture's border rectangle, the rulers' sizes and the right ruler's left edge. */
  rulers: { border: Rect; left: number; top: number; right?: number } | null;
  panels: Rect[];
  notice: Rect | null;
}

export interface CardPlace {
  x: number;
  y: number;
  /** No free place: the card lies over the panels. */
  over: boolean;
}

const overlaps = (a: Rect, b: Rect) => a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];

export function cardAnchor({ canvas, card, rulers }: CardInput): [number, number] {
  let [x, y] = [10, 10];
  if (rulers) {
    const [bx, by] = rulers.border;
    if (by - rulers.top - 8 - 10 >= card[1]) [x, y] = [bx, by - rulers.top - 8 - card[1]];
    else if (bx - rulers.left - 8 - 10 >= card[0]) [x, y] = [bx - rulers.left - 8 - card[0], rulers.top + 10];
    // Inside the rulers' corner: past the rulers whether they run along the border or are pinned to the canvas's edges.
    else {
      [x, y] = [Math.max(bx, rulers.left) + 10, Math.max(by, rulers.top) + 10];
      if (rulers.right !== undefined && x + card[0] > rulers.right - 8) x = rulers.right - 8 - card[0];
    }
  }
  return [Math.max(10, Math.min(x, canvas[0] - card[0] - 10)), Math.max(10, Math.min(y, canvas[1] - card[1] - 10))];
}

/** The card's place, or null when it has none free (it then shows folded unless asked for). */
export function placeCard(input: CardInput): CardPlace & { free: boolean } {
  const { canvas, card, panels, notice } = input;
  const [w, h] = card;
  const anchor = cardAnchor(input);
  const blocks = [...panels, ...(notice ? [notice] : [])];
  const inside = ([x, y]: [number, number]) => x >= 10 && y >= 10 && x + w <= canvas[0] - 10 && y + h <= canvas[1] - 10;
  const free = (p: [number, number]) => inside(p) && !blocks.some((b) => overlaps([p[0], p[1], w, h], b));
  const tries: [number, number][] = [anchor];
  for (const [px, py, pw, ph] of panels) tries.push([px + pw + 8, py], [px - 8 - w, py], [px, py + ph + 8]);
  tries.push([canvas[0] - 10 - w, 10], [10, canvas[1] - 10 - h]);
  const held = tries.map(([x, y]): [number, number] => [Math.max(10, Math.min(x, canvas[0] - 10 - w)), Math.max(10, Math.min(y, canvas[1] - 10 - h))]);
  const found = held.find(free);
  if (found) return { x: found[0], y: found[1], over: false, free: true };
  // Over the panels: avoid the notice and the panels' title bars.
  const bars = panels.map(([px, py, pw]): Rect => [px, py, pw, 28]);
  const fallback: [number, number][] = [anchor, [anchor[0], canvas[1] - 10 - h], [canvas[0] - 10 - w, canvas[1] - 10 - h]];
  if (notice) fallback.push([notice[0], notice[1] - 8 - h]);
  const over = fallback.find((p) => ![...bars, ...(notice ? [notice] : [])].some((b) => overlaps([p[0], p[1], w, h], b))) ?? anchor;
  return { x: over[0], y: over[1], over: true, free: false };
}
