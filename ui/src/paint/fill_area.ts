// The area a fill click picks on the shown colours (the area of one colour reached from the click,
// that colour everywhere, or the selection), its box, the whole cells such an area covers, and its
// painting into a cell-limit model.

import type { CellLimitModel } from "./cell_limit_model";

export type FillRegion = "contig" | "color" | "all";

export const FILL_REGIONS: readonly FillRegion[] = ["contig", "color", "all"];

/** A stored region that isn't one of the three reads as the area clicked. */
export function fillRegionOf(value: unknown): FillRegion {
  return FILL_REGIONS.includes(value as FillRegion) ? (value as FillRegion) : "contig";
}

/** The selection when it fits the picture, else null (the whole picture). */
function usable(mask: Uint8Array | null | undefined, n: number): Uint8Array | null {
  return mask && mask.length === n ? mask : null;
}

/**
 * The area of a click at (x, y) on the shown colours, within the selection when one is set: w × h
 * bytes, 1 inside; null when it is empty.
 */
export function fillArea(
  shown: Uint8Array,
  w: number,
  h: number,
  x: number,
  y: number,
  region: FillRegion,
  selection: Uint8Array | null | undefined,
): Uint8Array | null {
  const n = w * h;
  const sel = usable(selection, n);
  const inSel = (i: number) => !sel || sel[i] === 1;
  const area = new Uint8Array(n);
  let count = 0;
  if (region === "all") {
    for (let i = 0; i < n; i++) if (inSel(i)) (area[i] = 1), count++;
    return count > 0 ? area : null;
  }
  if (x < 0 || y < 0 || x >= w || y >= h) return null;
  const start = y * w + x;
  const color = shown[start]! & 15;
  if (region === "color") {
    for (let i = 0; i < n; i++) if (inSel(i) && (shown[i]! & 15) === color) (area[i] = 1), count++;
    return count > 0 ? area : null;
  }
  if (!inSel(start)) return null;
  // 4-connected, without leaving the selection.
  const stack = [start];
  area[start] = 1;
  while (stack.length > 0) {
    const i = stack.pop()!;
    const px = i % w;
    const neighbours = [px > 0 ? i - 1 : -1, px < w - 1 ? i + 1 : -1, i - w, i + w];
    for (const j of neighbours) {
      if (j < 0 || j >= n || area[j] || !inSel(j) || (shown[j]! & 15) !== color) continue;
      area[j] = 1;
      stack.push(j);
    }
  }
  return area;
}

/** The box of the area's pixels, both ends included, or null when it has none. */
export function areaBox(area: Uint8Array, w: number): [number, number, number, number] | null {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -1;
  let y1 = -1;
  for (let i = 0; i < area.length; i++) {
    if (!area[i]) continue;
    const x = i % w;
    const y = (i - x) / w;
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
  }
  return x1 < 0 ? null : [x0, y0, x1, y1];
}

/**
 * The whole cells (bw × bh, given by their top left pixel) an area fills: those where its pixels
 * are at least half of the cell's pixels (of those inside the selection, when one is set); when no
 * cell reaches half, every cell it touches.
 */
export function wholeCellsOf(
  area: Uint8Array,
  w: number,
  h: number,
  bw: number,
  bh: number,
  selection: Uint8Array | null | undefined,
): [number, number][] {
  const sel = usable(selection, w * h);
  const counts = new Map<number, number>();
  for (let i = 0; i < area.length; i++) {
    if (!area[i]) continue;
    const x = i % w;
    const y = (i - x) / w;
    const key = Math.floor(y / bh) * Math.ceil(w / bw) + Math.floor(x / bw);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const across = Math.ceil(w / bw);
  const cellOf = (key: number): [number, number] => [(key % across) * bw, Math.floor(key / across) * bh];
  const half: [number, number][] = [];
  for (const [key, count] of counts) {
    const [cx, cy] = cellOf(key);
    let size = 0;
    for (let y = cy; y < Math.min(h, cy + bh); y++) {
      for (let x = cx; x < Math.min(w, cx + bw); x++) if (!sel || sel[y * w + x]) size++;
    }
    if (2 * count >= size) half.push([cx, cy]);
  }
  const chosen = half.length > 0 ? half : [...counts.keys()].map(cellOf);
  return chosen.sort((a, b) => a[1] - b[1] || a[0] - b[0]);
}

/** The pixels of the cells, in the picture and (when one is set) inside the selection, as an area. */
export function cellsArea(cells: readonly [number, number][], w: number, h: number, bw: number, bh: number, selection: Uint8Array | null | undefined): Uint8Array {
  const sel = usable(selection, w * h);
  const out = new Uint8Array(w * h);
  for (const [cx, cy] of cells) {
    for (let y = cy; y < Math.min(h, cy + bh); y++) {
      for (let x = cx; x < Math.min(w, cx + bw); x++) if (!sel || sel[y * w + x]) out[y * w + x] = 1;
    }
  }
  return out;
}

/**
 * Offers each area pixel its colour (−1 leaves it); with whole cells (bw × bh) each cell the area
 * fills goes in as one block instead.
 */
export function paintArea(model: CellLimitModel, area: Uint8Array, color: (x: number, y: number) => number, cells: { bw: number; bh: number } | null): void {
  const { w, h } = model.pic;
  if (cells) {
    const { bw, bh } = cells;
    for (const [cx, cy] of wholeCellsOf(area, w, h, bw, bh, model.mask)) {
      const pixels: [number, number][] = [];
      const values: number[] = [];
      for (let y = cy; y < Math.min(h, cy + bh); y++) {
        for (let x = cx; x < Math.min(w, cx + bw); x++) {
          pixels.push([x, y]);
          values.push(color(x, y));
        }
      }
      model.paintBlock(pixels, values);
    }
    return;
  }
  for (let i = 0; i < area.length; i++) {
    if (!area[i]) continue;
    const x = i % w;
    const y = (i - x) / w;
    const c = color(x, y);
    if (c >= 0) model.set(x, y, c);
  }
}
