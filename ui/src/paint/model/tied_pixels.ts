// The cell-limit model's branches for the formats whose pixels go in groups: Hires 240 ties the last
// two of every 4 hires pixels, and the mixed format paints chunky blocks outside its hires band
// (and, at 48 MHz, ties its band's pixels as Hires 240 does).

import { familyOf } from "../../engine/format_family";
import type { Settings } from "../../engine/settings";
import type { FormatInfo } from "../../engine/shell";
import type { MixedBand, ModelSteps } from "./steps";

/** Which lines tie their pixels, and the mixed format's band; both null for the other formats. */
export function tiedPixels(info: FormatInfo | undefined, settings: Settings, h: number): { tie: ((y: number) => boolean) | null; band: MixedBand | null } {
  const family = familyOf(info);
  if (family === "hires240") return { tie: () => true, band: null };
  if (family !== "mixed" || !settings.mixed) return { tie: null, band: null };
  const [cw, ch] = settings.mixed.chunky.split("x").map(Number) as [number, number];
  const y0 = Math.max(0, Math.min(h, settings.mixed.y0));
  const y1 = Math.max(y0, Math.min(h, settings.mixed.y1));
  return { tie: settings.clock === "48" ? (y) => y >= y0 && y < y1 : null, band: { y0, y1, cw: cw || 1, ch: ch || 1 } };
}

/** Format mixed outside the hires band: the pixel stands for its chunky block, painted whole once. */
export function chunkySet(m: ModelSteps, x: number, y: number, value: number): boolean {
  const band = m.band!;
  const below = y >= band.y1;
  const top = below ? band.y1 : 0;
  const by = top + Math.floor((y - top) / band.ch) * band.ch;
  const bx = x - (x % band.cw);
  const key = by * m.pic.w + bx;
  if (m.blocksDone.has(key)) return false;
  m.blocksDone.add(key);
  const end = below ? m.pic.h : band.y0;
  const pixels: [number, number][] = [];
  for (let py = by; py < Math.min(end, by + band.ch); py++) {
    for (let px = bx; px < Math.min(m.pic.w, bx + band.cw); px++) pixels.push([px, py]);
  }
  let ok = true;
  for (const [px, py] of pixels) if (!m.outside(py * m.pic.w + px)) ok = m.single(px, py, value) && ok;
  return ok;
}
