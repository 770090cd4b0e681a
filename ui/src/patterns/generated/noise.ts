// Gradient noise on a lattice that wraps, for fields that must tile seamlessly.

import { cellHash } from "./hash";
import { mod } from "./pattern";

const fade = (t: number) => t * t * t * (t * (t * 6 - 15) + 10);

/**
 * Gradient noise at (x, y) in lattice cells, the lattice repeating after pu × pv cells: each
 * lattice point a unit gradient at the angle cellHash(seed, i, j, salt) × 2π, the four corners'
 * contributions blended by the quintic fade.
 */
export function gradientNoise(x: number, y: number, pu: number, pv: number, seed: number, salt: number): number {
  const i = Math.floor(x);
  const j = Math.floor(y);
  const fx = x - i;
  const fy = y - j;
  const corner = (di: number, dj: number) => {
    const angle = cellHash(seed, mod(i + di, pu), mod(j + dj, pv), salt) * 2 * Math.PI;
    return Math.cos(angle) * (fx - di) + Math.sin(angle) * (fy - dj);
  };
  const u = fade(fx);
  const v = fade(fy);
  const top = corner(0, 0) + u * (corner(1, 0) - corner(0, 0));
  const bottom = corner(0, 1) + u * (corner(1, 1) - corner(0, 1));
  return top + v * (bottom - top);
}
