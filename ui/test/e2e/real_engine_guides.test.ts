// Guides and the sketch layer in the page against the real engine: a guide dragged in is kept in
// the saved project and comes back on opening it; a sketch stroke is one undo step.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { pixelPoint, settle, zoomTo } from "./canvas_pixels";
import { realEngineForFile, realPage } from "./real_server";

const folder = mkdtempSync(join(tmpdir(), "kelvorin-guides-"));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

const engine = realEngineForFile();

const openPage = () => realPage(engine()!);

describe("guides and the sketch against the real engine", () => {
  it("a guide dragged in from the ruler is in the saved project and comes back on opening it", async (context) => {
    if (!engine()?.converts) context.skip();
    await engine()!.server.call("new", { format: "hires" });
    const page = await openPage();
    try {
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: true }));
      await zoomTo(page, 2);
      const rulers = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.rulers());
      const box = (await page.locator("canvas.picture").boundingBox())!;
      const [lx, ly, lw] = rulers.left;
      const from: [number, number] = [box.x + lx + lw / 2, box.y + ly + 40];
      const [x] = await pixelPoint(page, 80, 0);
      await page.keyboard.down("Control");
      await page.mouse.move(...from);
      await page.mouse.down();
      await page.mouse.move(x - 40, from[1], { steps: 3 });
      await page.mouse.move(x, from[1], { steps: 3 });
      await page.mouse.up();
      await page.keyboard.up("Control");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().doc.guides)).toEqual([{ axis: "x", at: 80 }]);
      const path = join(folder, "guided.kelvorin");
      const saved = await page.evaluate((p) => (globalThis as any).__kelvorin.apply("save_project", { path: p }), path);
      expect(saved).toBe(true);
      await page.evaluate(() => (globalThis as any).__kelvorin.apply("new", { format: "koala" }));
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().doc.guides)).toEqual([]);
      await page.evaluate((p) => (globalThis as any).__kelvorin.apply("open_project", { path: p }), path);
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().doc.guides)).toEqual([{ axis: "x", at: 80 }]);
      await settle(page);
    } finally {
      await page.close();
    }
  });

  it("a sketch stroke is one undo step, labelled once", async (context) => {
    if (!engine()?.converts) context.skip();
    await engine()!.server.call("new", { format: "koala" });
    const page = await openPage();
    try {
      await page.evaluate(() => (globalThis as any).__kelvorinParts.sketchLayer.setDraw(true));
      await zoomTo(page, 3);
      await page.mouse.move(...(await pixelPoint(page, 10, 10)));
      await page.mouse.down();
      await page.mouse.move(...(await pixelPoint(page, 20, 14)), { steps: 5 });
      await page.mouse.up();
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().doc.sketch)).toBeGreaterThan(10);
      const doc = await page.evaluate(() => (globalThis as any).__kelvorin.get().doc);
      expect(doc.history).toEqual([{ label: "Sketch: Pencil", done: true }]);
      expect(doc.edits).toBe(0);
      await page.evaluate(() => (globalThis as any).__kelvorin.apply("undo"));
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().doc.sketch)).toBe(0);
    } finally {
      await page.close();
    }
  });
});
