import { describe, expect, it } from "vitest";
import { buildEdgeMap, nodeAt, shownLabs, snapNode, snapRadius, sourceLabs } from "../../../../src/tools/magnetic/edge_map";
import { growWire, wirePath } from "../../../../src/tools/magnetic/live_wire";
import { COLODORE as PALETTE } from "../../../fixtures/colodore";
import { python } from "../../../fixtures/python";

/** CIELAB of an sRGB colour as the formula has it, written out independently. */
function lab([r, g, b]: readonly number[]): number[] {
  const lin = (c: number) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  const [R, G, B] = [lin(r!), lin(g!), lin(b!)];
  const X = (0.4124 * R + 0.3576 * G + 0.1805 * B) / 0.9505;
  const Y = 0.2126 * R + 0.7152 * G + 0.0722 * B;
  const Z = (0.0193 * R + 0.1192 * G + 0.9505 * B) / 1.089;
  const f = (t: number) => (t > 0.008856 ? Math.cbrt(t) : 7.787 * t + 16 / 116);
  return [116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))];
}

const cie76 = (p: number, q: number) => Math.hypot(...lab(PALETTE[p]!).map((v, k) => v - lab(PALETTE[q]!)[k]!));

/** A picture drawn from rows of hex digits. */
function indices(rows: string[]): { w: number; h: number; shown: Uint8Array } {
  const w = rows[0]!.length;
  const shown = Uint8Array.from(rows.join(""), (c) => parseInt(c, 16));
  return { w, h: rows.length, shown };
}

describe("the edge map", () => {
  const pic = indices(["0016", "0b16", "ccc1"]);
  const map = buildEdgeMap(pic.w, pic.h, shownLabs(pic.shown, PALETTE), [2, 1]);

  it("gives each step the CIE76 distance over 35 (at most 1), none on the border, and its shaped cost", () => {
    const W = pic.w + 1;
    for (let j = 0; j <= pic.h; j++) {
      for (let i = 0; i < pic.w; i++) {
        const g = j === 0 || j === pic.h ? 0 : Math.min(1, cie76(pic.shown[(j - 1) * pic.w + i]!, pic.shown[j * pic.w + i]!) / 35);
        expect(map.hStrength[j * pic.w + i]).toBeCloseTo(g, 12);
        // Across, a step of a wide pixel is two units long.
        expect(map.hCost[j * pic.w + i]).toBeCloseTo(((1 - g) ** 2 + 0.02) * 2, 12);
      }
    }
    for (let j = 0; j < pic.h; j++) {
      for (let i = 0; i <= pic.w; i++) {
        const g = i === 0 || i === pic.w ? 0 : Math.min(1, cie76(pic.shown[j * pic.w + i - 1]!, pic.shown[j * pic.w + i]!) / 35);
        expect(map.vStrength[j * W + i]).toBeCloseTo(g, 12);
        expect(map.vCost[j * W + i]).toBeCloseTo((1 - g) ** 2 + 0.02, 12);
      }
    }
    // Black beside white is a full edge; two pixels of one colour none.
    expect(map.vStrength[2]).toBe(1);
    expect(map.vStrength[1]).toBe(0);
    // A corner is as strong as the strongest step meeting it.
    expect(map.node[1 * W + 2]).toBe(Math.max(map.hStrength[1 * pic.w + 1]!, map.hStrength[1 * pic.w + 2]!, map.vStrength[2]!, map.vStrength[W + 2]!));
  });

  it("takes the framed source's colours where nothing is edited", () => {
    const layer = Uint8Array.of(255, 3, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255);
    const rgba = new Uint8Array(4 * 12).fill(255);
    const labs = sourceLabs(shownLabs(pic.shown, PALETTE), layer, rgba, (v) => v !== 255);
    expect(Array.from(labs.subarray(0, 3)).map((v) => Math.round(v))).toEqual([100, 0, 0]);
    expect(Array.from(labs.subarray(3, 6))).toEqual(Array.from(shownLabs(pic.shown, PALETTE).subarray(3, 6)));
  });

  it("snaps to the strongest corner near the point, else to the rounded one", () => {
    // A white column in black: corners on its edges are strong.
    const flat = indices(["0000", "0000"]);
    const plain = buildEdgeMap(4, 2, shownLabs(flat.shown, PALETTE), [1, 1]);
    expect(nodeAt(plain, snapNode(plain, 1.4, 0.6, 2))).toEqual([1, 1]);
    const edged = indices(["0010", "0010"]);
    const edges = buildEdgeMap(4, 2, shownLabs(edged.shown, PALETTE), [1, 1]);
    expect(nodeAt(edges, snapNode(edges, 1.4, 0.6, 2))).toEqual([2, 1]);
    // Out of reach, the edge doesn't pull.
    expect(nodeAt(edges, snapNode(edges, 0.2, 0.6, 1.5))).toEqual([0, 1]);
    expect(snapRadius(2, [2, 1])).toBe(5);
    expect(snapRadius(40, [1, 1])).toBe(1.5);
  });
});

describe("the live wire", () => {
  it("finds the cheapest paths networkx's Dijkstra finds on the same corners and step costs", () => {
    const [w, h] = [13, 9];
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    const shown = Uint8Array.from({ length: w * h }, () => Math.floor(random() * 16));
    const map = buildEdgeMap(w, h, shownLabs(shown, PALETTE), [2, 1]);
    const W = w + 1;
    const edges: [number, number, number][] = [];
    for (let j = 0; j <= h; j++) for (let i = 0; i < w; i++) edges.push([j * W + i, j * W + i + 1, map.hCost[j * w + i]!]);
    for (let j = 0; j < h; j++) for (let i = 0; i <= w; i++) edges.push([j * W + i, (j + 1) * W + i, map.vCost[j * W + i]!]);
    const root = 3 * W + 5;
    const wire = growWire(map, root);
    const lengths = python<Record<string, number>>(
      [
        "import json, sys, networkx as nx",
        "data = json.load(sys.stdin)",
        "g = nx.Graph()",
        "g.add_weighted_edges_from(data['edges'])",
        "print(json.dumps(nx.single_source_dijkstra_path_length(g, data['root'])))",
      ].join("\n"),
      JSON.stringify({ edges, root }),
    );
    expect(Object.keys(lengths)).toHaveLength(W * (h + 1));
    for (const [node, length] of Object.entries(lengths)) expect(wire.cost[Number(node)]).toBeCloseTo(length, 9);
    // Each path's steps add up to its cost.
    const target = 9 * W + 12;
    const path = wirePath(wire, target);
    let sum = 0;
    for (let k = 1; k < path.length; k++) {
      const [a, b] = [Math.min(path[k - 1]!, path[k]!), Math.max(path[k - 1]!, path[k]!)];
      sum += edges.find(([p, q]) => p === a && q === b)![2];
    }
    expect(sum).toBeCloseTo(lengths[String(target)]!, 9);
  });

  it("never enters a blocked corner, and gives no path to a corner out of reach", () => {
    const map = buildEdgeMap(3, 3, shownLabs(new Uint8Array(9), PALETTE), [1, 1]);
    // Corners (0,1), (1,1), (1,0) wall off corner (0,0).
    const blocked = new Uint8Array(16);
    for (const n of [4, 5, 1]) blocked[n] = 1;
    const wire = growWire(map, 15, blocked);
    expect(wirePath(wire, 0)).toEqual([]);
    expect(wirePath(wire, 15)).toEqual([15]);
    const path = wirePath(wire, 2);
    expect(path.some((n) => blocked[n])).toBe(false);
    expect(path[0]).toBe(15);
  });
});
