// The exact area of a polygon over a pixel, the reference the selection masks are checked against.

export type Point = [number, number];

/** The polygon clipped to the pixel's square (Sutherland–Hodgman), and the area that is left. */
export function coveredArea(points: readonly Point[], px: number, py: number): number {
  let poly: Point[] = [...points];
  const sides: [(p: Point) => number, number][] = [
    [(p) => p[0] - px, 0],
    [(p) => px + 1 - p[0], 0],
    [(p) => p[1] - py, 0],
    [(p) => py + 1 - p[1], 0],
  ];
  for (const [inside] of sides) {
    const out: Point[] = [];
    for (let k = 0; k < poly.length; k++) {
      const a = poly[k]!;
      const b = poly[(k + 1) % poly.length]!;
      const da = inside(a);
      const db = inside(b);
      if (da >= 0) out.push(a);
      if ((da >= 0) !== (db >= 0)) {
        const t = da / (da - db);
        out.push([a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])]);
      }
    }
    poly = out;
    if (poly.length === 0) return 0;
  }
  let twice = 0;
  for (let k = 0; k < poly.length; k++) {
    const a = poly[k]!;
    const b = poly[(k + 1) % poly.length]!;
    twice += a[0] * b[1] - b[0] * a[1];
  }
  return Math.abs(twice) / 2;
}
