// FLI + sprites against the real engine, on a photo converted to koalafli: a stroke in "Recolor +
// sprites" ends in one undo step, a band's own colour set from the Sprites tool's bar is one step
// "Band color: …", and the bar's Fit is at most one step "Fit sprite colors".

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { gesture, pixelPoint, steady } from "./canvas_pixels";
import { photoPng } from "./photo_png";
import { doneSteps, onRealPage, pageReady, serverForFile, settled } from "./real_server";

const folder = mkdtempSync(join(tmpdir(), "kelvorin-fli-sprites-"));
const meadow = join(folder, "meadow.png");
writeFileSync(meadow, photoPng(320, 200));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

const held = serverForFile();

describe("FLI + sprites against the real engine", () => {
  it("a Recolor + sprites stroke, a band's own colour and Fit are each one undo step", async (context) => {
    const engine = held();
    if (!engine?.converts) context.skip();
    const { server } = engine!;
    await server.call("open_file", { path: meadow });
    const { settings } = (await server.call("state")).json;
    await server.call("set_settings", { settings: { ...settings, format: "koalafli" }, label: "Format" });
    const start = await doneSteps(server);
    const newSteps = async () => (await doneSteps(server)).slice(start.length);
    await onRealPage(server, async (page, errors) => {
      await pageReady(page);
      await page.waitForFunction(() => (globalThis as any).__kelvorin.get().pic?.report?.bands != null, null, { timeout: 60_000 });

      // A stroke of colour 1 across sprite 2's columns (hires x 72-119: koala x 36-59), lines 20-23.
      await page.evaluate(() => {
        (globalThis as any).__kelvorin.set({ primary: 1 });
        (globalThis as any).__kelvorinTools.setOptions({ tool: "pencil", cellMode: "sprites", brush: 1 });
      });
      await steady(page);
      await gesture(page, [[38, 20], [56, 20], [56, 23], [38, 23]]);
      await settled(page);
      await expect.poll(() => newSteps(), { timeout: 30_000 }).toHaveLength(1);
      expect((await newSteps())[0]).toMatch(/^Pencil( \(sprite colors\))?$/);

      // The band under (45, 60), its own colour from the bar: a colour the picker offers other than the one it has.
      await page.keyboard.press("a");
      await steady(page);
      await page.mouse.click(...(await pixelPoint(page, 45, 60)));
      const band = (await page.locator(".fli-band").textContent())!;
      const [, sprite, lines] = band.match(/^sprite (\d) · lines (\d+–\d+)$/)!;
      await page.locator(".fli-pick .swatch-pick").click();
      await page.locator(".swatches16 button:not([disabled]):not(.on)").first().click();
      await settled(page);
      await expect.poll(() => newSteps(), { timeout: 30_000 }).toHaveLength(2);
      expect((await newSteps())[1]).toBe(`Band color: sprite ${sprite}, lines ${lines}`);

      // Fit: one step when it finds better colours; on this picture every cell shows as painted, so
      // it may find none, and then its note says nothing changed and no step is recorded.
      await page.getByRole("button", { name: "Fit", exact: true }).click();
      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy && document.querySelector(".tool-opts .fli-fit")?.textContent === "Fit");
      await settled(page);
      const fitted = (await newSteps()).slice(2);
      if (fitted.length === 0) expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text)).toMatch(/Nothing changed\./);
      else expect(fitted).toEqual(["Fit sprite colors"]);
      expect(errors).toEqual([]);
    });
  });
});
