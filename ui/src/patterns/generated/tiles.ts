// A generated fill's tile: the generator's context on the page's grid, the scale it is drawn at,
// the tile made once and kept (48 at most, by a key of everything it depends on), and in ramp
// mode each pixel's place along the ramp.

import type { FillStyle } from "../../paint/fills/fill_style";
import { shapePosition } from "../../paint/fills/shape_position";
import type { PatternGrid } from "../pattern_grid";
import { generatedPatternOf } from "./catalogue";
import { lcm, type GeneratedContext, type GeneratedPattern, type GeneratedTile } from "./pattern";
import { rampLevels, type RampLevels } from "./ramp_levels";
import { alignedScale, generatedParams } from "./scale_choice";

/** What a generated fill's tile depends on: its settings and, in ramp mode, the ramp and its shaping. */
export type GeneratedFill = Pick<FillStyle, "gen" | "cycles" | "offset" | "repeat" | "bias">;

export type TileGrid = Pick<PatternGrid, "tie" | "ax" | "pw" | "ph" | "cell" | "plan" | "ver">;

export interface PreparedTile {
  key: string;
  w: number;
  h: number;
  /** Outside ramp mode: the generator's tile. */
  tile: GeneratedTile | null;
  /** In ramp mode: the ramp and each pixel's levels. */
  ramp: readonly number[] | null;
  levels: RampLevels | null;
}

/** Ramp mode: the fill asks for it and the generator can shade. */
export function inRampMode(fill: Pick<FillStyle, "gen">, g: GeneratedPattern = generatedPatternOf(fill.gen.id)): boolean {
  return fill.gen.ramp && g.ramp;
}

/** Cell keeping: in ramp mode, unless the fill turns it off, where the plan has a cell. */
export function keepsCells(fill: Pick<FillStyle, "gen">, grid: Pick<PatternGrid, "plan">, g?: GeneratedPattern): boolean {
  return inRampMode(fill, g) && fill.gen.keep !== false && grid.plan.cell !== null;
}

type Cell = readonly [number, number] | null;

/** Under the Hires 240 tie a tile is drawn in picture pixels: 4 for each 3 columns, rounded up. */
const tiedWidth = (grid: Pick<PatternGrid, "tie">, columns: number) => (grid.tie ? Math.ceil(columns / 3) * 4 : columns);
const tiedCell = (grid: Pick<PatternGrid, "tie">, cell: Cell): Cell => cell && [tiedWidth(grid, cell[0]), cell[1]];
const cellText = (cell: Cell) => (cell ? `${cell[0]}x${cell[1]}` : "none");

/** Where the tile is drawn and at which scale. */
export function tileSetup(fill: GeneratedFill, grid: TileGrid, ramp: readonly number[]) {
  const g = generatedPatternOf(fill.gen.id);
  const rampMode = inRampMode(fill, g);
  const keeping = keepsCells(fill, grid, g);
  const ax = grid.tie ? 1 : grid.ax;
  const gridCell = tiedCell(grid, grid.cell);
  const planCell = tiedCell(grid, grid.plan.cell);
  let cell: Cell = null;
  if (keeping) cell = gridCell && planCell ? [lcm(planCell[0], gridCell[0]), lcm(planCell[1], gridCell[1])] : planCell;
  else if (fill.gen.align) cell = gridCell;
  const ctx: GeneratedContext = { ax, pw: tiedWidth(grid, grid.pw), ph: grid.ph, cell, n: rampMode ? ramp.length : 2 };
  const params = generatedParams(fill.gen, g, ax, rampMode, grid.plan);
  const s = alignedScale(g, params, fill.gen.align ? gridCell : null, ax, fill.gen.align);
  const seed = Number.isFinite(fill.gen.seed) ? Math.round(fill.gen.seed) : 1982;
  const key = [g.id, s, params.a, params.b, seed, ax, ctx.pw, ctx.ph, cellText(cell), grid.tie];
  if (rampMode) {
    const keep = keeping ? [cellText(planCell), grid.plan.limit, grid.plan.free] : [];
    key.push([ramp.join("."), fill.cycles, fill.offset, fill.bias, fill.repeat, fill.gen.invert, ...keep].join(","));
  }
  return { g, rampMode, keeping, ctx, input: { s, a: params.a, b: params.b, seed }, planCell, key: key.join("|") };
}

/** The tiles made, the oldest inserted dropped past the limit. */
export class TileCache<T> {
  private readonly kept = new Map<string, T>();

  constructor(readonly limit: number) {}

  get(key: string): T | undefined {
    return this.kept.get(key);
  }

  set(key: string, value: T): void {
    this.kept.set(key, value);
    while (this.kept.size > this.limit) this.kept.delete(this.kept.keys().next().value!);
  }

  keys(): string[] {
    return [...this.kept.keys()];
  }
}

export const tileCache = new TileCache<PreparedTile>(48);

function prepare(fill: GeneratedFill, grid: TileGrid, ramp: readonly number[]): PreparedTile {
  const setup = tileSetup(fill, grid, ramp);
  const cached = tileCache.get(setup.key);
  if (cached) return cached;
  const tile = setup.g.make(setup.input, setup.ctx, setup.rampMode);
  let made: PreparedTile = { key: setup.key, w: tile.w, h: tile.h, tile, ramp: null, levels: null };
  if (setup.rampMode) {
    const n = Math.max(1, ramp.length);
    const positions = new Float64Array(tile.w * tile.h);
    for (let i = 0; i < positions.length; i++) {
      const v = tile.vals ? tile.vals[i]! : tile.bits[i]!;
      positions[i] = shapePosition(fill, fill.gen.invert ? 1 - v : v) * (n - 1);
    }
    const plan = grid.plan;
    const keep = setup.keeping && setup.planCell ? { cell: setup.planCell, limit: plan.limit, free: plan.free } : null;
    made = { ...made, tile: null, ramp: [...ramp], levels: rampLevels(positions, tile.w, tile.h, ramp, keep) };
  }
  tileCache.set(setup.key, made);
  return made;
}

const memo = new WeakMap<object, { grid: TileGrid; ver: number; ramp: string; tile: PreparedTile }>();

/** The fill's tile, or its ramp levels in ramp mode: kept with the fill record until the grid's `ver` changes. */
export function generatedTile(fill: GeneratedFill, grid: TileGrid, ramp: readonly number[] = []): PreparedTile {
  const text = ramp.join(".");
  const held = memo.get(fill);
  if (held && held.grid === grid && held.ver === grid.ver && held.ramp === text) return held.tile;
  const tile = prepare(fill, grid, ramp);
  memo.set(fill, { grid, ver: grid.ver, ramp: text, tile });
  return tile;
}
