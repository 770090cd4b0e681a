// The preview's sizes: a whole number of screen rows per C64 line, device columns per screen pixel
// by the pixel shape, the scale steps of a display, and the television's 4:3 size.

import { borderRect } from "../canvas/screen_border";
import type { Pic } from "../client/picture";

export type LayoutPicture = Pick<Pic, "w" | "h" | "px" | "border" | "lines" | "screen" | "frame">;

export interface Layout {
  /** Screen rows per C64 line and device columns per screen pixel. */
  rows: number;
  cols: number;
  /** The area in screen pixels, and the picture's offset inside it. */
  sw: number;
  sh: number;
  offX: number;
  offY: number;
  cssW: number;
  cssH: number;
  backW: number;
  backH: number;
}

export interface LayoutInput {
  pic: LayoutPicture;
  /** The pixel shape factor: a screen pixel's width in line heights. */
  shape: number;
  rows: number;
  border: boolean;
  ratio: number;
  /** Whole device columns (sharp and CRT), or any (the modern screen resamples). */
  round: boolean;
  chip?: string;
}

export function layout({ pic, shape, rows, border, ratio, round, chip }: LayoutInput): Layout {
  const R = Math.max(1, Math.round(rows));
  const C = round ? Math.max(1, Math.round(R * shape)) : R * shape;
  const [p0, p1] = pic.px;
  const band = pic.frame?.band ?? 0;
  const [x0, y0, x1, y1] = border ? borderRect(pic, chip) : [-band, 0, pic.w, pic.h];
  const sw = (x1 - x0) * p0;
  const sh = (y1 - y0) * p1;
  const backW = Math.round(sw * C);
  return { rows: R, cols: C, sw, sh, offX: -x0 * p0, offY: -y0 * p1, cssW: backW / ratio, cssH: (sh * R) / ratio, backW, backH: sh * R };
}

export interface Room {
  w: number;
  h: number;
}

export const fitsRoom = (l: Pick<Layout, "cssW" | "cssH">, room: Room) => l.cssW <= room.w && l.cssH <= room.h;

/** The largest rows from 16 down to 2 whose size fits the room, else 1. */
export function fitScale(sizeAt: (rows: number) => Layout, room: Room): number {
  for (let r = 16; r >= 2; r--) if (fitsRoom(sizeAt(r), room)) return r;
  return 1;
}

export interface RowStep {
  rows: number;
  /** The size as the display shows it: "1.3×". */
  label: string;
  factor: number;
}

/** One to four CSS pixels a line in whole device rows, and 2 on a display below ratio 2. */
export function rowSteps(ratio: number): RowStep[] {
  const set = new Set<number>();
  for (let n = 1; n <= 4; n++) set.add(Math.max(1, Math.round(n * ratio)));
  if (ratio < 2) set.add(2);
  return [...set].sort((a, b) => a - b).map((rows) => {
    const factor = Math.round((rows / ratio) * 10) / 10;
    return { rows, factor, label: `${factor}×` };
  });
}

/** 0 (Fit) stays; else the step nearest the stored rows. */
export function snapRows(stored: number, steps: readonly RowStep[]): number {
  if (stored === 0 || steps.length === 0) return 0;
  let best = steps[0]!.rows;
  for (const s of steps) if (Math.abs(s.rows - stored) < Math.abs(best - stored)) best = s.rows;
  return best;
}

/** A fixed scale when it fits, else the largest that does; with Fit the automatic choice. */
export function shownRows(scale: number, fits: (rows: number) => boolean, automatic: number, largest: number): number {
  if (scale === 0) return automatic;
  return fits(scale) ? scale : largest;
}

/** The television as high as the sharp view with the border at `rows` rows (square pixels), 4:3. */
export function tubeAt(pic: LayoutPicture, rows: number, ratio: number, chip?: string): Room {
  const h = layout({ pic, shape: 1, rows, border: true, ratio, round: true, chip }).cssH;
  return { w: (h * 4) / 3, h };
}

/** The tallest 4:3 size in the room that passes the test, not below the least height. */
export function tubeFit(room: Room, least = 1, test: (size: Room) => boolean = () => true): Room {
  let h = Math.floor(Math.min(room.h, (room.w * 3) / 4));
  const floor = Math.max(1, least);
  while (h > floor && !test({ w: (h * 4) / 3, h })) h--;
  h = Math.max(h, floor);
  return { w: (h * 4) / 3, h };
}
