// The CRT view against the real engine (kelvorin-serve, its path in KELVORIN_SERVE): a Koala's
// television on the PAL and the NTSC chip (kept as screenshots when KELVORIN_SCREENSHOTS names a
// folder), and the clean RGB cable with a neutral tube showing a flat area in its palette colour.

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "./browser";
import { encodePng, photoPng } from "./photo_png";
import { serve, startServer, type RealServer } from "./real_server";

const shots = process.env.KELVORIN_SCREENSHOTS;

let server: RealServer | null = null;
let converts = false;
let browser: Browser | null = null;
let folder = "";
let gl = false;

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
  converts = !("error" in (await server.call("render")).json);
  folder = mkdtempSync(join(tmpdir(), "kelvorin-crt-"));
  writeFileSync(join(folder, "meadow.png"), photoPng(320, 200));
  browser = await launchBrowser();
  const probe = await browser.context.newPage();
  gl = await probe.evaluate(() => document.createElement("canvas").getContext("webgl2") !== null);
  await probe.close();
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function openPage(stored: object): Promise<Page> {
  const page = await browser!.context.newPage();
  await page.addInitScript((crt) => {
    if (!sessionStorage.getItem("seeded")) {
      localStorage.clear();
      localStorage.setItem("kelvorin.crt", JSON.stringify(crt));
      sessionStorage.setItem("seeded", "1");
    }
  }, stored);
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`http://127.0.0.1:${server!.port}/index.html?api=${server!.port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
  return page;
}

const idle = (page: Page) => page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy, null, { timeout: 60_000 });

async function showCrt(page: Page): Promise<void> {
  await page.keyboard.press("Alt+4");
  await page.locator(".crt-info").waitFor({ timeout: 60_000 });
  await page.waitForFunction(() => /light/.test(document.querySelector(".crt-info")?.textContent ?? ""), null, { timeout: 60_000 });
}

/** The CRT canvas's pixels right after a draw: fitted, zoomed in `steps` times, drawn in the next display frame. */
function zoomAndRead(page: Page, steps: number): Promise<{ w: number; h: number; data: number[] }> {
  return page.evaluate(
    (steps) =>
      new Promise((resolve) => {
        const canvas = document.querySelector<HTMLCanvasElement>("canvas.crt")!;
        canvas.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
        for (let i = 0; i < steps; i++) window.dispatchEvent(new CustomEvent("kelvorin-crt-zoom", { detail: 1 }));
        requestAnimationFrame(() => {
          const copy = document.createElement("canvas");
          copy.width = canvas.width;
          copy.height = canvas.height;
          const g = copy.getContext("2d")!;
          g.drawImage(canvas, 0, 0);
          const { data } = g.getImageData(0, 0, copy.width, copy.height);
          resolve({ w: copy.width, h: copy.height, data: Array.from(data) });
        });
      }),
    steps,
  );
}

describe("the CRT view against the real engine", () => {
  it.for(["6569", "6567r8"])("draws a Koala on the %s over composite", async (vic, context) => {
    if (!serve || !converts || !gl) context.skip();
    const page = await openPage({ vic });
    try {
      await page.evaluate((path) => (globalThis as any).__kelvorin.apply("open_file", { path }), join(folder, "meadow.png"));
      await idle(page);
      await showCrt(page);
      const info = await page.locator(".crt-info").textContent();
      expect(info).toMatch(vic === "6569" ? /^PAL 6569 · 288 lines · 50\.\d\d Hz/ : /^NTSC 6567R8 · \d+ lines · 59\.\d\d Hz/);
      const { data } = await zoomAndRead(page, 0);
      // Lit, and not one flat colour.
      const lit = new Set<number>();
      for (let i = 0; i < data.length; i += 4 * 97) lit.add((data[i]! << 16) | (data[i + 1]! << 8) | data[i + 2]!);
      expect(lit.size).toBeGreaterThan(50);
      if (shots) await page.screenshot({ path: join(shots, `crt-koala-${vic}.png`) });
    } finally {
      await page.close();
    }
  });

  it("shows a flat area in its palette colour over RGB with a neutral tube", async (context) => {
    if (!serve || !converts || !gl) context.skip();
    const page = await openPage({ connection: "rgb", mask: "none", beam: 1, glow: 0, gamma: 2.2 });
    try {
      // A picture of one palette colour converts to that colour everywhere.
      const want: number[] = await page.evaluate(() => (globalThis as any).__kelvorin.get().pic.palette[14]);
      const flat = join(folder, "flat.png");
      writeFileSync(flat, encodePng(320, 200, new Uint8Array(320 * 200 * 3).map((_, i) => want[i % 3]!)));
      await page.evaluate((path) => (globalThis as any).__kelvorin.apply("open_file", { path }), flat);
      await idle(page);
      await page.waitForFunction(() => (globalThis as any).__kelvorin.get().pic?.shown.every((v: number) => (v & 15) === 14), null, { timeout: 60_000 });
      await showCrt(page);
      const { w, h, data } = await zoomAndRead(page, 6);
      // The worst of a 21 × 21 patch at the middle, within 1 % of full scale.
      let worst = 0;
      for (let y = (h >> 1) - 10; y <= (h >> 1) + 10; y++) {
        for (let x = (w >> 1) - 10; x <= (w >> 1) + 10; x++) {
          for (let c = 0; c < 3; c++) worst = Math.max(worst, Math.abs(data[4 * (y * w + x) + c]! - want[c]!));
        }
      }
      expect(worst, `against ${want}`).toBeLessThanOrEqual(2.55);
    } finally {
      await page.close();
    }
  });
});
