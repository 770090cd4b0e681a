// Placing the source on the format's screen by hand: moving and scaling the free placement, its
// snapping, and the snap back to the framing's own rectangles. Rectangles are fractions of the
// screen: x of its width from the FLI band's left edge, y of its height.

import type { Pic } from "../client/picture";

export type Place = [number, number, number, number];

export interface Framing {
  /** The screen in picture pixels, the band included. */
  screen: [number, number];
  band: number;
  place: Place;
  fill: Place;
  fit: Place;
}

function finite(v: unknown): v is number {
  return typeof v === "number" && Number.isFinite(v);
}

/**
 * The render's framing, its placement that of the framing mode when it names none; a render
 * without a framing reads as the rectangle its crop puts the source in.
 */
export function framingOf(pic: Pick<Pic, "w" | "h" | "frame" | "crop" | "src_size">, mode: "fill" | "fit" = "fill"): Framing {
  const f = pic.frame;
  if (f && f.fill && f.fit) {
    const screen: [number, number] = f.screen?.[0] > 0 && f.screen?.[1] > 0 ? [f.screen[0], f.screen[1]] : [pic.w + (f.band ?? 0), pic.h];
    const place = f.place ?? (mode === "fit" ? f.fit : f.fill);
    return { screen, band: f.band ?? 0, place: [...place] as Place, fill: [...f.fill] as Place, fit: [...f.fit] as Place };
  }
  const [sw, sh] = pic.src_size ?? [pic.w, pic.h];
  const [c0, c1, c2, c3] = pic.crop;
  let lies: Place = [0, 0, 1, 1];
  if (finite(c0) && finite(c1) && finite(c2) && finite(c3) && c2 !== c0 && c3 !== c1) {
    lies = [(0 - c0) / (c2 - c0), (0 - c1) / (c3 - c1), (sw - c0) / (c2 - c0), (sh - c1) / (c3 - c1)];
  }
  return { screen: [pic.w, pic.h], band: 0, place: lies, fill: [...lies] as Place, fit: [...lies] as Place };
}

/** The settings' free placement when there is one, else where the render put the source. */
export function currentPlace(settingsPlace: readonly number[] | null | undefined, framing: Framing): Place {
  return settingsPlace && settingsPlace.length === 4 ? (settingsPlace.slice() as Place) : ([...framing.place] as Place);
}

function unique(values: number[]): number[] {
  return values.filter((v, i) => values.indexOf(v) === i);
}

/** The lines an edge snaps to, across and down. */
export function snapTargets(framing: Framing): { across: number[]; down: number[] } {
  const [w] = framing.screen;
  const band = framing.band;
  const across = [0, 1, (band + (w - band) / 2) / w, framing.fill[0], framing.fill[2], framing.fit[0], framing.fit[2]];
  if (band > 0) across.push(band / w, 0.5);
  const down = [0, 1, 0.5, framing.fill[1], framing.fill[3], framing.fit[1], framing.fit[3]];
  return { across: unique(across), down: unique(down) };
}

export interface MoveRules {
  /** Snap targets, or null with Alt: then neither targets nor the grid. */
  targets: { across: number[]; down: number[] } | null;
  /** The snap tolerance in screen fractions, across and down (6 CSS pixels). */
  tolerance: [number, number];
  /** One picture pixel in screen fractions. */
  grid: [number, number];
}

/** The shift that puts the nearest of the edges on a target within the tolerance, else the first edge on the grid. */
function snapShift(edges: number[], targets: number[] | null, tolerance: number, grid: number): { shift: number; line: number | null } {
  if (!targets) return { shift: 0, line: null };
  let best: { shift: number; line: number } | null = null;
  for (const e of edges) {
    for (const t of targets) {
      const d = Math.abs(t - e);
      if (d <= tolerance && (!best || d < Math.abs(best.shift))) best = { shift: t - e, line: t };
    }
  }
  if (best) return best;
  return { shift: grid > 0 ? Math.round(edges[0]! / grid) * grid - edges[0]! : 0, line: null };
}

/** The placement at the press moved by the pointer's delta, snapped. Gives the lines it snapped to. */
export function movePlace(start: Place, delta: [number, number], rules: MoveRules): { place: Place; snapped: { x: number | null; y: number | null } } {
  const [x0, y0, x1, y1] = [start[0] + delta[0], start[1] + delta[1], start[2] + delta[0], start[3] + delta[1]];
  const across = snapShift([x0, x1, (x0 + x1) / 2], rules.targets?.across ?? null, rules.tolerance[0], rules.grid[0]);
  const down = snapShift([y0, y1, (y0 + y1) / 2], rules.targets?.down ?? null, rules.tolerance[1], rules.grid[1]);
  return {
    place: [x0 + across.shift, y0 + down.shift, x1 + across.shift, y1 + down.shift],
    snapped: { x: across.line, y: down.line },
  };
}

/** The placement scaled about an anchor (screen fractions) by a factor. */
export function scalePlace(place: Place, anchor: [number, number], factor: number): Place {
  const [ax, ay] = anchor;
  return [ax + (place[0] - ax) * factor, ay + (place[1] - ay) * factor, ax + (place[2] - ax) * factor, ay + (place[3] - ay) * factor];
}

/** The wheel's scale factor: 1.0015 to the power of minus the delta (a line counting 33). */
export function wheelFactor(deltaY: number, lines: boolean): number {
  return Math.pow(1.0015, -(lines ? deltaY * 33 : deltaY));
}

function within(a: Place, b: Place, screen: [number, number], pixels: number): boolean {
  return a.every((v, i) => Math.abs(v - b[i]!) * screen[i % 2]! <= pixels);
}

/** Whether two placements differ by at least 10⁻⁶ picture pixels somewhere. */
export function placesDiffer(a: Place, b: Place, screen: [number, number]): boolean {
  return a.some((v, i) => Math.abs(v - b[i]!) * screen[i % 2]! >= 1e-6);
}

/** The framing mode a released placement falls back to: within 0.49 picture pixels of its rectangle. */
export function snapBackMode(place: Place, framing: Framing): "fill" | "fit" | null {
  if (within(place, framing.fill, framing.screen, 0.49)) return "fill";
  if (within(place, framing.fit, framing.screen, 0.49)) return "fit";
  return null;
}

export type Handle = "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w" | "move";

export const HANDLE_REACH = 7;

/**
 * The handle under a point (CSS pixels) of the placement's rectangle on the canvas (left, top,
 * width, height): within 7 pixels of two edges a corner, of one edge (beside the rectangle) that
 * edge, else a move. Within reach of both opposite edges, the nearer half.
 */
export function handleAt(rect: readonly [number, number, number, number], x: number, y: number): Handle {
  const [l, t, w, h] = rect;
  const side = (p: number, lo: number, hi: number, a: string, b: string): string => {
    const nearLo = Math.abs(p - lo) <= HANDLE_REACH;
    const nearHi = Math.abs(p - hi) <= HANDLE_REACH;
    if (nearLo && nearHi) return p < (lo + hi) / 2 ? a : b;
    return nearLo ? a : nearHi ? b : "";
  };
  const across = side(x, l, l + w, "w", "e");
  const down = side(y, t, t + h, "n", "s");
  if (across && down) return `${down}${across}` as Handle;
  if (across && y >= t - HANDLE_REACH && y <= t + h + HANDLE_REACH) return across as Handle;
  if (down && x >= l - HANDLE_REACH && x <= l + w + HANDLE_REACH) return down as Handle;
  return "move";
}

/** The nearest target within the tolerance of a value, or null. */
function nearestTarget(v: number, targets: number[] | null, tolerance: number): number | null {
  let best: number | null = null;
  for (const t of targets ?? []) if (Math.abs(t - v) <= tolerance && (best === null || Math.abs(t - v) < Math.abs(best - v))) best = t;
  return best;
}

/**
 * The placement at the press stretched by a handle dragged by the pointer's delta (screen
 * fractions). Each edge the handle names snaps to a target, else to the grid, and stops one grid
 * step short of its opposite edge. With Shift the shape is kept: the opposite corner or edge stays
 * and the scale snaps the moved edges. `screen` is the screen's size in CSS pixels, for the
 * weights of a corner's two scales.
 */
export function resizePlace(
  start: Place,
  handle: Exclude<Handle, "move">,
  delta: [number, number],
  shift: boolean,
  rules: MoveRules,
  screen: [number, number],
): { place: Place; snapped: { x: number | null; y: number | null } } {
  const across: number = handle.includes("w") ? 0 : handle.includes("e") ? 2 : -1;
  const down: number = handle.includes("n") ? 1 : handle.includes("s") ? 3 : -1;
  const snapping = rules.targets !== null;
  const grid = (v: number, g: number) => (snapping && g > 0 ? Math.round(v / g) * g : v);
  if (!shift) {
    const place: Place = [...start];
    const snapped: { x: number | null; y: number | null } = { x: null, y: null };
    for (const [edge, axis] of [[across, 0], [down, 1]] as [number, 0 | 1][]) {
      if (edge < 0) continue;
      const d = delta[axis];
      const least = rules.grid[axis];
      let v = start[edge]! + d;
      const t = nearestTarget(v, rules.targets ? (axis === 0 ? rules.targets.across : rules.targets.down) : null, rules.tolerance[axis]);
      if (t !== null) v = t;
      else v = grid(v, rules.grid[axis]);
      const opposite = start[edge < 2 ? edge + 2 : edge - 2]!;
      let line = t;
      if (edge < 2 && opposite - v < least) (v = opposite - least), (line = null);
      if (edge >= 2 && v - opposite < least) (v = opposite + least), (line = null);
      place[edge] = v;
      if (axis === 0) snapped.x = line;
      else snapped.y = line;
    }
    return { place, snapped };
  }
  const width = start[2] - start[0];
  const height = start[3] - start[1];
  const fixedX = across === 0 ? start[2] : start[0];
  const fixedY = down === 1 ? start[3] : start[1];
  const spanX = across >= 0 ? start[across]! - fixedX : 0;
  const spanY = down >= 0 ? start[down]! - fixedY : 0;
  const sx = across >= 0 && spanX !== 0 ? (spanX + delta[0]) / spanX : null;
  const sy = down >= 0 && spanY !== 0 ? (spanY + delta[1]) / spanY : null;
  let scale: number;
  if (sx !== null && sy !== null) {
    const wx = (width * screen[0]) ** 2;
    const wy = (height * screen[1]) ** 2;
    scale = wx + wy > 0 ? (sx * wx + sy * wy) / (wx + wy) : (sx + sy) / 2;
  } else scale = sx ?? sy ?? 1;
  const snapped: { x: number | null; y: number | null } = { x: null, y: null };
  const tx = sx !== null ? nearestTarget(fixedX + spanX * scale, rules.targets?.across ?? null, rules.tolerance[0]) : null;
  const ty = sy !== null ? nearestTarget(fixedY + spanY * scale, rules.targets?.down ?? null, rules.tolerance[1]) : null;
  const shareX = tx === null ? Infinity : Math.abs(tx - (fixedX + spanX * scale)) / rules.tolerance[0];
  const shareY = ty === null ? Infinity : Math.abs(ty - (fixedY + spanY * scale)) / rules.tolerance[1];
  if (tx !== null && shareX <= shareY) {
    scale = (tx - fixedX) / spanX;
    snapped.x = tx;
  } else if (ty !== null) {
    scale = (ty - fixedY) / spanY;
    snapped.y = ty;
  } else if (snapping) {
    if (sx !== null) scale = (grid(fixedX + spanX * scale, rules.grid[0]) - fixedX) / spanX;
    else if (sy !== null) scale = (grid(fixedY + spanY * scale, rules.grid[1]) - fixedY) / spanY;
  }
  const least = Math.max(width !== 0 ? rules.grid[0] / Math.abs(width) : 0, height !== 0 ? rules.grid[1] / Math.abs(height) : 0);
  if (scale < least) {
    scale = least;
    snapped.x = snapped.y = null;
  }
  const spanOf = (lo: number, hi: number, fixed: number, moving: number) => {
    if (moving < 0) {
      const mid = (lo + hi) / 2;
      const half = ((hi - lo) / 2) * scale;
      return [mid - half, mid + half];
    }
    const other = fixed + (start[moving]! - fixed) * scale;
    return moving < 2 ? [other, fixed] : [fixed, other];
  };
  const [x0, x1] = spanOf(start[0], start[2], fixedX, across);
  const [y0, y1] = spanOf(start[1], start[3], fixedY, down);
  return { place: [x0!, y0!, x1!, y1!], snapped };
}
