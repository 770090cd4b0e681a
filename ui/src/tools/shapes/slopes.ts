// The slope sets lines snap to: slopes "as seen" (across : down in screen proportions), each
// becoming the pixel step of the format's pixel shape; only steps of k : 1, 1 : k, level and
// upright draw even runs, the others are left out on that format. Snapping a line's end to the
// nearest step of the set makes it whole runs.

import type { Pixel } from "./lines";

export type SlopeSet = "clean" | "fine" | "iso" | "45";

export interface SlopeSetRow {
  value: SlopeSet;
  label: string;
  slopes: readonly (readonly [number, number])[];
  title: string;
}

const CLEAN = [[1, 0], [0, 1], [1, 1], [2, 1], [1, 2]] as const;

export const SLOPE_SETS: readonly SlopeSetRow[] = [
  { value: "clean", label: "Clean", slopes: CLEAN, title: "Level, upright and the slopes 1:1, 2:1 and 1:2 as seen: their steps are even on every format" },
  {
    value: "fine",
    label: "Clean (fine)",
    slopes: [...CLEAN, [3, 1], [1, 3], [4, 1], [1, 4]],
    title: "The clean slopes and 3:1, 4:1 (and steep) as seen where their steps are even (on multicolor’s wide pixels 3:1 is left out)",
  },
  {
    value: "iso",
    label: "Iso 2:1",
    slopes: [[1, 0], [0, 1], [2, 1]],
    title:
      "Isometric: 2 across for 1 down as seen, with level and upright (on multicolor’s wide pixels 1:1 in pixels). A side snapped on along the runs of the one before starts after its corner, so the runs at the corner stay whole",
  },
  { value: "45", label: "45°", slopes: [[1, 0], [0, 1], [1, 1]], title: "45° as seen, level and upright (on multicolor: 1 pixel across for 2 down)" },
];

export function slopeSet(value: string): SlopeSetRow {
  return SLOPE_SETS.find((s) => s.value === value) ?? SLOPE_SETS[0]!;
}

function gcd(a: number, b: number): number {
  return b === 0 ? a : gcd(b, a % b);
}

/** The set's pixel steps (across, down) on pixels of shape px, the unusable ones left out, without repeats. */
export function pixelSteps(set: SlopeSetRow, px: readonly [number, number]): Pixel[] {
  const out: Pixel[] = [];
  for (const [s, a] of set.slopes) {
    let x = s * px[1];
    let y = a * px[0];
    const g = gcd(x, y);
    x /= g;
    y /= g;
    if (Math.min(x, y) > 1) continue;
    if (!out.some(([ox, oy]) => ox === x && oy === y)) out.push([x, y]);
  }
  return out;
}

/** How many steps of (sx, sy) fit along the span of a line of |dx|, |dy|, measured as seen. */
function stepsThatFit(dx: number, dy: number, [sx, sy]: Pixel, px: readonly [number, number]): number {
  const [pw, ph] = px;
  const dot = (dx + 1) * pw * sx * pw + (dy + 1) * ph * sy * ph;
  return dot / ((sx * pw) ** 2 + (sy * ph) ** 2);
}

/** The end of a line from the start snapped to the nearest step of the set: level, upright, or whole runs. */
export function snapLineEnd(start: Pixel, end: Pixel, set: SlopeSetRow, px: readonly [number, number]): { end: Pixel; step: Pixel | null } {
  const dx = end[0] - start[0];
  const dy = end[1] - start[1];
  if (dx === 0 && dy === 0) return { end, step: null };
  const [pw, ph] = px;
  const ax = Math.abs(dx);
  const ay = Math.abs(dy);
  const direction = Math.atan2(ay * ph, ax * pw);
  let best: Pixel | null = null;
  let bestDiff = Infinity;
  for (const step of pixelSteps(set, px)) {
    if (step[0] !== 0 && step[1] !== 0 && stepsThatFit(ax, ay, step, px) < 1.5) continue;
    const diff = Math.abs(direction - Math.atan2(step[1] * ph, step[0] * pw));
    if (diff < bestDiff) {
      best = step;
      bestDiff = diff;
    }
  }
  if (!best) return { end, step: null };
  if (best[1] === 0) return { end: [end[0], start[1]], step: best };
  if (best[0] === 0) return { end: [start[0], end[1]], step: best };
  const n = Math.max(2, Math.round(stepsThatFit(ax, ay, best, px)));
  const sx = dx < 0 ? -1 : 1;
  const sy = dy < 0 ? -1 : 1;
  return { end: [start[0] + sx * (n * best[0] - 1), start[1] + sy * (n * best[1] - 1)], step: best };
}
