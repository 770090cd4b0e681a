// What a piece of pixels is: the block every piece operation works on, placed in the picture, and
// the floating piece the selection becomes while it is moved, turned or pasted.

/** A block of pixels: w × h colour indices, 255 for transparent. */
export interface Piece {
  w: number;
  h: number;
  pix: Uint8Array;
}

/** A piece with its place in the picture (its top-left may lie off the picture). */
export interface PlacedPiece extends Piece {
  x: number;
  y: number;
}

export interface PieceBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

export type PieceLabel = "Move" | "Duplicate" | "Paste";

/** The `float` of the tool state's selection. */
export interface FloatingPiece extends PlacedPiece {
  /** The picture pixels it was lifted from (those that could be cleared); null for a copy or a paste. */
  from: number[] | null;
  /** Per entry of `from`, the edit value its place takes when the piece is placed. */
  hole: number[];
  /** The selection when the piece was made, back when it is put back. */
  mask0: Uint8Array | null;
  /** The undo label of placing it. */
  label: PieceLabel;
  /** The background ties of lifted pixels, valid only while `pix` is this very array. */
  bg: { pix: Uint8Array; kinds: Uint8Array } | null;
}
