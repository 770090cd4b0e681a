// Gradient noise on a lattice that wraps, for fields that must tile seamlessly.

import { cellHash } from "./hash";
import { mod } from "./pattern";

/** A lattice's gradients: for each of its pu × pv points a unit vector, as (cos, sin) pairs. */
export interface LatticeGradients {
  pu: number;
  pv: number;
  g: Float64Array;
}

/** Each lattice point's unit gradient at the angle cellHash(seed, i, j, salt) × 2π. */
export function latticeGradients(pu: number, pv: number, seed: number, salt: number): LatticeGradients {
  const g = new Float64Array(2 * pu * pv);
  for (let j = 0; j < pv; j++) {
    for (let i = 0; i < pu; i++) {
      const angle = cellHash(seed, i, j, salt) * 2 * Math.PI;
      g[2 * (j * pu + i)] = Math.cos(angle);
      g[2 * (j * pu + i) + 1] = Math.sin(angle);
    }
  }
  return { pu, pv, g };
}

const fade = (t: number) => t * t * t * (t * (t * 6 - 15) + 10);

/**
 * Gradient noise at (x, y) in lattice cells, the lattice repeating after its pu × pv cells: the
 * four corners' contributions (gradient · offset) blended by the quintic fade.
 */
export function gradientNoise(x: number, y: number, { pu, pv, g }: LatticeGradients): number {
  const i = Math.floor(x);
  const j = Math.floor(y);
  const fx = x - i;
  const fy = y - j;
  const corner = (di: number, dj: number) => {
    const k = 2 * (mod(j + dj, pv) * pu + mod(i + di, pu));
    return g[k]! * (fx - di) + g[k + 1]! * (fy - dj);
  };
  const u = fade(fx);
  const v = fade(fy);
  const top = corner(0, 0) + u * (corner(1, 0) - corner(0, 0));
  const bottom = corner(0, 1) + u * (corner(1, 1) - corner(0, 1));
  return top + v * (bottom - top);
}
