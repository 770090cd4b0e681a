// The published error-diffusion kernels by their method names, as taps (dx, dy, weight) to the
// cells after the current one; on non-square pixels each tap is reweighted by its screen distance.

export type Tap = [dx: number, dy: number, weight: number];

const taps = (divisor: number, list: [number, number, number][]): Tap[] => list.map(([dx, dy, w]) => [dx, dy, w / divisor]);
const rows3 = (divisor: number, first: [number, number], second: number[], third: number[]): Tap[] =>
  taps(divisor, [
    [1, 0, first[0]], [2, 0, first[1]],
    ...second.map((w, k): [number, number, number] => [k - 2, 1, w]),
    ...third.map((w, k): [number, number, number] => [k - (third.length - 1) / 2, 2, w]),
  ]);

export const KERNELS: Readonly<Record<string, readonly Tap[]>> = {
  floyd: taps(16, [[1, 0, 7], [-1, 1, 3], [0, 1, 5], [1, 1, 1]]),
  atkinson: taps(8, [[1, 0, 1], [2, 0, 1], [-1, 1, 1], [0, 1, 1], [1, 1, 1], [0, 2, 1]]),
  sierra: rows3(32, [5, 3], [2, 4, 5, 4, 2], [2, 3, 2]),
  sierra2: rows3(16, [4, 3], [1, 2, 3, 2, 1], []),
  sierralite: taps(4, [[1, 0, 2], [-1, 1, 1], [0, 1, 1]]),
  jjn: rows3(48, [7, 5], [3, 5, 7, 5, 3], [1, 3, 5, 3, 1]),
  stucki: rows3(42, [8, 4], [2, 4, 8, 4, 2], [1, 2, 4, 2, 1]),
  burkes: rows3(32, [8, 4], [2, 4, 8, 4, 2], []),
};

/** The kernel for a pixel shape (a, b): each tap weighted by |(dx, dy)| / |(dx·a, dy·b)|, the total kept. */
export function shapedKernel(method: string, [a, b]: readonly [number, number]): Tap[] {
  const kernel = KERNELS[method] ?? KERNELS.floyd!;
  if (a === b) return kernel.map((t) => [...t]);
  const total = kernel.reduce((s, [, , w]) => s + w, 0);
  const weighted = kernel.map(([dx, dy, w]): Tap => [dx, dy, (w * Math.hypot(dx, dy)) / Math.hypot(dx * a, dy * b)]);
  const sum = weighted.reduce((s, [, , w]) => s + w, 0);
  return weighted.map(([dx, dy, w]) => [dx, dy, (w * total) / sum]);
}
