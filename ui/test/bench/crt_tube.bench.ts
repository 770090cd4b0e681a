// The CRT renderer in Chromium's WebGL2 (run with npm run bench; CI doesn't): the tube pass over a
// 1440 × 900 canvas fitted and at 8× zoom, and the per-signal preparation of one PAL frame and of
// two NTSC frames. Each run ends with a one-pixel read, so the graphics processor's work counts.

import { fileURLToPath } from "node:url";
import { afterAll, bench, describe } from "vitest";
import { launchBrowser } from "../e2e/browser";
import { bundleModule } from "../e2e/bundle";

const browser = await launchBrowser();
const page = await browser.context.newPage();
await page.setContent("<!doctype html><body></body>");
await page.addScriptTag({ content: await bundleModule(fileURLToPath(new URL("../../src/crt/renderer.ts", import.meta.url)), "Crt") });
await page.evaluate(() => {
  const g = globalThis as any;
  const signal = (width: number, lines: number, frames: number) => {
    const data = new Uint16Array(width * lines * 3 * frames);
    // A busy picture: every sample its own grey, as half floats between 0 and 1.
    for (let i = 0; i < data.length; i++) data[i] = 0x3000 + ((i * 2654435761) >>> 22);
    return data;
  };
  const geometry = (ntsc: boolean) =>
    ntsc
      ? { samplesPerPixel: 3.5, sampleOffset: 0.25, pixelAspect: 0.75, screenW: 430, screenH: 242, lines: 242 }
      : { samplesPerPixel: 4.5, sampleOffset: 0.25, pixelAspect: 0.9365, screenW: 410, screenH: 288, lines: 288 };
  const renderer = (w: number, h: number) => {
    const canvas = document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    return new g.Crt.CrtRenderer(canvas);
  };
  const sync = (r: any) => r.canvas.getContext("webgl2").readPixels(0, 0, 1, 1, 0x1908, 0x1401, new Uint8Array(4));
  const big = renderer(1440, 900);
  big.setSignal(signal(1845, 288, 1), 1845, 288, geometry(false));
  const small = renderer(1, 1);
  const pal = signal(1845, 288, 1);
  const ntsc = signal(1505, 242, 2);
  g.bench = {
    fitted: () => (big.render({}), sync(big)),
    zoomed: () => (big.render({ view: { x: 180, y: 130, w: 51.25, h: 36 } }), sync(big)),
    pal: () => (small.setSignal(pal, 1845, 288, geometry(false)), small.render({}), sync(small)),
    ntsc: () => (small.setSignal(ntsc, 1505, 242, geometry(true)), small.render({}), sync(small)),
  };
});

afterAll(async () => {
  await browser.close();
});

const run = (name: string) => page.evaluate((n) => (globalThis as any).bench[n](), name);

describe("the CRT renderer", () => {
  bench("tube pass, 1440 × 900, fitted", () => run("fitted"));
  bench("tube pass, 1440 × 900, 8× zoom", () => run("zoomed"));
  bench("preparing one PAL frame", () => run("pal"));
  bench("preparing two NTSC frames", () => run("ntsc"));
});
