// The Shapes tool's line between two pixels: even runs wherever the slope allows them, else each
// step's minor offset rounded to the nearest pixel with halves toward the middle, so that the
// same pixels result whichever end the line starts from.

export type Pixel = [number, number];

/** The even-run step of a line, when it has one: the run's length and which axis it runs along. */
export interface Runs {
  run: number;
  steep: boolean;
}

/** The runs of a line from (x0, y0) to (x1, y1), or null for a straight line or one of uneven runs. */
export function evenRuns(x0: number, y0: number, x1: number, y1: number): Runs | null {
  const dx = Math.abs(x1 - x0);
  const dy = Math.abs(y1 - y0);
  if (dx === 0 || dy === 0) return null;
  if ((dx + 1) % (dy + 1) === 0) return { run: (dx + 1) / (dy + 1), steep: false };
  if ((dy + 1) % (dx + 1) === 0) return { run: (dy + 1) / (dx + 1), steep: true };
  return null;
}

/**
 * The minor offset of step k of m along a line of signed minor extent S: S·k/m rounded, an exact
 * half toward the middle S/2, one exactly at the middle toward `middleTo` (−1 the smaller, +1 the
 * larger of the two).
 */
function minorOffset(S: number, k: number, m: number, middleTo: 1 | -1): number {
  const num = S * k;
  const q = Math.floor(num / m);
  const r = num - q * m;
  if (2 * r < m) return q;
  if (2 * r > m) return q + 1;
  // An exact half, q + ½, against the middle S / 2.
  if (2 * q + 1 < S) return q + 1;
  if (2 * q + 1 > S) return q;
  return middleTo > 0 ? q + 1 : q;
}

export function linePixels(x0: number, y0: number, x1: number, y1: number): Pixel[] {
  const sx = x1 >= x0 ? 1 : -1;
  const sy = y1 >= y0 ? 1 : -1;
  const runs = evenRuns(x0, y0, x1, y1);
  const out: Pixel[] = [];
  if (runs) {
    const rows = runs.steep ? Math.abs(x1 - x0) + 1 : Math.abs(y1 - y0) + 1;
    for (let r = 0; r < rows; r++) {
      for (let k = 0; k < runs.run; k++) {
        const along = r * runs.run + k;
        out.push(runs.steep ? [x0 + sx * r, y0 + sy * along] : [x0 + sx * along, y0 + sy * r]);
      }
    }
    return out;
  }
  const dx = Math.abs(x1 - x0);
  const dy = Math.abs(y1 - y0);
  const m = Math.max(dx, dy);
  if (m === 0) return [[x0, y0]];
  if (dx >= dy) {
    // Minor axis y: at the very middle the pixel takes the higher end's row.
    const S = y1 - y0;
    for (let k = 0; k <= m; k++) out.push([x0 + sx * k, y0 + minorOffset(S, k, m, -1)]);
  } else {
    // Minor axis x: at the very middle the pixel takes the column of the end higher on the picture.
    const S = x1 - x0;
    const towardEnd = y1 < y0;
    const middleTo: 1 | -1 = (towardEnd ? S > 0 : S < 0) ? 1 : -1;
    for (let k = 0; k <= m; k++) out.push([x0 + minorOffset(S, k, m, middleTo), y0 + sy * k]);
  }
  return out;
}

function gcd(a: number, b: number): number {
  return b === 0 ? Math.abs(a) : gcd(b, a % b);
}

/** The readout's slope of a line: " · level", " · upright", " · {a}:{d}" as seen for even runs, else nothing. */
export function slopeText(x0: number, y0: number, x1: number, y1: number, px: readonly [number, number]): string {
  if (x0 === x1 && y0 === y1) return "";
  if (y0 === y1) return " · level";
  if (x0 === x1) return " · upright";
  const runs = evenRuns(x0, y0, x1, y1);
  if (!runs) return "";
  const [a, d] = runs.steep ? [px[0], runs.run * px[1]] : [runs.run * px[0], px[1]];
  const g = gcd(a, d);
  return ` · ${a / g}:${d / g}`;
}
