// The two 64 × 64 blue-noise rankings, the engine's own (written out by `kelvorin-dev blue-noise`):
// "square", and "wide" for pixels twice as wide as tall. Each becomes its 4096 thresholds on first
// use and is kept.

import rankings from "./blue_noise.json";

interface Ranking {
  h: number;
  r: number[];
  w: number;
}

const RANKINGS: Readonly<Record<"square" | "wide", Ranking>> = rankings;
const kept: Partial<Record<"square" | "wide", Float64Array>> = {};

/** The ranking's thresholds (rank + 0.5) / 4096, row by row. */
export function blueRanking(which: "square" | "wide"): Float64Array {
  const made = kept[which];
  if (made) return made;
  const { r } = RANKINGS[which];
  const thresholds = Float64Array.from(r, (rank) => (rank + 0.5) / r.length);
  kept[which] = thresholds;
  return thresholds;
}

/** The ranks as committed, for checking. */
export function blueRanks(which: "square" | "wide"): readonly number[] {
  return RANKINGS[which].r;
}
