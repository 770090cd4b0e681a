// The zoom ladder of the View menu's steps: whole numbers of the display's pixels per C64 line.

const WHOLE = [1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64];
const CANDIDATES = [1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 128];

export function zoomSteps(ratio: number): number[] {
  if (ratio >= 1 && Math.abs(ratio - Math.round(ratio)) <= 0.01) return WHOLE;
  return CANDIDATES.map((c) => c / ratio).filter((s) => s >= 0.75 && s <= 64);
}

export function zoomLadder(ratio: number): number[] {
  return [0.25, 0.5, ...zoomSteps(ratio).filter((s) => s > 0.5)];
}

/** The next step above (dir 1) or below (dir −1); the ends stay. */
export function nextZoom(zoom: number, dir: 1 | -1, ratio: number): number {
  const ladder = zoomLadder(ratio);
  if (dir > 0) return ladder.find((s) => s > zoom * 1.001) ?? ladder.at(-1)!;
  return [...ladder].reverse().find((s) => s < zoom * 0.999) ?? ladder[0]!;
}

export function zoomNear(target: number, ratio: number): number {
  return zoomSteps(ratio).reduce((best, s) => (Math.abs(s - target) < Math.abs(best - target) ? s : best));
}

/** "{z}×" to one decimal from 1 up, else a whole percentage. */
export function zoomText(zoom: number): string {
  return zoom >= 1 ? `${Math.round(zoom * 10) / 10}×` : `${Math.round(zoom * 100)}%`;
}
