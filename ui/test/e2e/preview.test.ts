// The preview in Chromium against the fake engine: the floating panel (F3), the own window
// (Shift+F3) with its requests, the frames it gets and the keys it sends back, and the TV mode.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, renderPlanes, settings, stateReply } from "../fixtures/records";
import { crtBytes, crtReply } from "../fixtures/crt_signal";
import { browserForFile } from "./browser";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const SOURCE = { name: "sky.png", path: null, w: 320, h: 200, alpha: false };

/** The software renderer can hold the page for a second or more at a draw. */
const PATIENT = { timeout: 10_000 };

const browser = browserForFile(async () => {
  for (const p of browser().context.pages()) await p.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;
let port: number;

function fakeEngine(): FakeEngine {
  const e = new FakeEngine(dist);
  const state = stateReply({ source: SOURCE, settings: settings({ format: "koala", w: 160, h: 200 }), can_undo: true });
  e.on("init", () => ({ json: initReply() }));
  e.on("state", () => ({ json: state }));
  e.on("render", () => ({ json: renderJson(160, 200), bytes: renderPlanes(160, 200) }));
  e.on("undo", () => ({ json: state }));
  e.on("recovery", () => ({ json: { copies: [] } }));
  e.on("autosave", () => ({ json: { saved: true } }));
  e.on("crt_signal", () => {
    const json = crtReply();
    return { json, bytes: crtBytes(json) };
  });
  return e;
}

async function open(): Promise<void> {
  engine = fakeEngine();
  port = await engine.start();
  page = await browser().context.newPage();
  await page.addInitScript(() => localStorage.clear());
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
}

const preview = (p: Page = page) => p.evaluate(() => (globalThis as any).__kelvorinPreview.get());

describe("the preview", () => {
  it("F3 opens and closes the floating panel, which shows the picture", async () => {
    await open();
    await page.keyboard.press("F3");
    const panel = page.getByRole("dialog", { name: "Preview" });
    await panel.waitFor();
    expect((await preview()).open).toBe(true);
    const size = await panel.locator("canvas.preview-canvas").evaluate((c: HTMLCanvasElement) => [c.width, c.height]);
    expect(size[0]).toBeGreaterThan(0);
    await page.keyboard.press("F3");
    await expect.poll(() => panel.count(), PATIENT).toBe(0);
  });

  it("Shift+F3 opens the own window, which asks for the picture, gets frames at most every 100 ms and sends Undo back", async () => {
    await open();
    const opened = browser().context.waitForEvent("page");
    await page.keyboard.press("Shift+F3");
    const own = await opened;
    await own.waitForLoadState();
    expect(own.url()).toBe(`http://127.0.0.1:${port}/index.html?preview=1&api=${port}`);
    await own.locator(".preview-app canvas.preview-canvas").waitFor();
    const renders = engine.received.filter((r) => r.name === "render").map((r) => r.args);
    expect(renders).toContainEqual({ sketch: false });
    expect((await preview()).poppedOut).toBe(true);

    // The own window hears the frames as the main window's channel sends them.
    await own.evaluate(() => {
      const g = globalThis as any;
      g.heard = [];
      const channel = new BroadcastChannel("kelvorin");
      channel.onmessage = (e) => e.data?.event === "kelvorin-frame" && g.heard.push({ at: performance.now(), url: String(e.data.payload).slice(0, 22) });
    });
    await page.evaluate(async () => {
      const canvas = document.createElement("canvas");
      canvas.width = 160;
      canvas.height = 200;
      for (let i = 0; i < 30; i++) {
        window.dispatchEvent(new CustomEvent("kelvorin-frame", { detail: { canvas, version: i } }));
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
    });
    await new Promise((resolve) => setTimeout(resolve, 250));
    const heard = await own.evaluate(() => (globalThis as any).heard as { at: number; url: string }[]);
    expect(heard.length).toBeGreaterThanOrEqual(2);
    expect(heard.length).toBeLessThanOrEqual(5);
    heard.forEach((h) => expect(h.url).toBe("data:image/png;base64,"));
    for (let i = 1; i < heard.length; i++) expect(heard[i]!.at - heard[i - 1]!.at).toBeGreaterThan(90);

    await own.locator(".preview-app-body").click();
    await own.keyboard.press("Control+z");
    await expect.poll(() => engine.names("undo").length, PATIENT).toBe(1);
  });

  it("the own window opened from the browser goes with the main page", async () => {
    await open();
    const opened = browser().context.waitForEvent("page");
    await page.keyboard.press("Shift+F3");
    const own = await opened;
    await own.locator(".preview-app canvas.preview-canvas").waitFor();
    const gone = own.waitForEvent("close", { timeout: 5000 });
    await page.close({ runBeforeUnload: true });
    await gone;
    expect(own.isClosed()).toBe(true);
  });

  it("the TV mode asks for the signal once the changes settle", async (ctx) => {
    await open();
    const gl = await page.evaluate(() => document.createElement("canvas").getContext("webgl2") !== null);
    if (!gl) ctx.skip("this Chromium gives no WebGL2 context");
    await page.keyboard.press("F3");
    const clicked = Date.now();
    await page.getByRole("dialog", { name: "Preview" }).getByRole("button", { name: "CRT TV" }).click();
    await expect.poll(() => engine.names("crt_signal").length, PATIENT).toBe(1);
    // Not at the CRT view's 60 ms: the preview waits 120 ms. Timed from before the click, so a busy
    // machine's slow click can't make the wait look shorter than it was.
    expect(engine.received.find((r) => r.name === "crt_signal")!.at - clicked).toBeGreaterThanOrEqual(115);
    await page.evaluate(() => {
      const crt = (globalThis as any).__kelvorinCrt;
      crt.update({ saturation: 1.2 });
      crt.update({ saturation: 1.4 });
    });
    // The software renderer may hold the page a while: wait for the request, then for any other.
    await expect.poll(() => engine.names("crt_signal").length, PATIENT).toBe(2);
    await new Promise((resolve) => setTimeout(resolve, 400));
    expect(engine.names("crt_signal")).toHaveLength(2);
    expect((engine.received.filter((r) => r.name === "crt_signal")[1]!.args as any).options.saturation).toBe(1.4);
  });
});
