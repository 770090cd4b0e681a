// Free rotation of floating pieces, timed by hand (npm run bench), not by the tests: RotSprite on a
// piece of line art and on a bigger one, with the shift search a handle drag uses and the full one.

import { bench, describe } from "vitest";
import { rotatePiece, rotspriteEnlargement } from "../src/paint/piece_rotation";
import type { Piece } from "../src/paint/piece_transforms";

/** Rings and spokes in four colours on transparency: line art with curves and diagonals. */
function lineArt(w: number, h: number): Piece {
  const pix = new Uint8Array(w * h).fill(255);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const r = Math.hypot(x - w / 2, (y - h / 2) * (w / h));
      const a = Math.atan2(y - h / 2, x - w / 2);
      if (Math.abs(r % 12) < 1.5) pix[y * w + x] = 1 + Math.floor(r / 12) % 3;
      else if (Math.abs(Math.sin(4 * a)) < 0.05) pix[y * w + x] = 7;
    }
  }
  return { w, h, pix };
}

for (const [w, h] of [[64, 64], [200, 100]] as const) {
  const piece = lineArt(w, h);
  const big = rotspriteEnlargement(piece, [1, 1]);
  describe(`rotatePiece, ${w} × ${h}`, () => {
    for (const search of ["drag", "full"] as const) {
      bench(`RotSprite, ${search} search`, () => void rotatePiece(piece, 23.5, { px: [1, 1], aspect: 1, method: "rotsprite", big, search }));
    }
    bench("nearest", () => void rotatePiece(piece, 23.5, { px: [1, 1], aspect: 1, method: "nearest" }));
  });
}
