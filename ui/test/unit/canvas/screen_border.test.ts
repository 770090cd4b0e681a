import { describe, expect, it } from "vitest";
import { borderLineColors, borderRect, drawScreenBorder, isPal } from "../../../src/canvas/screen_border";
import type { Pic } from "../../../src/client/picture";
import { recordingContext } from "./recording_context";
import { renderJson } from "../../fixtures/records";

describe("the screen border", () => {
  it.each([
    ["ntsc", undefined, false],
    ["pal", undefined, true],
    ["paln", undefined, true],
    ["", undefined, false],
    ["", "6569", true],
    [undefined, "6567", false],
  ])("video %j, chip %j: PAL %s", (video, chip, pal) => {
    expect(isPal(video, chip)).toBe(pal);
  });

  it("a koala picture on PAL lies in 384 × 272 from x −32 and line 16", () => {
    const pic = renderJson(160, 200, { px: [2, 1], screen: { video: "pal", left: 0, top: 51, top_pal: 51 } });
    // x: −32 / 2 to 352 / 2; lines 16 − 51 to 288 − 51.
    expect(borderRect(pic)).toEqual([-16, -35, 176, 237]);
  });

  it("NTSC shows 240 lines from line 31; top_pal counts only on PAL", () => {
    const pic = renderJson(320, 200, { px: [1, 1], screen: { video: "ntsc", left: 0, top: 51, top_pal: 40 } });
    expect(borderRect(pic)).toEqual([-32, -20, 352, 220]);
    const pal = renderJson(320, 200, { px: [1, 1], screen: { video: "pal", left: 0, top: 51, top_pal: 40 } });
    expect(borderRect(pal)).toEqual([-32, -24, 352, 248]);
  });

  it("a picture larger than the frame stretches the rectangle; a missing position centres it", () => {
    const big = renderJson(400, 300, { px: [1, 1], screen: { video: "pal", left: -40, top: 0, top_pal: 0 } });
    expect(borderRect(big)).toEqual([0, 0, 400, 300]);
    const loose = renderJson(160, 100, { px: [1, 1], screen: { video: "pal" } as never });
    // Centred in 320 × 200 from line 51: left 80, top 101.
    expect(borderRect(loose)).toEqual([-112, -85, 272, 187]);
  });

  it("each line shows its own border colour, null meaning the picture's", () => {
    const pic = renderJson(4, 4, { border: 6, lines: { border: [null, 2, null, 5], strip: null } });
    expect(borderLineColors(pic)).toEqual([6, 2, 6, 5]);
  });

  it("on PAL with wide pixels and a strip a line, a change of border and strip together lands a line late", () => {
    const pic = renderJson(8, 6, {
      px: [2, 1],
      border: 0,
      lines: { border: [0, 3, 3, 4, 4, 7], strip: [1, 2, 2, 2, 9, 9] },
    });
    // Line 1: border 3 ≠ shown 0, strip 2 ≠ 1, 3 ≠ 2: keeps 0. Line 3: strip unchanged: its own 4.
    // Line 5: strip unchanged: its own.
    expect(borderLineColors(pic)).toEqual([0, 0, 3, 4, 4, 7]);
    const ntsc = { ...pic, screen: { ...pic.screen, video: "ntsc" } };
    expect(borderLineColors(ntsc)).toEqual([0, 3, 3, 4, 4, 7]);
    const narrow = { ...pic, px: [1, 1] as [number, number] };
    expect(borderLineColors(narrow)).toEqual([0, 3, 3, 4, 4, 7]);
  });
});

describe("drawing the border", () => {
  const palette = Array.from({ length: 16 }, (_, i) => [i, i, i] as [number, number, number]);
  const at = { ox: 100, oy: 50, dx: 2, dy: 1 };

  it("fills the rectangle with the border colour, then each line of another colour across it", () => {
    const pic = renderJson(4, 3, { px: [1, 1], border: 6, lines: { border: [null, 2, null], strip: null },
      screen: { video: "pal", left: 0, top: 51, top_pal: 51 } }) as Pic;
    const { g, named } = recordingContext();
    drawScreenBorder(g, pic, at, palette, true);
    const [x0, y0, x1, y1] = borderRect(pic);
    expect(named("fillRect").map((c) => [c.args, c.fillStyle])).toEqual([
      [[100 + 2 * x0, 50 + y0, 2 * (x1 - x0), y1 - y0], "rgb(6,6,6)"],
      [[100 + 2 * x0, 51, 2 * (x1 - x0), 1], "rgb(2,2,2)"],
    ]);
  });

  it("with the border off or missing draws only the FLI band's line colours", () => {
    const pic = renderJson(4, 2, { border: null, lines: { border: null, strip: [3, 17] },
      frame: { screen: [7, 2], band: 3, place: null, fill: [0, 0, 1, 1], fit: [0, 0, 1, 1] } }) as Pic;
    const { g, named } = recordingContext();
    drawScreenBorder(g, pic, at, palette, true);
    expect(named("fillRect").map((c) => [c.args, c.fillStyle])).toEqual([
      [[94, 50, 6, 1], "rgb(3,3,3)"],
      [[94, 51, 6, 1], "rgb(1,1,1)"],
    ]);
    const off = recordingContext();
    drawScreenBorder(off.g, { ...pic, border: 0 }, at, palette, false);
    expect(off.named("fillRect")).toHaveLength(2);
  });
});
