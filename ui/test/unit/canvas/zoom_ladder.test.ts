import { describe, expect, it } from "vitest";
import { stepZoom as nextZoom, zoomSteps, zoomText } from "../../../src/canvas/geometry";

describe("zoom steps", () => {
  it("are whole device pixels at a ratio of 1.25", () => {
    expect(zoomSteps(1.25)).toEqual([0.8, 1.6, 2.4, 3.2, 4, 4.8, 6.4, 8, 9.6, 12.8, 16, 19.2, 25.6, 32, 38.4, 51.2, 64]);
    expect(zoomSteps(2)).toEqual([1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64]);
    expect([nextZoom(3, 1, 1), nextZoom(3, -1, 1), nextZoom(64, 1, 1), nextZoom(0.25, -1, 1), nextZoom(1, -1, 1)]).toEqual([4, 2, 64, 0.25, 0.5]);
    expect([zoomText(2), zoomText(1.6), zoomText(0.5)]).toEqual(["2×", "1.6×", "50%"]);
  });
});
