// Operations on a tile of bits or values: edges between labelled regions, corners thinned to one
// pixel, lines thickened, specks dropped, values stretched to 0..1. Each wraps round the tile
// where the tile repeats.

import { mod } from "./pattern";

/** A pixel is an edge where a neighbour across or down (wrapping, or inside only) has a smaller label. */
export function regionEdges(labels: ArrayLike<number>, w: number, h: number, wrap: boolean): Uint8Array {
  const bits = new Uint8Array(w * h);
  const smaller = (x: number, y: number, own: number) => {
    if (!wrap && (x < 0 || x >= w || y < 0 || y >= h)) return false;
    return labels[mod(y, h) * w + mod(x, w)]! < own;
  };
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const own = labels[y * w + x]!;
      if (smaller(x - 1, y, own) || smaller(x + 1, y, own) || smaller(x, y - 1, own) || smaller(x, y + 1, own)) bits[y * w + x] = 1;
    }
  }
  return thinCorners(bits, w, h);
}

const NEIGHBOURS: readonly (readonly [number, number])[] = [
  [-1, -1], [0, -1], [1, -1], [-1, 0], [1, 0], [-1, 1], [0, 1], [1, 1],
];

/**
 * In every 2 × 2 square of set pixels (wrapping) the first of its pixels, top left, top right,
 * bottom left, bottom right, whose other set neighbours all touch one of the square's other three
 * is cleared: lines two pixels thick at their corners become one pixel thick without breaking.
 */
export function thinCorners(bits: Uint8Array, w: number, h: number): Uint8Array {
  if (w < 2 || h < 2) return bits;
  const set = (x: number, y: number) => bits[mod(y, h) * w + mod(x, w)] === 1;
  const same = (ax: number, ay: number, bx: number, by: number) => mod(ax - bx, w) === 0 && mod(ay - by, h) === 0;
  const near = (d: number, n: number) => Math.min(mod(d, n), mod(-d, n)) <= 1;
  const touches = (ax: number, ay: number, bx: number, by: number) => near(ax - bx, w) && near(ay - by, h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (!set(x, y) || !set(x + 1, y) || !set(x, y + 1) || !set(x + 1, y + 1)) continue;
      const square: [number, number][] = [[x, y], [x + 1, y], [x, y + 1], [x + 1, y + 1]];
      for (const [px, py] of square) {
        const others = square.filter(([qx, qy]) => qx !== px || qy !== py);
        const ok = NEIGHBOURS.every(([dx, dy]) => {
          const nx = px + dx;
          const ny = py + dy;
          if (square.some(([qx, qy]) => same(nx, ny, qx, qy)) || !set(nx, ny)) return true;
          return others.some(([qx, qy]) => touches(nx, ny, qx, qy));
        });
        if (ok) {
          bits[mod(py, h) * w + mod(px, w)] = 0;
          break;
        }
      }
    }
  }
  return bits;
}

/** Every set pixel also sets the width × width square to its right and below (wrapping). */
export function thicken(bits: Uint8Array, w: number, h: number, width: number): Uint8Array {
  if (width <= 1) return bits;
  const out = bits.slice();
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (!bits[y * w + x]) continue;
      for (let dy = 0; dy < width; dy++) for (let dx = 0; dx < width; dx++) out[mod(y + dy, h) * w + mod(x + dx, w)] = 1;
    }
  }
  return out;
}

/** Removes every eight-connected group of set pixels (wrapping) smaller than `least`. */
export function dropSpecks(bits: Uint8Array, w: number, h: number, least: number): Uint8Array {
  const seen = new Uint8Array(w * h);
  for (let start = 0; start < w * h; start++) {
    if (!bits[start] || seen[start]) continue;
    const group = [start];
    seen[start] = 1;
    for (let k = 0; k < group.length; k++) {
      const i = group[k]!;
      const x = i % w;
      const y = (i - x) / w;
      for (const [dx, dy] of NEIGHBOURS) {
        const j = mod(y + dy, h) * w + mod(x + dx, w);
        if (bits[j] && !seen[j]) {
          seen[j] = 1;
          group.push(j);
        }
      }
    }
    if (group.length < least) for (const i of group) bits[i] = 0;
  }
  return bits;
}

/** The lowest value becomes 0 and the highest 1; all 0 when they are equal. */
export function normalise(vals: Float64Array): Float64Array {
  let lo = Infinity;
  let hi = -Infinity;
  for (const v of vals) {
    lo = Math.min(lo, v);
    hi = Math.max(hi, v);
  }
  const span = hi - lo;
  for (let i = 0; i < vals.length; i++) vals[i] = span > 0 ? (vals[i]! - lo) / span : 0;
  return vals;
}
