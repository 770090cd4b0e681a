// Stray pixels and specks: a lone pixel (or two touching ones) with no neighbour of its colour,
// left by a slip of the hand. Patterns, grain in crowds and shading steps are not strays. The fix
// colour of each is the one most of its neighbours have.

/** The picture as the checks read it: colour indices, w × h. */
export interface CheckPicture {
  w: number;
  h: number;
  /** The shown plane; only the low four bits count. */
  shown: Uint8Array;
}

export interface StraysResult {
  strays: number[];
  /** Pairs of touching pixels, the smaller index first. */
  specks: [number, number][];
}

export interface StrayOptions {
  specks: boolean;
  /** Only pixels where this is non-zero are judged (a selection of the picture's size). */
  mask?: Uint8Array | null;
  /** Each palette colour's L*; without them the shading test never passes. */
  lstar?: readonly number[] | null;
}

export const LIGHTNESS_MARGIN = 4;
export const CROWD_LIMIT = 4;

const AROUND: readonly [number, number][] = [
  [-1, -1], [0, -1], [1, -1], [-1, 0], [1, 0], [-1, 1], [0, 1], [1, 1],
];
const ORTHOGONAL: readonly [number, number][] = [[0, -1], [-1, 0], [1, 0], [0, 1]];

/** Per pixel, how many of its 8 neighbours share its colour, and the last such neighbour found. */
function sameNeighbours(p: CheckPicture): { count: Uint8Array; last: Int32Array } {
  const { w, h, shown } = p;
  const count = new Uint8Array(w * h);
  const last = new Int32Array(w * h).fill(-1);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      const c = shown[i]! & 15;
      for (const [dx, dy] of AROUND) {
        const nx = x + dx;
        const ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const j = ny * w + nx;
        if ((shown[j]! & 15) !== c) continue;
        count[i]!++;
        last[i] = j;
      }
    }
  }
  return { count, last };
}

interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

function boxOf(w: number, group: readonly number[]): Box {
  const xs = group.map((i) => i % w);
  const ys = group.map((i) => Math.floor(i / w));
  return { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
}

/** The 8-neighbours of a group inside the picture and outside the group, each once. */
function neighboursOf(p: CheckPicture, group: readonly number[]): number[] {
  const { w, h } = p;
  const seen = new Set<number>(group);
  const out: number[] = [];
  for (const i of group) {
    const x = i % w;
    const y = Math.floor(i / w);
    for (const [dx, dy] of AROUND) {
      const nx = x + dx;
      const ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const j = ny * w + nx;
      if (seen.has(j)) continue;
      seen.add(j);
      out.push(j);
    }
  }
  return out;
}

/** One colour holds more than half of the group's neighbours. */
function majority(p: CheckPicture, group: readonly number[]): boolean {
  const around = neighboursOf(p, group);
  const counts = new Array<number>(16).fill(0);
  for (const j of around) counts[p.shown[j]! & 15]!++;
  return Math.max(...counts) * 2 > around.length;
}

/** Grain in crowds fails: too many other lone pixels close by. */
function crowd(p: CheckPicture, isolated: Uint8Array, box: Box, c: number): boolean {
  const { w, h, shown } = p;
  let r = 0;
  let a = 0;
  let n = 0;
  for (let y = Math.max(0, box.y0 - 6); y <= Math.min(h - 1, box.y1 + 6); y++) {
    for (let x = Math.max(0, box.x0 - 6); x <= Math.min(w - 1, box.x1 + 6); x++) {
      const i = y * w + x;
      if (!isolated[i]) continue;
      if (x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1) continue;
      r++;
      const dx = x < box.x0 ? box.x0 - x : x > box.x1 ? x - box.x1 : 0;
      const dy = y < box.y0 ? box.y0 - y : y > box.y1 ? y - box.y1 : 0;
      if (dx <= 2 && dy <= 2) a++;
      if (dx <= 4 && dy <= 4 && (shown[i]! & 15) === c) n++;
    }
  }
  return a <= 1 && n <= 1 && r < CROWD_LIMIT;
}

/** Part of a regular pattern: its colour again two pixels beyond the box, or four away on both sides. */
function pattern(p: CheckPicture, box: Box, c: number): boolean {
  const { w, h, shown } = p;
  const at = (x: number, y: number) => (shown[y * w + x]! & 15) === c;
  const inside = (x: number, y: number) => x >= 0 && y >= 0 && x < w && y < h;
  const columnHolds = (x: number) => {
    if (x < 0 || x >= w) return true;
    for (let y = Math.max(0, box.y0 - 1); y <= Math.min(h - 1, box.y1 + 1); y++) if (at(x, y)) return true;
    return false;
  };
  const rowHolds = (y: number) => {
    if (y < 0 || y >= h) return true;
    for (let x = Math.max(0, box.x0 - 1); x <= Math.min(w - 1, box.x1 + 1); x++) if (at(x, y)) return true;
    return false;
  };
  if (columnHolds(box.x0 - 2) && columnHolds(box.x1 + 2)) return true;
  if (rowHolds(box.y0 - 2) && rowHolds(box.y1 + 2)) return true;
  for (const [dx, dy] of [[4, 0], [0, 4], [4, 4], [4, -4]] as const) {
    const ax = box.x0 + dx;
    const ay = box.y0 + dy;
    const bx = box.x0 - dx;
    const by = box.y0 - dy;
    const one = inside(ax, ay) ? at(ax, ay) : null;
    const other = inside(bx, by) ? at(bx, by) : null;
    if ((one === true && other !== false) || (other === true && one !== false)) return true;
  }
  return false;
}

/** Between its neighbours in lightness: anti-aliasing or a shading step. */
function shading(p: CheckPicture, group: readonly number[], c: number, lstar: readonly number[] | null | undefined): boolean {
  if (!lstar) return false;
  const own = lstar[c] ?? 0;
  let dark = Infinity;
  let light = -Infinity;
  for (const j of neighboursOf(p, group)) {
    const k = p.shown[j]! & 15;
    if (k === c) continue;
    const l = lstar[k] ?? 0;
    dark = Math.min(dark, l);
    light = Math.max(light, l);
  }
  return dark <= own - LIGHTNESS_MARGIN && light >= own + LIGHTNESS_MARGIN;
}

/** The strays and, with `specks`, the specks of a picture. */
export function findStrays(p: CheckPicture, options: StrayOptions): StraysResult {
  const { w, h, shown } = p;
  const n = w * h;
  const mask = options.mask && options.mask.length === n ? options.mask : null;
  const { count, last } = sameNeighbours(p);
  const isolated = new Uint8Array(n);
  for (let i = 0; i < n; i++) isolated[i] = count[i] === 0 ? 1 : 0;
  const judged = (group: readonly number[]) => {
    const c = shown[group[0]!]! & 15;
    const box = boxOf(w, group);
    return majority(p, group) && crowd(p, isolated, box, c) && !pattern(p, box, c) && !shading(p, group, c, options.lstar);
  };
  const strays: number[] = [];
  const specks: [number, number][] = [];
  for (let i = 0; i < n; i++) {
    if (mask && !mask[i]) continue;
    if (isolated[i]) {
      if (judged([i])) strays.push(i);
      continue;
    }
    if (!options.specks || count[i] !== 1) continue;
    const j = last[i]!;
    if (j <= i || count[j] !== 1 || (mask && !mask[j])) continue;
    if (judged([i, j])) specks.push([i, j]);
  }
  return { strays, specks };
}

/**
 * The colour a stray (or a speck's pixel, its partner left out) takes: the other colour most of
 * its 8 neighbours have; ties to more orthogonal ones, then the nearest lightness, then the lower
 * index. A pixel with no other colour around keeps its own.
 */
export function fixColor(p: CheckPicture, i: number, lstar: readonly number[] | null | undefined, partner = -1): number {
  const { w, h, shown } = p;
  const x = i % w;
  const y = Math.floor(i / w);
  const own = shown[i]! & 15;
  const eight = new Array<number>(16).fill(0);
  const four = new Array<number>(16).fill(0);
  const tally = (offsets: readonly [number, number][], into: number[]) => {
    for (const [dx, dy] of offsets) {
      const nx = x + dx;
      const ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const j = ny * w + nx;
      if (j !== partner) into[shown[j]! & 15]!++;
    }
  };
  tally(AROUND, eight);
  tally(ORTHOGONAL, four);
  const ownL = lstar?.[own] ?? 0;
  let best = own;
  for (let c = 0; c < 16; c++) {
    if (c === own || eight[c] === 0) continue;
    if (best === own) {
      best = c;
      continue;
    }
    const d = eight[c]! - eight[best]! || four[c]! - four[best]!;
    const nearer = Math.abs((lstar?.[best] ?? 0) - ownL) - Math.abs((lstar?.[c] ?? 0) - ownL);
    if (d > 0 || (d === 0 && nearer > 0)) best = c;
  }
  return best;
}

/** Every fix of a result: pixel index and new colour, strays first, then each speck's two pixels. */
export function strayFixes(p: CheckPicture, result: StraysResult, lstar: readonly number[] | null | undefined): [number, number][] {
  const out: [number, number][] = result.strays.map((i) => [i, fixColor(p, i, lstar)]);
  for (const [a, b] of result.specks) out.push([a, fixColor(p, a, lstar, b)], [b, fixColor(p, b, lstar, a)]);
  return out;
}
