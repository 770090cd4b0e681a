// The Fill, Replace color, Gradient, Light and Frame tools in the page against the real engine on
// koala: each is one undo step, the cells stay legal by a count of their own, and a photo that
// wants framing takes the Frame tool, whose drag is one step the engine converts.

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { decodeRender, type Pic } from "../../src/client/picture";
import { encodePixelEdits } from "../../src/engine/document";
import { pixelPoint, zoomTo } from "./canvas_pixels";
import { overfullKoalaCells } from "./koala_cells";
import { photoPng } from "./photo_png";
import { onRealPage, serve, startServer, type RealServer } from "./real_server";

let server: RealServer | null = null;
let converts = false;
let folder = "";

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
  converts = !("error" in (await server.call("render")).json);
  folder = mkdtempSync(join(tmpdir(), "kelvorin-tools-"));
}, 60_000);

afterAll(async () => {
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const rendered = async (): Promise<Pic> => {
  const { json, bytes } = await server!.call("render");
  return decodeRender(json, bytes, 0);
};
const history = async () => ((await server!.call("state")).json.history as { label: string; done: boolean }[]).filter((h) => h.done).map((h) => h.label);
const idle = (page: Page) => page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);

/** A blank koala picture whose cells hold colours 1, 2 and 3 in stripes, three columns of 8 cells. */
async function striped(): Promise<void> {
  await server!.call("new", { format: "koala" });
  const setup: [number, number][] = [];
  for (let y = 0; y < 64; y++) for (let x = 0; x < 48; x++) if (x % 4) setup.push([y * 160 + x, (x % 4) + (Math.floor(x / 16) * 3)]);
  await server!.call("paint", { label: "Setup", size: [160, 200], refined: false }, encodePixelEdits(setup));
}

async function ready(page: Page): Promise<void> {
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
  await idle(page);
  const justPaint = page.getByRole("button", { name: "Just paint" });
  if (await justPaint.isVisible()) await justPaint.click();
  await zoomTo(page, 2);
}

async function click(page: Page, x: number, y: number): Promise<void> {
  await page.mouse.click(...(await pixelPoint(page, x, y)));
  await idle(page);
}

describe("the paint tools against the real engine", () => {
  it("a Fill click and a Replace color are each one step and leave every cell legal", async (context) => {
    if (!serve || !converts) context.skip();
    await striped();
    await onRealPage(server!, async (page, errors) => {
      await ready(page);
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ primary: 2, secondary: 14 }));
      await page.locator('nav.toolbar .tool[data-tool="fill"]').click();
      // The stripe of colour 1 in the first cells takes their colour 2.
      await click(page, 1, 3);
      await expect.poll(history).toEqual(["Setup", "Fill"]);
      expect(overfullKoalaCells(await rendered())).toEqual([]);
      expect((await rendered()).shown[3 * 160 + 1]).toBe(2);
      // Colour 5 everywhere takes colour 4, which its cells hold already.
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ primary: 4 }));
      await page.locator('nav.toolbar .tool[data-tool="replace"]').click();
      await click(page, 18, 3);
      await expect.poll(history).toEqual(["Setup", "Fill", "Replace green with purple"]);
      expect(overfullKoalaCells(await rendered())).toEqual([]);
      expect(errors).toEqual([]);
    });
  });

  it("a gradient and a light, each applied, are one step each and leave every cell legal", async (context) => {
    if (!serve || !converts) context.skip();
    await striped();
    await onRealPage(server!, async (page, errors) => {
      await ready(page);
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ primary: 6, secondary: 1 }));
      await page.locator("canvas.picture").hover();
      await page.keyboard.press("Shift+G");
      await click(page, 60, 100);
      await page.keyboard.press("Enter");
      await expect.poll(history).toEqual(["Setup", "Gradient"]);
      await idle(page);
      expect(overfullKoalaCells(await rendered())).toEqual([]);
      await page.keyboard.press("j");
      await click(page, 80, 100);
      await page.keyboard.press("Enter");
      await expect.poll(history).toEqual(["Setup", "Gradient", "Light"]);
      await idle(page);
      expect(overfullKoalaCells(await rendered())).toEqual([]);
      expect(errors).toEqual([]);
    });
  });

  it("opening a photo that wants framing takes the Frame tool; one corner drag is one step and the picture converts again", async (context) => {
    if (!serve || !converts) context.skip();
    const photo = join(folder, "wide.png");
    writeFileSync(photo, photoPng(400, 200));
    await server!.call("new", { format: "koala" });
    await onRealPage(server!, async (page, errors) => {
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().init != null, null, { timeout: 60_000 });
      await idle(page);
      const chooser = page.waitForEvent("filechooser");
      // A picture without a source greets with the welcome card, whose first button opens one.
      await page.getByRole("button", { name: "Open a picture…" }).click();
      await (await chooser).setFiles(photo);
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().doc?.source?.name), { timeout: 30_000 }).toBe("wide.png");
      await idle(page);
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool)).toBe("frame");
      const before = await history();
      const first = await rendered();
      // The bottom right corner of the placement, 20 pixels in and 30 up.
      const place: number[] = await page.evaluate(() => {
        const s = (globalThis as any).__kelvorin.get();
        return s.doc.settings.frame.place ?? s.pic.frame.place ?? s.pic.frame.fill;
      });
      const [x1, y1] = [place[2]! * 160, place[3]! * 200];
      await zoomTo(page, 2);
      await page.mouse.move(...(await pixelPoint(page, x1 - 0.5, y1 - 0.5)));
      await page.mouse.down();
      await page.mouse.move(...(await pixelPoint(page, x1 - 20.5, y1 - 30.5)), { steps: 8 });
      await page.mouse.up();
      await expect.poll(history).toEqual([...before, "Free placement"]);
      await idle(page);
      const after = await rendered();
      expect(after.w).toBe(160);
      expect(Buffer.from(after.shown).equals(Buffer.from(first.shown))).toBe(false);
      expect(errors).toEqual([]);
    });
  });
});
