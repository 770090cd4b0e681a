// Koala's cell limit counted independently of the engine and the page, for the real-engine tests.

import type { Pic } from "../../src/client/picture";

/** The koala cells (4 × 8) showing more than three colours besides the picture's background, counted from the shown plane. */
export function overfullKoalaCells(pic: Pic): string[] {
  const bad: string[] = [];
  for (let cy = 0; cy < pic.h / 8; cy++) {
    for (let cx = 0; cx < pic.w / 4; cx++) {
      const colors = new Set<number>();
      for (let y = cy * 8; y < cy * 8 + 8; y++) for (let x = cx * 4; x < cx * 4 + 4; x++) colors.add(pic.shown[y * pic.w + x]! & 15);
      if (typeof pic.bg === "number") colors.delete(pic.bg);
      if (colors.size > 3) bad.push(`${cx},${cy}: ${[...colors].join(" ")}`);
    }
  }
  return bad;
}
