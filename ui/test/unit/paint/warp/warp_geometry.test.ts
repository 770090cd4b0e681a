import { describe, expect, it } from "vitest";
import { python } from "../../../fixtures/python";
import { extrude } from "../../../../src/paint/warp/extrude";
import { fillOutlines } from "../../../../src/paint/warp/fill";
import { boundsOf, type Outline, type Point, type WarpSpace } from "../../../../src/paint/warp/outline";
import { forwardMap, inverseMap, warpForward, type BendStep, type ExtrudeStep } from "../../../../src/paint/warp/steps";
import { traceMask } from "../../../../src/paint/warp/trace";

const space = (w: number, h: number, ux = 1, uy = 1): WarpSpace => ({ w, h, ux, uy });

function maskOf(w: number, h: number, rows: string[]): Uint8Array {
  const mask = new Uint8Array(w * h);
  rows.forEach((row, y) => [...row].forEach((c, x) => (mask[y * w + x] = c === "#" ? 1 : 0)));
  return mask;
}

function rowsOf(mask: Uint8Array, w: number): string[] {
  const out: string[] = [];
  for (let y = 0; y * w < mask.length; y++) out.push([...mask.subarray(y * w, y * w + w)].map((v) => (v ? "#" : ".")).join(""));
  return out;
}

describe("tracing a mask", () => {
  it("one pixel is a square of its 4 corners with pixel edges, a diamond through its sides' middles when smooth", () => {
    const mask = maskOf(3, 3, ["...", ".#.", "..."]);
    expect(traceMask(mask, space(3, 3), "pixel")).toEqual([[[1, 1], [2, 1], [2, 2], [1, 2]]]);
    expect(traceMask(mask, space(3, 3), "smooth")).toEqual([[[1.5, 1], [2, 1.5], [1.5, 2], [1, 1.5]]]);
  });

  it("runs clockwise, drops straight-on points, scales into warp space, and keeps a hole as its own loop", () => {
    const mask = maskOf(4, 3, ["###.", "#.#.", "###."]);
    const loops = traceMask(mask, space(4, 3, 2, 1), "pixel");
    expect(loops).toEqual([
      [[0, 0], [6, 0], [6, 3], [0, 3]],
      [[4, 1], [2, 1], [2, 2], [4, 2]],
    ]);
    // Filled again, the ring comes back as it was, hole and all.
    expect(rowsOf(fillOutlines(loops, space(4, 3, 2, 1)), 4)).toEqual(["###.", "#.#.", "###."]);
  });

  it("pixels touching only at a corner make two loops", () => {
    expect(traceMask(maskOf(2, 2, ["#.", ".#"]), space(2, 2), "pixel")).toHaveLength(2);
  });
});

describe("the non-zero fill", () => {
  it("equals Cairo's winding fill without antialiasing on holes and self-overlaps", () => {
    const w = 40;
    const h = 30;
    // Coordinates off the pixel centres' grid by odd fractions, so no edge runs through a centre.
    const shapes: Outline[][] = [
      // A square with a hole running the same way: both filled under the non-zero rule.
      [[[3.1, 2.2], [30.3, 2.7], [29.9, 25.3], [2.7, 24.9]], [[10.2, 8.3], [20.1, 8.2], [20.3, 18.2], [10.3, 18.1]]],
      // The same hole running the other way: a hole.
      [[[3.1, 2.2], [30.3, 2.7], [29.9, 25.3], [2.7, 24.9]], [[10.3, 18.1], [20.3, 18.2], [20.1, 8.2], [10.2, 8.3]]],
      // A star drawn in one stroke: its middle wound twice.
      [[[20.1, 1.3], [31.7, 27.2], [2.3, 10.1], [37.8, 10.3], [8.2, 27.4]]],
      // A bow tie, its two halves wound opposite ways, over a loop overlapping one of them.
      [[[1.2, 1.3], [30.3, 22.2], [30.1, 2.4], [1.4, 24.2]], [[20.3, 6.2], [38.1, 14.3], [21.2, 27.3]]],
    ];
    for (const shape of shapes) {
      const cairo = python<number[]>(
        `
import cairo, json, sys
shape = json.load(sys.stdin)
surface = cairo.ImageSurface(cairo.FORMAT_A8, ${w}, ${h})
g = cairo.Context(surface)
g.set_antialias(cairo.ANTIALIAS_NONE)
g.set_fill_rule(cairo.FILL_RULE_WINDING)
for outline in shape:
    g.move_to(*outline[0])
    for p in outline[1:]:
        g.line_to(*p)
    g.close_path()
g.fill()
surface.flush()
data = surface.get_data()
stride = surface.get_stride()
print(json.dumps([1 if data[y * stride + x] else 0 for y in range(${h}) for x in range(${w})]))
`,
        JSON.stringify(shape),
      );
      expect(rowsOf(fillOutlines(shape, space(w, h)), w)).toEqual(rowsOf(Uint8Array.from(cairo), w));
    }
  });
});

const box: Outline[] = [[[10, 20], [50, 20], [50, 30], [10, 30]]];

describe("the bending steps", () => {
  it("an Envelope of bend 0 or below 1e-4 and a Radial of amount 0 leave the outlines as they are", () => {
    const steps: BendStep[] = [
      { kind: "envelope", style: "arc", bend: 0, vertical: false },
      { kind: "envelope", style: "wave", bend: 0.00009, vertical: true },
      { kind: "radial", type: "spherize", center: [30, 25], radius: 30, amount: 0, wave: 4 },
      { kind: "radial", type: "twirl", center: [30, 25], radius: 30, amount: 0, wave: 4 },
    ];
    for (const step of steps) expect(warpForward(box, step)).toEqual(box);
  });

  it("a Ring of sweep 360 wraps a one-line box into a full ring, its top outside; beyond the sweep has no source", () => {
    const ring: BendStep = { kind: "ring", center: [100, 100], outer: 40, inner: 30, start: -270, sweep: 360, insideOut: false };
    const out = warpForward(box, ring);
    const s = space(200, 200);
    const mask = fillOutlines(out, s);
    // Every pixel centre between the circles is in, both circles' insides and outsides out.
    let wrong = 0;
    for (let y = 0; y < 200; y++) {
      for (let x = 0; x < 200; x++) {
        const r = Math.hypot(x + 0.5 - 100, y + 0.5 - 100);
        if (r > 30.5 && r < 39.5 && !mask[y * 200 + x]) wrong++;
        if ((r < 29.5 || r > 40.5) && mask[y * 200 + x]) wrong++;
      }
    }
    expect(wrong).toBe(0);
    // The box's top edge is on the outer circle, its left end at the bottom (90°, down on the screen).
    const map = forwardMap(ring, [10, 20, 50, 30])!;
    const [tx, ty] = map([30, 20]);
    expect([tx, ty].map((v) => Math.round(v * 1e9) / 1e9)).toEqual([100, 60]);
    const half: BendStep = { ...ring, sweep: 180 };
    const back = inverseMap(half, [10, 20, 50, 30]);
    expect(back([100, 135])).toEqual([10, 25]);
    expect(back([135, 100])).toBeNull();
  });

  const steps: [string, BendStep][] = [
    ["corners in perspective", { kind: "corners", quad: [[14, 18], [46, 22], [55, 33], [5, 31]] }],
    ["arc", { kind: "envelope", style: "arc", bend: 0.5, vertical: false }],
    ["arc the other way, down", { kind: "envelope", style: "arc", bend: -0.7, vertical: true }],
    ["arch", { kind: "envelope", style: "arch", bend: 0.4, vertical: false }],
    ["bulge", { kind: "envelope", style: "bulge", bend: 0.6, vertical: false }],
    ["bulge in", { kind: "envelope", style: "bulge", bend: -0.6, vertical: false }],
    ["flag", { kind: "envelope", style: "flag", bend: 0.3, vertical: false }],
    ["wave", { kind: "envelope", style: "wave", bend: -0.3, vertical: true }],
    ["rise", { kind: "envelope", style: "rise", bend: 0.8, vertical: false }],
    ["squeeze", { kind: "envelope", style: "squeeze", bend: 0.5, vertical: false }],
    ["spherize", { kind: "radial", type: "spherize", center: [30, 25], radius: 22, amount: 0.6, wave: 4 }],
    ["pinch", { kind: "radial", type: "spherize", center: [30, 25], radius: 22, amount: -0.8, wave: 4 }],
    ["twirl", { kind: "radial", type: "twirl", center: [30, 25], radius: 22, amount: 0.5, wave: 4 }],
    ["ripple", { kind: "radial", type: "ripple", center: [30, 25], radius: 22, amount: 0.6, wave: 6 }],
    ["ring", { kind: "ring", center: [30, 25], outer: 40, inner: 20, start: -270, sweep: 300, insideOut: false }],
    ["ring inside out", { kind: "ring", center: [30, 25], outer: 40, inner: 20, start: 10, sweep: 120, insideOut: true }],
  ];

  it.each(steps)("%s: forward then inverse brings sampled points back within 1e-6", (_name, step) => {
    const b = boundsOf(box)!;
    const forward = forwardMap(step, b)!;
    const inverse = inverseMap(step, b);
    for (let i = 1; i < 10; i++) {
      for (let j = 1; j < 6; j++) {
        const p: Point = [10 + i * 4 - 0.3, 20 + j * 1.7];
        const back = inverse(forward(p));
        expect(back).not.toBeNull();
        expect(Math.hypot(back![0] - p[0], back![1] - p[1])).toBeLessThan(1e-6);
      }
    }
  });
});

describe("the extrusion", () => {
  const s = space(30, 30);
  const square: Outline[] = [[[10, 10], [20, 10], [20, 20], [10, 20]]];
  const extrusion = (step: Partial<ExtrudeStep>): ExtrudeStep => ({
    kind: "extrude", mode: "parallel", offset: [4, 4], point: [15, 15], depth: 0.25, light: 315, tones: 3, ...step,
  });

  it("a zero offset or a zero depth has no sides: the whole is the face", () => {
    for (const step of [extrusion({ offset: [0, 0] }), extrusion({ mode: "point", depth: 0 })]) {
      const parts = extrude(square, step, s);
      expect(parts.sides.some((v) => v)).toBe(false);
      expect([...parts.whole]).toEqual([...fillOutlines(square, s)]);
    }
  });

  it("sweeps the sides away from the light into light, middle and dark parts", () => {
    // Light from above left; the sides go down and right: the right side faces away, so it is dark.
    const parts = extrude(square, extrusion({ light: 225, offset: [4, 0] }), s);
    expect(rowsOf(parts.dark, 30).slice(10, 20).every((row) => row === `${".".repeat(20)}####${".".repeat(6)}`)).toBe(true);
    expect(parts.light.some((v) => v)).toBe(false);
    const two = extrude(square, extrusion({ light: 0, tones: 2, offset: [0, 4] }), s);
    // Lit from the right, the bottom side's normal is across the light: with two tones, light.
    expect(rowsOf(two.light, 30).slice(20, 24).every((row) => row === `${".".repeat(10)}##########${".".repeat(10)}`)).toBe(true);
    expect([two.whole.reduce((a, v) => a + v, 0)]).toEqual([140]);
  });

  it("a side pixel under two quads takes the tone of the one nearer the face", () => {
    // A bar, and below it a piece whose bottom edge slants: swept straight down, the bar's bottom side
    // (its normal across the light from the right: light with two tones) runs behind the piece, whose
    // slanting bottom side faces a little away from the light (dark).
    const bar: Outline = [[10, 10], [20, 10], [20, 14], [10, 14]];
    const piece: Outline = [[12, 16], [18, 16], [18, 20], [12, 18]];
    const at = (x: number, y: number) => y * 30 + x;
    for (const shape of [[bar, piece], [piece, bar]]) {
      const parts = extrude(shape, extrusion({ offset: [0, 8], light: 0, tones: 2 }), s);
      expect(parts.light[at(15, 15)]).toBe(1);
      // (15.5, 21.5) lies 0.94 of the way back behind the bar and 0.29 behind the piece.
      expect([parts.light[at(15, 21)], parts.dark[at(15, 21)]]).toEqual([0, 1]);
      expect(parts.dark[at(15, 24)]).toBe(1);
    }
  });
});
