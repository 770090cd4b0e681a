// The ten shapes, in the order Shift+U steps through them, and the options they share, kept in
// local storage.

import { readPrefText, writePrefText } from "../../client/prefs";
import { storedObject } from "../../canvas/view_options";
import type { IconName } from "../../view/icons";
import { SLOPE_SETS, type SlopeSet } from "./slopes";

export type ShapeId = "line" | "curve" | "rect" | "box" | "rrect" | "rbox" | "ellipse" | "disc" | "poly" | "polyfill";

export interface Shape {
  id: ShapeId & IconName;
  name: string;
  /** How it is drawn: dragged, dragged and then bent, or clicked corner by corner. */
  drawn: "drag" | "curve" | "corners";
  /** Its lines snap to slopes. */
  lineLike: boolean;
  filled: boolean;
  /** Its box outline: none for lines, curves and polygons. */
  box: "rect" | "rounded" | "ellipse" | null;
}

export const SHAPES: readonly Shape[] = [
  { id: "line", name: "Line", drawn: "drag", lineLike: true, filled: false, box: null },
  { id: "curve", name: "Curve", drawn: "curve", lineLike: true, filled: false, box: null },
  { id: "rect", name: "Rectangle", drawn: "drag", lineLike: false, filled: false, box: "rect" },
  { id: "box", name: "Filled box", drawn: "drag", lineLike: false, filled: true, box: "rect" },
  { id: "rrect", name: "Rounded rectangle", drawn: "drag", lineLike: false, filled: false, box: "rounded" },
  { id: "rbox", name: "Filled rounded box", drawn: "drag", lineLike: false, filled: true, box: "rounded" },
  { id: "ellipse", name: "Ellipse", drawn: "drag", lineLike: false, filled: false, box: "ellipse" },
  { id: "disc", name: "Filled ellipse", drawn: "drag", lineLike: false, filled: true, box: "ellipse" },
  { id: "poly", name: "Polygon", drawn: "corners", lineLike: true, filled: false, box: null },
  { id: "polyfill", name: "Filled polygon", drawn: "corners", lineLike: true, filled: true, box: null },
];

/** The shape of an id; an unknown one is the Line. */
export function shapeById(id: string): Shape {
  return SHAPES.find((s) => s.id === id) ?? SHAPES[0]!;
}

/** The next shape, after the last the first. */
export function nextShape(id: string): Shape {
  const at = SHAPES.findIndex((s) => s.id === id);
  return SHAPES[(at + 1) % SHAPES.length]!;
}

export const SHAPES_KEY = "kelvorin.shapes.v1";

export interface ShapeOptions {
  /** Rounded corners' radius as seen, in pixels down. */
  radius: number;
  angles: SlopeSet;
  /** Lines snap without Shift. */
  snap: boolean;
  bends: 1 | 2;
}

export const SHAPE_DEFAULTS: Readonly<ShapeOptions> = { radius: 4, angles: "clean", snap: false, bends: 1 };
export const MAX_RADIUS = 64;

/** The stored options over the defaults; a value of the wrong kind reads as its default. */
export function readShapeOptions(text: string | null = readPrefText(SHAPES_KEY)): ShapeOptions {
  const stored = storedObject(text) ?? {};
  const d = SHAPE_DEFAULTS;
  const radius = stored.radius;
  return {
    radius: typeof radius === "number" && Number.isInteger(radius) && radius >= 0 && radius <= MAX_RADIUS ? radius : d.radius,
    angles: SLOPE_SETS.some((s) => s.value === stored.angles) ? (stored.angles as SlopeSet) : d.angles,
    snap: typeof stored.snap === "boolean" ? stored.snap : d.snap,
    bends: stored.bends === 2 ? 2 : stored.bends === 1 ? 1 : d.bends,
  };
}

/** Writes the options with the change; a refused write is ignored. */
export function writeShapeOptions(change: Partial<ShapeOptions>): ShapeOptions {
  const next = { ...readShapeOptions(), ...change };
  writePrefText(SHAPES_KEY, JSON.stringify(next));
  return next;
}
