// Ramp mode: a tile's values placed along the ramp, and for each colour cell the ramp levels it
// may use, so that a cell dithered between its levels stays within its colour limit.

/** For each tile pixel the ramp index below and above it, and the share between them. */
export interface RampLevels {
  lo: Uint8Array;
  hi: Uint8Array;
  frac: Float64Array;
}

/** The cost of showing sorted positions with sorted levels: squared misses outside, a dithered mix's spread between. */
export function levelCost(positions: readonly number[], levels: readonly number[]): number {
  const first = levels[0]!;
  const last = levels[levels.length - 1]!;
  let cost = 0;
  let j = 0;
  for (const p of positions) {
    if (p < first) cost += (p - first) ** 2;
    else if (p >= last) cost += (p - last) ** 2;
    else {
      while (levels[j + 1]! <= p) j++;
      cost += ((p - levels[j]!) * (levels[j + 1]! - p)) / 16;
    }
  }
  return cost;
}

/**
 * The levels one cell may use, sorted: its free levels and the best combination of at most
 * `limit` of the other colours the positions reach (a colour twice in the ramp is one choice).
 */
export function cellLevels(sorted: readonly number[], ramp: readonly number[], limit: number, free: number): number[] {
  const n = ramp.length;
  const lo = Math.max(0, Math.floor(sorted[0]!));
  const hi = Math.min(n - 1, Math.ceil(sorted[sorted.length - 1]!));
  const freeLevels: number[] = [];
  const groups = new Map<number, number[]>();
  for (let level = lo; level <= hi; level++) {
    const c = ramp[level]! & 15;
    if (free & (1 << c)) freeLevels.push(level);
    else groups.set(c, [...(groups.get(c) ?? []), level]);
  }
  const choices = [...groups.values()];
  let best: number[] = [];
  let bestCost = Infinity;
  if (freeLevels.length === 0) {
    const median = sorted[sorted.length >> 1]!;
    best = [Math.min(n - 1, Math.max(0, Math.round(median)))];
  }
  const tryLevels = (picked: readonly number[]) => {
    const levels = [...freeLevels, ...picked.flatMap((k) => choices[k]!)].sort((p, q) => p - q);
    if (levels.length === 0) return;
    const cost = levelCost(sorted, levels);
    if (cost < bestCost - 1e-9) {
      best = levels;
      bestCost = cost;
    }
  };
  // Combinations in lexicographic order: each one, then those that extend it.
  const walk = (picked: number[], from: number) => {
    if (picked.length > 0 || freeLevels.length > 0) tryLevels(picked);
    if (picked.length === limit) return;
    for (let k = from; k < choices.length; k++) walk([...picked, k], k + 1);
  };
  walk([], 0);
  return best;
}

/** A pixel's place between the cell's levels. */
function place(levels: readonly number[], p: number, out: RampLevels, i: number): void {
  let k = 0;
  while (k + 1 < levels.length && levels[k + 1]! <= p) k++;
  const lo = levels[k]!;
  const hi = levels[Math.min(k + 1, levels.length - 1)]!;
  out.lo[i] = lo;
  out.hi[i] = hi;
  out.frac[i] = hi === lo ? 0 : Math.min(1, Math.max(0, (p - lo) / (hi - lo)));
}

/**
 * The levels of every tile pixel from its position p (0 to n − 1); with a plan cell that the tile
 * holds a whole number of times each way, each cell keeps to its own levels.
 */
export function rampLevels(
  positions: Float64Array,
  w: number,
  h: number,
  ramp: readonly number[],
  keep: { cell: readonly [number, number]; limit: number; free: number } | null,
): RampLevels {
  const n = ramp.length;
  const out: RampLevels = { lo: new Uint8Array(w * h), hi: new Uint8Array(w * h), frac: new Float64Array(w * h) };
  if (keep && n > 1 && w % keep.cell[0] === 0 && h % keep.cell[1] === 0) {
    const [cw, ch] = keep.cell;
    for (let y0 = 0; y0 < h; y0 += ch) {
      for (let x0 = 0; x0 < w; x0 += cw) {
        const pixels: number[] = [];
        for (let y = y0; y < y0 + ch; y++) for (let x = x0; x < x0 + cw; x++) pixels.push(y * w + x);
        const sorted = pixels.map((i) => positions[i]!).sort((p, q) => p - q);
        const levels = cellLevels(sorted, ramp, keep.limit, keep.free);
        for (const i of pixels) place(levels, positions[i]!, out, i);
      }
    }
    return out;
  }
  for (let i = 0; i < w * h; i++) {
    const p = positions[i]!;
    const lo = Math.min(Math.floor(p), Math.max(0, n - 2));
    out.lo[i] = lo;
    out.hi[i] = Math.min(n - 1, lo + 1);
    out.frac[i] = p - lo;
  }
  return out;
}
