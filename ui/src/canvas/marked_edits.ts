// The outline of the hand edits: the runs of edited pixels and the boundary around them, merged
// into as few segments as the edited side allows.

import { NO_EDIT } from "../engine/document";

/** Edited pixels x0 ≤ x < x1 of row y. */
export interface Run {
  y: number;
  x0: number;
  x1: number;
}

/** A boundary segment on pixel edges, with the direction away from the edited side. */
export interface Segment {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  nx: -1 | 0 | 1;
  ny: -1 | 0 | 1;
}

export interface MarkedEdits {
  runs: Run[];
  edges: Segment[];
}

export function markedEdits(layer: Uint8Array, w: number, h: number): MarkedEdits {
  const edited = (x: number, y: number) => x >= 0 && y >= 0 && x < w && y < h && layer[y * w + x] !== NO_EDIT;
  const runs: Run[] = [];
  const edges: Segment[] = [];
  for (let y = 0; y < h; y++) {
    let start = -1;
    for (let x = 0; x <= w; x++) {
      const on = x < w && edited(x, y);
      if (on && start < 0) start = x;
      if (!on && start >= 0) {
        runs.push({ y, x0: start, x1: x });
        start = -1;
      }
    }
  }
  // Horizontal edges on line y, between rows y − 1 and y; a segment grows while its side holds.
  for (let y = 0; y <= h; y++) {
    let open: Segment | null = null;
    for (let x = 0; x <= w; x++) {
      const above = edited(x, y - 1);
      const below = edited(x, y);
      const ny = x < w && above !== below ? (below ? -1 : 1) : 0;
      if (open && open.ny !== ny) {
        edges.push(open);
        open = null;
      }
      if (ny !== 0) {
        if (open) open.x1 = x + 1;
        else open = { x0: x, y0: y, x1: x + 1, y1: y, nx: 0, ny };
      }
    }
  }
  for (let x = 0; x <= w; x++) {
    let open: Segment | null = null;
    for (let y = 0; y <= h; y++) {
      const left = edited(x - 1, y);
      const right = edited(x, y);
      const nx = y < h && left !== right ? (right ? -1 : 1) : 0;
      if (open && open.nx !== nx) {
        edges.push(open);
        open = null;
      }
      if (nx !== 0) {
        if (open) open.y1 = y + 1;
        else open = { x0: x, y0: y, x1: x, y1: y + 1, nx, ny: 0 };
      }
    }
  }
  return { runs, edges };
}

const cache = new WeakMap<Uint8Array, MarkedEdits>();

/** The marks of an edit layer, worked out once per layer. */
export function cachedMarkedEdits(layer: Uint8Array, w: number, h: number): MarkedEdits {
  let marks = cache.get(layer);
  if (!marks) {
    marks = markedEdits(layer, w, h);
    cache.set(layer, marks);
  }
  return marks;
}
