import { describe, expect, it } from "vitest";
import {
  currentPlace,
  framingOf,
  movePlace,
  placesDiffer,
  scalePlace,
  snapBackMode,
  snapTargets,
  wheelFactor,
  type Framing,
  type Place,
} from "../../../src/canvas/placement";
import { renderJson } from "../../fixtures/records";

const afli: Framing = { screen: [320, 200], band: 24, place: [0.2, 0.1, 0.8, 0.9], fill: [0.075, 0, 1, 1], fit: [0.1, 0.05, 0.9, 0.95] };

describe("the framing a render gives", () => {
  it("takes the render's own rectangles, its place falling back to the framing mode's", () => {
    const pic = renderJson(296, 200, { frame: { screen: [320, 200], band: 24, place: null, fill: [0.075, 0, 1, 1], fit: [0.1, 0, 0.9, 1] } });
    expect(framingOf(pic)).toEqual({ screen: [320, 200], band: 24, place: [0.075, 0, 1, 1], fill: [0.075, 0, 1, 1], fit: [0.1, 0, 0.9, 1] });
    expect(framingOf(pic, "fit").place).toEqual([0.1, 0, 0.9, 1]);
    const placed = { ...pic, frame: { ...pic.frame, place: [0.2, 0, 0.6, 0.5] as [number, number, number, number] } };
    expect(framingOf(placed, "fit").place).toEqual([0.2, 0, 0.6, 0.5]);
  });

  it("without a framing reads where the crop puts the source", () => {
    const pic = { ...renderJson(100, 50, { crop: [-50, 0, 150, 100], src_size: [100, 100] }), frame: undefined as never };
    const f = framingOf(pic);
    expect(f.screen).toEqual([100, 50]);
    expect(f.band).toBe(0);
    expect(f.place).toEqual([0.25, 0, 0.75, 1]);
    expect(f.fill).toEqual(f.place);
    expect(f.fit).toEqual(f.place);
  });

  it("prefers the settings' free placement", () => {
    expect(currentPlace([0, 0, 0.5, 0.5], afli)).toEqual([0, 0, 0.5, 0.5]);
    expect(currentPlace(null, afli)).toEqual(afli.place);
  });
});

describe("snapping a moved placement", () => {
  const rules = {
    targets: snapTargets(afli),
    tolerance: [6 / 640, 6 / 400] as [number, number],
    grid: [1 / 320, 1 / 200] as [number, number],
  };

  it("lists the edges of the screen, the picture's middle, the fill and fit edges and, with a band, its edge and the half", () => {
    expect(snapTargets(afli).across).toEqual([0, 1, (24 + 148) / 320, 0.075, 0.1, 0.9, 0.5]);
    expect(snapTargets(afli).down).toEqual([0, 1, 0.5, 0.05, 0.95]);
    expect(snapTargets({ ...afli, band: 0, fill: [0, 0, 1, 1], fit: [0, 0, 1, 1] }).across).toEqual([0, 1, 0.5]);
  });

  it.each<[string, [number, number], Place]>([
    // The left edge lands 0.002 from the fill's left: it snaps there, the rectangle keeps its size.
    ["an edge near a target snaps onto it", [-0.123, 0], [0.075, 0.1, 0.675, 0.9]],
    // Nothing near across: the left edge goes to the nearest whole pixel.
    ["far from targets the left edge rounds to the pixel grid", [0.0507, 0], [0.25, 0.1, 0.85, 0.9]],
    // The right edge lands 0.004 short of 1, inside the tolerance of 6 / 640.
    ["the right edge snaps to the screen's edge", [0.196, 0], [0.4, 0.1, 1, 0.9]],
  ])("%s", (_, delta, expected) => {
    const { place } = movePlace(afli.place, delta, rules);
    place.forEach((v, i) => expect(v).toBeCloseTo(expected[i]!, 9));
  });

  it("of all edges near a target the closest pair wins", () => {
    // Left 0.0755 (0.0005 from the fill's 0.075), right 0.6755; middle 0.3755.
    const { place, snapped } = movePlace(afli.place, [-0.1245, 0], rules);
    expect(snapped.x).toBe(0.075);
    expect(place[0]).toBeCloseTo(0.075, 9);
  });

  it("with Alt follows the pointer exactly", () => {
    const { place, snapped } = movePlace(afli.place, [-0.1231, 0.0017], { ...rules, targets: null });
    expect(place[0]).toBeCloseTo(0.0769, 12);
    expect(place[1]).toBeCloseTo(0.1017, 12);
    expect(snapped).toEqual({ x: null, y: null });
  });
});

describe("scaling and settling a placement", () => {
  it("scales each coordinate about the anchor", () => {
    expect(scalePlace([0, 0, 1, 1], [0.5, 0.5], 2)).toEqual([-0.5, -0.5, 1.5, 1.5]);
    expect(scalePlace([0.2, 0.2, 0.6, 0.6], [0.2, 0.2], 0.5)).toEqual([0.2, 0.2, 0.4, 0.4]);
  });

  it("takes 1.0015 to the power of minus the delta, a line counting 33", () => {
    expect(wheelFactor(-100, false)).toBeCloseTo(Math.pow(1.0015, 100), 12);
    expect(wheelFactor(3, true)).toBeCloseTo(Math.pow(1.0015, -99), 12);
    expect(wheelFactor(0, false)).toBe(1);
  });

  it.each<[string, Place, "fill" | "fit" | null]>([
    ["within 0.49 pixels of the fill", [0.075 + 0.48 / 320, 0, 1, 1 - 0.48 / 200], "fill"],
    ["half a pixel off the fill", [0.075 + 0.5 / 320, 0, 1, 1], null],
    ["on the fit", [0.1, 0.05, 0.9, 0.95], "fit"],
    ["elsewhere", afli.place, null],
  ])("a placement %s falls back to %s", (_, place, mode) => {
    expect(snapBackMode(place, afli)).toBe(mode);
  });

  it("counts placements as different from a millionth of a pixel", () => {
    expect(placesDiffer([0, 0, 1, 1], [0, 0, 1, 1 + 0.5e-6 / 200], [320, 200])).toBe(false);
    expect(placesDiffer([0, 0, 1, 1], [0, 0, 1, 1 + 2e-6 / 200], [320, 200])).toBe(true);
  });
});
