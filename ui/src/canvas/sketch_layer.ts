// The sketch layer's settings and the picture of it the canvas lays over the painting: the saved
// sketch, the sketch stroke being drawn, and, under the picture, only where the background shows.

import type { Store } from "../client/store";
import type { Pic } from "../client/picture";
import { keptStore, storedObject, type StorageLike } from "./view_options";

export const SKETCH_KEY = "kelvorin.sketch";

export interface SketchFields {
  /** The sketch tools draw on the sketch layer. */
  draw: boolean;
  /** "#rrggbb", the colour of new sketch pixels. */
  color: string;
  /** 0.1-1. */
  opacity: number;
  show: boolean;
  /** The layer shows only through the picture's background colour. */
  under: boolean;
}

export function defaultSketch(): SketchFields {
  return { draw: false, color: "#40e0ff", opacity: 0.8, show: true, under: false };
}

export function readSketch(text: string | null): SketchFields {
  const out = defaultSketch();
  const s = storedObject(text);
  if (!s) return out;
  if (typeof s.color === "string" && /^#[0-9a-f]{6}$/i.test(s.color)) out.color = s.color;
  if (typeof s.opacity === "number" && Number.isFinite(s.opacity)) out.opacity = Math.min(1, Math.max(0.1, s.opacity));
  if (typeof s.under === "boolean") out.under = s.under;
  return out;
}

export type SketchSettings = Pick<Store<SketchFields>, "get" | "set" | "subscribe">;

export function createSketchSettings(storage: StorageLike | null): SketchSettings {
  return keptStore(storage, SKETCH_KEY, readSketch, (s) => ({ color: s.color, opacity: s.opacity, under: s.under }));
}

const commonest = new WeakMap<Uint8Array, number>();

/** The background colour: the render's, else the colour most pixels show (the lowest on a tie), once per picture. */
export function sketchBackground(pic: Pick<Pic, "bg" | "shown">): number {
  if (typeof pic.bg === "number") return pic.bg;
  let known = commonest.get(pic.shown);
  if (known === undefined) {
    const counts = new Array<number>(16).fill(0);
    for (const v of pic.shown) counts[v & 15]!++;
    known = counts.indexOf(Math.max(...counts));
    commonest.set(pic.shown, known);
  }
  return known;
}

export interface SketchInputs {
  pic: Pick<Pic, "w" | "h" | "shown" | "base" | "bg" | "sketch">;
  /** The stroke being drawn: pixel index to value, 255 erasing (or, for a picture stroke, the conversion's pixel). */
  preview: Map<number, number> | null;
  /** The preview is a sketch stroke. */
  sketchStroke: boolean;
  color: string;
  under: boolean;
}

/** The layer's RGBA pixels at picture size, or null when there is nothing to show. */
export function sketchPixels({ pic, preview, sketchStroke, color, under }: SketchInputs): Uint8ClampedArray | null {
  const n = pic.w * pic.h;
  const stroke = sketchStroke ? preview : null;
  const plane = pic.sketch && pic.sketch.length >= 4 * n ? pic.sketch : null;
  if (!plane && !stroke) return null;
  const out = new Uint8ClampedArray(4 * n);
  if (plane) out.set(plane.subarray(0, 4 * n));
  if (stroke) {
    const rgb = [1, 3, 5].map((i) => parseInt(color.slice(i, i + 2), 16) || 0);
    for (const [i, v] of stroke) {
      if (!(i >= 0 && i < n)) continue;
      if (v === 255) out.fill(0, 4 * i, 4 * i + 4);
      else out.set([rgb[0]!, rgb[1]!, rgb[2]!, 255], 4 * i);
    }
  }
  if (under) {
    const bg = sketchBackground(pic);
    const painting = !sketchStroke ? preview : null;
    for (let i = 0; i < n; i++) {
      if (out[4 * i + 3] === 0) continue;
      const v = painting?.get(i);
      const shown = v === undefined ? pic.shown[i]! : v === 255 ? pic.base[i]! : v;
      if ((shown & 15) !== bg) out.fill(0, 4 * i, 4 * i + 4);
    }
  }
  return out;
}
