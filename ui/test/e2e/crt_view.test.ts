// The CRT view in Chromium against the fake engine: when it asks for the signal, which panel rows
// each setting shows, the sets, zooming, the info line, and settings shared between pages.

import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, renderPlanes, settings, stateReply } from "../fixtures/records";
import { crtBytes, crtReply } from "../fixtures/crt_signal";
import { browserForFile } from "./browser";
import { NO_WEBGL2 } from "./canvas_pixels";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const SOURCE = { name: "sky.png", path: null, w: 320, h: 200, alpha: false };

/** The software renderer can hold the page for a second or more at a draw. */
const PATIENT = { timeout: 10_000 };

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;
let webgl2 = false;
const NEEDS_GPU = "this Chromium gives no WebGL2 context";

function fakeEngine(border: number | null = 0): FakeEngine {
  const e = new FakeEngine(dist);
  e.on("init", () => ({ json: initReply() }));
  e.on("state", () => ({ json: stateReply({ source: SOURCE, settings: settings({ format: "koala", w: 160, h: 200 }) }) }));
  e.on("render", () => ({ json: renderJson(16, 8, { border }), bytes: renderPlanes(16, 8) }));
  e.on("recovery", () => ({ json: { copies: [] } }));
  e.on("autosave", () => ({ json: { saved: true } }));
  e.on("crt_signal", (args) => {
    const json = crtReply({ vic: (args.vic as never) ?? "6569" });
    return { json, bytes: crtBytes(json) };
  });
  return e;
}

async function open(e: FakeEngine, stored?: object, init?: string): Promise<void> {
  engine = e;
  const port = await engine.start();
  page = await browser().context.newPage();
  if (init) await page.addInitScript(init);
  await page.addInitScript((crt) => {
    localStorage.clear();
    if (crt) localStorage.setItem("kelvorin.crt", JSON.stringify(crt));
  }, stored ?? null);
  // The smallest window: the software renderer draws the tube in half the time.
  await page.setViewportSize({ width: 960, height: 600 });
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
}

async function openCrt(e = fakeEngine(), stored?: object): Promise<void> {
  await open(e, stored);
  await page.keyboard.press("Alt+4");
  await expect.poll(() => engine.names("crt_signal").length, PATIENT).toBe(1);
  await page.locator(".crt-info").waitFor();
}

const signals = () => engine.received.filter((r) => r.name === "crt_signal").map((r) => r.args as any);
const crt = (changes: object) => page.evaluate((c) => (globalThis as any).__kelvorinCrt.update(c), changes);
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const info = () => page.locator(".crt-info").textContent();
/** One of the side panels, by its title. */
const panel = (title: string) => page.locator("section.panel", { has: page.locator(".panel-toggle", { hasText: new RegExp(`^.${title}$`) }) });
/** Moves a panel's slider as a drag does, one input event per value. */
const slide = (title: string, label: string, values: string[]) =>
  panel(title)
    .locator(`input[type="range"][aria-label="${label}"]`)
    .evaluate((range: HTMLInputElement, values) => {
      for (const v of values) {
        range.value = v;
        range.dispatchEvent(new Event("input", { bubbles: true }));
      }
    }, values);

beforeAll(async () => {
  const probe = await browser().context.newPage();
  webgl2 = await probe.evaluate(() => document.createElement("canvas").getContext("webgl2") !== null);
  await probe.close();
});

describe("the CRT view", () => {
  it("asks for the signal with the stored settings and shows the info line", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    // A damaged record: a beam of 0 and a mask given as a number read as their defaults' range and default.
    await openCrt(fakeEngine(), { mask: "aperture", maskStrength: 0.45, beam: 0, saturation: "lots", border: 6 });
    expect(signals()[0]).toEqual({
      vic: "6569",
      border: 6,
      options: { connection: "composite", decoder: "notch", chroma: "tv", delayLine: true, phaseError: 0, saturation: 1, brightness: 0, contrast: 1 },
    });
    // The beam was held to its least, 0.2: gain 0.386 × the aperture's 0.7.
    await expect.poll(info, PATIENT).toBe("PAL 6569 · 288 lines · 50.12 Hz · signal 85.3 ms · light 27%");
    await crt({ beam: 0.55 });
    await expect.poll(info, PATIENT).toBe("PAL 6569 · 288 lines · 50.12 Hz · signal 85.3 ms · light 66%");
    await pause(150);
    expect(signals()).toHaveLength(1);
  });

  it("sends one request for a burst of signal changes, none for the tube, and drops an overtaken reply", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    const e = fakeEngine();
    let n = 0;
    e.on("crt_signal", (args) => {
      n++;
      // The second request is slow: a change while it runs makes its reply stale.
      const json = crtReply({ vic: (args.vic as never) ?? "6569", ms: n * 100 + 0.5 });
      return { json, bytes: crtBytes(json), delay: n === 2 ? 800 : 0 };
    });
    await openCrt(e);
    await panel("Signal").locator(".panel-toggle").click();
    await panel("Tube").locator(".panel-toggle").click();
    // Three moves of the Color slider within a few milliseconds.
    await slide("Signal", "Color", ["1.1", "1.2", "1.3"]);
    await expect.poll(() => signals().length, PATIENT).toBe(2);
    expect(signals()[1].options.saturation).toBe(1.3);
    // The second request runs; a tube change sends nothing, a signal change overtakes it.
    await slide("Tube", "Beam", ["0.9"]);
    await crt({ contrast: 1.2 });
    await expect.poll(() => signals().length, PATIENT).toBe(3);
    await expect.poll(info, PATIENT).toContain("signal 300.5 ms");
    await pause(900);
    expect(await info()).toContain("signal 300.5 ms");
    expect(signals()).toHaveLength(3);
  });

  it("shows the rows each chip and cable has, and the set that matches", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    await openCrt(fakeEngine(), { vic: "6567r8" });
    await panel("Signal").locator(".panel-toggle").click();
    const side = page.locator(".side");
    const rows = async () =>
      (await side.locator(".row .lbl, label.check").allTextContents()).filter((t) =>
        ["Dot crawl", "Decoder", "PAL delay line", "Color bandwidth", "Phase error"].includes(t.trim()),
      );
    expect(await rows()).toEqual(["Dot crawl", "Decoder", "Color bandwidth"]);
    expect(await side.locator(".slider .lbl", { hasText: "Phase error" }).count()).toBe(1);
    const cable = panel("Signal").getByRole("combobox", { name: "Cable" });
    await cable.selectOption("rgb");
    await expect.poll(rows, PATIENT).toEqual([]);
    expect(await side.locator(".slider .lbl", { hasText: "Phase error" }).count()).toBe(0);
    await cable.selectOption("composite");
    await panel("Screen").getByRole("combobox", { name: "C64" }).selectOption("6569");
    await expect.poll(rows, PATIENT).toEqual(["PAL delay line"]);
    await cable.selectOption("rgb");
    await expect.poll(rows, PATIENT).toEqual([]);

    const set = panel("Screen").getByRole("combobox", { name: "Set" });
    // RGB on its own is not the clean set: its mask and pitch differ.
    expect(await set.inputValue()).toBe("custom");
    await crt({ mask: "none", maskPitch: 1.6 });
    await expect.poll(() => set.inputValue(), PATIENT).toBe("rgb");
    await set.selectOption("tv");
    await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinCrt.get().connection), PATIENT).toBe("composite");
    await panel("Tube").locator(".panel-toggle").click();
    await slide("Tube", "Mask strength", ["0.5"]);
    await expect.poll(() => set.inputValue(), PATIENT).toBe("custom");
    expect(await set.locator("option").allTextContents()).toContain("Custom");
  });

  it("zooms with the wheel no wider than the fit and no narrower than 8 hires pixels", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    await openCrt();
    const view = () => page.evaluate(() => (globalThis as any).__kelvorinCrtView.view());
    const fitted = await view();
    const box = (await page.locator("canvas.crt").boundingBox())!;
    await page.mouse.move(box.x + box.width / 3, box.y + box.height / 2);
    await page.mouse.wheel(0, 400);
    expect((await view()).w).toBeCloseTo(fitted.w, 6);
    for (let i = 0; i < 12; i++) await page.mouse.wheel(0, -1000);
    await expect.poll(async () => (await view()).w, PATIENT).toBeCloseTo(8, 6);
    await page.locator("canvas.crt").dblclick();
    expect(await view()).toEqual(fitted);
  });

  it("takes a change made in another page from the storage event", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    await openCrt();
    const other = await browser().context.newPage();
    await other.goto(page.url());
    await other.evaluate(() => localStorage.setItem("kelvorin.crt", JSON.stringify({ vic: "6567r8" })));
    await expect.poll(() => signals().length, PATIENT).toBe(2);
    expect(signals()[1].vic).toBe("6567r8");
    await expect.poll(info, PATIENT).toContain("NTSC 6567R8 · 242 lines · 59.83 Hz");
    await other.close();
  });

  it("gives way to the still picture when the moving dot crawl's frames run late, and says so until the crawl is set again", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    const e = fakeEngine();
    e.on("crt_signal", () => {
      const json = crtReply({ vic: "6567r8", frames: 2 });
      return { json, bytes: crtBytes(json) };
    });
    await openCrt(e, { vic: "6567r8", crawl: "animated" });
    await expect.poll(info, PATIENT).toContain("NTSC 6567R8");
    // A page too busy for the crawl: every display frame takes 80 ms.
    await page.evaluate(() => {
      const busy = () => {
        const until = performance.now() + 80;
        while (performance.now() < until);
        if (!(globalThis as any).__calm) requestAnimationFrame(busy);
      };
      requestAnimationFrame(busy);
    });
    await expect.poll(info, PATIENT).toMatch(/ · still picture: the moving dot crawl took \d+ ms a frame, more than its 16\.7 ms$/);
    await page.evaluate(() => ((globalThis as any).__calm = true));
    await crt({ crawl: "still" });
    await expect.poll(info, PATIENT).not.toContain("still picture");
  });

  it("picks the border for a format without one, and shows the picture's otherwise", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    await openCrt(fakeEngine(null));
    await panel("Screen").getByRole("combobox", { name: "Border" }).selectOption("2");
    await expect.poll(() => signals().length, PATIENT).toBe(2);
    expect(signals()[1].border).toBe(2);
  });

  it("says what it needs where WebGL2 is missing", async () => {
    await open(fakeEngine(), undefined, NO_WEBGL2);
    await page.keyboard.press("Alt+4");
    await expect.poll(() => page.locator(".crt-card").textContent(), PATIENT).toBe("CRT viewThe CRT view needs WebGL2: WebGL2 is not available");
  });
});
