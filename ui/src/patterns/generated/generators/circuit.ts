// A circuit board: traces from node to node, straight and at 45°, never crossing, ending in pads.

import { seededRandom } from "../hash";
import { wrapLine } from "../lines";
import { mod, tileSize, type GeneratedPattern } from "../pattern";

/** East, south-east, south, south-west, west, north-west, north, north-east. */
const STEPS: readonly (readonly [number, number])[] = [[1, 0], [1, 1], [0, 1], [-1, 1], [-1, 0], [-1, -1], [0, -1], [1, -1]];

export const circuit: GeneratedPattern = {
  id: "circuit",
  name: "Circuit board",
  title: "Traces running straight and at 45°, never crossing, ending in pads",
  scale: { min: 3, max: 16, def: 4, title: "The traces this many pixels apart" },
  a: { label: "Density", title: "How many traces", min: 10, max: 100, def: 70, unit: "%" },
  b: { label: "Length", title: "How far a trace runs at most, in steps", min: 2, max: 24, def: 10 },
  ramp: false,
  pitch: (s, _a, _b, ax) => [s, s * ax],
  tiles: "Made for the picture, wrapping round.",
  make({ s, a, b, seed }, ctx) {
    const ax = ctx.ax;
    const uh = s * ax;
    const [w, h] = tileSize(s, uh, true, ctx);
    const columns = w / s;
    const rows = h / uh;
    const count = columns * rows;
    const draw = seededRandom(seed, 11);
    const order = Array.from({ length: count }, (_, i) => i);
    for (let i = count - 1; i >= 1; i--) {
      const j = Math.floor(draw() * (i + 1));
      [order[i], order[j]] = [order[j]!, order[i]!];
    }
    const used = new Uint8Array(count);
    const crossed = new Uint8Array(count);
    const bits = new Uint8Array(w * h);
    const centre = (c: number, r: number): [number, number] => [c * s + Math.floor(s / 2), r * uh + Math.floor(uh / 2)];
    const pads: [number, number][] = [];
    const traces = Math.round((count * a) / 100 / 4);
    for (let t = 0; t < traces && t < count; t++) {
      const start = order[t]!;
      if (used[start]) continue;
      let direction = 2 * Math.floor(draw() * 4);
      const steps = 2 + Math.floor(draw() * (b - 1));
      // Nodes in unwrapped coordinates, so that segments across the tile's edge run the short way.
      const nodes: [number, number][] = [[start % columns, Math.floor(start / columns)]];
      const on = new Set([start]);
      const squares = new Set<number>();
      for (let step = 0; step < steps; step++) {
        if (direction % 2 === 1) {
          if (draw() < 0.6) direction = mod(direction + (draw() < 0.5 ? 1 : -1), 8);
        } else if (draw() < 0.18) direction = mod(direction + (draw() < 0.5 ? 1 : -1), 8);
        const [c, r] = nodes[nodes.length - 1]!;
        const [dc, dr] = STEPS[direction]!;
        const next = mod(r + dr, rows) * columns + mod(c + dc, columns);
        if (used[next] || on.has(next)) break;
        const square = mod(Math.min(r, r + dr), rows) * columns + mod(Math.min(c, c + dc), columns);
        if (direction % 2 === 1 && (crossed[square] || squares.has(square))) break;
        if (direction % 2 === 1) squares.add(square);
        nodes.push([c + dc, r + dr]);
        on.add(next);
      }
      if (nodes.length < 3) continue;
      for (const node of on) used[node] = 1;
      for (const square of squares) crossed[square] = 1;
      for (let i = 1; i < nodes.length; i++) wrapLine(bits, w, h, ...centre(...nodes[i - 1]!), ...centre(...nodes[i]!));
      pads.push(centre(...nodes[0]!), centre(...nodes[nodes.length - 1]!));
    }
    const E = uh * 0.5 - 0.5;
    const reach = Math.ceil(E);
    for (const [px, py] of pads) {
      for (let dy = -reach; dy <= reach; dy++) {
        for (let dx = -Math.ceil(E / ax); dx <= Math.ceil(E / ax); dx++) {
          const d = Math.hypot(dx * ax, dy);
          const i = mod(py + dy, h) * w + mod(px + dx, w);
          if (d <= 0.45 * E) bits[i] = 0;
          else if (d <= E) bits[i] = 1;
        }
      }
    }
    return { w, h, bits };
  },
};
