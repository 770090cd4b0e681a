import { describe, expect, it } from "vitest";
import { renderJson } from "../../fixtures/records";
import { createFloatingPanels, setBox, togglePanel } from "../../../src/preview/floating";
import { layout, rowSteps, snapRows, tubeFit } from "../../../src/preview/layout";
import { createPreviewSettings, PREVIEW_KEY, previewLook, readPreview } from "../../../src/preview/preview_settings";
import { shownIn, type Sizing } from "../../../src/preview/room";
import { displayPixels } from "../../../src/preview/stage";

const pic = renderJson(160, 200, { px: [2, 1] });

describe("the preview's sizes", () => {
  it.each([
    [1.5, [2, 3, 5, 6], ["1.3×", "2×", "3.3×", "4×"]],
    [1, [1, 2, 3, 4], ["1×", "2×", "3×", "4×"]],
    [2, [2, 4, 6, 8], ["1×", "2×", "3×", "4×"]],
  ])("row steps at ratio %f", (ratio, rows, labels) => {
    expect(rowSteps(ratio).map((s) => s.rows)).toEqual(rows);
    expect(rowSteps(ratio).map((s) => s.label)).toEqual(labels);
  });

  it.each([
    [2, 2],
    [5, 5],
    [3, 3],
  ])("a PAL shape at %i rows takes %i device columns a hires pixel", (rows, cols) => {
    const l = layout({ pic, shape: 0.9365, rows, border: false, ratio: 1, round: true });
    expect(l.cols).toBe(cols);
    expect(l.backW).toBe(320 * cols);
    expect(l.backH).toBe(200 * rows);
  });

  it("snaps a stored scale to the nearest step, Fit staying Fit", () => {
    const steps = rowSteps(1.5);
    expect(snapRows(0, steps)).toBe(0);
    expect(snapRows(4, steps)).toBe(3);
    expect(snapRows(16, steps)).toBe(6);
  });

  it("shows the largest scale that fits while the stored one doesn't, and the stored one again once it does", () => {
    const sizing: Sizing = { pic, shape: 1, border: false, ratio: 1, mode: "sharp" };
    const small = shownIn(sizing, { w: 700, h: 450 }, 3, () => 1);
    expect(small.rows).toBe(2);
    expect(shownIn(sizing, { w: 1000, h: 700 }, 3, () => 1).rows).toBe(3);
    expect(shownIn(sizing, { w: 1000, h: 700 }, 0, () => 1).rows).toBe(1);
  });

  it("fits the television at 4:3, not below the least height", () => {
    expect(tubeFit({ w: 800, h: 900 })).toEqual({ w: 800, h: 600 });
    expect(tubeFit({ w: 800, h: 900 }, 100, (s) => s.h <= 300)).toEqual({ w: 400, h: 300 });
    expect(tubeFit({ w: 800, h: 900 }, 500, () => false).h).toBe(500);
  });
});

describe("the modern screen", () => {
  const grey = new Uint8ClampedArray([200, 200, 200, 255, 100, 100, 100, 255]);
  const rowsOf = (rows: number, scan: number) => {
    const out = displayPixels(grey, 2, 1, 4, rows, scan, 0);
    return Array.from({ length: rows }, (_, r) => out[r * 16]);
  };

  it("darkens the last rows of each line: the third at 3 rows, none at 1", () => {
    expect(rowsOf(3, 0.5)).toEqual([200, 200, 100]);
    expect(rowsOf(4, 0.5)).toEqual([200, 200, 100, 100]);
    expect(rowsOf(1, 0.5)).toEqual([200]);
  });

  it("box-filters a line to its width, and softens it along the line", () => {
    const out = displayPixels(grey, 2, 1, 3, 1, 0, 0);
    expect([out[0], out[4], out[8]]).toEqual([200, 150, 100]);
    const soft = displayPixels(grey, 2, 1, 2, 1, 0, 1);
    expect([soft[0], soft[4]]).toEqual([175, 125]);
  });
});

describe("the preview's settings", () => {
  it("reads an old record without its scales and writes it back as version 2", () => {
    const items = new Map([[PREVIEW_KEY, JSON.stringify({ scale: 4, mode: "pixels", open: true })]]);
    const storage = { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
    const s = createPreviewSettings(storage);
    expect(s.get()).toMatchObject({ scale: 0, mode: "sharp", open: true });
    expect(JSON.parse(items.get(PREVIEW_KEY)!)).toMatchObject({ v: 2, scale: 0, winScale: 0, open: true });
    expect(readPreview({ v: 2, scale: 4, scan: 7 }).fields).toMatchObject({ scale: 4, scan: 1 });
  });

  it("names the look within 0.005", () => {
    expect(previewLook({ scan: 0.334, soft: 0.496 })?.id).toBe("vice");
    expect(previewLook({ scan: 0.3, soft: 0.5 })).toBeNull();
  });
});

describe("the floating panels", () => {
  it("brings an open panel forward when the panel in front overlaps it, and closes it otherwise", () => {
    const panels = createFloatingPanels();
    let open = true;
    setBox(panels, "preview", { left: 100, top: 10, w: 300, h: 300 });
    setBox(panels, "ramps", { left: 10, top: 10, w: 200, h: 200 });
    panels.set({ front: "ramps" });
    togglePanel(panels, "preview", open, (o) => (open = o));
    expect([open, panels.get().front]).toEqual([true, "preview"]);
    togglePanel(panels, "preview", open, (o) => (open = o));
    expect(open).toBe(false);
    togglePanel(panels, "preview", open, (o) => (open = o));
    expect([open, panels.get().front]).toEqual([true, "preview"]);
  });
});
