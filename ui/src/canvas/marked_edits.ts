// The outline of the hand edits (the runs of edited pixels and the boundary around them) and of the
// selection, merged into as few segments as the inside allows.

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
  return { runs, edges: boundary(edited, w, h) };
}

/**
 * The edges between pixels inside and outside (the picture's edge counting as outside), with the
 * direction away from the inside; each segment grows along its line while its inside side holds.
 */
export function boundary(inside: (x: number, y: number) => boolean, w: number, h: number): Segment[] {
  const edges: Segment[] = [];
  // Horizontal edges on line y, between rows y − 1 and y, then vertical ones on column x, between
  // columns x − 1 and x; a segment grows along its line while its inside holds.
  for (const across of [true, false]) {
    const lines = across ? h : w;
    const length = across ? w : h;
    for (let line = 0; line <= lines; line++) {
      let open: Segment | null = null;
      for (let k = 0; k <= length; k++) {
        const before = across ? inside(k, line - 1) : inside(line - 1, k);
        const after = across ? inside(k, line) : inside(line, k);
        const side = k < length && before !== after ? (after ? -1 : 1) : 0;
        if (open && (across ? open.ny : open.nx) !== side) {
          edges.push(open);
          open = null;
        }
        if (side === 0) continue;
        if (open && across) open.x1 = k + 1;
        else if (open) open.y1 = k + 1;
        else if (across) open = { x0: k, y0: line, x1: k + 1, y1: line, nx: 0, ny: side };
        else open = { x0: line, y0: k, x1: line, y1: k + 1, nx: side, ny: 0 };
      }
    }
  }
  return edges;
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

const selectionCache = new WeakMap<Uint8Array, Segment[]>();

/** The outline of a selection mask (non-zero: selected), worked out once per mask. */
export function selectionOutline(mask: Uint8Array, w: number, h: number): Segment[] {
  let edges = selectionCache.get(mask);
  if (!edges) {
    edges = mask.length === w * h ? boundary((x, y) => x >= 0 && y >= 0 && x < w && y < h && mask[y * w + x] !== 0, w, h) : [];
    selectionCache.set(mask, edges);
  }
  return edges;
}

const pieceCache = new WeakMap<Uint8Array, Segment[]>();

/** The outline of a floating piece's non-transparent pixels, in the piece's own coordinates. */
export function pieceOutline(pix: Uint8Array, w: number, h: number): Segment[] {
  let edges = pieceCache.get(pix);
  if (!edges) {
    edges = boundary((x, y) => x >= 0 && y >= 0 && x < w && y < h && pix[y * w + x] !== NO_EDIT, w, h);
    pieceCache.set(pix, edges);
  }
  return edges;
}
