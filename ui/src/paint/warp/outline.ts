// Outlines in warp space: picture pixels at their on-screen shape, so a warp bends a shape as it
// looks on the screen. An outline is a closed polygon; a shape is a list of them.

import { aspectFactor } from "../../canvas/geometry";

export type Point = [number, number];
export type Outline = Point[];
/** [x0, y0, x1, y1]. */
export type Box = [number, number, number, number];

/** A picture of w × h pixels, each ux wide and uy tall in warp units. */
export interface WarpSpace {
  w: number;
  h: number;
  ux: number;
  uy: number;
}

/** The warp space of a picture: a pixel is its width in hires pixels times the framing's aspect wide, its lines tall. */
export function warpSpace(w: number, h: number, px: readonly [number, number], aspect: string | undefined): WarpSpace {
  return { w, h, ux: px[0] * aspectFactor(aspect), uy: px[1] };
}

/** The bounding box of every point, or null without one. */
export function boundsOf(outlines: readonly Outline[]): Box | null {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const outline of outlines) {
    for (const [x, y] of outline) {
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  return x0 <= x1 ? [x0, y0, x1, y1] : null;
}

/** The shoelace sum over every outline: positive for outlines that run clockwise on the screen. */
export function signedArea(outlines: readonly Outline[]): number {
  let sum = 0;
  for (const outline of outlines) {
    for (let i = 0; i < outline.length; i++) {
      const [ax, ay] = outline[i]!;
      const [bx, by] = outline[(i + 1) % outline.length]!;
      sum += ax * by - bx * ay;
    }
  }
  return sum / 2;
}

/** The centre of picture pixel (x, y) in warp space. */
export function pixelCentre(space: WarpSpace, x: number, y: number): Point {
  return [(x + 0.5) * space.ux, (y + 0.5) * space.uy];
}
