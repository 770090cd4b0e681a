// The checks against the real engine, at the window's smallest size: the Checks card keeps clear of
// the rulers, the rulers' labels stay whole, and one clean-up leaves no stray it counted; and the
// message for a picture too large to open.

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { claimedPng, photoPng } from "./photo_png";
import { realEngineForFile } from "./real_server";

const folder = mkdtempSync(join(tmpdir(), "kelvorin-checks-"));
const meadow = join(folder, "meadow.png");
writeFileSync(meadow, photoPng(320, 200));
writeFileSync(join(folder, "huge-20000.png"), claimedPng(20000, 20000));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

const engine = realEngineForFile();
const converts = () => engine()?.converts === true;

async function openPage(): Promise<Page> {
  const { server, browser } = engine()!;
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 960, height: 600 });
  // Every ruler label as it is drawn: its text and where.
  await page.addInitScript(() => {
    const drawn: [string, number, number][] = ((globalThis as any).__labels = []);
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text: string, x: number, y: number, ...rest: [number?]) {
      if (this.canvas.classList.contains("picture")) drawn.push([text, x, y]);
      return fillText.call(this, text, x, y, ...rest);
    };
  });
  await page.goto(`http://127.0.0.1:${server.port}/index.html?api=${server.port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
  return page;
}

async function openMeadow(page: Page): Promise<void> {
  await page.evaluate((path) => (globalThis as any).__kelvorin.apply("open_file", { path }), meadow);
  await page.waitForFunction(() => {
    const s = (globalThis as any).__kelvorin.get();
    return s.doc?.source?.name === "meadow.png" && s.pic != null && !s.busy;
  }, null, { timeout: 60_000 });
}

type Rect = [number, number, number, number];
const overlaps = (a: Rect, b: Rect) => a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];

describe("the checks against the real engine", () => {
  it("at 960 × 600 the Checks card covers no ruler, and the right ruler's first and last labels are drawn whole", async (context) => {
    if (!converts()) context.skip();
    const page = await openPage();
    try {
      await openMeadow(page);
      await page.evaluate(() => {
        (globalThis as any).__kelvorin.set({ cells: true });
        (globalThis as any).__kelvorinViews.set({ strays: true, folded: false });
      });
      const card = page.locator(".views-hud:not(.folded)");
      await card.waitFor();
      // The card's place settles once the canvas has its size.
      await expect.poll(async () => JSON.stringify(await card.boundingBox())).toBe(JSON.stringify(await card.boundingBox()));
      const canvas = (await page.locator("canvas.picture").boundingBox())!;
      const box = (await card.boundingBox())!;
      const cardRect: Rect = [box.x - canvas.x, box.y - canvas.y, box.width, box.height];
      const rulers = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.rulers());
      expect(rulers).not.toBeNull();
      for (const side of ["left", "top", "right"] as const) expect(overlaps(cardRect, rulers[side]), side).toBe(false);

      // The right ruler's labels: inside the picture's lines, never half above its top or below its bottom.
      await page.evaluate(() => ((globalThis as any).__labels.length = 0));
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: false }));
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: true }));
      await page.waitForFunction(() => (globalThis as any).__labels.length > 0);
      const [rx] = rulers.right as Rect;
      const [, top, , height] = rulers.picture as Rect;
      const right: [string, number, number][] = await page.evaluate(
        (x) => (globalThis as any).__labels.filter(([text, at]: [string, number]) => at >= x && /^\d+$/.test(text)),
        rx,
      );
      expect(right.length).toBeGreaterThan(1);
      expect(right[0]![0]).toBe("51");
      for (const [text, , y] of right) {
        expect(y, text).toBeGreaterThanOrEqual(top + 5);
        expect(y, text).toBeLessThanOrEqual(top + height - 5);
      }
    } finally {
      await page.close();
    }
  });

  it("one clean-up leaves none of the strays it counted, and its question counts what it changes", async (context) => {
    if (!converts()) context.skip();
    const page = await openPage();
    try {
      await openMeadow(page);
      await page.evaluate(() => (globalThis as any).__kelvorinViews.set({ strays: true, folded: false }));
      const count = page.locator(".views-hud .num").first();
      await expect.poll(() => count.innerText()).toMatch(/^\d+ strays$/);
      expect(Number((await count.innerText()).split(" ")[0])).toBeGreaterThan(10);
      await page.evaluate(() => void (globalThis as any).__kelvorinParts.checks.cleanUp());
      const ask = page.locator(".modal", { hasText: "Clean up strays" });
      await ask.waitFor();
      const asked = Number((await ask.innerText()).match(/This changes (\d+) stray pixels/)![1]);
      await ask.getByRole("button", { name: `Clean up ${asked}` }).click();
      await expect.poll(() => page.locator(".toast .text").first().innerText(), { timeout: 20_000 }).toBe(`Cleaned up ${asked} stray pixels.`);
      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
      await expect.poll(() => count.innerText(), { timeout: 20_000 }).toBe("0 strays");
      // Asked again: nothing left to clean.
      await page.evaluate(() => void (globalThis as any).__kelvorinParts.checks.cleanUp());
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text)).toBe("No stray pixels.");
    } finally {
      await page.close();
    }
  });

  it("a picture too large to open is refused in a sentence with no capital after its colon", async (context) => {
    if (!engine()) context.skip();
    const page = await openPage();
    try {
      await page.evaluate((path) => (globalThis as any).__kelvorin.apply("open_file", { path }).catch(() => undefined), join(folder, "huge-20000.png"));
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text)).toBe(
        "Couldn't read huge-20000.png: the image is too large: 20000 x 20000 pixels would take more than the 512 MiB allowed",
      );
    } finally {
      await page.close();
    }
  });
});
