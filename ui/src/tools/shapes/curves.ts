// Curves: a quadratic through the pointer at its middle (one bend) or a cubic through two points
// (two bends), sampled finely, each sample rounded to a pixel, gaps joined by lines, and the chain
// thinned to one pixel: the pixels that rounded worst go first wherever their neighbours touch.

import { linePixels, type Pixel } from "./lines";

type Point = readonly [number, number];

/** The curve's control points from its ends and the points it passes through (none, one or two). */
export function controlPoints(start: Point, end: Point, through: readonly Point[]): Point[] {
  if (through.length === 0) return [start, end];
  if (through.length === 1) {
    const [c] = through;
    return [start, [2 * c![0] - (start[0] + end[0]) / 2, 2 * c![1] - (start[1] + end[1]) / 2], end];
  }
  // The two points in their order along the chord.
  const along = (p: Point) => (p[0] - start[0]) * (end[0] - start[0]) + (p[1] - start[1]) * (end[1] - start[1]);
  const [q1, q2] = along(through[0]!) <= along(through[1]!) ? [through[0]!, through[1]!] : [through[1]!, through[0]!];
  const root = (a: Point, b: Point) => Math.sqrt(Math.hypot(b[0] - a[0], b[1] - a[1]));
  const [d1, d2, d3] = [root(start, q1), root(q1, q2), root(q2, end)];
  const [t1, t2] = d1 === 0 || d2 === 0 || d3 === 0 ? [1 / 3, 2 / 3] : [d1 / (d1 + d2 + d3), (d1 + d2) / (d1 + d2 + d3)];
  // B(t) = (1−t)³P0 + 3(1−t)²t P1 + 3(1−t)t² P2 + t³ P3 through q1 at t1 and q2 at t2.
  const a = (t: number) => 3 * (1 - t) ** 2 * t;
  const b = (t: number) => 3 * (1 - t) * t * t;
  const rest = (t: number, q: Point, k: 0 | 1) => q[k] - (1 - t) ** 3 * start[k] - t ** 3 * end[k];
  const det = a(t1) * b(t2) - b(t1) * a(t2);
  const solve = (k: 0 | 1): [number, number] => {
    const r1 = rest(t1, q1, k);
    const r2 = rest(t2, q2, k);
    return [(r1 * b(t2) - b(t1) * r2) / det, (a(t1) * r2 - r1 * a(t2)) / det];
  };
  const [p1x, p2x] = solve(0);
  const [p1y, p2y] = solve(1);
  return [start, [p1x, p1y], [p2x, p2y], end];
}

function bezier(points: readonly Point[], t: number): [number, number] {
  let level = points.map((p) => [p[0], p[1]] as [number, number]);
  while (level.length > 1) level = level.slice(1).map((p, k) => [level[k]![0] + (p[0] - level[k]![0]) * t, level[k]![1] + (p[1] - level[k]![1]) * t]);
  return level[0]!;
}

const touching = (a: Pixel, b: Pixel) => Math.abs(a[0] - b[0]) <= 1 && Math.abs(a[1] - b[1]) <= 1;
const same = (a: Pixel, b: Pixel) => a[0] === b[0] && a[1] === b[1];

/** A coordinate rounded to a pixel, an exact half toward the middle of the chord. */
function roundToward(v: number, middle: number): number {
  const f = Math.floor(v);
  if (v - f !== 0.5) return Math.round(v);
  return v < middle ? f + 1 : f;
}

interface Link {
  at: Pixel;
  error: number;
}

/** The curve's pixels from its control points (in pixel coordinates: a pixel's centre is whole), one pixel thin. */
export function curvePixels(controls: readonly Point[]): Pixel[] {
  const start = controls[0]!;
  const end = controls[controls.length - 1]!;
  const middle = [(start[0] + end[0]) / 2, (start[1] + end[1]) / 2];
  let length = 0;
  for (let k = 1; k < controls.length; k++) length += Math.hypot(controls[k]![0] - controls[k - 1]![0], controls[k]![1] - controls[k - 1]![1]);
  const n = Math.max(2, Math.ceil(2 * length));
  const chain: Link[] = [];
  for (let k = 0; k <= n; k++) {
    const [x, y] = bezier(controls, k / n);
    const at: Pixel = [roundToward(x, middle[0]!), roundToward(y, middle[1]!)];
    const last = chain[chain.length - 1];
    if (last && same(last.at, at)) continue;
    if (last && !touching(last.at, at)) for (const p of linePixels(...last.at, ...at).slice(1, -1)) chain.push({ at: p, error: 1 });
    chain.push({ at, error: Math.hypot(x - at[0], y - at[1]) });
  }
  return thinned(chain).map((l) => l.at);
}

/** Removes inner pixels whose neighbours touch, the largest error first, until none can go. */
function thinned(chain: Link[]): Link[] {
  let links = [...chain];
  for (;;) {
    const removable = (i: number) => i > 0 && i < links.length - 1 && touching(links[i - 1]!.at, links[i + 1]!.at);
    const order = links.map((l, i) => ({ l, i })).filter(({ i }) => removable(i));
    if (order.length === 0) return links;
    order.sort((p, q) => q.l.error - p.l.error || p.i - q.i);
    const gone = new Set<Link>();
    for (const { l } of order) {
      // Still removable among what is left.
      const at = links.indexOf(l);
      if (!removable(at)) continue;
      links.splice(at, 1);
      gone.add(l);
      const before = links[at - 1]!;
      const after = links[at];
      if (after && same(before.at, after.at)) links.splice(at === links.length - 1 ? at - 1 : at, 1);
    }
    if (gone.size === 0) return links;
  }
}
