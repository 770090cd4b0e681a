// The stray and jaggy checks over whole pictures (run with npm run bench; CI doesn't): a dithered
// 320 × 200 conversion and a pixel-art 384 × 272 picture of flat shapes and stepped edges.

import { bench, describe } from "vitest";
import { findJaggies } from "../../src/canvas/jaggies";
import { findStrays, type CheckPicture } from "../../src/canvas/strays";

const LSTAR = Array.from({ length: 16 }, (_, c) => c * 6);

/** A gradient dithered between colour pairs with a 4 × 4 Bayer matrix and a little noise. */
function dithered(w: number, h: number): CheckPicture {
  const bayer = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5];
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
  const shown = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const level = (x / w) * 15;
      const low = Math.floor(level);
      const t = (level - low) * 16 + (random() - 0.5) * 3;
      shown[y * w + x] = t > bayer[(y % 4) * 4 + (x % 4)]! ? Math.min(15, low + 1) : low;
    }
  }
  return { w, h, shown };
}

/** Flat circles and slanted bars with a few stray pixels, as a pixel artist draws them. */
function pixelArt(w: number, h: number): CheckPicture {
  const shown = new Uint8Array(w * h).fill(6);
  for (let k = 0; k < 12; k++) {
    const cx = 30 + ((k * 97) % (w - 60));
    const cy = 30 + ((k * 61) % (h - 60));
    const r = 10 + (k % 5) * 4;
    for (let y = cy - r; y <= cy + r; y++) for (let x = cx - r; x <= cx + r; x++) if ((x - cx) ** 2 + (y - cy) ** 2 <= r * r) shown[y * w + x] = 1 + (k % 7);
  }
  for (let k = 0; k < 8; k++) {
    for (let x = 0; x < w; x++) {
      const y = Math.floor(20 + k * 30 + x / (2 + (k % 3)));
      if (y >= 0 && y < h) shown[y * w + x] = 14;
    }
  }
  for (let k = 0; k < 40; k++) shown[((k * 7919) % h) * w + ((k * 104729) % w)] = 1;
  return { w, h, shown };
}

const photo = dithered(320, 200);
const art = pixelArt(384, 272);

describe("strays", () => {
  bench("dithered 320 × 200, specks on", () => void findStrays(photo, { specks: true, lstar: LSTAR }));
  bench("pixel art 384 × 272, specks on", () => void findStrays(art, { specks: true, lstar: LSTAR }));
});

describe("jaggies", () => {
  bench("dithered 320 × 200", () => void findJaggies(photo));
  bench("pixel art 384 × 272", () => void findJaggies(art));
});
