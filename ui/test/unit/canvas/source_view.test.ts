import { describe, expect, it } from "vitest";
import { drawSourceView, screenOnCanvas, SourceBoxKeeper, sourceBox } from "../../../src/canvas/source_view";
import { renderJson } from "../../fixtures/records";
import { recordingContext } from "./recording_context";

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

describe("drawing the source view", () => {
  const image = {} as CanvasImageSource;

  it("without a source says so in the middle", () => {
    const { g, named } = recordingContext();
    drawSourceView(g, renderJson(40, 20), null, null, [400, 300]);
    expect(named("fillText").map((c) => [c.args, c.fillStyle])).toEqual([[["No source picture: this is a blank picture.", 200, 150], "#888"]]);
    expect(named("drawImage")).toEqual([]);
  });

  it("draws the source, dims outside the crop, outlines the crop and hatches the band left of it", () => {
    const { g, named } = recordingContext();
    const pic = renderJson(40, 20, { crop: [10, 0, 50, 20], frame: { screen: [48, 20], band: 8, place: null, fill: [0, 0, 1, 1], fit: [0, 0, 1, 1] } });
    drawSourceView(g, pic, image, [60, 20], [124, 164]);
    // The box runs from the band's left edge, 10 − 40 × 8 / 40 = 2, which lies inside the source: 60 wide.
    expect(named("drawImage")[0]!.args).toEqual([image, 32, 72, 60, 20]);
    expect(named("fill")[0]!.fillStyle).toBe("rgba(0,0,0,.55)");
    const crop = named("strokeRect").find((c) => c.strokeStyle === "#7c8cff")!;
    expect([crop.args, crop.lineWidth]).toEqual([[42, 72, 40, 20], 2]);
    const dashed = named("strokeRect").find((c) => c.dash.join() === "4,3")!;
    expect(dashed.args).toEqual([34, 72, 48, 20]);
    expect(named("fillRect").some((c) => c.fillStyle === "rgba(20,20,24,.72)")).toBe(true);
  });
});

describe("keeping the source view's box", () => {
  const size: [number, number] = [100, 100];
  const canvas: [number, number] = [264, 264];

  it("holds the box while asked to, even when the crop has left it", () => {
    const keeper = new SourceBoxKeeper();
    const first = keeper.layout(size, [0, 0, 100, 100], 0, canvas, false);
    expect(first.k).toBe(2);
    const held = keeper.layout(size, [-60, 0, 40, 100], 0, canvas, true);
    expect([held.k, held.at]).toEqual([first.k, first.at]);
    expect(held.crop).toEqual([-60, 0, 40, 100]);
    const let_go = keeper.layout(size, [-60, 0, 40, 100], 0, canvas, false);
    expect(let_go).toEqual(sourceBox(size, [-60, 0, 40, 100], 0, canvas));
  });

  it("keeps it unheld while the new box still fits the canvas, and starts afresh for another canvas", () => {
    const keeper = new SourceBoxKeeper();
    const first = keeper.layout(size, [0, 0, 100, 100], 0, canvas, false);
    const inside = keeper.layout(size, [10, 10, 60, 60], 0, canvas, false);
    expect(inside.at).toEqual(first.at);
    expect(keeper.layout(size, [10, 10, 60, 60], 0, [300, 264], false).at).toEqual(sourceBox(size, [10, 10, 60, 60], 0, [300, 264]).at);
  });

  it("places the screen, band included, on the canvas", () => {
    const layout = sourceBox([100, 100], [0, 0, 100, 100], 0.25, [264, 264]);
    const [left, top, width, height] = screenOnCanvas(layout);
    expect(left).toBeCloseTo(32, 9);
    expect(width).toBeCloseTo(200, 9);
    expect(top).toBeCloseTo(32 + (200 - 160) / 2, 9);
    expect(height).toBeCloseTo(160, 9);
  });
});
