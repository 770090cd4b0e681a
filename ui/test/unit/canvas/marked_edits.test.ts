import { describe, expect, it } from "vitest";
import { markedEdits, selectionOutline } from "../../../src/canvas/marked_edits";

function layer(rows: string[]): Uint8Array {
  return Uint8Array.from(rows.join("").split("").map((c) => (c === "#" ? 3 : 255)));
}

describe("marked hand edits", () => {
  it("one pixel: one run and four edges, each facing away from it", () => {
    const { runs, edges } = markedEdits(layer(["...", ".#.", "..."]), 3, 3);
    expect(runs).toEqual([{ y: 1, x0: 1, x1: 2 }]);
    expect(edges).toEqual([
      { x0: 1, y0: 1, x1: 2, y1: 1, nx: 0, ny: -1 },
      { x0: 1, y0: 2, x1: 2, y1: 2, nx: 0, ny: 1 },
      { x0: 1, y0: 1, x1: 1, y1: 2, nx: -1, ny: 0 },
      { x0: 2, y0: 1, x1: 2, y1: 2, nx: 1, ny: 0 },
    ]);
  });

  it("merges along a line while the edited side stays, and splits where it changes", () => {
    // Two blocks meeting corner to corner share line 1 from x 0 to 4, edited below then above.
    const { runs, edges } = markedEdits(layer(["##..", "..##"]), 4, 2);
    expect(runs).toEqual([{ y: 0, x0: 0, x1: 2 }, { y: 1, x0: 2, x1: 4 }]);
    const line1 = edges.filter((e) => e.y0 === 1 && e.y1 === 1);
    expect(line1).toEqual([
      { x0: 0, y0: 1, x1: 2, y1: 1, nx: 0, ny: 1 },
      { x0: 2, y0: 1, x1: 4, y1: 1, nx: 0, ny: -1 },
    ]);
    // A full-width row's top edge is one segment.
    const wide = markedEdits(layer(["....", "####"]), 4, 2).edges.filter((e) => e.ny === -1);
    expect(wide).toEqual([{ x0: 0, y0: 1, x1: 4, y1: 1, nx: 0, ny: -1 }]);
  });

  it("edges at the picture's sides face outward too; an unedited layer has no marks", () => {
    const { edges } = markedEdits(layer(["#", "#"]), 1, 2);
    expect(edges).toContainEqual({ x0: 0, y0: 0, x1: 0, y1: 2, nx: -1, ny: 0 });
    expect(edges).toContainEqual({ x0: 1, y0: 0, x1: 1, y1: 2, nx: 1, ny: 0 });
    expect(markedEdits(layer(["..", ".."]), 2, 2)).toEqual({ runs: [], edges: [] });
  });
});

describe("the selection's outline", () => {
  it("runs every edge between selected and unselected pixels, merged along rows and columns", () => {
    // An L of three pixels in a 4 × 3 picture: (1,0), (1,1), (2,1).
    const mask = Uint8Array.from([0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0]);
    const edges = selectionOutline(mask, 4, 3).map(({ x0, y0, x1, y1 }) => [x0, y0, x1, y1]);
    expect(edges).toEqual([
      [1, 0, 2, 0],
      [2, 1, 3, 1],
      [1, 2, 3, 2],
      [1, 0, 1, 2],
      [2, 0, 2, 1],
      [3, 1, 3, 2],
    ]);
  });

  it("counts the picture's edge as unselected, and is worked out once per mask", () => {
    const all = new Uint8Array(12).fill(1);
    const edges = selectionOutline(all, 4, 3);
    expect(edges.map(({ x0, y0, x1, y1 }) => [x0, y0, x1, y1])).toEqual([[0, 0, 4, 0], [0, 3, 4, 3], [0, 0, 0, 3], [4, 0, 4, 3]]);
    expect(selectionOutline(all, 4, 3)).toBe(edges);
    expect(selectionOutline(new Uint8Array(5).fill(1), 4, 3)).toEqual([]);
  });
});
