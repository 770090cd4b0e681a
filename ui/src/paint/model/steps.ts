// What the cell-limit model offers its format families' branches (the files beside this one): its
// picture and rule, what the stroke asked and changed, and the steps it paints by.

import type { Pic } from "../../client/picture";
import type { CellGuard } from "../cell_guard";
import type { CellRule } from "../cell_rules";
import type { PixelRequests } from "../pixel_values";
import type { Settings } from "../../engine/settings";

/** The mixed format's hires band and the chunky block size outside it. */
export interface MixedBand {
  y0: number;
  y1: number;
  cw: number;
  ch: number;
}

/**
 * FLI + sprites, mode "sprites": the requests (range `start`..`end` of `asked`) of a whole sprite
 * pixel painted in a colour its band could be given; `i` the pixel the tool hit, `v` the colour.
 */
export interface BandGroup {
  start: number;
  end: number;
  i: number;
  v: number;
}

/** One recoloured pixel's undo record: the pixel, its colour before and its change before. */
export type RecolorUndo = [number, number, number | undefined][];

export interface ModelSteps {
  readonly pic: Pic;
  readonly mode: "recolor" | "keep" | "allow" | "sprites";
  readonly context: { settings: Settings };
  readonly rule: CellRule | null;
  readonly guard: CellGuard | null;
  readonly changes: Map<number, number>;
  readonly asked: PixelRequests;
  readonly askedAt: Map<number, number>;
  readonly refusedAsk: [number, number][];
  readonly recolored: Set<number>;
  readonly painted: Set<number>;
  readonly band: MixedBand | null;
  /** The mixed format's chunky blocks painted already, by their top-left pixel. */
  readonly blocksDone: Set<number>;
  readonly bandGroups: BandGroup[];
  /** A guard of the picture as the stroke found it, for the modes that paint without one. */
  judge(): CellGuard | null;
  valueAt(i: number): number;
  colorAt(i: number): number;
  colorXY(x: number, y: number): number;
  outside(i: number): boolean;
  /** The squared distance of two palette colours. */
  distance(a: number, b: number): number;
  nearest(c: number, choices: number[]): number;
  /** Notes a request for a pixel. */
  record(i: number, value: number): void;
  snapshot(pixels: number[]): [number, number | undefined][];
  restore(saved: [number, number | undefined][]): void;
  /** The single-pixel step: the pixel alone, room made for it in mode "recolor". */
  single(x: number, y: number, value: number): boolean;
  paintBlock(pixels: readonly [number, number][], values: readonly number[]): boolean;
  recolor(x: number, y: number, to: number, undo: RecolorUndo): void;
  undoRecolor(undo: RecolorUndo): void;
}
