// The picture canvas in the built page against the fake engine: what it draws, with the WebGL2
// scaler and with the 2D fallback that takes over when WebGL2 is missing.

import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { formatRow } from "../fixtures/formats";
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
  // The catalogue holds the formats the tests switch to, as the engine's does.
  engine.on("init", () => ({ json: { ...initReply(), formats: [...initReply().formats, formatRow("sprites"), formatRow("ecm")] } }));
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

  it("the screen border of a picture that names no standard follows the CRT view's chip, fit included", async () => {
    engine.on("render", () => ({ json: renderJson(W, H, { border: 6, screen: { top: 51, left: 0 } as never }), bytes: planes() }));
    const page = await open(false);
    try {
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ fit: true }));
      // Line 20 lies inside PAL's visible frame (from line 16) and above NTSC's (from line 31).
      const line20 = () =>
        page.evaluate(() => {
          const g = globalThis as any;
          const pic = g.__kelvorin.get().pic;
          const d = g.__kelvorinCanvas.geometry()?.device;
          if (!d) return null;
          const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
          const at = canvas.getContext("2d")!.getImageData(Math.floor(d.ox + (pic.w / 2) * d.dx), Math.floor(d.oy + (20.5 - 51) * d.dy), 1, 1).data;
          return [...at];
        });
      const pan = () => page.evaluate(() => (globalThis as any).__kelvorin.get().pan);
      const border = [...renderJson(W, H).palette[6]!, 255];
      await expect.poll(line20).toEqual(border);
      const palPan = await pan();
      await page.evaluate(() => (globalThis as any).__kelvorinCrt.update({ vic: "6567r8" }));
      await expect.poll(line20).not.toEqual(border);
      await expect.poll(pan).not.toEqual(palPan);
      await page.evaluate(() => (globalThis as any).__kelvorinCrt.update({ vic: "6569" }));
      await expect.poll(line20).toEqual(border);
      expect(await pan()).toEqual(palPan);
    } finally {
      await page.evaluate(() => (globalThis as any).__kelvorinCrt.update({ vic: "6569" }));
      engine.on("render", () => ({ json: renderJson(W, H, { border: 6 }), bytes: planes() }));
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

  it("in the source view a drag moves the source as one undo step, and the wheel scales it", async () => {
    const e = new FakeEngine(dist);
    const source = { source: { name: "s.png", path: null, w: W, h: H, alpha: false } };
    e.on("init", () => ({ json: initReply() }));
    e.on("state", () => ({ json: stateReply(source) }));
    // The render crops the source where the last placement puts the screen.
    let placed = [0, 0, 1, 1];
    e.on("set_settings", (args) => {
      placed = (args.settings as { frame: { place: number[] | null } }).frame.place ?? [0, 0, 1, 1];
      return { json: stateReply({ ...source, settings: args.settings as never }) };
    });
    e.on("render", () => {
      const [p0, p1, p2, p3] = placed as [number, number, number, number];
      const crop: [number, number, number, number] = [(-p0 / (p2 - p0)) * W, (-p1 / (p3 - p1)) * H, ((1 - p0) / (p2 - p0)) * W, ((1 - p1) / (p3 - p1)) * H];
      const frame = { screen: [W, H] as [number, number], band: 0, place: null, fill: [0, 0, 1, 1] as never, fit: [0.1, 0, 0.9, 1] as never };
      return { json: renderJson(W, H, { frame, crop }), bytes: planes() };
    });
    e.on("source_preview", () => ({ json: { w: W, h: H, full: [W, H] }, bytes: new Uint8Array(W * H * 4).fill(128) }));
    const p = await e.start();
    const page = await browser.context.newPage();
    type Edit = { label: string; merge: boolean; settle: boolean; settings: { frame: { place: number[] | null } } };
    const edits = () => e.received.filter((r) => r.name === "set_settings").map((r) => r.args as Edit);
    try {
      await page.goto(`http://127.0.0.1:${p}/index.html?api=${p}`);
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().sourceImage != null && (globalThis as any).__kelvorinCanvas);
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ welcomed: true, view: "source" }));
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinCanvas.sourceScreen())).not.toBeNull();
      const screen: number[] = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.sourceScreen());
      const box = (await page.locator("canvas.picture").boundingBox())!;
      const [x, y] = [box.x + screen[0]! + screen[2]! / 2, box.y + screen[1]! + screen[3]! / 2];
      // 5.7 picture pixels to the right, in three moves.
      const step = (5.7 * screen[2]!) / W / 3;
      await page.mouse.move(x, y);
      await page.mouse.down();
      for (const k of [1, 2, 3]) await page.mouse.move(x + k * step, y);
      // While the drag runs the view keeps its box, though the crop has left it: the screen moves
      // 6 source pixels left over a source that stays put.
      const k = screen[2]! / W;
      const screenNow = () => page.evaluate(() => (globalThis as any).__kelvorinCanvas.sourceScreen() as number[]);
      await expect.poll(async () => (await screenNow())[0]).toBeCloseTo(screen[0]! - 6 * k, 6);
      expect((await screenNow())[2]).toBeCloseTo(screen[2]!, 6);
      await page.mouse.up();
      // Let go, the view fits the source and the crop afresh, as they no longer fit it.
      await expect.poll(async () => (await screenNow())[2]).toBeLessThan(screen[2]! - 1);
      await expect.poll(() => edits().length).toBeGreaterThanOrEqual(2);
      const sent = edits();
      expect(sent.map((r) => r.label)).toEqual(sent.map(() => "Move the source"));
      expect(sent.map((r) => r.merge)).toEqual(sent.map((_, i) => i > 0));
      // On the pixel grid: the left edge rounded to 6 pixels from 5.7, the size kept, no move down.
      const place = sent.at(-1)!.settings.frame.place!;
      expect(place[0]! * W).toBeCloseTo(6, 6);
      expect((place[2]! - place[0]!) * W).toBeCloseTo(W, 6);
      expect(place[1]).toBe(0);

      const before = edits().length;
      await page.mouse.wheel(0, -100);
      await expect.poll(() => edits().length).toBe(before + 1);
      const scaled = edits().at(-1)!;
      expect([scaled.label, scaled.merge]).toEqual(["Scale", false]);
      const [a, b] = [scaled.settings.frame.place!, place];
      expect((a[2]! - a[0]!) / (b[2]! - b[0]!)).toBeCloseTo(Math.pow(1.0015, 100), 6);
    } finally {
      await page.close();
      await e.stop();
    }
  });

  it("a source drag over hand edits says how many more cells clash as the drag landed, not as a step of it did", async () => {
    const e = new FakeEngine(dist);
    const state = { source: { name: "s.png", path: null, w: W, h: H, alpha: false }, edits: 30 };
    e.on("init", () => ({ json: initReply() }));
    e.on("state", () => ({ json: stateReply(state) }));
    // Where the drag passes, the placement breaks 27 cells; where it ends, 19; 5 where it began.
    let left = 0;
    e.on("set_settings", (args) => {
      left = Math.round(((args.settings as { frame: { place: number[] | null } }).frame.place?.[0] ?? 0) * W);
      return { json: stateReply({ ...state, settings: args.settings as never }), delay: 60 };
    });
    e.on("render", () => {
      const n = left === 0 ? 5 : left === 6 ? 19 : 27;
      const clash = Array.from({ length: n }, (_, i) => ({ cx: i % 12, cy: Math.floor(i / 12) }));
      return { json: renderJson(W, H, { clash }), bytes: planes() };
    });
    e.on("source_preview", () => ({ json: { w: W, h: H, full: [W, H] }, bytes: new Uint8Array(W * H * 4).fill(128) }));
    const p = await e.start();
    const page = await browser.context.newPage();
    const renders = () => e.names("render").length;
    const message = () => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? null);
    try {
      await page.goto(`http://127.0.0.1:${p}/index.html?api=${p}`);
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().sourceImage != null && (globalThis as any).__kelvorinCanvas);
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ view: "source" }));
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinCanvas.sourceScreen())).not.toBeNull();
      const screen: number[] = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.sourceScreen());
      const box = (await page.locator("canvas.picture").boundingBox())!;
      const [x, y] = [box.x + screen[0]! + screen[2]! / 2, box.y + screen[1]! + screen[3]! / 2];
      const pixel = screen[2]! / W;
      // Each step of the drag is rendered before the next: the middle ones break more cells.
      const drag = async (steps: number[]) => {
        await page.mouse.move(x + steps[0]! * pixel, y);
        await page.mouse.down();
        for (const to of steps.slice(1)) {
          const before = renders();
          await page.mouse.move(x + to * pixel, y);
          await expect.poll(renders).toBeGreaterThan(before);
          await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
        }
        await page.mouse.up();
        await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
      };
      await drag([0, 2, 4, 6]);
      await expect.poll(() => page.locator(".statusbar .clash").innerText()).toBe("⚠ 19 color clashes");
      expect(await message()).toBe("The new settings leave 14 more cells clashing with your hand edits (outlined red); Undo goes back.");
      // A drag back to where the source was leaves no more clashing cells: nothing is said of the way.
      await drag([6, 4, 0]);
      await expect.poll(() => page.locator(".statusbar .clash").innerText()).toBe("⚠ 5 color clashes");
      expect(await message()).toBeNull();
    } finally {
      await page.close();
      await e.stop();
    }
  });

  it("draws the sketch layer at its opacity, and not while hidden", async () => {
    const e = new FakeEngine(dist);
    const n = W * H;
    const bytes = new Uint8Array(7 * n);
    bytes.set(planes());
    bytes.set([255, 0, 0, 255], 3 * n + 4 * (2 * W + 2));
    e.on("init", () => ({ json: initReply() }));
    e.on("state", () => ({ json: stateReply() }));
    e.on("render", () => ({ json: renderJson(W, H, { has_sketch: true }), bytes }));
    const p = await e.start();
    const page = await browser.context.newPage();
    try {
      await page.goto(`http://127.0.0.1:${p}/index.html?api=${p}`);
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null && (globalThis as any).__kelvorinCanvas);
      await page.evaluate(() => (globalThis as any).__kelvorinSketch.set({ opacity: 0.5, show: true }));
      await zoomTo(page, 4);
      const colourAt = (x: number, y: number) =>
        page.evaluate(([x, y]) => {
          const d = (globalThis as any).__kelvorinCanvas.geometry().device;
          const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
          return Array.from(canvas.getContext("2d")!.getImageData(Math.floor(d.ox + (x! + 0.5) * d.dx), Math.floor(d.oy + (y! + 0.5) * d.dy), 1, 1).data);
        }, [x, y]);
      const own = renderJson(W, H).palette[planes()[2 * W + 2]!]!;
      const mixed = await colourAt(2, 2);
      [255, 0, 0].forEach((c, i) => expect(Math.abs(mixed[i]! - (c + own[i]!) / 2)).toBeLessThanOrEqual(1));
      expect(await colourAt(3, 2)).toEqual([...renderJson(W, H).palette[planes()[2 * W + 3]!]!, 255]);
      await page.evaluate(() => (globalThis as any).__kelvorinSketch.set({ show: false }));
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      expect(await colourAt(2, 2)).toEqual([...own, 255]);
    } finally {
      await page.evaluate(() => localStorage.removeItem("kelvorin.sketch"));
      await page.close();
      await e.stop();
    }
  });

  it("a selection marches as ants, and with the format guides the readout names the place on the C64 screen", async () => {
    const page = await open(false);
    try {
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ welcomed: true }));
      await zoomTo(page, 4);
      // The colour at the CSS pixel of the picture's pixel edges x and y.
      const rgbAt = (x: number, y: number) =>
        page.evaluate(([x, y]) => {
          const g = (globalThis as any).__kelvorinCanvas.geometry().css;
          const r = devicePixelRatio;
          const [X, Y] = [Math.round(g.ox + x! * g.sw) + 0.5, Math.round(g.oy + y! * g.sh) + 0.5];
          const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
          return Array.from(canvas.getContext("2d")!.getImageData(Math.floor(X * r), Math.floor(Y * r), 1, 1).data);
        }, [x, y]);
      const settle = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

      // Pixels 4..7 of rows 4..7 selected: their top edge shows black or white.
      await page.evaluate(([w, h]) => {
        const mask = new Uint8Array(w! * h!);
        for (let y = 4; y < 8; y++) for (let x = 4; x < 8; x++) mask[y * w! + x] = 1;
        (globalThis as any).__kelvorinTools.setSel({ mask });
      }, [W, H]);
      await settle();
      const edge = await rgbAt(5.5, 4);
      expect([[0, 0, 0], [255, 255, 255]].some((c) => c.every((v, i) => Math.abs(v - edge[i]!) <= 40))).toBe(true);
      const phase = await page.evaluate(() => (globalThis as any).__kelvorinCanvasState.ants);
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinCanvasState.ants)).not.toBe(phase);
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setSel({ mask: null }));

      const box = (await page.locator("canvas.picture").boundingBox())!;
      const g = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry().css);
      await page.mouse.move(box.x + g.ox + 4.5 * g.sw, box.y + g.oy + 8.5 * g.sh);
      const readout = () => page.locator(".statusbar .readout .now").textContent();
      await expect.poll(readout).not.toContain("line");
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: true }));
      await expect.poll(readout).toContain(" · col 1, row 1 · line 59 $3B");
    } finally {
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: false }));
      await page.close();
    }
  });
});
