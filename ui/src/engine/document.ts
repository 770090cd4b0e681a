// The document commands as the interface sends them: painting, the sketch layer, guides, presets,
// saved selections, and the byte records that travel beside their arguments.

/** A guide line: `at` is a whole number of pixels along its axis. */
export interface Guide {
  axis: "x" | "y";
  at: number;
}

/** The `EditLayer` byte that removes a pixel's hand edit. */
export const NO_EDIT = 255;
/** Painted as its line's background. */
export const LINE_BACKGROUND_FLAG = 0x10;
/** Painted as the picture's background. */
export const PICTURE_BACKGROUND_FLAG = 0x20;

/** One pixel of a paint request: its index and its `EditLayer` byte (or `NO_EDIT`). */
export type PixelEdit = readonly [index: number, value: number];

const PIXEL_EDIT_BYTES = 5;

/** The paint body: per edit, in order, the index as 32-bit little-endian and then the byte. */
export function encodePixelEdits(edits: readonly PixelEdit[]): Uint8Array {
  const out = new Uint8Array(edits.length * PIXEL_EDIT_BYTES);
  const view = new DataView(out.buffer);
  edits.forEach(([index, value], i) => {
    view.setUint32(i * PIXEL_EDIT_BYTES, index, true);
    view.setUint8(i * PIXEL_EDIT_BYTES + 4, value);
  });
  return out;
}

/** One pixel of a sketch request; an alpha of 0 erases it. */
export type SketchEdit = readonly [index: number, r: number, g: number, b: number, a: number];

const SKETCH_EDIT_BYTES = 8;

/** The `sketch_paint` body: per edit the index as 32-bit little-endian, then R, G, B, A. */
export function encodeSketchEdits(edits: readonly SketchEdit[]): Uint8Array {
  const out = new Uint8Array(edits.length * SKETCH_EDIT_BYTES);
  const view = new DataView(out.buffer);
  edits.forEach(([index, r, g, b, a], i) => {
    const at = i * SKETCH_EDIT_BYTES;
    view.setUint32(at, index, true);
    out.set([r, g, b, a], at + 4);
  });
  return out;
}

export interface PaintArgs {
  label?: string;
  size: [number, number];
  refined?: boolean;
  amend?: boolean;
  step?: number | null;
  pins?: unknown;
  shared?: unknown;
  chose?: unknown;
  kind?: unknown;
}

export interface SketchPaintArgs {
  label?: string;
  size: [number, number];
}

export interface RemoveSourceArgs {
  freeze?: boolean;
}

export interface GotoArgs {
  done: number;
}

export interface SetGuidesArgs {
  guides: Guide[];
  label?: string;
}

/** Beside it: w × h RGBA bytes of the framed source (without a source, the matte-coloured canvas). */
export interface FramedPreviewReply {
  w: number;
  h: number;
}

/** Beside it: w × h mask bytes, 1 where the framed source is see-through or does not reach. */
export interface TransparentMaskReply {
  w: number;
  h: number;
  count: number;
}

export interface ToneHistogramReply {
  /** 64 counts of lightness 0..100; absent without a source. */
  bins?: number[];
}

export type PresetGroup = "adjust" | "dither" | "colors" | "framing" | "format";

export interface NameArgs {
  name: string;
}

export interface SavePresetArgs {
  name: string;
  groups: PresetGroup[];
}

export interface PresetForNewArgs {
  name: string | null;
}

/** A selection's size and pixel shape [x, y]; the mask travels as w × h bytes. */
export interface SelectionArgs {
  name: string;
  w: number;
  h: number;
  px?: [number, number];
}

export interface SaveSelectionsArgs {
  names: string[];
  remove: string[];
  label: string;
  w: number;
  h: number;
  px: [number, number];
}

export interface RenameSelectionArgs {
  name: string;
  to: string;
}
