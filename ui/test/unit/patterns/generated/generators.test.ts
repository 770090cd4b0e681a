import { describe, expect, it } from "vitest";
import { GENERATED_PATTERNS, generatedPatternOf } from "../../../../src/patterns/generated/catalogue";
import { tileSetup } from "../../../../src/patterns/generated/tiles";
import { generatedColor } from "../../../../src/patterns/generated/sampling";
import { fillPainter } from "../../../../src/paint/fills/fill_color";
import type { PatternGrid } from "../../../../src/patterns/pattern_grid";
import { generatedStyle, pageGrid } from "./grids";

type Size = (s: number, a: number, b: number, ax: number) => [number, number];

const lcm = (p: number, q: number): number => {
  let [x, y] = [p, q];
  while (y) [x, y] = [y, x % y];
  return (p / x) * q;
};

/** Each generator's period as its tile is drawn, and whether it is made for the picture. */
const TILES: Record<string, { size: Size; picture: boolean; seeded?: true }> = {
  maze: { size: (s, a, _b, ax) => [s + a, (s + a) * ax], picture: true, seeded: true },
  tenprint: { size: (s, _a, _b, ax) => [s, s * ax], picture: true, seeded: true },
  truchet: { size: (s, _a, _b, ax) => [2 * s, 2 * s * ax], picture: true, seeded: true },
  hilbert: { size: (s, a, b, ax) => [2 ** b * (s + a), 2 ** b * (s + a) * ax], picture: false },
  meander: { size: (s, _a, _b, ax) => [4 * s, 4 * s * ax], picture: false },
  // The half bond on bricks twice as long as tall repeats after two courses.
  bricks: { size: (s, a, _b, ax) => [a * s, 2 * s * ax], picture: false },
  bevel: { size: (s, _a, _b, ax) => [2 * s, 2 * s * ax], picture: false },
  herringbone: { size: (s, _a, _b, ax) => [4 * s, 4 * s * ax], picture: false },
  basket: { size: (s, a, _b, ax) => [2 * a * s, 2 * a * s * ax], picture: false },
  stone: { size: (s, _a, _b, ax) => [s, s * ax], picture: true, seeded: true },
  hex: { size: (s, _a, _b, ax) => [4 * s, 2 * Math.max(2, Math.round(s * ax * Math.sqrt(3)))], picture: false },
  cubes: { size: (s, _a, _b, ax) => [(4 * Math.max(1, Math.round((s * ax) / 2))) / ax, 6 * Math.max(1, Math.round((s * ax) / 2))], picture: false },
  isogrid: { size: (s, _a, _b, ax) => [2 * s, s * ax], picture: false },
  scales: { size: (s, _a, _b, ax) => [4 * s, 2 * s * ax], picture: false },
  diamonds: { size: (s, _a, _b, ax) => [2 * s, 2 * s * ax], picture: false },
  tartan: { size: (s, a, _b, ax) => [8 * a * s, 8 * a * s * ax], picture: false, seeded: true },
  voronoi: { size: (s, _a, _b, ax) => [s, s * ax], picture: true, seeded: true },
  circuit: { size: (s, _a, _b, ax) => [s, s * ax], picture: true, seeded: true },
  plasma: { size: () => [1, 1], picture: true, seeded: true },
  contours: { size: (s, _a, _b, ax) => [s, s * ax], picture: true, seeded: true },
  rings: { size: () => [1, 1], picture: true },
  sunburst: { size: () => [1, 1], picture: true },
  floor: { size: () => [1, 1], picture: true },
  stars: { size: (s, _a, _b, ax) => [s, s * ax], picture: true, seeded: true },
  layers: { size: (s, _a, _b, ax) => [s, s * ax], picture: true, seeded: true },
  // The triangle of order 4: 16 rows of squares, each row 32 squares across.
  fractal: { size: (s, _a, _b, ax) => [32 * s, 16 * s * ax], picture: false },
};

const GRIDS: [string, PatternGrid][] = [
  ["koala", pageGrid("koala", 160, 200)],
  ["hires", pageGrid("hires", 320, 200)],
];

const bytes = (t: { bits?: Uint8Array; vals?: Float64Array }) => Array.from(t.bits ?? new Uint8Array(t.vals!.buffer));

describe("all 26 generators at their defaults", () => {
  it("are listed once each, in the options' order, each with its texts and ranges", () => {
    expect(GENERATED_PATTERNS.map((g) => g.id)).toEqual(Object.keys(TILES));
    for (const g of GENERATED_PATTERNS) {
      expect([g.name, g.title, g.scale.title, g.tiles].every((t) => t.length > 0), g.id).toBe(true);
      for (const p of [g.a, g.b]) if (p) expect(p.min <= p.def && p.def <= p.max && p.label.length > 0, `${g.id} ${p.label}`).toBe(true);
      expect(g.scale.min <= g.scale.def && g.scale.def <= g.scale.max, g.id).toBe(true);
    }
  });

  describe.each(GRIDS)("on a %s grid", (_format, grid) => {
    it.each(GENERATED_PATTERNS.map((g) => [g.id, g] as const))("%s", (id, g) => {
      const setup = tileSetup(generatedStyle({ id }), grid, []);
      const { ctx, input } = setup;
      expect(ctx.cell).toEqual(grid.cell);
      const tile = g.make(input, ctx, false);
      // The same seed, scale and parameters: the same bytes.
      expect(bytes(g.make(input, ctx, false))).toEqual(bytes(tile));
      if (TILES[id]!.seeded) expect(bytes(g.make({ ...input, seed: input.seed + 1 }, ctx, false))).not.toEqual(bytes(tile));
      // The tile is its period made whole on the cells, and covers the picture where it is made for it.
      const [pw, ph] = TILES[id]!.size(input.s, input.a, input.b, ctx.ax);
      let w = lcm(pw, ctx.cell![0]);
      let h = lcm(ph, ctx.cell![1]);
      if (TILES[id]!.picture) {
        w *= Math.max(1, Math.ceil(ctx.pw / w));
        h *= Math.max(1, Math.ceil(ctx.ph / h));
        expect(w >= grid.pw && h >= grid.ph).toBe(true);
      }
      expect([tile.w, tile.h]).toEqual([w, h]);
      expect((tile.bits ?? tile.vals)!.length).toBe(w * h);
      // A repeating tile is whole periods of its pitch.
      const pitch = g.pitch?.(input.s, input.a, input.b, ctx.ax);
      if (!TILES[id]!.picture && pitch) {
        if (pitch[0] !== null) expect(tile.w % pitch[0], "across").toBe(0);
        if (pitch[1] !== null) expect(tile.h % pitch[1], "down").toBe(0);
      }
      // Something of both colours, and values between 0 and 1.
      const values = tile.bits ? [...tile.bits] : [...tile.vals!];
      expect(values.every((v) => v >= 0 && v <= 1)).toBe(true);
      expect(Math.min(...values) < Math.max(...values), "not flat").toBe(true);
    });
  });

  it.each(["rings", "sunburst", "floor"])("%s is made for the whole picture: a fill of part of it shows that part", (id) => {
    const grid = pageGrid("hires", 320, 200);
    const style = generatedStyle({ id });
    const env = { grid, shape: [1, 1] as const, paint: 1, other: 2 };
    const whole = fillPainter(style, env);
    // Painted again for a piece in the lower right, as a later fill would be.
    const part = fillPainter({ ...style }, env);
    let differs = 0;
    for (let y = 120; y < 200; y += 3) {
      for (let x = 200; x < 320; x += 3) {
        expect(part(x, y)).toBe(whole(x, y));
        // Nothing repeats inside the picture: the piece isn't the top left's pattern again.
        if (whole(x, y) !== whole(x - 200, y - 120)) differs++;
      }
    }
    expect(differs).toBeGreaterThan(20);
  });

  it("an unknown id paints the maze", () => {
    const grid = pageGrid("koala", 160, 200);
    expect(generatedPatternOf("no such pattern").id).toBe("maze");
    expect(tileSetup(generatedStyle({ id: "no such pattern" }), grid, []).key).toBe(tileSetup(generatedStyle({ id: "maze" }), grid, []).key);
    for (let y = 0; y < 40; y++) {
      for (let x = 0; x < 40; x++) {
        expect(generatedColor(generatedStyle({ id: "nope" }), grid, x, y, 1, 2)).toBe(generatedColor(generatedStyle(), grid, x, y, 1, 2));
      }
    }
  });
});
