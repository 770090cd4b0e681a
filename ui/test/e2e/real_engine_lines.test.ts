// The Line colors tool against the real engine: a drag down a koala picture is one undo step whose
// lines the next render shows in their border and background, and a click on the border above the
// picture sets the picture's own border.

import { describe, expect, it } from "vitest";
import { decodeRender } from "../../src/client/picture";
import { gesture, pixelPoint, toolByKey } from "./canvas_pixels";
import { doneSteps, onRealPage, pageReady, serverForFile, settled } from "./real_server";

const held = serverForFile();

describe("the Line colors tool against the real engine", () => {
  it("a drag on koala is one step the render shows; a click above the picture sets its border", async (context) => {
    const engine = held();
    if (!engine?.converts) context.skip();
    const { server } = engine!;
    await server.call("new", { format: "koala" });
    await onRealPage(server, async (page, errors) => {
      await pageReady(page);
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ primary: 4 }));
      await toolByKey(page, "Shift+L");
      await page.getByRole("button", { name: "Both", exact: true }).click();
      await gesture(page, [[20, 30], [20, 36], [20, 44], [20, 33]]);
      await settled(page);
      await expect.poll(() => doneSteps(server), { timeout: 20_000 }).toEqual(["Line colors: background and border 4"]);

      const { json, bytes } = await server.call("render");
      const pic = decodeRender(json, bytes, 0);
      const borders = pic.lines.border ?? [];
      expect([29, 30, 33, 34].map((y) => borders[y] ?? null)).toEqual([null, 4, 4, null]);
      // The blank picture is all background: lines 30-33 show colour 4, the lines around them not.
      const line = (y: number) => new Set(pic.shown.subarray(y * pic.w, (y + 1) * pic.w));
      expect([...line(30)]).toEqual([4]);
      expect([...line(33)]).toEqual([4]);
      expect(line(29).has(4)).toBe(false);
      expect(line(34).has(4)).toBe(false);

      // Above the picture, on the border the canvas shows.
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ primary: 7 }));
      await page.mouse.click(...(await pixelPoint(page, 20, -4)));
      await settled(page);
      await expect.poll(() => doneSteps(server), { timeout: 20_000 }).toEqual(["Line colors: background and border 4", "Border 7"]);
      expect((await server.call("render")).json.border).toBe(7);
      expect(errors).toEqual([]);
    });
  });
});
