// A finished shape's pixels for the picture and for each mirror copy: flipped copies are the
// pixels flipped; turned copies are drawn again from the turned geometry (a rectangle as its four
// turned corners, an ellipse or a rounded box tested through the inverse turn), so that they stay
// clean pixel shapes.

import { mirrored, type MirrorMap } from "../../paint/brush";
import { ellipseInside, ellipsePixels, rasterize, rectPixels, roundedInside, roundedPixels, type Box, type Inside } from "./boxes";
import { controlPoints, curvePixels } from "./curves";
import { linePixels, type Pixel } from "./lines";
import { polygonFill, polygonOutline, type Side } from "./polygon";

export type ShapeGeometry =
  | { kind: "line"; a: Pixel; b: Pixel }
  /** The points it passes through are in pixel coordinates (a pixel's centre whole). */
  | { kind: "curve"; a: Pixel; b: Pixel; through: readonly (readonly [number, number])[] }
  | { kind: "box"; box: Box; outline: "rect" | "rounded" | "ellipse"; filled: boolean; radius: number }
  | { kind: "poly"; sides: readonly Side[]; closed: boolean; filled: boolean };

export function geometryPixels(g: ShapeGeometry, px: readonly [number, number]): Pixel[] {
  switch (g.kind) {
    case "line":
      return linePixels(...g.a, ...g.b);
    case "curve":
      return curvePixels(controlPoints(g.a, g.b, g.through));
    case "box":
      if (g.outline === "rect") return rectPixels(g.box, g.filled);
      if (g.outline === "ellipse") return ellipsePixels(g.box, g.filled);
      return roundedPixels(g.box, g.radius, px, g.filled);
    case "poly":
      if (g.sides.length === 0) return [];
      return g.filled && g.closed ? polygonFill(g.sides) : polygonOutline(g.sides, g.closed);
  }
}

/** A pixel's centre through a map, in pixel coordinates. */
function through(map: MirrorMap, x: number, y: number): [number, number] {
  const [mx, my] = map.forward(x + 0.5, y + 0.5);
  return [mx - 0.5, my - 0.5];
}

const toPixel = ([x, y]: readonly [number, number]): Pixel => [Math.round(x), Math.round(y)];

/** The shape drawn again under a turn of the mirror. */
function turnedPixels(g: ShapeGeometry, map: MirrorMap, px: readonly [number, number]): Pixel[] {
  const at = (p: readonly [number, number]) => toPixel(through(map, p[0], p[1]));
  switch (g.kind) {
    case "line":
      return linePixels(...at(g.a), ...at(g.b));
    case "curve":
      return curvePixels(controlPoints(at(g.a), at(g.b), g.through.map((p) => through(map, p[0], p[1]))));
    case "poly":
      return geometryPixels({ ...g, sides: g.sides.map((s) => ({ start: at(s.start), end: at(s.end), snapped: false })) }, px);
    case "box": {
      const { x0, y0, x1, y1 } = g.box;
      if (g.outline === "rect") {
        const corners = [at([x0, y0]), at([x1, y0]), at([x1, y1]), at([x0, y1])];
        // Three sides; the closing side joins the fourth corner to the first.
        const sides = corners.slice(0, 3).map((c, k) => ({ start: c, end: corners[k + 1]!, snapped: false }));
        return geometryPixels({ kind: "poly", sides, closed: true, filled: g.filled }, px);
      }
      const inside: Inside = g.outline === "ellipse" ? ellipseInside(g.box) : roundedInside(g.box, g.radius, px);
      const ends = [map.forward(x0, y0), map.forward(x1 + 1, y0), map.forward(x1 + 1, y1 + 1), map.forward(x0, y1 + 1)];
      const region = {
        x0: Math.floor(Math.min(...ends.map((e) => e[0]))) - 1,
        y0: Math.floor(Math.min(...ends.map((e) => e[1]))) - 1,
        x1: Math.ceil(Math.max(...ends.map((e) => e[0]))) + 1,
        y1: Math.ceil(Math.max(...ends.map((e) => e[1]))) + 1,
      };
      const back: Inside = (x, y) => {
        const [ix, iy] = map.inverse(x + 0.5, y + 0.5);
        return inside(ix - 0.5, iy - 0.5);
      };
      return rasterize(region, back, !g.filled);
    }
  }
}

/** The shape's pixels with its mirror copies, each pixel once. */
export function mirroredShapePixels(g: ShapeGeometry, maps: readonly MirrorMap[], px: readonly [number, number]): Pixel[] {
  const own = geometryPixels(g, px);
  const out: Pixel[] = [];
  const seen = new Set<string>();
  const add = (p: Pixel) => {
    const k = `${p[0]},${p[1]}`;
    if (!seen.has(k)) {
      seen.add(k);
      out.push(p);
    }
  };
  own.forEach(add);
  for (const map of maps) {
    if (map.turn) turnedPixels(g, map, px).forEach(add);
    else for (const [x, y] of own) mirrored(x, y, [map], px).forEach(add);
  }
  return out;
}
