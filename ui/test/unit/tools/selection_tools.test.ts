import { describe, expect, it } from "vitest";
import { polygonMask } from "../../../src/paint/selection_masks";
import { selectAll } from "../../../src/paint/selection";
import { pointerAt, type Pointer } from "../../../src/tools/tool";
import { wandArea } from "../../../src/tools/wand";
import { recordingContext } from "../canvas/recording_context";
import { coveredArea, type Point } from "../paint/covered_area";
import { drawn } from "../paint/pictures";
import { painting } from "./painting";

/** The selection as rows of 0 and 1, or null. */
function rows(mask: Uint8Array | null, w: number): string[] | null {
  if (!mask) return null;
  return Array.from({ length: mask.length / w }, (_, y) => Array.from(mask.subarray(y * w, (y + 1) * w)).join(""));
}

async function drag(router: Awaited<ReturnType<typeof painting>>["router"], points: Pointer[]): Promise<void> {
  router.press(points[0]!);
  for (const p of points.slice(1)) router.move(p);
  await router.release(points[points.length - 1]!);
}

describe("the Rectangle select", () => {
  it("selects the rectangle between press and release, both included; past the edge it is clamped, its readout the clamped size", async () => {
    const { tools, router, at, ctx } = await painting();
    tools.setTool("marquee");
    router.press(at(2, 5));
    router.move(pointerAt(20.5, 9.5, 8, 8, 0));
    const { g, named } = recordingContext();
    router.current().overlay!(g, [10, 10], ctx, 0);
    expect(named("fillText").map((c) => c.args[0])).toEqual(["6 × 3"]);
    await router.release(pointerAt(20.5, 9.5, 8, 8, 0));
    expect(rows(tools.get().sel.mask, 8)).toEqual(["00000000", "00000000", "00000000", "00000000", "00000000", "00111111", "00111111", "00111111"]);
  });

  it("a click in mode new selects nothing; with Shift the selection stays; sub and and without a selection give none", async () => {
    const { tools, router, at } = await painting();
    tools.setTool("marquee");
    selectAll(tools, 8, 8);
    await drag(router, [at(3, 3, 0, { shift: true }), at(3, 3, 0, { shift: true })]);
    expect(rows(tools.get().sel.mask, 8)?.every((r) => r === "11111111")).toBe(true);
    await drag(router, [at(3, 3), at(3, 3)]);
    expect(tools.get().sel.mask).toBeNull();
    await drag(router, [at(1, 1, 0, { alt: true }), at(4, 4, 0, { alt: true })]);
    expect(tools.get().sel.mask).toBeNull();
    tools.setOptions({ selMode: "and" });
    await drag(router, [at(1, 1), at(4, 4)]);
    expect(tools.get().sel.mask).toBeNull();
    tools.setOptions({ selMode: "add" });
    await drag(router, [at(1, 1), at(2, 1)]);
    await drag(router, [at(5, 6), at(6, 6)]);
    expect(tools.get().sel.mask!.reduce((n, v) => n + v, 0)).toBe(4);
    // Shift and Alt keep what both have, whatever the mode.
    await drag(router, [at(2, 0, 0, { shift: true, alt: true }), at(7, 7, 0, { shift: true, alt: true })]);
    expect(rows(tools.get().sel.mask, 8)!.join("")).toBe("0".repeat(10) + "1" + "0".repeat(42) + "11" + "0".repeat(9));
  });

  it("a rectangle and its mirror images are selected with Mirror on", async () => {
    const { tools, router, at } = await painting();
    tools.setTool("marquee");
    tools.setOptions({ mirror: "h" });
    await drag(router, [at(0, 1), at(1, 2)]);
    expect(rows(tools.get().sel.mask, 8)!.slice(0, 4)).toEqual(["00000000", "11000011", "11000011", "00000000"]);
  });

  it("a press on the floating piece moves it; any other press places it first", async () => {
    const { tools, router, at, ctx, records } = await painting();
    tools.setTool("marquee");
    tools.setSel({ mask: polygonMask(8, 8, [[1, 1], [3, 1], [3, 3], [1, 3]]) });
    ctx.pieces.liftSelection(false);
    await drag(router, [at(1, 1), at(3, 2), at(4, 4)]);
    expect(ctx.pieces.current()).toMatchObject({ x: 4, y: 4, w: 2, h: 2 });
    expect(records()).toEqual([]);
    await drag(router, [at(0, 0), at(1, 0)]);
    expect(ctx.pieces.current()).toBeNull();
    expect(records()).toHaveLength(1);
    expect(rows(tools.get().sel.mask, 8)!.slice(0, 1)).toEqual(["11000000"]);
  });

  it("with Ctrl a press on a selected pixel lifts it once the pointer leaves the pixel; Alt makes it a copy", async () => {
    const { tools, router, at, ctx } = await painting();
    tools.setTool("marquee");
    tools.setSel({ mask: polygonMask(8, 8, [[1, 1], [3, 1], [3, 3], [1, 3]]) });
    router.press(at(2, 2, 0, { ctrl: true, alt: true }));
    router.move(at(2, 2, 0, { ctrl: true, alt: true }));
    expect(ctx.pieces.current()).toBeNull();
    router.move(at(5, 2, 0, { ctrl: true, alt: true }));
    await router.release(at(5, 2, 0, { ctrl: true, alt: true }));
    expect(ctx.pieces.current()).toMatchObject({ x: 4, y: 1, label: "Duplicate", from: null });
  });
});

describe("the Lasso, freehand", () => {
  it("a path of two points in mode new selects nothing", async () => {
    const { tools, router } = await painting();
    tools.setTool("lasso");
    selectAll(tools, 8, 8);
    await drag(router, [pointerAt(1.2, 1.2, 8, 8, 0), pointerAt(5.5, 5.5, 8, 8, 0)]);
    expect(tools.get().sel.mask).toBeNull();
  });

  it("fills the drawn path, every pixel at least half covered, as the exact area says; points within 0.4 pixel are skipped", async () => {
    const { tools, router } = await painting(drawn(Array(16).fill("0".repeat(20))));
    tools.setTool("lasso");
    const path: Point[] = [[2.2, 1.4], [17.6, 3.3], [10.4, 7.1], [15.8, 13.7], [3.7, 12.4]];
    // A wobble of the pointer beside the second point adds nothing.
    const moves: Point[] = [path[0]!, path[1]!, [17.4, 3.5], ...path.slice(2)];
    await drag(router, moves.map(([x, y]) => pointerAt(x, y, 20, 16, 0)));
    const mask = tools.get().sel.mask!;
    let compared = 0;
    for (let y = 0; y < 16; y++) {
      for (let x = 0; x < 20; x++) {
        const area = coveredArea(path, x, y);
        if (Math.abs(area - 128 / 255) <= 1 / 255) continue;
        expect([x, y, mask[y * 20 + x]]).toEqual([x, y, area >= 128 / 255 ? 1 : 0]);
        compared++;
      }
    }
    expect(compared).toBeGreaterThan(310);
  });
});

describe("the Magic wand", () => {
  const pic = drawn(["1100", "1100", "0011", "0011"]);

  it("keeps areas of one colour that touch only at a corner apart, or takes the colour everywhere", async () => {
    expect(rows(wandArea(pic.shown, 4, 4, 0, 0, false), 4)).toEqual(["1100", "1100", "0000", "0000"]);
    expect(rows(wandArea(pic.shown, 4, 4, 0, 0, true), 4)).toEqual(["1100", "1100", "0011", "0011"]);
    const flat = drawn(["777", "777"]);
    expect(wandArea(flat.shown, 3, 2, 2, 1, false).every((v) => v === 1)).toBe(true);
  });

  it("joins the area by the keys: Alt takes the clicked colour's area away; outside the picture nothing happens", async () => {
    const { tools, router, at } = await painting(pic);
    tools.setTool("wand");
    selectAll(tools, 4, 4);
    await drag(router, [at(3, 3, 0, { alt: true })]);
    expect(rows(tools.get().sel.mask, 4)).toEqual(["1111", "1111", "1100", "1100"]);
    await drag(router, [pointerAt(-1, 2, 4, 4, 0)]);
    expect(rows(tools.get().sel.mask, 4)).toEqual(["1111", "1111", "1100", "1100"]);
    await drag(router, [at(0, 3)]);
    expect(rows(tools.get().sel.mask, 4)).toEqual(["0000", "0000", "1100", "1100"]);
    tools.setOptions({ selMode: "sub" });
    await drag(router, [at(1, 2)]);
    expect(tools.get().sel.mask).toBeNull();
  });
});
