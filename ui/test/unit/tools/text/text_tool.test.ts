import { describe, expect, it, vi } from "vitest";
import type { SendCommand } from "../../../../src/client/command";
import { text, textSession } from "../../../../src/tools/text/text_tool";
import { picture } from "../../paint/pictures";
import { painting } from "../painting";

/** A canvas context that records the rectangles and lines stroked, with the dash and width of each. */
function recorder() {
  const strokes: { what: string; dash: number[]; width: number; style: string }[] = [];
  let dash: number[] = [];
  const g = {
    lineWidth: 1,
    strokeStyle: "",
    save() {},
    restore() {},
    beginPath() {},
    moveTo() {},
    lineTo() {},
    setLineDash(d: number[]) {
      dash = d;
    },
    stroke() {
      strokes.push({ what: "path", dash, width: g.lineWidth, style: g.strokeStyle });
    },
    strokeRect(x: number, y: number, w: number, h: number) {
      strokes.push({ what: `rect ${x} ${y} ${w} ${h}`, dash, width: g.lineWidth, style: g.strokeStyle });
    },
  };
  return { g: g as unknown as CanvasRenderingContext2D, strokes };
}

describe("the Text tool's overlay", () => {
  it("dashes the box just outside the kept drawing at the pointer, and in the Selects form outlines its mask under it", async () => {
    const { ctx, tools, at } = await painting(picture(16, 16, () => 0));
    vi.useFakeTimers();
    try {
      // A 3 × 2 drawing: its top row covered.
      ctx.send = (async (name: string) =>
        name === "text" ? { json: { w: 3, h: 2 }, bytes: Uint8Array.from([255, 255, 255, 0, 0, 0]) } : { json: { fonts: [] }, bytes: new Uint8Array(0) }) as unknown as SendCommand;
      tools.setTool("text");
      text.hover!(at(8, 8), ctx);
      await vi.advanceTimersByTimeAsync(200);
      expect(textSession(ctx).drawings.kept()?.w).toBe(3);
      const plain = recorder();
      text.overlay!(plain.g, [4, 4], ctx, 0);
      // The corner (7, 7): 28 CSS pixels in, the box 12 × 8 with a pixel more round it.
      expect(plain.strokes).toEqual([{ what: "rect 27.5 27.5 13 9", dash: [4, 3], width: 1, style: "rgba(255,255,255,.7)" }]);
      tools.setOptions({ text: { ...tools.get().text, selects: true } });
      const selects = recorder();
      text.overlay!(selects.g, [4, 4], ctx, 0);
      expect(selects.strokes.map((s) => [s.what, s.width, s.style])).toEqual([
        ["path", 3, "rgba(0,0,0,.7)"],
        ["path", 1, "#fff"],
        ["rect 27.5 27.5 13 9", 1, "rgba(255,255,255,.7)"],
      ]);
      text.hover!(null, ctx);
      const away = recorder();
      text.overlay!(away.g, [4, 4], ctx, 0);
      expect(away.strokes).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});
