// The Frame panel's rules: whether an offset can move anything, and the free placement as pixel
// fields of the screen (the FLI bug band included).

import { PIXEL_SHAPES, type FrameSettings } from "../engine/settings";

export interface OffsetState {
  x: boolean;
  y: boolean;
}

const near = (a: number, b: number, eps: number) => Math.abs(a - b) <= eps;

/** Rotations of a quarter turn (negative ones too) leave the source's shape a rectangle. */
export function quarterTurn(degrees: number): boolean {
  const r = ((degrees % 90) + 90) % 90;
  return near(r, 0, 1e-6) || near(r, 90, 1e-6);
}

/**
 * Which Offset sliders can move the frame. Both are enabled unless the render gave the source's
 * size, the format is known, no free placement is set, Scale is 1 and the turn is a quarter one.
 */
export function offsetsMovable(
  frame: FrameSettings,
  srcSize: [number, number] | null | undefined,
  picture: { w: number; h: number; px: [number, number] } | null,
): OffsetState {
  if (!srcSize || !picture || frame.place != null || !near(frame.zoom, 1, 1e-6) || !quarterTurn(frame.rotate)) {
    return { x: true, y: true };
  }
  const [sw, sh] = srcSize;
  const a = PIXEL_SHAPES[frame.aspect] ?? 1;
  const r = (picture.w * picture.px[0] * a) / (picture.h * picture.px[1]);
  if (sh <= 0 || near(sw / sh, r, r * 1e-6)) return { x: false, y: false };
  const wider = sw / sh > r;
  const across = (frame.mode === "fill" && wider) || (frame.mode === "fit" && !wider);
  return { x: across, y: !across };
}

export function offsetTooltip(axis: "x" | "y", mode: FrameSettings["mode"]): string {
  const side = axis === "x" ? "width" : "height";
  const direction = axis === "x" ? "across" : "up or down";
  return mode === "fill"
    ? `Crop to fill takes in the source's whole ${side} at Scale 1: nothing to move ${direction} (scale up to move it)`
    : `Fit inside shows the source's whole ${side} edge to edge at Scale 1: nothing to move ${direction}`;
}

export type PlaceField = "x" | "y" | "w" | "h";
export type Place = [number, number, number, number];

/** The placement's fields in pixels from the picture's top left; the screen is (w + band) × h. */
export function placeFields(place: Place, w: number, h: number, band: number): Record<PlaceField, number> {
  const sw = w + band;
  const [x0, y0, x1, y1] = place;
  return { x: x0 * sw - band, y: y0 * h, w: (x1 - x0) * sw, h: (y1 - y0) * h };
}

/** The placement with one field typed, held to eight screens each way. */
export function placeWithField(place: Place, field: PlaceField, typed: number, w: number, h: number, band: number): Place {
  const sw = w + band;
  const [x0, y0, x1, y1] = place;
  const held = (v: number, limit: number) => Math.min(limit, Math.max(-limit, v));
  switch (field) {
    case "x": {
      const v = held(typed, 8 * sw);
      const nx0 = (v + band) / sw;
      return [nx0, y0, nx0 + (x1 - x0), y1];
    }
    case "y": {
      const v = held(typed, 8 * h);
      const ny0 = v / h;
      return [x0, ny0, x1, ny0 + (y1 - y0)];
    }
    case "w":
      return [x0, y0, x0 + Math.max(1, Math.min(8 * sw, typed)) / sw, y1];
    case "h":
      return [x0, y0, x1, y0 + Math.max(1, Math.min(8 * h, typed)) / h];
  }
}

/** The unit text of the placement's fields for a pixel of pw × ph. */
export function placeUnit(pw: number, ph: number): string {
  if (pw === 1 && ph === 1) return "pixels (hires pixels across, lines down)";
  if (ph === 1) return `pixels (each ${pw} hires pixels wide)`;
  return `pixels (each ${pw} hires pixels wide, ${ph} lines tall)`;
}

/** Whether the Fill color row shows: something of the picture lies outside the source. */
export function showsFillColor(frame: FrameSettings, alpha: boolean): boolean {
  return alpha || frame.mode === "fit" || frame.place != null || frame.zoom < 1 || !quarterTurn(frame.rotate);
}
