// The two sources of chance the generators share, both pure functions of the seed so that the same
// seed gives the same pattern on every run: a hash of a lattice point, and a stream of draws.

const PHI = 2654435761;

/** A number in [0, 1) from the seed, the point (x, y) and a salt; 32-bit products keep their low bits. */
export function cellHash(seed: number, x: number, y: number, salt = 0): number {
  let a = (Math.imul(x, 668265261) ^ Math.imul(y, 374761393) ^ Math.imul(seed, PHI) ^ Math.imul(salt, 1640531527)) >>> 0;
  a = Math.imul(a ^ (a >>> 15), 2246822507) >>> 0;
  a = Math.imul(a ^ (a >>> 13), 3266489909) >>> 0;
  a = (a ^ (a >>> 16)) >>> 0;
  return a / 4294967296;
}

/** Mulberry32, started from the seed and the generator's salt: each call the next draw in [0, 1). */
export function seededRandom(seed: number, salt: number): () => number {
  let state = (Math.imul(seed, PHI) ^ Math.imul(salt, 2246822507)) >>> 0;
  return () => {
    state = (state + 1831565813) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
