// Filling outlines into a mask with the non-zero winding rule, sampled at pixel centres: on each
// row the crossings of the outline edges with the row's centre line, with their winding (+1 down,
// −1 up), are sorted along the row, and the pixels between crossings where the running sum is not
// zero are set. An edge from y_a to y_b crosses the rows whose centres lie in [y_a, y_b).

import type { Outline, WarpSpace } from "./outline";

export function fillOutlines(outlines: readonly Outline[], space: WarpSpace): Uint8Array {
  const { w, h, ux, uy } = space;
  const mask = new Uint8Array(w * h);
  const rows: { x: number; winding: number }[][] = Array.from({ length: h }, () => []);
  for (const outline of outlines) {
    for (let i = 0; i < outline.length; i++) {
      const [ax, ay] = outline[i]!;
      const [bx, by] = outline[(i + 1) % outline.length]!;
      if (ay === by) continue;
      const winding = by > ay ? 1 : -1;
      const lo = Math.min(ay, by);
      const hi = Math.max(ay, by);
      // The rows r with lo ≤ (r + 0.5)·uy < hi.
      const first = Math.max(0, Math.ceil(lo / uy - 0.5));
      const last = Math.min(h - 1, Math.ceil(hi / uy - 0.5) - 1);
      for (let r = first; r <= last; r++) {
        const yc = (r + 0.5) * uy;
        if (yc < lo || yc >= hi) continue;
        rows[r]!.push({ x: ax + ((bx - ax) * (yc - ay)) / (by - ay), winding });
      }
    }
  }
  for (let r = 0; r < h; r++) {
    const crossings = rows[r]!;
    if (crossings.length < 2) continue;
    crossings.sort((a, b) => a.x - b.x);
    let sum = 0;
    for (let k = 0; k + 1 < crossings.length; k++) {
      sum += crossings[k]!.winding;
      if (sum === 0) continue;
      // The pixels whose centres lie in [x_k, x_k+1).
      const from = Math.max(0, Math.ceil(crossings[k]!.x / ux - 0.5));
      const to = Math.min(w - 1, Math.ceil(crossings[k + 1]!.x / ux - 0.5) - 1);
      if (to >= from) mask.fill(1, r * w + from, r * w + to + 1);
    }
  }
  return mask;
}
