import { describe, expect, it } from "vitest";
import { sourceBox } from "../../../src/canvas/source_view";

describe("the source view's box", () => {
  it("shows the source and the crop, centred with 32 pixels a side", () => {
    const box = sourceBox([400, 200], [0, 0, 400, 200], 0, [464, 464]);
    expect(box.k).toBe(1);
    expect(box.at).toEqual([32, 132]);
  });

  it("joins a crop that reaches past the source, clamped to −1 and 2 source sizes, and the band left of it", () => {
    const box = sourceBox([100, 100], [-500, 0, 100, 100], 0, [464, 264]);
    expect(box.crop).toEqual([-100, 0, 100, 100]);
    expect(box.k).toBe(2);
    const band = sourceBox([100, 100], [0, 0, 100, 100], 0.25, [264, 264]);
    expect(band.bandLeft).toBe(-25);
    expect(band.k).toBeCloseTo(200 / 125, 9);
    expect(sourceBox([100, 50], [null, null, null, null], 0, [164, 164]).crop).toEqual([0, 0, 100, 50]);
  });
});
