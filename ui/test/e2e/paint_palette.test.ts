// The Paint palette panel in Chromium against the fake engine: the role keys of a sprite sheet,
// the role data it asks for, and the marks under the pointer.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, renderPlanes, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { FakeEngine, openPage } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const SOURCE = { name: "sky.png", path: null, w: 320, h: 200, alpha: false };

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;

async function open(format: "hires" | "koala" | "sprites", report: unknown = null): Promise<void> {
  engine = new FakeEngine(dist);
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: stateReply({ source: SOURCE, settings: settings({ format, w: 320, h: 200 }) }) }));
  engine.on("render", () => ({ json: renderJson(16, 8, { report: report as never }), bytes: renderPlanes(16, 8) }));
  engine.on("sheet_roles", () => ({ json: { colors: [0, 9, 10, 11], owns: [10], luts: [] } }));
  engine.on("recovery", () => ({ json: { copies: [] } }));
  engine.on("autosave", () => ({ json: { saved: true } }));
  const port = await engine.start();
  page = await openPage(browser().context, port);
}

const paint = () => page.evaluate(() => {
  const s = (globalThis as any).__kelvorin.get();
  return [s.primary, s.secondary];
});
const toast = () => page.locator(".toast .text").innerText();
const palette = () => page.locator("section.panel", { has: page.locator(".panel-toggle", { hasText: "Paint palette" }) });

describe("the Paint palette", () => {
  it("on a sprite sheet 2 picks $D025 as primary, Shift+3 the own colour as secondary", async () => {
    await open("sprites", { colors: [0, 5, 6, 7], owns: [6], matches: [] });
    await expect.poll(() => engine.names("sheet_roles").length).toBe(1);
    expect(await palette().locator(".role-list .role .name").allInnerTexts()).toEqual(["Transparent", "$D025", "Own (per column)", "$D026"]);
    await page.keyboard.press("2");
    await expect.poll(paint).toEqual([5, 0]);
    expect(await toast()).toBe("Primary: $D025");
    await page.keyboard.press("Shift+3");
    await expect.poll(paint).toEqual([5, 6]);
    expect(await toast()).toBe("Secondary: Own (each column its own)");
  });

  it("a sprite-sheet render without matches asks no role data; the role colours then come from nowhere", async () => {
    await open("sprites", { owns: [] });
    await page.waitForTimeout(300);
    expect(engine.names("sheet_roles")).toEqual([]);
    expect(await palette().locator(".role-list").count()).toBe(0);
    await page.keyboard.press("2");
    await page.waitForTimeout(100);
    expect(await paint()).toEqual([1, 0]);
  });

  it("on hires 1 picks no role; a right-click on a swatch sets the secondary", async () => {
    await open("hires");
    await page.keyboard.press("1");
    await page.waitForTimeout(100);
    expect(await paint()).toEqual([1, 0]);
    await palette().locator(".swatch").nth(7).click({ button: "right" });
    await palette().locator(".swatch").nth(3).click();
    await expect.poll(paint).toEqual([3, 7]);
  });

  it("with Marks on a hovered pixel marks the swatches and shows the place line; with Marks off neither", async () => {
    await open("koala");
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-hover", { detail: [2, 3] })));
    await expect.poll(() => palette().locator(".place-line").count()).toBe(1);
    expect(await palette().locator(".place-line > span").first().innerText()).toBe("At 2, 3");
    expect(await palette().locator(".swatch .mark").count()).toBe(16);
    expect(await palette().locator(".swatch").first().getAttribute("title")).toMatch(/\nAt 2, 3: /);
    await palette().getByRole("checkbox").uncheck();
    await expect.poll(() => palette().locator(".place-line").count()).toBe(0);
    expect(await palette().locator(".swatch .mark").count()).toBe(0);
    expect(await palette().locator(".swatch").first().getAttribute("title")).not.toMatch(/At /);
  });
});
