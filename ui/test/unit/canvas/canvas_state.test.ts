import { describe, expect, it } from "vitest";
import { createCanvasState } from "../../../src/canvas/canvas_state";

describe("the canvas state", () => {
  it("stores a preview only when it holds pixels, raises the version and redraws each time", () => {
    const state = createCanvasState(() => 0);
    let redraws = 0;
    state.redraw = () => void redraws++;
    state.setPreview(new Map([[3, 1]]), true);
    expect([state.preview?.size, state.sketch, state.version, redraws]).toEqual([1, true, 1, 1]);
    state.setPreview(new Map());
    expect([state.preview, state.sketch, state.version, redraws]).toEqual([null, true, 2, 2]);
  });
});
