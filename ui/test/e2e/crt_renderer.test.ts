// The CRT renderer in Chromium's WebGL2, its pixels read back: flat fields keep their colour, the
// gain and the mask's transmission, the two-frame blend, context loss, and the 8-bit fallback.

import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "./browser";
import { bundleModule } from "./bundle";

const entry = fileURLToPath(new URL("../../src/crt/renderer.ts", import.meta.url));

/** Hides the float render targets, so that the renderer must use 8-bit images. */
const NO_FLOAT_TARGETS = `
  const hidden = new Set(["EXT_color_buffer_float", "EXT_color_buffer_half_float"]);
  const getExtension = WebGL2RenderingContext.prototype.getExtension;
  WebGL2RenderingContext.prototype.getExtension = function (name) { return hidden.has(name) ? null : getExtension.call(this, name); };
  const supported = WebGL2RenderingContext.prototype.getSupportedExtensions;
  WebGL2RenderingContext.prototype.getSupportedExtensions = function () { return (supported.call(this) || []).filter((n) => !hidden.has(n)); };
`;

// What runs in the page: a PAL-shaped signal of flat frames, rendered on a canvas and read back.
const HARNESS = `
  globalThis.PAL = { samplesPerPixel: 4.5, sampleOffset: 0.25, pixelAspect: 0.9365, screenW: 410, screenH: 288, lines: 288 };
  globalThis.half = (v) => {
    const f = new Float32Array([v]); const i = new Uint32Array(f.buffer)[0];
    const e = ((i >> 23) & 0xff) - 127 + 15; const m = (i >> 13) & 0x3ff;
    return v === 0 ? 0 : ((i >>> 31) << 15) | (e << 10) | m;
  };
  globalThis.flatFrames = (colours, width = 1845, height = 288) => {
    const data = new Uint16Array(width * height * 3 * colours.length);
    colours.forEach((rgb, f) => { const h = rgb.map(half); for (let i = 0; i < width * height; i++) data.set(h, (f * width * height + i) * 3); });
    return data;
  };
  globalThis.makeRenderer = (w = 160, h = 120) => {
    const canvas = document.createElement("canvas"); canvas.width = w; canvas.height = h; document.body.append(canvas);
    return new Crt.CrtRenderer(canvas);
  };
  /** Renders and reads the canvas back, rows from the top. */
  globalThis.pixels = (r, options) => {
    const result = r.render(options);
    const gl = r.canvas.getContext("webgl2");
    const { width: w, height: h } = r.canvas;
    const out = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, out);
    const rows = [];
    for (let y = h - 1; y >= 0; y--) rows.push(Array.from(out.subarray(y * w * 4, (y + 1) * w * 4)));
    return { result, rows, w, h };
  };
  /** The spread of each channel over the canvas's middle half. */
  globalThis.middle = ({ rows, w, h }) => {
    const lo = [255, 255, 255], hi = [0, 0, 0];
    for (let y = h >> 2; y < (3 * h) >> 2; y++) for (let x = w >> 2; x < (3 * w) >> 2; x++)
      for (let c = 0; c < 3; c++) { const v = rows[y][4 * x + c]; lo[c] = Math.min(lo[c], v); hi[c] = Math.max(hi[c], v); }
    return { lo, hi };
  };
`;

let browser: Browser;
let code: string;
/** Whether this Chromium gives WebGL2 at all; without it only the failure can be checked. */
let webgl2 = false;

beforeAll(async () => {
  browser = await launchBrowser();
  code = await bundleModule(entry, "Crt");
  const page = await browser.context.newPage();
  webgl2 = await page.evaluate(() => document.createElement("canvas").getContext("webgl2") !== null);
  await page.close();
});

const NEEDS_GPU = "this Chromium gives no WebGL2 context";

afterAll(async () => {
  await browser?.close();
});

async function bare(init?: string): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setContent("<!doctype html><body></body>");
  if (init) await page.addScriptTag({ content: init });
  await page.addScriptTag({ content: code });
  await page.addScriptTag({ content: HARNESS });
  return page;
}

const NEUTRAL = { gamma: 2.2, glow: 0, mask: "none", beam: 1 };
const LIGHT_FIELDS = [[1, 1, 1], [1, 0.8, 0.6], [0.875, 1, 0.75]];

async function withPage<T>(run: (page: Page) => Promise<T>, init?: string): Promise<T> {
  const page = await bare(init);
  try {
    return await run(page);
  } finally {
    await page.close();
  }
}


describe("the CRT renderer", () => {
  it("draws a light flat field at beam 1, gamma 2.2, no mask or glow as its own colour", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    await withPage(async (page) => {
      const spreads = await page.evaluate(([fields, o]) => {
        const g = globalThis as any;
        const r = g.makeRenderer();
        return (fields as number[][]).map((rgb) => {
          r.setSignal(g.flatFrames([rgb]), 1845, 288, g.PAL);
          return g.middle(g.pixels(r, o));
        });
      }, [LIGHT_FIELDS, NEUTRAL] as const);
      spreads.forEach((spread, i) => {
        const want = LIGHT_FIELDS[i]!.map((v) => Math.round(v * 255));
        expect(spread, `field ${i}`).toEqual({ lo: want, hi: want });
      });
    });
  });

  it("reports the headroom gain, the mask's transmission and the light left", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    await withPage(async (page) => {
      const results = await page.evaluate(() => {
        const g = globalThis as any;
        const r = g.makeRenderer(64, 48);
        r.setSignal(g.flatFrames([[0.5, 0.5, 0.5]]), 1845, 288, g.PAL);
        return [
          r.render({ beam: 0.55, mask: "none" }),
          r.render({ beam: 0.2, mask: "none" }),
          r.render({ beam: 1, mask: "none" }),
          r.render({ beam: 0.55, mask: "aperture", maskStrength: 1 }),
          r.render({ beam: 0.55, mask: "slot", maskStrength: 0 }),
        ];
      });
      expect(results[0]!.gain).toBeCloseTo(0.9452, 4);
      expect(results[1]!.gain).toBeCloseTo(0.386, 4);
      expect(results[2]!.gain).toBeCloseTo(1, 4);
      expect(results[0]!.view).toEqual({ x: 0, y: 0, w: 410, h: 288 });
      expect(results[3]!.transmission).toBeCloseTo(1 / 3, 10);
      expect(results[3]!.level).toBeCloseTo(results[3]!.gain / 3, 10);
      expect(results[4]!.transmission).toBe(1);
    });
  });

  it("refuses a signal of the wrong length and draws nothing before one", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    await withPage(async (page) => {
      const errors = await page.evaluate(() => {
        const g = globalThis as any;
        const r = g.makeRenderer();
        const failure = (run: () => unknown) => {
          try {
            run();
            return null;
          } catch (error) {
            return (error as Error).message;
          }
        };
        return [
          failure(() => r.render({})),
          failure(() => r.fitView(0)),
          failure(() => r.setSignal(new Uint16Array(1845 * 288 * 3 + 3), 1845, 288, g.PAL)),
          failure(() => r.setSignal(new Uint16Array(0), 1845, 288, g.PAL)),
        ];
      });
      expect(errors).toEqual([
        "no signal yet: setSignal() first",
        "no signal yet: setSignal() first",
        `signal: ${1845 * 288 * 3 + 3} values isn't a whole number of 1845 x 288 RGB frames`,
        "signal: 0 values isn't a whole number of 1845 x 288 RGB frames",
      ]);
    });
  });

  it("blends two frames by frame 1's share, and one frame ignores the blend", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    await withPage(async (page) => {
      const seen = await page.evaluate((o) => {
        const g = globalThis as any;
        const r = g.makeRenderer(64, 48);
        r.setSignal(g.flatFrames([[0, 0, 0], [1, 1, 1]]), 1845, 288, g.PAL);
        const two = [0, 1, 0.5].map((frame) => g.middle(g.pixels(r, { ...o, frame })).lo[0]);
        r.setSignal(g.flatFrames([[0, 0, 0]]), 1845, 288, g.PAL);
        return [...two, g.middle(g.pixels(r, { ...o, frame: 1 })).hi[0]];
      }, NEUTRAL);
      // Half the light of white, in sRGB.
      expect(seen).toEqual([0, 255, 188, 0]);
    });
  });

  it("draws the same pixels after its context is lost and restored", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    await withPage(async (page) => {
      const same = await page.evaluate(async () => {
        const g = globalThis as any;
        const r = g.makeRenderer(96, 72);
        const data = new Uint16Array(1845 * 288 * 3);
        for (let i = 0; i < data.length; i++) data[i] = g.half(((i * 7919) % 1000) / 1000);
        r.setSignal(data, 1845, 288, g.PAL);
        const options = { mask: "slot", glow: 0.2, beam: 0.7 };
        const before = g.pixels(r, options).rows;
        const lose = r.canvas.getContext("webgl2").getExtension("WEBGL_lose_context");
        const event = (name: string) =>
          new Promise((resolve, reject) => {
            r.canvas.addEventListener(name, resolve, { once: true });
            setTimeout(() => reject(new Error(`no ${name}`)), 5000);
          });
        const lost = event("webglcontextlost");
        lose.loseContext();
        await lost;
        const during = r.render(options).level;
        const restored = event("webglcontextrestored");
        // Chromium takes a restore only once the loss has been handled.
        await new Promise((resolve) => setTimeout(resolve, 100));
        lose.restoreContext();
        await restored;
        const after = g.pixels(r, options).rows;
        return { during, same: JSON.stringify(before) === JSON.stringify(after), lit: before.flat().some((v: number) => v > 0 && v < 255) };
      });
      expect(same.lit).toBe(true);
      expect(same.during).toBeGreaterThan(0);
      expect(same.same).toBe(true);
    });
  });

  it("falls back to 8-bit images when float targets are missing, and still keeps a flat field's colour", async (ctx) => {
    if (!webgl2) ctx.skip(NEEDS_GPU);
    await withPage(async (page) => {
      const seen = await page.evaluate((o) => {
        const g = globalThis as any;
        const r = g.makeRenderer();
        r.setSignal(g.flatFrames([[1, 0.8, 0.6]]), 1845, 288, g.PAL);
        return { eightBit: r.eightBit, spread: g.middle(g.pixels(r, o)) };
      }, NEUTRAL);
      expect(seen.eightBit).toBe(true);
      const want = [255, 204, 153];
      seen.spread.lo.forEach((v: number, c: number) => expect(Math.abs(v - want[c]!)).toBeLessThanOrEqual(1));
      seen.spread.hi.forEach((v: number, c: number) => expect(Math.abs(v - want[c]!)).toBeLessThanOrEqual(1));
    }, NO_FLOAT_TARGETS);
  });

  it("fails with its own message where WebGL2 is missing", async () => {
    await withPage(async (page) => {
      const message = await page.evaluate(() => {
        HTMLCanvasElement.prototype.getContext = () => null;
        try {
          (globalThis as any).makeRenderer();
          return null;
        } catch (error) {
          return (error as Error).message;
        }
      });
      expect(message).toBe("WebGL2 is not available");
    });
  });
});
