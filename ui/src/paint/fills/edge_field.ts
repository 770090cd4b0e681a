// The edge field: for each pixel of an area (or round it), how deep it lies from the area's edge,
// as a position 0..1 for the edge gradient (a glow, a shadow, a bevel). Distances are exact: the
// Euclidean distance on the screen by the lower envelope of parabolas, pixel steps by a two-pass
// chamfer, and rays followed cell by cell for a light from one side.

import type { EdgeOptions } from "./fill_style";

/** The distance of every cell to the nearest wall cell, in a w × h grid; Infinity where there is none. */
export function wallDistances(walls: Uint8Array, w: number, h: number, rings: EdgeOptions["rings"], scale: readonly [number, number] = [1, 1]): Float64Array {
  return rings === "round" ? euclidean(walls, w, h, scale) : chamfer(walls, w, h, rings === "square");
}

/** min over q of weight × (p − q)² + f(q), for every p (f may hold Infinity). */
function envelope(f: Float64Array, n: number, weight: number, out: Float64Array, v: Int32Array, z: Float64Array): void {
  let k = -1;
  for (let q = 0; q < n; q++) {
    if (f[q] === Infinity) continue;
    const fq = f[q]! + weight * q * q;
    let s = -Infinity;
    while (k >= 0) {
      const p = v[k]!;
      s = (fq - (f[p]! + weight * p * p)) / (2 * weight * (q - p));
      if (s > z[k]!) break;
      k--;
    }
    k++;
    v[k] = q;
    z[k] = k === 0 ? -Infinity : s;
    z[k + 1] = Infinity;
  }
  if (k < 0) {
    out.fill(Infinity, 0, n);
    return;
  }
  let j = 0;
  for (let p = 0; p < n; p++) {
    while (z[j + 1]! < p) j++;
    const q = v[j]!;
    out[p] = weight * (p - q) * (p - q) + f[q]!;
  }
}

function euclidean(walls: Uint8Array, w: number, h: number, [sx, sy]: readonly [number, number]): Float64Array {
  const n = Math.max(w, h);
  const f = new Float64Array(n);
  const out = new Float64Array(n);
  const v = new Int32Array(n);
  const z = new Float64Array(n + 1);
  const columns = new Float64Array(w * h);
  for (let x = 0; x < w; x++) {
    for (let y = 0; y < h; y++) f[y] = walls[y * w + x] ? 0 : Infinity;
    envelope(f, h, sy * sy, out, v, z);
    for (let y = 0; y < h; y++) columns[y * w + x] = out[y]!;
  }
  const d = new Float64Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) f[x] = columns[y * w + x]!;
    envelope(f, w, sx * sx, out, v, z);
    for (let x = 0; x < w; x++) d[y * w + x] = Math.sqrt(out[x]!);
  }
  return d;
}

/** Steps of 1 across and down, diagonals 1 (square) or 2 (diamond): exact in two passes. */
function chamfer(walls: Uint8Array, w: number, h: number, square: boolean): Float64Array {
  const d = Float64Array.from(walls, (wall) => (wall ? 0 : Infinity));
  const diagonal = square ? 1 : 2;
  const at = (x: number, y: number) => (x < 0 || y < 0 || x >= w || y >= h ? Infinity : d[y * w + x]!);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      d[i] = Math.min(d[i]!, at(x - 1, y) + 1, at(x, y - 1) + 1, at(x - 1, y - 1) + diagonal, at(x + 1, y - 1) + diagonal);
    }
  }
  for (let y = h - 1; y >= 0; y--) {
    for (let x = w - 1; x >= 0; x--) {
      const i = y * w + x;
      d[i] = Math.min(d[i]!, at(x + 1, y) + 1, at(x, y + 1) + 1, at(x + 1, y + 1) + diagonal, at(x - 1, y + 1) + diagonal);
    }
  }
  return d;
}

/**
 * From a cell centre against the light (direction (ux, uy) in cells, one screen unit of the
 * pixel's shorter side a step), cell by cell: the screen distance at which the ray enters a wall,
 * or null past the reach or (when the frame is open) off the grid. At an exact diagonal crossing
 * either side neighbour counts as a wall.
 */
function rayToWall(isWall: (x: number, y: number) => boolean | null, x0: number, y0: number, ux: number, uy: number, reach: number): number | null {
  let x = x0;
  let y = y0;
  const stepX = ux > 0 ? 1 : ux < 0 ? -1 : 0;
  const stepY = uy > 0 ? 1 : uy < 0 ? -1 : 0;
  const dtX = stepX === 0 ? Infinity : 1 / Math.abs(ux);
  const dtY = stepY === 0 ? Infinity : 1 / Math.abs(uy);
  let tX = dtX / 2;
  let tY = dtY / 2;
  for (;;) {
    const t = Math.min(tX, tY);
    if (t > reach) return null;
    const both = Math.abs(tX - tY) < 1e-9;
    if (both) {
      const side = isWall(x + stepX, y) || isWall(x, y + stepY);
      x += stepX;
      y += stepY;
      tX += dtX;
      tY += dtY;
      const here = side || isWall(x, y);
      if (here === null) return null;
      if (here) return t;
      continue;
    }
    if (tX < tY) {
      x += stepX;
      tX += dtX;
    } else {
      y += stepY;
      tY += dtY;
    }
    const here = isWall(x, y);
    if (here === null) return null;
    if (here) return t;
  }
}

export interface EdgeFieldInput {
  /** The area: w × h bytes, 1 inside. */
  area: Uint8Array;
  w: number;
  h: number;
  options: EdgeOptions;
  /** The pixel shape (width, height). */
  shape: readonly [number, number];
  /** The gradient's angle in degrees, for a light from one side. */
  angle: number;
  /** For "outside": only these pixels are measured (the selection), when given. */
  limit?: Uint8Array | null;
}

/**
 * Each measured pixel's distance from the edge (NaN where it has none): with no shift the pixels
 * next to the wall are at 0.
 */
export function edgeDistances({ area, w, h, options: e, shape, angle, limit }: EdgeFieldInput): Float64Array {
  const W = w + 2;
  const H = h + 2;
  const dx = Math.round(e.dx) || 0;
  const dy = Math.round(e.dy) || 0;
  const inside = e.side !== "outside";
  const moved = (x: number, y: number) => {
    const sx = x - dx;
    const sy = y - dy;
    return sx >= 0 && sy >= 0 && sx < w && sy < h && area[sy * w + sx] === 1;
  };
  // The framed grid: picture pixel (x, y) is cell (x + 1, y + 1).
  const walls = new Uint8Array(W * H);
  for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) walls[y * W + x] = moved(x - 1, y - 1) === inside ? 0 : 1;
  const minSide = Math.min(shape[0], shape[1]) || 1;
  const scale: [number, number] = [shape[0] / minSide, shape[1] / minSide];
  const subtract = dx === 0 && dy === 0 ? 1 : 0;
  const reach = e.reach === "whole" ? Infinity : e.width;
  const out = new Float64Array(w * h).fill(Number.NaN);
  const measured = (i: number) => (inside ? area[i] === 1 : area[i] !== 1 && (!limit || limit[i] === 1));

  if (e.from === "one") {
    const theta = (angle * Math.PI) / 180;
    const ux = -Math.cos(theta) / scale[0];
    const uy = -Math.sin(theta) / scale[1];
    const isWall = (x: number, y: number): boolean | null => {
      if (x < 0 || y < 0 || x >= W || y >= H) return inside ? true : null;
      return walls[y * W + x] === 1;
    };
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = y * w + x;
        if (!measured(i)) continue;
        if (walls[(y + 1) * W + x + 1]) {
          out[i] = 0;
          continue;
        }
        // Entering the wall at t from the centre is t + 0.5 cells away, as a centre distance.
        const t = rayToWall(isWall, x + 1, y + 1, ux, uy, reach - 0.5 + subtract);
        if (t === null) out[i] = inside ? e.width : Number.NaN;
        else out[i] = Math.max(0, t + 0.5 - subtract);
      }
    }
    return out;
  }
  const d = wallDistances(walls, W, H, e.rings, scale);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      if (!measured(i)) continue;
      const v = d[(y + 1) * W + x + 1]!;
      out[i] = v === Infinity ? Number.NaN : Math.max(0, v - subtract);
    }
  }
  return out;
}

/** The edge gradient's positions 0..1 (NaN where a pixel has none). */
export function edgeField(input: EdgeFieldInput): Float64Array {
  const e = input.options;
  const d = edgeDistances(input);
  const out = new Float64Array(d.length).fill(Number.NaN);
  if (e.reach === "whole") {
    let most = 0;
    for (const v of d) if (v > most) most = v;
    for (let i = 0; i < d.length; i++) if (!Number.isNaN(d[i]!)) out[i] = most === 0 ? 0 : d[i]! / most;
    return out;
  }
  const width = Math.max(1, e.width);
  for (let i = 0; i < d.length; i++) {
    const v = d[i]!;
    if (Number.isNaN(v)) continue;
    if (v < width) out[i] = v / width;
    else if (e.side !== "outside") out[i] = 1;
  }
  return out;
}
