import { describe, expect, it } from "vitest";
import { fitViewOf, halfBandTaps, headroomGain, signalLengthError, transmissionOf } from "../../../src/crt/tube_math";

describe("the tube's numbers", () => {
  it("half-band taps", () => {
    const taps = halfBandTaps();
    [0.61888, -0.16601, 0.05976, -0.01263].forEach((want, i) => expect(taps[i]).toBeCloseTo(want, 5));
    expect(2 * taps.reduce((a, b) => a + b, 0)).toBeCloseTo(1, 12);
  });

  it.each([
    [0.55, 0.9452],
    [0.2, 0.386],
    [1, 1],
    [1.5, 1],
  ])("the headroom gain at beam %f is %f", (beam, gain) => {
    expect(headroomGain(beam)).toBeCloseTo(gain, 4);
  });

  it.each([
    ["none", 1, 1],
    ["aperture", 0, 1],
    ["aperture", 1, 1 / 3],
    ["slot", 1, 0.82 / 3],
    ["shadow", 0.5, 0.5 + 0.5 * (0.8 / 3)],
    ["aperture", 7, 1 / 3],
  ] as const)("the %s mask at strength %f lets %f through", (mask, strength, want) => {
    expect(transmissionOf(mask, strength)).toBeCloseTo(want, 12);
  });

  it("the fit view leaves the overscan out at each edge", () => {
    expect(fitViewOf({ screenW: 410, screenH: 288 }, 0.1)).toEqual({ x: 41, y: 28.8, w: 328, h: 230.4 });
  });

  it("a signal must be whole RGB frames", () => {
    expect(signalLengthError(1845 * 288 * 6, 1845, 288)).toBeNull();
    expect(signalLengthError(10, 2, 2)).toBe("signal: 10 values isn't a whole number of 2 x 2 RGB frames");
    expect(signalLengthError(0, 2, 2)).toBe("signal: 0 values isn't a whole number of 2 x 2 RGB frames");
  });
});
