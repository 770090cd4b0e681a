import { describe, expect, it } from "vitest";
import { createStore } from "../../../src/client/store";
import { initialInterfaceState } from "../../../src/client/interface_store";
import type { Settings } from "../../../src/engine/settings";
import { settings } from "../../fixtures/records";
import {
  actualPixels,
  actualPixelsTitle,
  actualPixelsZoom,
  aspectFactor,
  fitView,
  geometry,
  setPixelAspect,
  pixelAt,
  snap,
  stepZoom,
  WheelSteps,
  zoomAt,
  zoomLadder,
  zoomStep,
  zoomSteps,
  zoomText,
} from "../../../src/canvas/geometry";

const PLAIN = [1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64];

function close(actual: number[], expected: number[]): void {
  expect(actual).toHaveLength(expected.length);
  actual.forEach((v, i) => expect(v).toBeCloseTo(expected[i]!, 9));
}

describe("zoom steps by device pixel ratio", () => {
  it.each([
    [1, PLAIN],
    [2, PLAIN],
    [3, PLAIN],
    [1.005, PLAIN],
    [1.25, [0.8, 1.6, 2.4, 3.2, 4, 4.8, 6.4, 8, 9.6, 12.8, 16, 19.2, 25.6, 32, 38.4, 51.2, 64]],
    [1.5, [2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64, 80, 96].map((c) => c / 1.5)],
    [0.5, [2, 4, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64]],
    [2.5, [2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 128].map((c) => c / 2.5)],
  ] as [number, number[]][])("ratio %s", (ratio, expected) => {
    close(zoomSteps(ratio), expected);
  });

  it("every step at a fractional ratio is a whole number of device pixels", () => {
    for (const r of [1.25, 1.5, 1.75, 2.25]) {
      for (const s of zoomSteps(r)) expect(Math.abs(s * r - Math.round(s * r))).toBeLessThan(1e-9);
    }
  });

  it("the ladder puts a quarter and a half below the steps above one half", () => {
    close(zoomLadder(1), [0.25, 0.5, ...PLAIN]);
    close(zoomLadder(0.5), [0.25, 0.5, 2, 4, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64]);
  });

  it.each([
    [3, 1, 4],
    [3, -1, 2],
    [3.0001, 1, 4],
    [2.9999, -1, 2],
    [5, 1, 6],
    [5, -1, 4],
    [64, 1, 64],
    [100, 1, 64],
    [0.25, -1, 0.25],
    [0.1, -1, 0.25],
    [1, -1, 0.5],
  ] as const)("from %s a step %s gives %s", (zoom, dir, next) => {
    expect(stepZoom(zoom, dir, 1)).toBe(next);
  });

  it.each([
    [1, 2, "Actual pixels (2×)"],
    // 1.6 and 2.4 lie equally far from 2: the smaller wins.
    [1.25, 1.6, "Actual pixels (1.6×)"],
    [1.5, 2, "Actual pixels (2×)"],
    [0.5, 2, "Actual pixels (2×)"],
  ])("actual pixels at ratio %s", (ratio, zoom, title) => {
    expect(actualPixelsZoom(ratio)).toBeCloseTo(zoom, 9);
    expect(actualPixelsTitle(ratio)).toBe(title);
  });

  it.each([
    [2, "2×"],
    [1.6, "1.6×"],
    [12.8, "12.8×"],
    [1, "1×"],
    [0.5, "50%"],
    [0.25, "25%"],
  ])("zoom %s reads %s", (zoom, text) => {
    expect(zoomText(zoom)).toBe(text);
  });
});

describe("snapping and geometry", () => {
  it.each([
    [2, 2],
    [2.009, 2],
    [2.011, 2.011],
    [1.873, 1.873],
    [0.999, 1],
    [10.1, 10.1],
    [1.004, 1],
    [0.5, 0.5],
    [100.4, 100],
    [100.6, 101],
    [100.5, 101],
    [30.2, 30.2],
  ])("snap(%s) = %s", (v, s) => {
    expect(snap(v)).toBe(s);
  });

  it.each([
    ["square", 1],
    ["pal", 0.9365],
    ["ntsc", 0.75],
    ["toString", 1],
    [undefined, 1],
  ] as const)("aspect %s narrows by %s", (aspect, k) => {
    expect(aspectFactor(aspect)).toBe(k);
  });

  it("a multicolour PAL pixel is 2 × 0.9365 as wide as high", () => {
    const g = geometry({ w: 160, h: 200, px: [2, 1], aspect: 0.9365, zoom: 3, pan: [0, 0], cw: 1000, ch: 700, rx: 1, ry: 1 });
    expect(g.device.dx).toBeCloseTo(2 * 0.9365 * 3, 9);
    expect(g.device.dy).toBe(3);
    expect(g.css.sw / g.css.sh).toBeCloseTo(2 * 0.9365, 9);
    // Centred on whole device pixels.
    expect(g.device.ox).toBe(Math.round(500 - (160 * 2 * 0.9365 * 3) / 2));
    expect(g.device.oy).toBe(50);
  });

  it("a device size within half a percent of a whole number is drawn as that number", () => {
    // 2 × 0.9365 × 8 = 14.984: 0.1% short of 15.
    const g = geometry({ w: 10, h: 10, px: [2, 1], aspect: 0.9365, zoom: 8, pan: [0, 0], cw: 400, ch: 400, rx: 1, ry: 1 });
    expect(g.device.dx).toBe(15);
    expect(g.css.W).toBe(150);
  });

  it("geometry at a device ratio gives CSS sizes and the pixel under a point", () => {
    const g = geometry({ w: 40, h: 20, px: [1, 1], aspect: 1, zoom: 2.4, pan: [10, -4], cw: 300, ch: 200, rx: 1.25, ry: 1.25 });
    expect(g.device).toEqual({ ox: Math.round(160 * 1.25 - 60), oy: Math.round(96 * 1.25 - 30), dx: 3, dy: 3 });
    expect(g.css.sw).toBeCloseTo(2.4, 9);
    expect(g.css.ox).toBe(g.device.ox / 1.25);
    const at = pixelAt(g.css, g.css.ox + 2.4 * 5 + 1, g.css.oy + 2.4 * 19 + 2.3);
    expect([at.x, at.y]).toEqual([5, 19]);
    expect(pixelAt(g.css, g.css.ox - 0.1, g.css.oy).x).toBe(-1);
  });
});

describe("fit", () => {
  const base = { w: 160, h: 200, px: [2, 1] as [number, number], aspect: 1, area: [0, 0, 160, 200] as [number, number, number, number] };

  it.each([
    // (cw, ch, ratio) -> zoom
    [968, 608, 1, 3],
    [808, 608, 1, 2],
    [700, 608, 1, 2],
    [1000, 608, 1.25, 2.4],
    [648, 608, 1.25, 1.6],
    [330, 210, 1, 1],
    [200, 120, 1, 0.5],
    [100, 60, 1, 0.25],
    [20, 20, 1, 0.25],
    [200, 120, 2, 0.5],
  ])("%s × %s at ratio %s fits at %s", (cw, ch, ratio, zoom) => {
    expect(fitView({ ...base, cw, ch, ratio }).zoom).toBeCloseTo(zoom, 9);
  });

  it("centres the area: the border rectangle, or the band left of the picture", () => {
    const bordered = fitView({ ...base, aspect: 1, cw: 1000, ch: 800, ratio: 1, area: [-32, -35, 176, 237] });
    expect(bordered.zoom).toBe(2);
    expect(bordered.pan).toEqual([(80 - 72) * 2 * 2, (100 - 101) * 2]);
    const band = fitView({ w: 296, h: 200, px: [1, 1], aspect: 1, cw: 1000, ch: 800, ratio: 1, area: [-24, 0, 296, 200] });
    expect(band.pan).toEqual([(148 - 136) * band.zoom, 0]);
  });
});

describe("the wheel", () => {
  it("a delta of 120 steps once; three of 20 within 250 ms step once; deltas 300 ms apart never add up", () => {
    const a = new WheelSteps();
    expect(a.add(-120, false, 0)).toBe(1);
    expect(a.add(120, false, 10)).toBe(-1);
    const b = new WheelSteps();
    expect([b.add(20, false, 0), b.add(20, false, 100), b.add(20, false, 200)]).toEqual([0, 0, -1]);
    const c = new WheelSteps();
    expect([c.add(40, false, 0), c.add(40, false, 300), c.add(40, false, 600)]).toEqual([0, 0, 0]);
  });

  it("line deltas count 33 each", () => {
    const w = new WheelSteps();
    expect(w.add(1, true, 0)).toBe(0);
    expect(w.add(1, true, 10)).toBe(-1);
    expect(w.add(-3, true, 20)).toBe(1);
  });

  it("a wheel step keeps the point under the pointer; a zoom step keeps the centre", () => {
    const store = createStore({ ...initialInterfaceState(), zoom: 3, pan: [10, 20] as [number, number] });
    zoomAt(store, 1, 1, [100, 50]);
    expect(store.get()).toMatchObject({ zoom: 4, fit: false });
    // The canvas point 100, 50 from the centre stays over the same picture point.
    expect(store.get().pan).toEqual([100 - (100 - 10) * (4 / 3), 50 - (50 - 20) * (4 / 3)]);
    const centred = createStore({ ...initialInterfaceState(), zoom: 4, pan: [12, -8] as [number, number] });
    zoomStep(centred, -1, 1);
    expect(centred.get()).toMatchObject({ zoom: 3, pan: [9, -6], fit: false });
    actualPixels(centred, 1);
    expect(centred.get()).toMatchObject({ zoom: 2, pan: [0, 0], fit: false });
  });
});

describe("the pixel aspect actions", () => {
  it.each([
    ["square", "Pixel aspect: square"],
    ["pal", "Pixel aspect: PAL"],
    ["ntsc", "Pixel aspect: NTSC"],
  ] as const)("%s is one settings edit labelled %s", (aspect, label) => {
    const edits: [Settings, string][] = [];
    setPixelAspect({
      updateSettings: (edit, l) => {
        const s = settings();
        edit(s);
        edits.push([s, l]);
      },
    }, aspect);
    expect(edits.map(([s, l]) => [s.frame.aspect, l])).toEqual([[aspect, label]]);
  });
});
