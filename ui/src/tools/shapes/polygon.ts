// Polygons: sides joined corner to corner with the Shapes tool's lines, closed from 3 corners on;
// a side snapped along the runs of the snapped side before it starts one pixel past the corner so
// the runs there stay whole. Filled, every pixel centre between pairs of a row's crossings.

import { evenRuns, linePixels, type Pixel, type Runs } from "./lines";
import { snapLineEnd, type SlopeSetRow } from "./slopes";

export interface Side {
  start: Pixel;
  end: Pixel;
  snapped: boolean;
}

const same = (a: Pixel, b: Pixel) => a[0] === b[0] && a[1] === b[1];

/** The runs of a side, when it has runs of at least 2, with its direction along their axis. */
function longRuns(side: Pick<Side, "start" | "end">): (Runs & { dir: number }) | null {
  const runs = evenRuns(...side.start, ...side.end);
  if (!runs || runs.run < 2) return null;
  const dir = Math.sign(runs.steep ? side.end[1] - side.start[1] : side.end[0] - side.start[0]);
  return { ...runs, dir };
}

/** Whether two sides run alike: the same steepness, runs of at least 2, the same way along their axis. */
function alike(a: Pick<Side, "start" | "end">, b: Pick<Side, "start" | "end">): Runs & { dir: number } | null {
  const ra = longRuns(a);
  const rb = longRuns(b);
  return ra && rb && ra.run === rb.run && ra.steep === rb.steep && ra.dir === rb.dir ? ra : null;
}

const along = (runs: Runs & { dir: number }, k: number): Pixel => (runs.steep ? [0, runs.dir * k] : [runs.dir * k, 0]);

/**
 * The side from a corner toward the pointer: snapped when asked; a snapped side after a snapped
 * side it runs alike starts one pixel further along the run, snapped again from there, when it
 * still runs alike.
 */
export function nextSide(corner: Pixel, pointer: Pixel, snap: SlopeSetRow | null, px: readonly [number, number], before: Side | null): Side {
  if (!snap) return { start: corner, end: pointer, snapped: false };
  const side: Side = { start: corner, end: snapLineEnd(corner, pointer, snap, px).end, snapped: true };
  const runs = before?.snapped ? alike(before, side) : null;
  if (!runs) return side;
  const [dx, dy] = along(runs, 1);
  const start: Pixel = [corner[0] + dx, corner[1] + dy];
  const moved: Side = { start, end: snapLineEnd(start, pointer, snap, px).end, snapped: true };
  return alike(before!, moved) ? moved : side;
}

/**
 * The closing side from the last corner to the first: with the first and last sides snapped, it is
 * shortened at either end it runs alike with, when that keeps its runs.
 */
export function closingSide(sides: readonly Side[]): Side {
  const first = sides[0]!;
  const last = sides[sides.length - 1]!;
  const side: Side = { start: last.end, end: first.start, snapped: false };
  if (!first.snapped || !last.snapped) return side;
  const runs = longRuns(side);
  if (!runs) return side;
  const [dx, dy] = along(runs, 1);
  const tries: Side[] = [];
  const fromLast = alike(last, side) !== null;
  const intoFirst = alike(side, first) !== null;
  const start: Pixel = [side.start[0] + dx, side.start[1] + dy];
  const end: Pixel = [side.end[0] - dx, side.end[1] - dy];
  if (fromLast && intoFirst) tries.push({ start, end, snapped: false });
  if (fromLast) tries.push({ start, end: side.end, snapped: false });
  if (intoFirst) tries.push({ start: side.start, end, snapped: false });
  return tries.find((t) => { const r = longRuns(t); return !!r && r.steep === runs.steep; }) ?? side;
}

/** The pixels of the sides, each from its corner through its own start when moved; `closed` adds the closing side. */
export function polygonOutline(sides: readonly Side[], closed: boolean): Pixel[] {
  const all = closed && sides.length >= 2 ? [...sides, closingSide(sides)] : [...sides];
  const out: Pixel[] = [];
  const seen = new Set<string>();
  const add = (pixels: Pixel[]) => {
    for (const p of pixels) {
      const k = `${p[0]},${p[1]}`;
      if (!seen.has(k)) {
        seen.add(k);
        out.push(p);
      }
    }
  };
  all.forEach((side, k) => {
    const corner = k === 0 ? null : all[k - 1]!.end;
    if (corner && !same(corner, side.start)) add(linePixels(...corner, ...side.start));
    add(linePixels(...side.start, ...side.end));
  });
  if (closed && all.length > 2) {
    const last = all[all.length - 1]!;
    if (!same(last.end, all[0]!.start)) add(linePixels(...last.end, ...all[0]!.start));
  }
  return out;
}

/** The ring of points the fill is bounded by. */
function ring(sides: readonly Side[]): Pixel[] {
  const all = [...sides, closingSide(sides)];
  const out: Pixel[] = [];
  for (const side of all) {
    if (out.length === 0 || !same(out[out.length - 1]!, side.start)) out.push(side.start);
    out.push(side.end);
  }
  return out;
}

/** The filled polygon: every pixel centre between pairs of crossings of its row, and the outline; each pixel once. */
export function polygonFill(sides: readonly Side[]): Pixel[] {
  const outline = polygonOutline(sides, true);
  const points = ring(sides);
  const seen = new Set(outline.map(([x, y]) => `${x},${y}`));
  const out = [...outline];
  const ys = points.map((p) => p[1]);
  for (let y = Math.min(...ys); y <= Math.max(...ys); y++) {
    const crossings: number[] = [];
    points.forEach((p, k) => {
      const q = points[(k + 1) % points.length]!;
      if (p[1] === q[1]) return;
      const [lo, hi] = p[1] < q[1] ? [p, q] : [q, p];
      if (y >= lo[1] && y < hi[1]) crossings.push(lo[0] + ((y - lo[1]) * (hi[0] - lo[0])) / (hi[1] - lo[1]));
    });
    crossings.sort((a, b) => a - b);
    for (let k = 0; k + 1 < crossings.length; k += 2) {
      for (let x = Math.ceil(crossings[k]!); x <= Math.floor(crossings[k + 1]!); x++) {
        const key = `${x},${y}`;
        if (!seen.has(key)) {
          seen.add(key);
          out.push([x, y]);
        }
      }
    }
  }
  return out;
}
