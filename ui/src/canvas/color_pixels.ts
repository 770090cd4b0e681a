// The picture's colour pixels, one RGBA pixel a picture pixel, from a plane and what is laid over it.

import type { Rgb } from "../engine/settings";

export interface ColorLayers {
  plane: Uint8Array;
  /** The conversion's own pixels, which a value of 255 above takes. */
  base: Uint8Array;
  /** Pixel index to colour, laid over the plane in this order (a floating piece, then a stroke). */
  over: readonly (ReadonlyMap<number, number> | null)[];
}

const OWN = 255;

/** The colour indices shown: the plane with every overlay written over it. */
export function shownIndices({ plane, base, over }: ColorLayers): Uint8Array {
  if (over.every((m) => !m || m.size === 0)) return plane;
  const out = plane.slice();
  for (const map of over) {
    if (!map) continue;
    for (const [i, v] of map) {
      if (i >= 0 && i < out.length) out[i] = v === OWN ? base[i]! : v;
    }
  }
  return out;
}

/** RGBA bytes of the indices through a palette (index & 15), opaque. */
export function rgbaOf(indices: Uint8Array, palette: readonly Rgb[], out = new Uint8ClampedArray(indices.length * 4)): Uint8ClampedArray {
  const table = new Uint8Array(48);
  for (let c = 0; c < 16; c++) table.set(palette[c] ?? [0, 0, 0], 3 * c);
  for (let i = 0; i < indices.length; i++) {
    const c = 3 * (indices[i]! & 15);
    out[4 * i] = table[c]!;
    out[4 * i + 1] = table[c + 1]!;
    out[4 * i + 2] = table[c + 2]!;
    out[4 * i + 3] = 255;
  }
  return out;
}

/** A mask opaque where no hand edit shows: the trace under the edits shows only there. */
export function uneditedMask(layer: Uint8Array, over: readonly (ReadonlyMap<number, number> | null)[]): Uint8ClampedArray {
  const out = new Uint8ClampedArray(layer.length * 4);
  for (let i = 0; i < layer.length; i++) out[4 * i + 3] = layer[i] === OWN ? 255 : 0;
  for (const map of over) {
    if (!map) continue;
    for (const [i, v] of map) if (i >= 0 && i < layer.length) out[4 * i + 3] = v === OWN ? 255 : 0;
  }
  return out;
}

/** The visible source columns or rows of the fallback scaler: [from, to), maybe empty. */
export function visibleSpan(origin: number, size: number, count: number, backing: number): [number, number] {
  return [Math.max(0, Math.floor(-origin / size) - 1), Math.min(count, Math.ceil((backing - origin) / size) + 1)];
}
