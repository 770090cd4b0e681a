// A fill pattern picked up from the picture against the real engine on koala: the Pencil paints it
// elsewhere on the cell grid with the very pixels it was picked up from.

import { describe, expect, it } from "vitest";
import { decodeRender } from "../../src/client/picture";
import { encodePixelEdits } from "../../src/engine/document";
import { pixelPoint, zoomTo } from "./canvas_pixels";
import { doneSteps, onRealPage, pageReady, serverForFile, settled } from "./real_server";

const engine = serverForFile();

describe.skipIf(!process.env.KELVORIN_SERVE)("fill patterns against the real engine", () => {
  it("a pattern picked up on koala paints the same pixels with the Pencil in another cell", async () => {
    const { server } = engine()!;
    await server.call("new", { format: "koala" });
    // One 4 × 8 cell of colours 1, 2 and 3 at the top left.
    const tile = (x: number, y: number) => 1 + ((x + 2 * y) % 3);
    const setup: [number, number][] = [];
    for (let y = 0; y < 8; y++) for (let x = 0; x < 4; x++) setup.push([y * 160 + x, tile(x, y)]);
    await server.call("paint", { label: "Setup", size: [160, 200], refined: false }, encodePixelEdits(setup));
    await onRealPage(server, async (page, errors) => {
      await pageReady(page);
      await zoomTo(page, 4);
      await page.evaluate(() => {
        const g = globalThis as any;
        const mask = new Uint8Array(160 * 200);
        for (let y = 0; y < 8; y++) for (let x = 0; x < 4; x++) mask[y * 160 + x] = 1;
        g.__kelvorinTools.setTool("pencil");
        g.__kelvorinTools.setOptions({ brush: 2 });
        g.__kelvorinTools.setSel({ mask });
      });
      await page.locator("canvas.picture").hover();
      await page.keyboard.press("Control+Shift+B");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.pencil.kind)).toBe("tile");
      // A stroke through the cell at 20..23, 16..23.
      await page.mouse.move(...(await pixelPoint(page, 20, 17)));
      await page.mouse.down();
      await page.mouse.move(...(await pixelPoint(page, 23, 22)), { steps: 8 });
      await page.mouse.up();
      await settled(page);
      await expect.poll(() => doneSteps(server)).toEqual(["Setup", "Pencil"]);
      const { json, bytes } = await server.call("render");
      const pic = decodeRender(json, bytes, 0);
      let painted = 0;
      for (let y = 16; y < 24; y++) {
        for (let x = 20; x < 24; x++) {
          const v = pic.shown[y * 160 + x]!;
          if (v === 0) continue;
          painted++;
          expect(v, `at ${x},${y}`).toBe(tile(x % 4, y % 8));
        }
      }
      expect(painted).toBeGreaterThan(6);
      expect(errors).toEqual([]);
    });
  });
});
