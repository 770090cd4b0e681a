// Selection masks as shapes: rectangles, polygons, grown and shrunk masks, whole cells, moved and
// mirrored masks. Each is w × h bytes of 0 and 1 over the picture; none touches a store.

import { mirrored, type MirrorMap } from "./brush";

export type MorphShape = "square" | "round";

const anySet = (mask: Uint8Array) => mask.some((v) => v !== 0);

/** The mask, or null when nothing in it is set. */
export function orNull(mask: Uint8Array): Uint8Array | null {
  return anySet(mask) ? mask : null;
}

/** The rectangle between two pixel corners, both included, clamped to the picture. */
export function rectMask(w: number, h: number, a: readonly [number, number], b: readonly [number, number]): Uint8Array {
  const mask = new Uint8Array(w * h);
  const x0 = Math.max(0, Math.min(a[0], b[0]));
  const x1 = Math.min(w - 1, Math.max(a[0], b[0]));
  const y0 = Math.max(0, Math.min(a[1], b[1]));
  const y1 = Math.min(h - 1, Math.max(a[1], b[1]));
  for (let y = y0; y <= y1; y++) mask.fill(1, y * w + x0, y * w + x1 + 1);
  return mask;
}

/** ∫₀¹ clamp(u0 + (u1 − u0)·t, 0, 1) dt, exactly. */
function clampedMean(u0: number, u1: number): number {
  const d = u1 - u0;
  if (Math.abs(d) < 1e-15) return Math.min(1, Math.max(0, u0));
  const ts = [0, 1];
  for (const level of [0, 1]) {
    const t = (level - u0) / d;
    if (t > 0 && t < 1) ts.push(t);
  }
  ts.sort((p, q) => p - q);
  let sum = 0;
  for (let k = 0; k + 1 < ts.length; k++) {
    const ta = ts[k]!;
    const tb = ts[k + 1]!;
    const fa = u0 + d * ta;
    const fb = u0 + d * tb;
    const mid = (fa + fb) / 2;
    if (mid >= 1) sum += tb - ta;
    else if (mid > 0) sum += ((Math.min(1, Math.max(0, fa)) + Math.min(1, Math.max(0, fb))) / 2) * (tb - ta);
  }
  return sum;
}

interface Edge {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

const xAt = (e: Edge, y: number) => e.x0 + ((e.x1 - e.x0) * (y - e.y0)) / (e.y1 - e.y0);

/**
 * The polygon filled by the even-odd rule: a pixel is selected when the fill covers at least half
 * of it (alpha 128 of 255). Coverage is exact: each pixel row is cut where edges begin, end or
 * cross, and each band between two edges adds its true area to the pixels it crosses.
 */
export function polygonMask(w: number, h: number, points: readonly (readonly [number, number])[]): Uint8Array {
  const mask = new Uint8Array(w * h);
  if (points.length < 3) return mask;
  const edges: Edge[] = [];
  points.forEach((p, k) => {
    const q = points[(k + 1) % points.length]!;
    if (p[1] !== q[1]) edges.push(p[1] < q[1] ? { x0: p[0], y0: p[1], x1: q[0], y1: q[1] } : { x0: q[0], y0: q[1], x1: p[0], y1: p[1] });
  });
  const cover = new Float64Array(w);
  const yMin = Math.max(0, Math.floor(Math.min(...points.map((p) => p[1]))));
  const yMax = Math.min(h, Math.ceil(Math.max(...points.map((p) => p[1]))));
  for (let row = yMin; row < yMax; row++) {
    const active = edges.filter((e) => e.y1 > row && e.y0 < row + 1);
    if (active.length < 2) continue;
    cover.fill(0);
    const cuts = new Set([row, row + 1]);
    for (const e of active) {
      for (const y of [e.y0, e.y1]) if (y > row && y < row + 1) cuts.add(y);
    }
    for (let i = 0; i < active.length; i++) {
      for (let j = i + 1; j < active.length; j++) {
        const a = active[i]!;
        const b = active[j]!;
        // Where the two edges meet, as a height: x_a(y) = x_b(y).
        const da = (a.x1 - a.x0) / (a.y1 - a.y0);
        const db = (b.x1 - b.x0) / (b.y1 - b.y0);
        if (Math.abs(da - db) < 1e-15) continue;
        const y = (b.x0 - a.x0 + da * a.y0 - db * b.y0) / (da - db);
        if (y > row && y < row + 1) cuts.add(y);
      }
    }
    const ys = [...cuts].sort((p, q) => p - q);
    for (let k = 0; k + 1 < ys.length; k++) {
      const a = ys[k]!;
      const b = ys[k + 1]!;
      if (b - a < 1e-12) continue;
      const mid = (a + b) / 2;
      const crossing = active.filter((e) => e.y0 < mid && e.y1 > mid).map((e) => ({ xa: xAt(e, a), xb: xAt(e, b), xm: xAt(e, mid) }));
      crossing.sort((p, q) => p.xm - q.xm);
      for (let n = 0; n + 1 < crossing.length; n += 2) addBand(cover, w, crossing[n]!, crossing[n + 1]!, b - a);
    }
    for (let x = 0; x < w; x++) if (cover[x]! >= 128 / 255 - 1e-9) mask[row * w + x] = 1;
  }
  return mask;
}

/** Adds the area between two edges over a band of the given height to the pixels of the row. */
function addBand(cover: Float64Array, w: number, left: { xa: number; xb: number }, right: { xa: number; xb: number }, height: number): void {
  const lo = Math.max(0, Math.floor(Math.min(left.xa, left.xb)));
  const hi = Math.min(w - 1, Math.floor(Math.max(right.xa, right.xb)));
  const fullFrom = Math.floor(Math.max(left.xa, left.xb)) + 1;
  const fullTo = Math.floor(Math.min(right.xa, right.xb)) - 1;
  for (let c = lo; c <= hi; c++) {
    if (c >= fullFrom && c <= fullTo) cover[c]! += height;
    else cover[c]! += (clampedMean(right.xa - c, right.xb - c) - clampedMean(left.xa - c, left.xb - c)) * height;
  }
}

/** For each pixel, how far along its row the nearest pixel of the wanted kind lies (Infinity: none). */
function rowDistances(mask: Uint8Array, w: number, h: number, wanted: (on: boolean) => boolean, edges: boolean): Float64Array {
  const out = new Float64Array(w * h);
  for (let y = 0; y < h; y++) {
    let last = edges ? -1 : -Infinity;
    for (let x = 0; x < w; x++) {
      if (wanted(mask[y * w + x] !== 0)) last = x;
      out[y * w + x] = x - last;
    }
    last = edges ? w : Infinity;
    for (let x = w - 1; x >= 0; x--) {
      if (wanted(mask[y * w + x] !== 0)) last = x;
      out[y * w + x] = Math.min(out[y * w + x]!, last - x);
    }
  }
  return out;
}

/**
 * Grows the mask by n pixels (the pixels near a selected one), or shrinks it (keeping those not
 * near an unselected one; with `edge`, the picture's edges count as unselected too).
 */
export function morphMask(mask: Uint8Array, w: number, h: number, n: number, shape: MorphShape, grow: boolean, edge = false): Uint8Array {
  const shrinkEdges = !grow && edge;
  const dist = rowDistances(mask, w, h, (on) => (grow ? on : !on), shrinkEdges);
  const reach = Array.from({ length: n + 1 }, (_, dy) => (shape === "square" ? n : Math.floor(Math.sqrt(n * n - dy * dy))));
  const out = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    const edgeRow = shrinkEdges && (y < n || y >= h - n);
    for (let x = 0; x < w; x++) {
      let near = edgeRow;
      for (let dy = -n; dy <= n && !near; dy++) {
        const yy = y + dy;
        if (yy >= 0 && yy < h && dist[yy * w + x]! <= reach[Math.abs(dy)]!) near = true;
      }
      out[y * w + x] = grow ? (near ? 1 : 0) : mask[y * w + x] && !near ? 1 : 0;
    }
  }
  return out;
}

/** Every cell of bw × bh (from the top-left) that a selected pixel touches, whole. */
export function cellsMask(mask: Uint8Array, w: number, h: number, bw: number, bh: number): Uint8Array {
  const out = new Uint8Array(w * h);
  const across = Math.ceil(w / bw);
  const touched = new Uint8Array(across * Math.ceil(h / bh));
  for (let i = 0; i < mask.length; i++) {
    if (!mask[i]) continue;
    const x = i % w;
    touched[Math.floor((i - x) / w / bh) * across + Math.floor(x / bw)] = 1;
  }
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) if (touched[Math.floor(y / bh) * across + Math.floor(x / bw)]) out[y * w + x] = 1;
  }
  return out;
}

/** The mask moved by (dx, dy); what leaves the picture is lost. */
export function shiftMask(mask: Uint8Array, w: number, h: number, dx: number, dy: number): Uint8Array {
  const out = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    const ty = y + dy;
    if (ty < 0 || ty >= h) continue;
    for (let x = 0; x < w; x++) {
      const tx = x + dx;
      if (tx >= 0 && tx < w && mask[y * w + x]) out[ty * w + tx] = 1;
    }
  }
  return out;
}

/** A shape with every selected pixel's mirror images (within the picture) selected too. */
export function mirroredMask(shape: Uint8Array, w: number, h: number, maps: readonly MirrorMap[], px: readonly [number, number]): Uint8Array {
  if (maps.length === 0) return shape;
  const out = new Uint8Array(shape);
  for (let i = 0; i < shape.length; i++) {
    if (!shape[i]) continue;
    const x = i % w;
    for (const [mx, my] of mirrored(x, (i - x) / w, maps, px)) if (mx >= 0 && my >= 0 && mx < w && my < h) out[my * w + mx] = 1;
  }
  return out;
}
