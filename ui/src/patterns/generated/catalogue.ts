// The 26 generators in the order the options show them: lines, bricks and tilings, then
// textures, fields and scenes.

import type { GeneratedPattern } from "./pattern";
import { basket } from "./generators/basket";
import { bevel } from "./generators/bevel";
import { bricks } from "./generators/bricks";
import { circuit } from "./generators/circuit";
import { contours } from "./generators/contours";
import { cubes } from "./generators/cubes";
import { diamonds } from "./generators/diamonds";
import { floor } from "./generators/floor";
import { fractal } from "./generators/fractal";
import { herringbone } from "./generators/herringbone";
import { hex } from "./generators/hex";
import { hilbert } from "./generators/hilbert";
import { isogrid } from "./generators/isogrid";
import { layers } from "./generators/layers";
import { maze } from "./generators/maze";
import { meander } from "./generators/meander";
import { plasma } from "./generators/plasma";
import { rings } from "./generators/rings";
import { scales } from "./generators/scales";
import { stars } from "./generators/stars";
import { stone } from "./generators/stone";
import { sunburst } from "./generators/sunburst";
import { tartan } from "./generators/tartan";
import { tenprint } from "./generators/tenprint";
import { truchet } from "./generators/truchet";
import { voronoi } from "./generators/voronoi";

export const GENERATED_PATTERNS: readonly GeneratedPattern[] = [
  maze, tenprint, truchet, hilbert, meander, bricks, bevel, herringbone, basket, stone, hex, cubes, isogrid,
  scales, diamonds, tartan, voronoi, circuit, plasma, contours, rings, sunburst, floor, stars, layers, fractal,
];

/** The generator with that id; an id no generator has gives the maze. */
export function generatedPatternOf(id: string): GeneratedPattern {
  return GENERATED_PATTERNS.find((g) => g.id === id) ?? maze;
}
