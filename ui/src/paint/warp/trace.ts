// Tracing a selection mask into outlines: every selected pixel's sides that face an unselected
// pixel (or the picture's edge) become edges between pixel corners, running clockwise on the
// screen, chained into loops. "smooth" edges run through the middles of the pixel edges, so stair
// steps become slopes; "pixel" edges keep the corners.

import type { Outline, Point, WarpSpace } from "./outline";

export type Edges = "smooth" | "pixel";

const STEPS: readonly Point[] = [[1, 0], [0, 1], [-1, 0], [0, -1]]; // right, down, left, up

export function traceMask(mask: Uint8Array, space: WarpSpace, edges: Edges): Outline[] {
  const { w, h } = space;
  const W = w + 1;
  const on = (x: number, y: number) => x >= 0 && y >= 0 && x < w && y < h && mask[y * w + x] !== 0;
  // Each corner's outgoing edges as directions, in the order they were made; corners in the order first seen.
  const out = new Map<number, number[]>();
  const order: number[] = [];
  const add = (x: number, y: number, dir: number) => {
    const key = y * W + x;
    let list = out.get(key);
    if (!list) {
      list = [];
      out.set(key, list);
      order.push(key);
    }
    list.push(dir);
  };
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (!mask[y * w + x]) continue;
      if (!on(x, y - 1)) add(x, y, 0);
      if (!on(x + 1, y)) add(x + 1, y, 1);
      if (!on(x, y + 1)) add(x + 1, y + 1, 2);
      if (!on(x - 1, y)) add(x, y + 1, 3);
    }
  }
  const loops: Point[][] = [];
  for (const first of order) {
    while ((out.get(first)?.length ?? 0) > 0) {
      const loop: Point[] = [];
      let at = first;
      let arrived = -1;
      do {
        const list = out.get(at)!;
        const turn = arrived < 0 ? -1 : list.indexOf((arrived + 1) % 4);
        const dir = list.splice(turn >= 0 ? turn : 0, 1)[0]!;
        const x = at % W;
        const y = (at - x) / W;
        loop.push([x, y]);
        at = (y + STEPS[dir]![1]) * W + x + STEPS[dir]![0];
        arrived = dir;
      } while (at !== first && (out.get(at)?.length ?? 0) > 0);
      if (loop.length >= 3) loops.push(loop);
    }
  }
  return loops.map((loop) => straightened(placed(edges === "smooth" ? middles(loop) : loop, space)));
}

function middles(loop: readonly Point[]): Point[] {
  return loop.map((p, i) => {
    const q = loop[(i + 1) % loop.length]!;
    return [(p[0] + q[0]) / 2, (p[1] + q[1]) / 2];
  });
}

function placed(loop: readonly Point[], space: WarpSpace): Point[] {
  return loop.map(([x, y]) => [x * space.ux, y * space.uy]);
}

/** Without the points where the outline goes straight on, unless that leaves fewer than 3. */
function straightened(loop: Point[]): Point[] {
  const n = loop.length;
  const kept = loop.filter((p, i) => {
    const a = loop[(i + n - 1) % n]!;
    const b = loop[(i + 1) % n]!;
    const cross = (p[0] - a[0]) * (b[1] - p[1]) - (p[1] - a[1]) * (b[0] - p[0]);
    return Math.abs(cross) > 1e-9;
  });
  return kept.length >= 3 ? kept : loop;
}
