// The Image stamp against the real engine on koala: a photo stamped in its own colours with
// Floyd–Steinberg takes the engine's dither_piece answer and is one undo step without a clash.

import { describe, expect, it } from "vitest";
import type { Response } from "playwright-core";
import { decodeRender } from "../../src/client/picture";
import { pixelPoint, zoomTo } from "./canvas_pixels";
import { photoPng } from "./photo_png";
import { doneSteps, onRealPage, pageReady, serverForFile, settled } from "./real_server";

const engine = serverForFile();

describe.skipIf(!process.env.KELVORIN_SERVE)("the Image stamp against the real engine", () => {
  it("a photo stamped on koala with Floyd–Steinberg takes the engine's answer and is one step Image stamp without a clash", async () => {
    const { server } = engine()!;
    await server.call("new", { format: "koala" });
    await onRealPage(server, async (page, errors) => {
      await pageReady(page);
      await zoomTo(page, 4);
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("image"));
      await page.locator('.tool-opts input[type="file"]').setInputFiles({ name: "photo.png", mimeType: "image/png", buffer: photoPng(48, 32) });
      await expect.poll(() => page.locator(".tool-opts .image-name").textContent()).toBe("photo.png");
      await page.evaluate(() => {
        const t = (globalThis as any).__kelvorinTools;
        t.setOptions({ cellMode: "recolor", image: { ...t.get().image, alpha: "own", w: 24, h: 32, dither: "floyd", edges: "hard" } });
      });
      const answers: Response[] = [];
      page.on("response", (r) => {
        if (r.request().headers()["x-cmd"] === "dither_piece") answers.push(r);
      });
      // Hovered at (41, 50): the stamp's corner is (29, 34), the answer's box its whole cells.
      await page.mouse.move(...(await pixelPoint(page, 41, 50)));
      await expect.poll(() => answers.length).toBeGreaterThan(0);
      await page.mouse.down();
      await page.mouse.up();
      await expect.poll(() => doneSteps(server)).toEqual(["Image stamp"]);
      await settled(page);
      const reply = answers.at(-1)!;
      const args = JSON.parse(decodeURIComponent(reply.request().headers()["x-args"]!)) as { w: number; h: number };
      const raw = new Uint8Array(await reply.body());
      const colors = raw.subarray(4 + new DataView(raw.buffer, raw.byteOffset).getUint32(0, true));
      expect([args.w, args.h, colors.length]).toEqual([28, 40, 28 * 40]);
      const { json, bytes } = await server.call("render");
      const pic = decodeRender(json, bytes, 0);
      expect(pic.clash).toEqual([]);
      // Every stamped pixel is the engine's, taken out of the cells round the stamp at (28, 32).
      const wrong: string[] = [];
      for (let y = 34; y < 66; y++) {
        for (let x = 29; x < 53; x++) {
          const want = colors[(y - 32) * args.w + x - 28]!;
          if (pic.shown[y * 160 + x] !== want) wrong.push(`${x},${y}: ${pic.shown[y * 160 + x]} not ${want}`);
        }
      }
      expect(wrong).toEqual([]);
      expect(new Set(colors).size).toBeGreaterThan(2);
      expect(errors).toEqual([]);
    });
  });
});
