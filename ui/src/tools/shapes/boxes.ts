// Rectangles, ellipses and rounded rectangles between two pixels: a pixel is inside when its
// centre is; an outline is the inside pixels beside an outside one across or down. Rounded
// corners are quarter ellipses whose radius is measured as seen (in pixels down), on wide pixels
// in whole pixels across; radii that draw the same corners as a smaller one are no use.

import type { Pixel } from "./lines";

export interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/** The box between two pixels, both included. */
export function boxOf(a: Pixel, b: Pixel): Box {
  return { x0: Math.min(a[0], b[0]), y0: Math.min(a[1], b[1]), x1: Math.max(a[0], b[0]), y1: Math.max(a[1], b[1]) };
}

/** An inside test at pixel positions (a pixel's index, fractional under a turn). */
export type Inside = (x: number, y: number) => boolean;

export function ellipseInside(box: Box): Inside {
  const cx = (box.x0 + box.x1 + 1) / 2;
  const cy = (box.y0 + box.y1 + 1) / 2;
  const rx = (box.x1 - box.x0 + 1) / 2;
  const ry = (box.y1 - box.y0 + 1) / 2;
  return (x, y) => ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1;
}

/** The corner radii of a rounded box of W × H pixels: r as seen in pixels down, q the pixel's width over its height. */
export function cornerRadii(W: number, H: number, r: number, q: number): [number, number] {
  const c = Math.max(0, Math.min(r, (W * q) / 2, H / 2));
  let rx: number;
  let ry: number;
  if (q <= 1) {
    rx = c / q;
    ry = c;
  } else {
    rx = Math.min(Math.floor(c / q), (W - 1) / 2);
    ry = Math.min(rx * q, H / 2);
  }
  rx = Math.min(rx, W / 2);
  ry = Math.min(ry, H / 2);
  return rx < 0.5 || ry < 0.5 ? [0, 0] : [rx, ry];
}

/** Whether a pixel lies in a corner zone of the rounded box, and its distances beyond the zone's inner corner. */
function cornerZone(box: Box, rx: number, ry: number, x: number, y: number): [number, number] | null {
  if (rx <= 0) return null;
  const a = x < box.x0 + rx ? box.x0 + rx - x : x > box.x1 - rx ? x - (box.x1 - rx) : null;
  const b = y < box.y0 + ry ? box.y0 + ry - y : y > box.y1 - ry ? y - (box.y1 - ry) : null;
  return a === null || b === null ? null : [a, b];
}

export function roundedInside(box: Box, radius: number, px: readonly [number, number]): Inside {
  const [rx, ry] = cornerRadii(box.x1 - box.x0 + 1, box.y1 - box.y0 + 1, radius, px[0] / px[1]);
  return (x, y) => {
    if (x < box.x0 - 0.5 || x > box.x1 + 0.5 || y < box.y0 - 0.5 || y > box.y1 + 0.5) return false;
    const zone = cornerZone(box, rx, ry, x, y);
    return !zone || zone[0] ** 2 / (rx * rx + rx) + zone[1] ** 2 / (ry * ry + ry) < 1;
  };
}

/** The pixels of a raster region whose test passes; `outline` keeps those beside an outside pixel across or down. */
export function rasterize(region: Box, inside: Inside, outline: boolean): Pixel[] {
  const out: Pixel[] = [];
  for (let y = region.y0; y <= region.y1; y++) {
    for (let x = region.x0; x <= region.x1; x++) {
      if (!inside(x, y)) continue;
      if (outline && inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1)) continue;
      out.push([x, y]);
    }
  }
  return out;
}

/**
 * The rounded box's pixels: outlined or filled, without the corner pixels of the outline that have
 * exactly two outline neighbours, one across and one down (the doubled steps of a curve).
 */
export function roundedPixels(box: Box, radius: number, px: readonly [number, number], filled: boolean): Pixel[] {
  const [rx, ry] = cornerRadii(box.x1 - box.x0 + 1, box.y1 - box.y0 + 1, radius, px[0] / px[1]);
  const inside = roundedInside(box, radius, px);
  const edge = rasterize(box, inside, true);
  const onEdge = new Set(edge.map(([x, y]) => `${x},${y}`));
  const has = (x: number, y: number) => onEdge.has(`${x},${y}`);
  const doubled = new Set<string>();
  for (const [x, y] of edge) {
    if (!cornerZone(box, rx, ry, x, y)) continue;
    const near: Pixel[] = [];
    for (let j = -1; j <= 1; j++) for (let i = -1; i <= 1; i++) if ((i || j) && has(x + i, y + j)) near.push([i, j]);
    const across = near.filter(([i, j]) => j === 0 && i !== 0).length;
    const down = near.filter(([i, j]) => i === 0 && j !== 0).length;
    if (near.length === 2 && across === 1 && down === 1) doubled.add(`${x},${y}`);
  }
  const all = filled ? rasterize(box, inside, false) : edge;
  return all.filter(([x, y]) => !doubled.has(`${x},${y}`));
}

export function rectPixels(box: Box, filled: boolean): Pixel[] {
  return rasterize(box, (x, y) => x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1, !filled);
}

export function ellipsePixels(box: Box, filled: boolean): Pixel[] {
  return rasterize(box, ellipseInside(box), !filled);
}

/** The left edge of a rounded corner, row by row down a test box, trailing straight rows dropped. */
function cornerProfile(r: number, px: readonly [number, number]): number[] {
  const q = px[0] / px[1];
  const H = 2 * r + 4;
  const W = Math.ceil((2 * r) / q) + 4;
  const box = { x0: 0, y0: 0, x1: W - 1, y1: H - 1 };
  const set = new Set(roundedPixels(box, r, px, true).map(([x, y]) => `${x},${y}`));
  const profile: number[] = [];
  for (let y = 0; y < H / 2; y++) {
    let x = 0;
    while (x < W && !set.has(`${x},${y}`)) x++;
    profile.push(x);
  }
  while (profile.length > 0 && profile[profile.length - 1] === 0) profile.pop();
  return profile;
}

const usefulCache = new Map<string, number[]>();

/** The radii 0..64 whose corners differ from the radius before's, on pixels of shape px. */
export function usefulRadii(px: readonly [number, number]): number[] {
  const key = px.join(",");
  let list = usefulCache.get(key);
  if (!list) {
    list = [0];
    let before = cornerProfile(0, px).join(",");
    for (let r = 1; r <= 64; r++) {
      const now = cornerProfile(r, px).join(",");
      if (now !== before) list.push(r);
      before = now;
    }
    usefulCache.set(key, list);
  }
  return list;
}

/** The radius the stepper shows: the largest useful one not above the stored one. */
export function shownRadius(stored: number, useful: readonly number[]): number {
  return [...useful].reverse().find((r) => r <= stored) ?? 0;
}

/** The radius a step of the stepper (+1, −1) or a typed radius gives: the next or previous useful one, or the nearest (the lower on a tie). */
export function radiusAfter(current: number, useful: readonly number[], step: 1 | -1 | null, typed = current): number {
  if (step === 1) return useful.find((r) => r > current) ?? useful[useful.length - 1]!;
  if (step === -1) return [...useful].reverse().find((r) => r < current) ?? useful[0]!;
  let best = useful[0]!;
  for (const r of useful) if (Math.abs(r - typed) < Math.abs(best - typed)) best = r;
  return best;
}
