import { describe, expect, it } from "vitest";
import { selectionOutline } from "../../../src/canvas/marked_edits";
import { drawSelection } from "../../../src/canvas/overlays";
import { recordingContext } from "./recording_context";

const at = (s: number) => ({ ox: 10, oy: 20, sw: s, sh: s, W: 4 * s, H: 3 * s });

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

  it.each([0, 3, 7, 9])("is drawn black under white dashes 4 on 4 at phase %i, on half pixels", (ants) => {
    const { g, named } = recordingContext();
    drawSelection(g, at(2.3), selectionOutline(Uint8Array.from([0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]), 4, 3), ants);
    expect(named("stroke").map((c) => [c.strokeStyle, c.lineWidth, c.dash, c.dashOffset])).toEqual([
      ["rgba(0,0,0,.85)", 1, [], 0],
      ["#fff", 1, [4, 4], -(ants % 8)],
    ]);
    // The pixel's left edge at 10 + 2.3 = 12.3 lands on 12.5, its top at 20.5.
    expect(named("moveTo")[0]!.args).toEqual([12.5, 20.5]);
    expect(named("lineTo")[0]!.args).toEqual([15.5, 20.5]);
  });

  it("draws nothing for an empty selection", () => {
    const { g, calls } = recordingContext();
    drawSelection(g, at(2), [], 0);
    expect(calls).toEqual([]);
  });
});
