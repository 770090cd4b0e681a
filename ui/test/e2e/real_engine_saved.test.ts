// The Presets, Selections and History panels against the real engine: what the engine keeps is
// what the panels said.

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "./browser";
import { serve, startServer, type RealServer } from "./real_server";

let server: RealServer | null = null;
let browser: Browser | null = null;
let page: Page;

const panel = (title: string) => page.locator("section.panel", { has: page.locator(".panel-toggle", { hasText: title }) });
const ask = () => page.getByRole("alertdialog");
const store = (pick: string) => page.evaluate((p) => new Function("s", `return ${p}`)((globalThis as any).__kelvorin.get()), pick);
const selected = () =>
  page.evaluate(() => {
    const mask = (globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array | null;
    return mask ? mask.reduce((n, v) => n + (v ? 1 : 0), 0) : null;
  });

async function openWith(format: string): Promise<void> {
  const { json: state } = await server!.call("state");
  await server!.call("set_settings", { settings: { ...state.settings, format } });
  page = await browser!.context.newPage();
  page.setDefaultTimeout(30_000);
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`http://127.0.0.1:${server!.port}/index.html?api=${server!.port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
}

const settled = () => page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
  browser = await launchBrowser();
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

beforeEach((context) => {
  if (!serve) context.skip();
});

afterEach(async () => {
  await page?.close();
});

describe("the saved panels against the real engine", () => {
  it("a selection saved on koala and loaded after a change to hires covers the same spot of the screen", async () => {
    await openWith("koala");
    expect(await store("[s.pic.w, s.pic.h]")).toEqual([160, 200]);
    await page.evaluate(() => (globalThis as any).__kelvorinTools.setSel({ mask: new Uint8Array(160 * 200).map((_, i) => (i % 160 < 80 ? 1 : 0)) }));
    // Without saved selections the panel shows only with a selection tool in hand: Select ▸ Save selection… serves.
    await page.evaluate(() => (globalThis as any).__kelvorinParts.actions.table.get("saveSel").run());
    await ask().getByRole("textbox", { name: "Selection name" }).fill("Left");
    await ask().getByRole("button", { name: "Save", exact: true }).click();
    await expect.poll(() => store("s.doc.selections.map((x) => [x.name, x.w, x.h])")).toEqual([["Left", 160, 200]]);

    await page.evaluate(() => (globalThis as any).__kelvorin.updateSettings((s: any) => void (s.format = "hires"), "Format: Hires bitmap"));
    await expect.poll(() => store("s.pic && [s.pic.w, s.pic.h]")).toEqual([320, 200]);
    await settled();
    await page.evaluate(() => (globalThis as any).__kelvorinTools.setSel({ mask: null }));
    await panel("Selections").getByRole("button", { name: "Left", exact: true }).click();
    await expect.poll(selected).toBe(160 * 200);
    const leftHalf = await page.evaluate(() => {
      const mask = (globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array;
      return mask.every((v, i) => (v !== 0) === (i % 320 < 160));
    });
    expect(leftHalf).toBe(true);
  });

  it("a preset saved, applied and deleted from the panel is kept and dropped by the engine; a History click is one goto", async () => {
    await openWith("hires");
    await panel("Presets").getByRole("button", { name: "Save…" }).click();
    await page.getByRole("textbox", { name: "Preset name" }).fill("Browser test");
    await page.getByRole("button", { name: "Save preset" }).click();
    await expect.poll(async () => (await server!.call("state")).json.presets.list.map((p: any) => p.name)).toContain("Browser test");
    const groups = (await server!.call("state")).json.presets.list.find((p: any) => p.name === "Browser test").groups;
    expect(groups).toEqual(["adjust", "dither", "colors", "framing"]);
    await expect.poll(() => store("s.message && s.message.text")).toBe(
      "Saved the preset Browser test: adjustments, dithering and quality, palette and colors, framing style.",
    );

    const row = panel("Presets").locator(".preset-row", { hasText: "Browser test" });
    if (!(await row.locator(".preset-name").isDisabled())) await row.locator(".preset-name").click();
    await settled();
    await row.getByRole("button", { name: "Delete Browser test" }).click();
    await ask().getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(async () => (await server!.call("state")).json.presets.list.map((p: any) => p.name)).not.toContain("Browser test");

    const steps = await store("s.doc.history.length");
    expect(steps).toBeGreaterThan(0);
    const before = (await server!.call("state")).json.history.filter((h: any) => h.done).length;
    await panel("History").locator(".history button").first().click();
    await expect.poll(async () => (await server!.call("state")).json.history.filter((h: any) => h.done).length).toBe(0);
    expect(before).toBeGreaterThan(0);
    await expect.poll(() => store("s.doc.history.filter((h) => h.done).length")).toBe(0);
    expect(await panel("History").locator(".history button.current").innerText()).toBe("Start");
  });
});
