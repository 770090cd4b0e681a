// Painting against the real engine: the client's cell guard agrees with the engine's clash list,
// and a pencil stroke in the page is kept within koala's cells, sent as one paint and undone.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { decodeRender, type Pic } from "../../src/client/picture";
import { encodePixelEdits } from "../../src/engine/document";
import type { FormatInfo, InitReply } from "../../src/engine/shell";
import type { Settings } from "../../src/engine/settings";
import { CellGuard } from "../../src/paint/cell_guard";
import { CellLimitModel } from "../../src/paint/cell_limit_model";
import { cellRule, currentColor } from "../../src/paint/cell_rules";
import { launchBrowser, type Browser } from "./browser";
import { pixelPoint } from "./canvas_pixels";
import { seeded } from "./photo_png";
import { serve, startServer, type RealServer } from "./real_server";

let server: RealServer | null = null;
let converts = false;
let koala: FormatInfo | undefined;

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
  converts = !("error" in (await server.call("render")).json);
  koala = ((await server.call("init")).json as InitReply).formats.find((f) => f.id === "koala");
}, 60_000);

afterAll(async () => {
  await server?.stop();
});

async function rendered(): Promise<Pic> {
  const { json, bytes } = await server!.call("render");
  return decodeRender(json, bytes, 0);
}

async function settingsNow(): Promise<Settings> {
  return (await server!.call("state")).json.settings as Settings;
}

function overLimitCells(guard: CellGuard): string[] {
  const out: string[] = [];
  for (let cy = 0; cy < guard.ncy; cy++) for (let cx = 0; cx < guard.ncx; cx++) if (guard.overLimit(cy, cx)) out.push(`${cx},${cy}`);
  return out.sort();
}

describe("the cell guard against the real engine", () => {
  it("on a blank koala picture, the cells the guard counts over the limit are the next render's clashes", async (context) => {
    if (!serve || !converts || !koala) context.skip();
    await server!.call("new", { format: "koala" });
    const random = seeded(64);
    let pic = await rendered();
    expect(pic.clash).toEqual([]);
    for (let stroke = 0; stroke < 12; stroke++) {
      const settings = await settingsNow();
      const model = new CellLimitModel({ pic, settings, info: koala }, { mode: "allow" });
      // Six columns side by side, each in a colour of its own (the background among them now and
      // then): the cells they cross get up to four colours besides the background, or fewer.
      const x0 = Math.floor(random() * 150);
      const y0 = Math.floor(random() * 190);
      for (let k = 0; k < 6; k++) {
        const color = Math.floor(random() * 16);
        for (let y = y0; y < y0 + 6; y++) model.set(x0 + k, y, color);
      }
      expect(model.refusedAsk).toEqual([]);
      // The stroke's changes booked into a guard of the picture it was drawn on.
      const rule = cellRule(pic, settings, koala)!;
      const booked = new CellGuard(pic, rule);
      for (const [i, v] of model.changes) booked.force(i % pic.w, Math.floor(i / pic.w), currentColor(pic, i), v);
      const reply = await server!.call(
        "paint",
        { label: "Pencil", size: [pic.w, pic.h], refined: pic.refined },
        encodePixelEdits([...model.changes]),
      );
      expect(reply.json.error).toBeUndefined();
      pic = await rendered();
      const clashes = (pic.clash ?? []).map(({ cx, cy }) => `${cx},${cy}`).sort();
      expect(overLimitCells(booked)).toEqual(clashes);
      expect(overLimitCells(new CellGuard(pic, cellRule(pic, await settingsNow(), koala)!))).toEqual(clashes);
    }
    // Some strokes broke cells, and some cells stayed within the limit.
    expect(pic.clash!.length).toBeGreaterThan(2);
  });
});

describe("the other cell formats against the real engine", () => {
  it.for(["hires", "afli", "fli", "koalascpu", "koalaspr", "mcchars"])(
    "%s: after allowed strokes the guard's over-limit cells are the render's clashes",
    async (format, context) => {
      if (!serve || !converts) context.skip();
      const info = ((await server!.call("init")).json as InitReply).formats.find((f) => f.id === format);
      if (!info) context.skip();
      const made = await server!.call("new", { format });
      expect(made.json.error).toBeUndefined();
      // A format this build of the engine doesn't convert yet has nothing to compare.
      if ("error" in (await server!.call("render")).json) context.skip();
      let pic = await rendered();
      const random = seeded(format.length * 7 + 1);
      for (let stroke = 0; stroke < 8; stroke++) {
        const settings = await settingsNow();
        const model = new CellLimitModel({ pic, settings, info }, { mode: "allow" });
        const x0 = Math.floor(random() * (pic.w - 12));
        const y0 = Math.floor(random() * (pic.h - 8));
        for (let k = 0; k < 6; k++) {
          const color = Math.floor(random() * 16);
          for (let y = y0; y < y0 + 6; y++) model.set(x0 + k, y, color);
        }
        await server!.call("paint", { label: "Pencil", size: [pic.w, pic.h], refined: pic.refined }, encodePixelEdits([...model.changes]));
        pic = await rendered();
        const rule = cellRule(pic, await settingsNow(), info);
        expect(rule).not.toBeNull();
        const clashes = (pic.clash ?? []).map(({ cx, cy }) => `${cx},${cy}`).sort();
        expect(overLimitCells(new CellGuard(pic, rule!))).toEqual(clashes);
      }
    },
  );
});

describe("painting in the page against the real engine", () => {
  let browser: Browser | null = null;
  afterAll(async () => {
    await browser?.close();
  });

  it("a pencil stroke that would break a koala cell is kept legal under Recolor cells, sent as one paint; Ctrl+Z undoes it", async (context) => {
    if (!serve || !converts || !koala) context.skip();
    // A blank koala picture whose first cell holds the background and the colours 1, 2 and 3 in columns.
    await server!.call("new", { format: "koala" });
    const setup: [number, number][] = [];
    for (let y = 0; y < 8; y++) for (let x = 1; x < 4; x++) setup.push([y * 160 + x, x]);
    await server!.call("paint", { label: "Setup", size: [160, 200], refined: false }, encodePixelEdits(setup));
    const port = server!.port;
    browser = await launchBrowser();
    const page = await browser.context.newPage();
    const errors: string[] = [];
    const paints: { args: any; body: Buffer }[] = [];
    const names: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    page.on("request", (request) => {
      if (!request.url().endsWith("/call")) return;
      const name = request.headers()["x-cmd"] ?? "";
      names.push(name);
      if (name === "paint") {
        paints.push({ args: JSON.parse(decodeURIComponent(request.headers()["x-args"] ?? "{}")), body: request.postDataBuffer()! });
      }
    });
    await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
    await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
    await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
    const justPaint = page.getByRole("button", { name: "Just paint" });
    if (await justPaint.isVisible()) await justPaint.click();
    await page.evaluate(() => (globalThis as any).__kelvorin.set({ primary: 4 }));
    expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().cellMode)).toBe("recolor");

    // Down column 1 of the first cell, lines 1 to 3: colour 4 is a fourth colour there.
    await page.mouse.move(...(await pixelPoint(page, 1, 1)));
    await page.mouse.down();
    await page.mouse.move(...(await pixelPoint(page, 1, 2)));
    await page.mouse.move(...(await pixelPoint(page, 1, 3)));
    await page.mouse.up();
    await expect.poll(() => paints.length).toBe(1);
    expect(paints[0]!.args).toMatchObject({ label: "Pencil", size: [160, 200] });
    const records = new Map(Array.from({ length: paints[0]!.body.length / 5 }, (_, k) => [paints[0]!.body.readUInt32LE(5 * k), paints[0]!.body[5 * k + 4]!] as const));
    for (const y of [1, 2, 3]) expect(records.get(y * 160 + 1)).toBe(4);

    // The engine's picture after the stroke: no clash, and the stroke shows as painted.
    await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
    await expect.poll(async () => (await rendered()).shown[160 + 1]).toBe(4);
    const after = await rendered();
    expect(after.clash).toEqual([]);
    expect(names.filter((n) => n === "paint")).toHaveLength(1);

    await page.locator("canvas.picture").hover();
    await page.keyboard.press("Control+z");
    await expect.poll(() => names.filter((n) => n === "undo").length).toBe(1);
    await expect.poll(async () => (await rendered()).shown[160 + 1]).toBe(1);
    await expect
      .poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().pic.shown[161]))
      .toBe(1);
    expect(errors).toEqual([]);
  });
});
