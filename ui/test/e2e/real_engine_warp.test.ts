// The Warp tool in the page against the real engine: an extrusion's parts are saved selections that
// load as the warp showed them and go in one Undo, and a Ring with its pixels is one step "Warp"
// within the cells.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { decodeRender } from "../../src/client/picture";
import { encodePixelEdits } from "../../src/engine/document";
import { selectRect } from "./canvas_pixels";
import { doneSteps, onRealPage, pageReady as ready, serve, serverForFile, settled } from "./real_server";

const real = serverForFile();
const server = () => real()!.server;

/** A blank koala picture whose cells from (60, 96) to (99, 103) hold the colours 1, 2 and 3 in columns. */
async function koalaBand(): Promise<void> {
  await server().call("new", { format: "koala" });
  const setup: [number, number][] = [];
  for (let y = 96; y < 104; y++) for (let x = 60; x < 100; x++) if (x % 4) setup.push([y * 160 + x, x % 4]);
  await server().call("paint", { label: "Setup", size: [160, 200], refined: false }, encodePixelEdits(setup));
}

const history = () => doneSteps(server());
const savedNames = async () => ((await server().call("state")).json.selections as { name: string }[]).map((s) => s.name);
const warp = <T>(page: Page, code: string): Promise<T> =>
  page.evaluate((c) => new Function("w", `return ${c}`)((globalThis as any).__kelvorinParts.toolContext.warp), code);

async function warpWith(page: Page, step: string): Promise<void> {
  await page.locator('nav.toolbar .tool[data-tool="warp"]').click();
  await page.waitForFunction(() => (globalThis as any).__kelvorinParts.toolContext.warp.isOpen());
  await page.getByRole("combobox", { name: "Add a step…" }).click();
  await page.locator('[role="option"]', { hasText: step }).click();
}

describe("the Warp tool against the real engine", () => {
  it("an Extrude's parts load back as the warp showed them, and one Undo takes them all away", async (context) => {
    if (!serve || !real()?.converts) context.skip();
    await koalaBand();
    await onRealPage(server(), async (page, errors) => {
      await ready(page);
      await selectRect(page, 40, 60, 79, 99);
      await warpWith(page, "Extrude");
      const light = await warp<number[]>(page, "Array.from(w.result().parts.light)");
      expect(light.some((v) => v)).toBe(true);
      await page.keyboard.press("Enter");
      const ask = page.getByRole("alertdialog");
      await expect.poll(() => ask.getByRole("textbox", { name: "Name" }).inputValue()).toBe("Extrusion 1");
      await ask.getByRole("button", { name: "Extrude", exact: true }).click();
      await expect.poll(savedNames).toEqual(["Extrusion 1 face", "Extrusion 1 sides", "Extrusion 1 sides light", "Extrusion 1 sides middle", "Extrusion 1 sides dark"]);
      expect(await history()).toEqual(["Setup", "Extrude “Extrusion 1”"]);
      await settled(page);
      await page.evaluate(() => (globalThis as any).__kelvorinParts.selections.load("Extrusion 1 sides light", "new"));
      const loaded = await page.evaluate(() => Array.from((globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array));
      expect(loaded).toEqual(light);
      await page.keyboard.press("Control+z");
      await expect.poll(savedNames).toEqual([]);
      expect(await history()).toEqual(["Setup"]);
      expect(errors).toEqual([]);
    });
  });

  it("a Ring with Pixels too on a koala selection is one step Warp, and the render after it has no clash", async (context) => {
    if (!serve || !real()?.converts) context.skip();
    await koalaBand();
    await onRealPage(server(), async (page, errors) => {
      await ready(page);
      await selectRect(page, 60, 96, 99, 103);
      await warpWith(page, "Ring");
      await page.getByText("Pixels too").click();
      await page.keyboard.press("Enter");
      await expect.poll(history).toEqual(["Setup", "Warp"]);
      await settled(page);
      const { json, bytes } = await server().call("render");
      const pic = decodeRender(json, bytes, 0);
      expect(pic.clash).toEqual([]);
      // The ring's pixels took the band's colours, three columns in four of them not the background;
      // the band's own place outside the ring is cleared to it.
      const ring = await page.evaluate(() => Array.from((globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array));
      const inRing = ring.filter((v) => v).length;
      const coloured = ring.filter((v, i) => v && pic.shown[i] !== 0).length;
      expect(inRing).toBeGreaterThan(250);
      // A ring about the band's middle, with a hole there.
      expect([ring[100 * 160 + 80], ring[100 * 160 + 80 + 6], ring[(100 - 12) * 160 + 80]]).toEqual([0, 1, 1]);
      expect(coloured).toBeGreaterThan(inRing / 2);
      for (let y = 96; y < 104; y++) for (let x = 60; x < 100; x++) if (!ring[y * 160 + x]) expect(pic.shown[y * 160 + x]).toBe(0);
      expect(errors).toEqual([]);
    });
  });
});
