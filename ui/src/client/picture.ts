// The rendered picture as the interface keeps it: the render's JSON with its byte planes cut out.

import type { RenderReply } from "../engine/shell";
import { LINE_BACKGROUND_FLAG, NO_EDIT, PICTURE_BACKGROUND_FLAG } from "../engine/document";

const BACKGROUND_FLAGS = LINE_BACKGROUND_FLAG | PICTURE_BACKGROUND_FLAG;

export interface Pic extends RenderReply {
  /** The colours the C64 shows, hand edits included. */
  shown: Uint8Array;
  /** The conversion's colours. */
  base: Uint8Array;
  /** The edit layer with the background flags cleared; 255 where nothing is edited. */
  layer: Uint8Array;
  /** Each pixel's background flags, or null when no pixel carries one. */
  bgmark: Uint8Array | null;
  /** The sketch layer as RGBA, when the render has one. */
  sketch: Uint8Array | null;
  /** The document generation the picture belongs to. */
  doc: number;
}

/** The colour of an edit-layer byte: 255 stays 255, else its low four bits. */
export function layerColor(value: number): number {
  return value === NO_EDIT ? NO_EDIT : value & 0x0f;
}

/** The background flags of an edit-layer byte. */
export function layerFlags(value: number): number {
  return value === NO_EDIT ? 0 : value & BACKGROUND_FLAGS;
}

/** Cuts the planes out of a render's bytes; a reply too short for its planes fails. */
export function decodeRender(json: RenderReply, bytes: Uint8Array, generation: number): Pic {
  const { w, h } = json;
  if (!Number.isInteger(w) || !Number.isInteger(h) || w < 0 || h < 0) {
    throw new Error(`The render gave a picture size of ${w} × ${h}.`);
  }
  const n = w * h;
  const needed = 3 * n + (json.has_sketch ? 4 * n : 0);
  if (bytes.length < needed) {
    throw new Error(`The render of ${w} × ${h} pixels came with ${bytes.length} bytes; it needs ${needed}.`);
  }
  const raw = bytes.subarray(2 * n, 3 * n);
  const layer = new Uint8Array(n);
  let bgmark: Uint8Array | null = null;
  for (let i = 0; i < n; i++) {
    const value = raw[i]!;
    const flags = layerFlags(value);
    layer[i] = value === NO_EDIT ? NO_EDIT : value & ~BACKGROUND_FLAGS;
    if (flags) {
      bgmark ??= new Uint8Array(n);
      bgmark[i] = flags;
    }
  }
  return {
    ...json,
    shown: bytes.subarray(0, n),
    base: bytes.subarray(n, 2 * n),
    layer,
    bgmark,
    sketch: json.has_sketch ? bytes.subarray(3 * n, 7 * n) : null,
    doc: generation,
  };
}
