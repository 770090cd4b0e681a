// Jaggies: a step of a staircase (a 1-pixel line or the edge between two areas) out of line with
// the steps beside it, like the 1 in 3-3-1-3-3. Only clean lines and edges are judged; steady
// curves and lines of two step lengths pass. Rows are judged, then columns, and the two merged.

import type { CheckPicture } from "./strays";

export interface Jaggy {
  /** The pixels to mark, sorted. */
  idx: number[];
  /** The step lengths around it: two steps before its first to two after its last. */
  runs: number[];
}

interface Step {
  a0: number;
  a1: number;
  /** The lower row of the boundary: rows u − 1 and u meet at it. */
  u: number;
  above: number;
  below: number;
  solidAbove: boolean;
  solidBelow: boolean;
  plain: boolean | null;
}

const PLAIN_SHARE = 0.85;

function stepsOf(p: CheckPicture): Step[] {
  const { w, h, shown } = p;
  const at = (x: number, y: number) => shown[y * w + x]! & 15;
  const steps: Step[] = [];
  for (let u = 1; u < h; u++) {
    let x = 0;
    while (x < w) {
      const a = at(x, u - 1);
      const b = at(x, u);
      if (a === b) {
        x++;
        continue;
      }
      let x1 = x;
      while (x1 + 1 < w && at(x1 + 1, u - 1) === a && at(x1 + 1, u) === b) x1++;
      let solidAbove = u >= 2;
      let solidBelow = u + 1 < h;
      for (let k = x; k <= x1; k++) {
        if (solidAbove && at(k, u - 2) !== a) solidAbove = false;
        if (solidBelow && at(k, u + 1) !== b) solidBelow = false;
      }
      steps.push({ a0: x, a1: x1, u, above: a, below: b, solidAbove, solidBelow, plain: null });
      x = x1 + 1;
    }
  }
  return steps;
}

/** Two colours, or three where the third runs along the edge (an outline, a shading band), never a dither. */
function isPlain(p: CheckPicture, s: Step): boolean {
  if (s.plain !== null) return s.plain;
  const { w, h, shown } = p;
  const x0 = Math.max(0, s.a0 - 2);
  const x1 = Math.min(w - 1, s.a1 + 2);
  const y0 = Math.max(0, s.u - 3);
  const y1 = Math.min(h - 1, s.u + 2);
  const counts = new Array<number>(16).fill(0);
  for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) counts[shown[y * w + x]! & 15]!++;
  const total = (x1 - x0 + 1) * (y1 - y0 + 1);
  const two = counts[s.above]! + counts[s.below]!;
  let plain: boolean;
  if (two >= PLAIN_SHARE * total) plain = true;
  else {
    const third = Math.max(...counts.filter((_, c) => c !== s.above && c !== s.below));
    if (two + third < PLAIN_SHARE * total) plain = false;
    else {
      plain = true;
      for (let x = x0; x <= x1 && plain; x++) {
        const left = new Set<number>();
        let current = shown[y0 * w + x]! & 15;
        for (let y = y0 + 1; y <= y1; y++) {
          const c = shown[y * w + x]! & 15;
          if (c === current) continue;
          left.add(current);
          if (left.has(c)) {
            plain = false;
            break;
          }
          current = c;
        }
      }
    }
  }
  s.plain = plain;
  return plain;
}

const len = (s: Step) => s.a1 - s.a0 + 1;

/** The staircases of 3 steps or more, each direction, in order of their first step. */
function staircases(steps: Step[], w: number): Step[][] {
  // A step is found by where it begins, its row and its two colours.
  const key = (a0: number, u: number, above: number, below: number) => ((u * (w + 1) + a0) * 16 + above) * 16 + below;
  const byStart = new Map<number, Step>();
  for (const s of steps) byStart.set(key(s.a0, s.u, s.above, s.below), s);
  const out: Step[][] = [];
  for (const d of [1, -1]) {
    const next = (s: Step) => byStart.get(key(s.a1 + 1, s.u + d, s.above, s.below));
    const continues = new Set<Step>();
    for (const s of steps) {
      const n = next(s);
      if (n) continues.add(n);
    }
    for (const s of steps) {
      if (continues.has(s)) continue;
      const chain = [s];
      for (let n = next(s); n; n = next(n)) chain.push(n);
      if (chain.length >= 3) out.push(chain);
    }
  }
  return out;
}

/** The jaggy groups of one staircase, as ranges of its steps; groups next to each other joined. */
function judge(p: CheckPicture, chain: Step[]): [number, number][] {
  const groups: { from: number; to: number; v: number }[] = [];
  for (let i = 0; i < chain.length; i++) {
    const v = len(chain[i]!);
    const g = groups[groups.length - 1];
    if (g && g.v === v) g.to = i;
    else groups.push({ from: i, to: i, v });
  }
  const found: [number, number][] = [];
  let lastJaggy = -2;
  for (let k = 1; k < groups.length - 1; k++) {
    const g = groups[k]!;
    const count = g.to - g.from + 1;
    if (count > 2) continue;
    const before = groups[k - 1]!;
    const after = groups[k + 1]!;
    const x = before.v;
    const b = after.v;
    const v = g.v;
    let clean = true;
    for (let i = before.to; i <= after.from && clean; i++) {
      const s = chain[i]!;
      clean = (s.solidAbove || s.solidBelow) && isPlain(p, s);
    }
    if (!clean) continue;
    const e = Math.max(x, b);
    const dip = x > v && b > v && e - v >= Math.max(2, 0.25 * e);
    const singleAtEnd = (n: { from: number; to: number }) => n.from === n.to && (n.from === 0 || n.to === chain.length - 1);
    const bump = x < v && b < v && v - Math.min(x, b) >= Math.max(2, 0.25 * v) && !singleAtEnd(before) && !singleAtEnd(after);
    if (!dip && !bump) continue;
    if (lastJaggy === k - 1) found[found.length - 1]![1] = g.to;
    else found.push([g.from, g.to]);
    lastJaggy = k;
  }
  return found;
}

function marked(p: CheckPicture, chain: Step[], from: number, to: number): Jaggy {
  const idx: number[] = [];
  for (let i = from; i <= to; i++) {
    const s = chain[i]!;
    const row = s.solidBelow && !s.solidAbove ? s.u - 1 : s.u;
    for (let x = s.a0; x <= s.a1; x++) idx.push(row * p.w + x);
  }
  const runs = chain.slice(Math.max(0, from - 2), Math.min(chain.length, to + 3)).map(len);
  return { idx: idx.sort((a, b) => a - b), runs };
}

function onePass(p: CheckPicture): Jaggy[] {
  const out: Jaggy[] = [];
  for (const chain of staircases(stepsOf(p), p.w)) for (const [from, to] of judge(p, chain)) out.push(marked(p, chain, from, to));
  return out;
}

/** The picture turned a quarter: its columns become rows. */
function turned(p: CheckPicture): CheckPicture {
  const { w, h, shown } = p;
  const out = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) out[x * h + y] = shown[y * w + x]!;
  return { w: h, h: w, shown: out };
}

function near(w: number, a: readonly number[], b: readonly number[]): boolean {
  for (const i of a) {
    const ax = i % w;
    const ay = Math.floor(i / w);
    for (const j of b) if (Math.abs(ax - (j % w)) <= 2 && Math.abs(ay - Math.floor(j / w)) <= 2) return true;
  }
  return false;
}

/** The jaggies of a picture, rows and columns merged. */
export function findJaggies(p: CheckPicture): Jaggy[] {
  const rows = onePass(p);
  const columns = onePass(turned(p)).map((j) => ({
    runs: j.runs,
    // Back from the turned picture: its (x, y) is the picture's (y, x).
    idx: j.idx.map((i) => (i % p.h) * p.w + Math.floor(i / p.h)).sort((a, b) => a - b),
  }));
  const merged: Jaggy[] = [];
  for (const j of [...rows, ...columns]) {
    const into = merged.find((m) => near(p.w, j.idx, m.idx));
    if (!into) {
      merged.push({ idx: [...j.idx], runs: [...j.runs] });
      continue;
    }
    into.idx = [...new Set([...into.idx, ...j.idx])].sort((a, b) => a - b);
  }
  return merged;
}
