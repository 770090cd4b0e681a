import { describe, expect, it } from "vitest";
import { rectMask } from "../../../src/paint/selection_masks";
import { MOVE_NOTHING } from "../../../src/tools/piece_drag";
import { gripAt, knobAt, scaledFrame, turnedAngle, gripCursor } from "../../../src/tools/move_handles";
import { pointerAt, type Pointer } from "../../../src/tools/tool";
import { recordingContext } from "../canvas/recording_context";
import { drawn } from "../paint/pictures";
import { painting } from "./painting";

// 16 × 16, each pixel's colour its column's low bits: a piece lifted from it shows where it came from.
const PIC = drawn(Array.from({ length: 16 }, () => "0123456789abcdef"));
const SCALE: [number, number] = [10, 10];

/** A pointer at a screen point (CSS pixels from the picture's top left) at 10 CSS pixels a picture pixel. */
const screen = (X: number, Y: number, mods = {}): Pointer => ({ ...pointerAt(X / 10, Y / 10, 16, 16, 0, mods), scale: SCALE });

async function moving() {
  const setup = await painting(PIC);
  setup.tools.setTool("move");
  const gesture = async (points: Pointer[]) => {
    setup.router.press(points[0]!);
    for (const p of points.slice(1)) setup.router.move(p);
    await setup.router.release(points[points.length - 1]!);
  };
  return { ...setup, gesture };
}

describe("the Move tool", () => {
  it("a press and release on one pixel of the selection lifts nothing; a drag off it lifts and moves it", async () => {
    const { tools, ctx, gesture, records } = await moving();
    tools.setSel({ mask: rectMask(16, 16, [2, 2], [5, 4]) });
    await gesture([screen(35, 35), screen(38, 32), screen(35, 35)]);
    expect(ctx.pieces.current()).toBeNull();
    expect(tools.get().sel.mask).not.toBeNull();
    await gesture([screen(35, 35), screen(65, 55)]);
    expect(ctx.pieces.current()).toMatchObject({ x: 5, y: 4, w: 4, h: 3, label: "Move" });
    expect(records()).toEqual([]);
  });

  it("an Alt-drag leaves the pixels and moves a copy; placing it paints only the copy", async () => {
    const { tools, ctx, gesture, records } = await moving();
    tools.setOptions({ cellMode: "allow" });
    tools.setSel({ mask: rectMask(16, 16, [2, 2], [3, 2]) });
    await gesture([screen(25, 25, { alt: true }), screen(85, 65, { alt: true })]);
    expect(ctx.pieces.current()).toMatchObject({ x: 8, y: 6, label: "Duplicate", from: null });
    await ctx.pieces.placePiece();
    expect(records()).toEqual([[[6 * 16 + 8, 2], [6 * 16 + 9, 3]]]);
  });

  it("with nothing selected a press says so", async () => {
    const { gesture, flow, ctx } = await moving();
    await gesture([screen(35, 35), screen(55, 55)]);
    expect(flow.store.get().message?.text).toBe(MOVE_NOTHING);
    expect(ctx.pieces.current()).toBeNull();
  });

  it("the knob turns the piece: Shift in 15° steps, past 180° the angle reads negative, the label says it", async () => {
    const { tools, ctx, router } = await moving();
    tools.setSel({ mask: rectMask(16, 16, [4, 4], [7, 7]) });
    ctx.pieces.liftSelection(false);
    // The piece's centre is at (60, 60), its top edge at 40, its knob 22 px above.
    const frame = { cx: 6, cy: 6, w: 4, h: 4, angle: 0, sw: 10, sh: 10 };
    const [kx, ky] = knobAt(frame);
    expect([kx, ky]).toEqual([60, 18]);
    router.press(screen(kx, ky));
    // 37° clockwise from straight up, with Shift: 30°.
    const at = (deg: number, r = 50) => [60 + r * Math.sin((deg * Math.PI) / 180), 60 - r * Math.cos((deg * Math.PI) / 180)] as const;
    router.move(screen(...at(37), { shift: true }));
    expect(ctx.pieces.summary()!.angle).toBe(30);
    router.move(screen(...at(200)));
    expect(ctx.pieces.summary()!.angle).toBe(-160);
    const { g, named } = recordingContext();
    router.current().overlay!(g, SCALE, ctx, 0);
    expect(named("fillText").map((c) => c.args[0])).toEqual(["-160°"]);
    await router.release(screen(...at(200)));
    // One step for the whole turn.
    expect(ctx.pieces.undoTitle()).toBe("Undo Rotate");
    ctx.pieces.undo();
    expect(ctx.pieces.summary()!.angle).toBe(0);
  });

  it("a left grip dragged past the right edge stops at a width of 1; Esc during the drag puts size and place back", async () => {
    const { tools, ctx, router } = await moving();
    tools.setSel({ mask: rectMask(16, 16, [4, 4], [7, 7]) });
    ctx.pieces.liftSelection(false);
    const before = ctx.pieces.current()!;
    router.press(screen(40, 60));
    router.move(screen(140, 60));
    expect(ctx.pieces.summary()).toMatchObject({ w: 1, h: 4 });
    // Its right edge stayed: the one pixel left of it.
    expect(ctx.pieces.current()).toMatchObject({ x: 7, w: 1 });
    router.cancel();
    expect(ctx.pieces.current()).toMatchObject({ x: before.x, y: before.y, w: 4, h: 4 });
    expect(ctx.pieces.undoTitle()).toBe("Undo: put the floating piece back");
  });

  it("draws the knob and the eight grips around a floating piece, the turned frame dashed", async () => {
    const { tools, ctx, router } = await moving();
    tools.setSel({ mask: rectMask(16, 16, [4, 4], [7, 7]) });
    ctx.pieces.liftSelection(false);
    ctx.pieces.rotatePiece(30);
    const { g, named } = recordingContext();
    router.current().overlay!(g, SCALE, ctx, 0);
    expect(named("arc")).toHaveLength(1);
    expect(named("fillRect").filter((c) => c.fillStyle === "#fff")).toHaveLength(8);
    expect(named("stroke").some((c) => c.dash.join() === "3,3")).toBe(true);
    const summary = ctx.pieces.summary()!;
    const knob = knobAt({ cx: summary.cx, cy: summary.cy, w: summary.w, h: summary.h, angle: summary.angle, sw: 10, sh: 10 });
    expect(router.current().cursor!(screen(...knob), ctx)).toBe("grab");
    expect(router.current().cursor!(screen(60, 60), ctx)).toBe("move");
  });
});

describe("the handles", () => {
  const frame = { cx: 10, cy: 10, w: 6, h: 4, angle: 0, sw: 10, sh: 10 };

  it("hits the knob, the corners where both edges are near, the edges along them, and nothing beyond 5 px out", () => {
    // The frame is 60 × 40 around (100, 100): its top edge at 80, the knob at 58.
    expect(gripAt(frame, 100, 81)).toBe("n");
    expect(gripAt(frame, 104, 62)).toBe("rotate");
    expect(gripAt(frame, 72, 82)).toBe("nw");
    expect(gripAt(frame, 128, 124)).toBe("se");
    expect(gripAt(frame, 133, 100)).toBe("e");
    expect(gripAt(frame, 136, 100)).toBeNull();
    expect(gripAt(frame, 100, 100)).toBeNull();
    // Turned a quarter, the top edge lies on the right.
    const turned = { ...frame, angle: 90 };
    expect(gripAt(turned, 120, 100)).toBe("n");
    expect(gripCursor("n", 90)).toBe("ew-resize");
    expect(gripCursor("nw", 44)).toBe("ns-resize");
  });

  it("turns by the pointer's angle about the centre; Shift keeps the shape, an edge grip growing the other way about the centre", () => {
    expect(turnedAngle(frame, 10, [100, 0], [200, 100], false)).toBe(100);
    expect(scaledFrame(frame, "e", [130, 100], [160, 100], false)).toEqual({ w: 9, h: 4, centre: [11.5, 10] });
    expect(scaledFrame(frame, "e", [130, 100], [160, 100], true)).toEqual({ w: 9, h: 6, centre: [11.5, 10] });
    // A corner takes the larger factor: 2.5 down.
    expect(scaledFrame(frame, "se", [130, 120], [160, 180], true)).toEqual({ w: 15, h: 10, centre: [14.5, 13] });
    // Turned half round, the frame's own left edge lies on the right: dragging right widens it.
    expect(scaledFrame({ ...frame, angle: 180 }, "w", [70, 100], [100, 100], false).w).toBe(9);
  });
});
