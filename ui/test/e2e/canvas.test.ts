// The picture canvas in the built page against the fake engine: what it draws, with the WebGL2
// scaler and with the 2D fallback that takes over when WebGL2 is missing.

import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, stateReply } from "../fixtures/records";
import { launchBrowser, type Browser } from "./browser";
import { NO_WEBGL2, settle, wrongPixels, zoomTo } from "./canvas_pixels";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const W = 48;
const H = 30;

/** Every colour in a pattern that changes along both axes, no pixel like both its neighbours. */
function planes(): Uint8Array {
  const n = W * H;
  const out = new Uint8Array(3 * n).fill(255, 2 * n);
  for (let i = 0; i < n; i++) {
    const c = ((i % W) * 7 + Math.floor(i / W) * 3) % 16;
    out[i] = c;
    out[n + i] = (c + 1) % 16;
  }
  return out;
}

let browser: Browser;
let engine: FakeEngine;
let port: number;

beforeAll(async () => {
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
  browser = await launchBrowser();
  engine = new FakeEngine(dist);
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: stateReply() }));
  engine.on("render", () => ({ json: renderJson(W, H, { border: 6 }), bytes: planes() }));
  engine.on("paint", (_, body) => ({ json: { ...stateReply({ edits: body.length / 5 }), step: 1 } }));
  port = await engine.start();
});

afterAll(async () => {
  await engine?.stop();
  await browser?.close();
});

async function open(withoutWebGL2: boolean): Promise<Page> {
  const page = await browser.context.newPage();
  if (withoutWebGL2) await page.addInitScript(NO_WEBGL2);
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null && (globalThis as any).__kelvorinCanvas);
  return page;
}

/** The colour drawn at the device pixel over each picture pixel's centre. */
function centres(page: Page): Promise<number[][]> {
  return page.evaluate(() => {
    const g = globalThis as any;
    const pic = g.__kelvorin.get().pic;
    const d = g.__kelvorinCanvas.geometry().device;
    const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
    const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
    const out: number[][] = [];
    for (let y = 0; y < pic.h; y++) {
      for (let x = 0; x < pic.w; x++) {
        const X = Math.floor(d.ox + (x + 0.5) * d.dx);
        const Y = Math.floor(d.oy + (y + 0.5) * d.dy);
        const k = 4 * (Y * canvas.width + X);
        out.push([data[k]!, data[k + 1]!, data[k + 2]!, data[k + 3]!]);
      }
    }
    return out;
  });
}

function expected(): number[][] {
  const shown = planes().subarray(0, W * H);
  const { palette } = renderJson(W, H);
  return Array.from(shown, (c) => [...palette[c & 15]!, 255]);
}

function near(got: number[][], want: number[][]): string[] {
  return got.flatMap((c, i) => (c.some((v, k) => Math.abs(v - want[i]![k]!) > 1) ? [`pixel ${i}: ${c} not ${want[i]}`] : [])).slice(0, 5);
}

describe("the picture canvas", () => {
  it.each([
    ["with the WebGL2 scaler", false],
    ["with WebGL2 gone, through the 2D fallback", true],
  ])("at zoom 1 draws the shown plane in palette colours, and at zoom 2.25 each pixel's centre in its colour, %s", async (_, withoutWebGL2) => {
    const page = await open(withoutWebGL2);
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    try {
      expect(await page.evaluate(() => (globalThis as any).__kelvorinCanvas.scales())).toBe(!withoutWebGL2);
      // Koala pixels are two screen pixels wide: two device pixels a pixel at zoom 1.
      const d1 = await zoomTo(page, 1);
      expect([d1.dx, d1.dy]).toEqual([2, 1]);
      const plain = await wrongPixels(page);
      expect(plain.checked).toBe(W * 2 * H);
      expect(plain.wrong).toEqual([]);

      const d2 = await zoomTo(page, 2.25);
      expect([d2.dx, d2.dy]).toEqual([4.5, 2.25]);
      expect(near(await centres(page), expected())).toEqual([]);
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }
  });

  it("the scaler shows a device pixel half covered by the picture at half its colour's strength", async () => {
    const page = await open(false);
    try {
      // Zoom 0.75 on koala: 1.5 device pixels a pixel across; 48 pixels end on a whole device pixel,
      // so the test takes the picture's bottom edge, 30 lines of 0.75 ending half way through a row.
      const d = await zoomTo(page, 0.75);
      expect(d.dy).toBe(0.75);
      const edge = await page.evaluate(() => {
        const g = globalThis as any;
        const pic = g.__kelvorin.get().pic;
        const d = g.__kelvorinCanvas.geometry().device;
        const scaled = document.createElement("canvas");
        const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
        scaled.width = canvas.width;
        scaled.height = canvas.height;
        // The scaler's own rendering, before the border and the black under the picture.
        g.__kelvorinCanvas.scaleInto(scaled);
        const y = Math.floor(d.oy + pic.h * d.dy);
        const x = Math.floor(d.ox + 3 * d.dx);
        return Array.from(scaled.getContext("2d")!.getImageData(x, y, 1, 1).data);
      });
      expect(edge[3]).toBeGreaterThanOrEqual(127);
      expect(edge[3]).toBeLessThanOrEqual(128);
    } finally {
      await page.close();
    }
  });

  it("the wheel zooms one step at the pointer, a middle drag pans, and holding o shows the conversion", async () => {
    const page = await open(false);
    try {
      // Past the welcome card, which lies over the canvas.
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ welcomed: true }));
      await zoomTo(page, 3);
      const box = (await page.locator("canvas.picture").boundingBox())!;
      const pointAt = async (x: number, y: number): Promise<[number, number]> => {
        const g = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry().css);
        return [box.x + g.ox + (x + 0.5) * g.sw, box.y + g.oy + (y + 0.5) * g.sh];
      };
      const hovered = () => page.evaluate(() => (globalThis as any).__kelvorinCanvasState.hover);
      const [px, py] = await pointAt(10, 20);
      await page.mouse.move(px, py);
      await expect.poll(hovered).toEqual([10, 20]);
      await page.mouse.wheel(0, -120);
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().zoom)).toBe(4);
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().fit)).toBe(false);
      // The pixel under the pointer stays under it.
      await settle(page);
      const [qx, qy] = await pointAt(10, 20);
      expect(Math.abs(qx - px)).toBeLessThan(8);
      expect(Math.abs(qy - py)).toBeLessThan(4);

      const before = await page.evaluate(() => (globalThis as any).__kelvorin.get().pan);
      await page.mouse.down({ button: "middle" });
      await page.mouse.move(px + 30, py - 10);
      await page.mouse.up({ button: "middle" });
      const after = await page.evaluate(() => (globalThis as any).__kelvorin.get().pan);
      expect(after[0]).toBeCloseTo(before[0] + 30, 6);
      expect(after[1]).toBeCloseTo(before[1] - 10, 6);

      await page.keyboard.down("o");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().showBase)).toBe(true);
      await settle(page);
      const base = await page.evaluate(() => {
        const g = globalThis as any;
        const d = g.__kelvorinCanvas.geometry().device;
        const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
        return Array.from(canvas.getContext("2d")!.getImageData(d.ox + 1, d.oy + 1, 1, 1).data);
      });
      // Pixel 0 shows colour 0 and its conversion colour 1.
      expect(base).toEqual([...renderJson(W, H).palette[1]!, 255]);
      await page.keyboard.up("o");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().showBase)).toBe(false);
    } finally {
      await page.close();
    }
  });

  it("the compare view shows the framed source left of the split; the trace under the edits leaves the edited pixels", async () => {
    const e = new FakeEngine(dist);
    const solid = (n: number, rgba: number[]) => Uint8Array.from({ length: 4 * n }, (_, i) => rgba[i % 4]!);
    const edited = planes();
    edited[2 * W * H + 5 * W + 5] = 3;
    e.on("init", () => ({ json: initReply() }));
    e.on("state", () => ({ json: stateReply({ source: { name: "s.png", path: null, w: W, h: H, alpha: false }, edits: 1 }) }));
    e.on("render", () => ({ json: renderJson(W, H), bytes: edited }));
    e.on("source_preview", () => ({ json: { w: W, h: H, full: [W, H] }, bytes: solid(W * H, [200, 10, 10, 255]) }));
    e.on("framed_preview", () => ({ json: { w: W, h: H }, bytes: solid(W * H, [10, 200, 10, 255]) }));
    const p = await e.start();
    const page = await browser.context.newPage();
    try {
      await page.goto(`http://127.0.0.1:${p}/index.html?api=${p}`);
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().sourceImage != null && (globalThis as any).__kelvorinCanvas);
      const colourAt = (x: number, y: number) =>
        page.evaluate(([x, y]) => {
          const d = (globalThis as any).__kelvorinCanvas.geometry().device;
          const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
          const X = Math.floor(d.ox + (x! + 0.5) * d.dx);
          const Y = Math.floor(d.oy + (y! + 0.5) * d.dy);
          return Array.from(canvas.getContext("2d")!.getImageData(X, Y, 1, 1).data);
        }, [x, y]);
      const shownAt = (x: number, y: number) => [...renderJson(W, H).palette[planes()[y * W + x]!]!, 255];

      await page.evaluate(() => (globalThis as any).__kelvorin.set({ view: "compare", comparePos: 0.5, fit: false, zoom: 4, pan: [0, 0] }));
      await expect.poll(() => e.names("framed_preview").length).toBe(1);
      await settle(page);
      await expect.poll(() => colourAt(W / 4, H / 2)).toEqual([10, 200, 10, 255]);
      expect(await colourAt((3 * W) / 4, H / 2)).toEqual(shownAt((3 * W) / 4, H / 2));

      await page.evaluate(() => {
        (globalThis as any).__kelvorinViews.set({ trace: true, traceOpacity: 1, traceMode: "under" });
        (globalThis as any).__kelvorin.set({ view: "result" });
      });
      await settle(page);
      expect(await colourAt(2, 2)).toEqual([200, 10, 10, 255]);
      expect(await colourAt(5, 5)).toEqual(shownAt(5, 5));
      await page.evaluate(() => (globalThis as any).__kelvorinViews.set({ traceMode: "over" }));
      await settle(page);
      expect(await colourAt(5, 5)).toEqual([200, 10, 10, 255]);
    } finally {
      await page.close();
      await e.stop();
    }
  });

  it("the format guides come on with the sprite sheet and go with koala, unless the user switched them meanwhile", async () => {
    const page = await open(false);
    try {
      const toFormat = (format: string) =>
        page.evaluate((f) => {
          const store = (globalThis as any).__kelvorin;
          const doc = store.get().doc;
          store.set({ doc: { ...doc, settings: { ...doc.settings, format: f } } });
        }, format);
      const cells = () => page.evaluate(() => (globalThis as any).__kelvorin.get().cells);
      await toFormat("sprites");
      await expect.poll(cells).toBe(true);
      await toFormat("koala");
      await expect.poll(cells).toBe(false);
      await toFormat("ecm");
      await expect.poll(cells).toBe(true);
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: false }));
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: true }));
      await toFormat("koala");
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
      expect(await cells()).toBe(true);
    } finally {
      await page.close();
    }
  });

  it("turning the border off with fit on refits to the picture alone", async () => {
    const page = await open(false);
    try {
      const zoom = () => page.evaluate(() => (globalThis as any).__kelvorin.get().zoom);
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ fit: true }));
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry() !== null)).toBe(true);
      const bordered = await zoom();
      await page.evaluate(() => (globalThis as any).__kelvorinViews.set({ border: false }));
      await expect.poll(zoom).toBeGreaterThan(bordered);
      await page.evaluate(() => (globalThis as any).__kelvorinViews.set({ border: true }));
      await expect.poll(zoom).toBe(bordered);
    } finally {
      await page.evaluate(() => (globalThis as any).__kelvorinViews.set({ border: true }));
      await page.close();
    }
  });

  it("with click keys on, Backquote held over the canvas paints as the left button", async () => {
    const page = await open(false);
    try {
      await page.evaluate(() => {
        localStorage.setItem("kelvorin.clickKeys", JSON.stringify({ on: true }));
        (globalThis as any).__kelvorin.set({ welcomed: true });
      });
      await zoomTo(page, 4);
      const box = (await page.locator("canvas.picture").boundingBox())!;
      const g = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry().css);
      const paints = engine.names("paint").length;
      await page.mouse.move(box.x + g.ox + 10.5 * g.sw, box.y + g.oy + 5.5 * g.sh);
      await page.keyboard.down("Backquote");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinCanvasState.dragging)).toBe(true);
      await page.mouse.move(box.x + g.ox + 12.5 * g.sw, box.y + g.oy + 5.5 * g.sh);
      await page.keyboard.up("Backquote");
      await expect.poll(() => engine.names("paint").length).toBe(paints + 1);
      expect(await page.evaluate(() => (globalThis as any).__kelvorinCanvasState.dragging)).toBe(false);
    } finally {
      await page.evaluate(() => localStorage.removeItem("kelvorin.clickKeys"));
      await page.close();
    }
  });
});
