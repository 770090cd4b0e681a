// The Text tool in the page against the real engine's fonts and text on koala: the sizes sent, two
// lines from a backslash and n, the click before the drawing, one paint "Text", Alt+wheel, the
// Selects form's outlines, and the font picker.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { pixelPoint, zoomTo } from "./canvas_pixels";
import { doneSteps, onRealPage, pageReady, serverForFile, settled } from "./real_server";

const engine = serverForFile();

const STILL = "The text is still being drawn: a moment.";

async function textTool(page: Page, text: Record<string, unknown>): Promise<void> {
  await pageReady(page);
  await zoomTo(page, 2);
  await page.evaluate((text) => {
    const tools = (globalThis as any).__kelvorinTools;
    tools.setTool("text");
    tools.setOptions({ text: { ...tools.get().text, ...text } });
  }, text);
}

/** The drawing's size as the options bar reads it, once one is kept. */
const readout = (page: Page) => page.locator('.tool-opts [title="The text\'s size, in pixels"]').textContent({ timeout: 10_000 });
const setText = (page: Page, text: Record<string, unknown>) =>
  page.evaluate((text) => {
    const tools = (globalThis as any).__kelvorinTools;
    tools.setOptions({ text: { ...tools.get().text, ...text } });
  }, text);

describe.skipIf(!process.env.KELVORIN_SERVE)("the Text tool against the real engine", () => {
  it("sends a built-in font's height times its scale, and a backslash and n draws two lines", async () => {
    const { server } = engine()!;
    await server.call("new", { format: "koala" });
    await onRealPage(server, async (page, errors) => {
      const asked: { text: string; font: string; size: number }[] = [];
      page.on("request", (request) => {
        const headers = request.headers();
        if (request.url().endsWith("/call") && headers["x-cmd"] === "text") asked.push(JSON.parse(decodeURIComponent(headers["x-args"] ?? "{}")));
      });
      await textTool(page, { text: "A", font: "builtin:3x5" });
      await expect.poll(() => asked.at(-1)).toMatchObject({ font: "builtin:3x5", size: 10 });
      await setText(page, { font: "builtin:8x8" });
      await expect.poll(() => asked.at(-1)).toMatchObject({ font: "builtin:8x8", size: 8 });
      await expect.poll(() => readout(page)).toMatch(/^\d+ × [5-8]$/);
      await setText(page, { text: "A\\nB" });
      await expect.poll(() => asked.at(-1)).toMatchObject({ text: "A\nB" });
      // Two lines of the 8-pixel font.
      await expect.poll(() => readout(page)).toMatch(/^\d+ × 1[0-6]$/);
      expect(await page.locator(".tool-opts .text-lines").textContent()).toBe("2 lines");
      expect(errors).toEqual([]);
    });
  });

  it("a click before the reply warns and stamps nothing; once drawn, a line in DejaVu Sans is one paint Text", async () => {
    const { server } = engine()!;
    await server.call("new", { format: "koala" });
    await onRealPage(server, async (page, errors) => {
      const fonts = (await server.call("fonts")).json.fonts as { id: string; name: string }[];
      const dejavu = fonts.find((f) => f.id.endsWith("/DejaVuSans.ttf"));
      expect(dejavu, "DejaVu Sans is installed").toBeDefined();
      await textTool(page, { text: "Kelvorin", font: dejavu!.id, size: 16 });
      await expect.poll(() => readout(page)).toMatch(/^\d+ × \d+$/);
      const before = await doneSteps(server);
      // A new text and a click before its drawing comes back: the drawing is held until the click is
      // made, so a busy machine can't answer first.
      let release: () => void = () => undefined;
      const held = new Promise<void>((resolve) => (release = resolve));
      await page.route("**/call", async (route) => {
        if (route.request().headers()["x-cmd"] === "text") await held;
        await route.continue();
      });
      await setText(page, { text: "Kelvorin!" });
      await page.mouse.click(...(await pixelPoint(page, 80, 100)));
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text)).toBe(STILL);
      release();
      await page.unroute("**/call");
      await settled(page);
      expect(await doneSteps(server)).toEqual(before);
      await page.waitForTimeout(400);
      await page.mouse.move(...(await pixelPoint(page, 70, 100)));
      await page.mouse.click(...(await pixelPoint(page, 80, 100)));
      await expect.poll(() => doneSteps(server)).toEqual([...before, "Text"]);
      expect(errors).toEqual([]);
    });
  });

  it("Alt+wheel up from 16 gives 20; Selects with Shift keeps both texts' outlines, over a wand selection none", async () => {
    const { server } = engine()!;
    await server.call("new", { format: "koala" });
    await onRealPage(server, async (page, errors) => {
      const fonts = (await server.call("fonts")).json.fonts as { id: string; name: string }[];
      const dejavu = fonts.find((f) => f.id.endsWith("/DejaVuSans.ttf"))!;
      await textTool(page, { text: "O", font: dejavu.id, size: 16, selects: true });
      await page.mouse.move(...(await pixelPoint(page, 40, 60)));
      await page.keyboard.down("Alt");
      await page.mouse.wheel(0, -100);
      await page.keyboard.up("Alt");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().text.size)).toBe(20);
      await expect.poll(() => readout(page)).toMatch(/^\d+ × \d+$/);
      const outlines = () => page.evaluate(() => (globalThis as any).__kelvorinTools.get().sel.outlines ?? null);
      await page.mouse.click(...(await pixelPoint(page, 40, 60)));
      const first = await outlines();
      expect(first.label).toBe("O");
      expect(first.lines.length).toBeGreaterThanOrEqual(2);
      await page.keyboard.down("Shift");
      await page.mouse.click(...(await pixelPoint(page, 100, 60)));
      await page.keyboard.up("Shift");
      expect((await outlines()).lines.length).toBe(2 * first.lines.length);
      // A selection of the wand's keeps no outlines, and adding text to it keeps none either.
      await page.evaluate(() => {
        const g = globalThis as any;
        const pic = g.__kelvorin.get().pic;
        g.__kelvorinTools.setSel({ mask: new Uint8Array(pic.w * pic.h).fill(1, 0, 10) });
      });
      await page.keyboard.down("Shift");
      await page.mouse.click(...(await pixelPoint(page, 40, 120)));
      await page.keyboard.up("Shift");
      expect(await outlines()).toBe(null);
      expect(errors).toEqual([]);
    });
  });

  it("the font picker counts the fonts, groups them and previews the one pointed at", async () => {
    const { server } = engine()!;
    await server.call("new", { format: "koala" });
    await onRealPage(server, async (page, errors) => {
      const fonts = (await server.call("fonts")).json.fonts as { id: string; name: string }[];
      await textTool(page, {});
      await page.locator(".tool-opts .font-btn").click();
      const search = page.locator(".popover .font-search");
      expect(await search.getAttribute("placeholder")).toBe(`Search ${fonts.length.toLocaleString("en-US")} fonts`);
      const groups = await page.locator(".popover .font-group h4").allTextContents();
      expect(groups[0]).toBe("Built in");
      expect(groups).toContain("Installed");
      await search.fill("dejavu sans mono");
      const entry = page.locator(".popover .font-entry").first();
      await entry.hover();
      await expect.poll(() => page.locator(".popover .font-preview-name").textContent()).toBe(await entry.textContent());
      expect(errors).toEqual([]);
    });
  });
});
