// Copy, Cut and Paste in the built page against the fake engine, with the browser's clipboard
// permitted: the copy on the system clipboard, pastes floated with the Move tool, pictures fitted to
// the format's pixels, and the paste's dither as it moves, with the engine's answers.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { Settings } from "../../src/engine/settings";
import { initReply, renderJson, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { selectRect, toolByKey, zoomTo } from "./canvas_pixels";
import { FakeEngine, openPage } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;
let paints: { label: string; pixels: Map<number, number> }[];
let dithers: { at: number; args: Record<string, unknown>; states: number[] }[];

interface Picture {
  format: string;
  w: number;
  h: number;
  px: [number, number];
  /** The engine's `dither_piece`: the colour to answer with and how long to wait. */
  dither?: (n: number) => { color: number; delay: number };
}

/** The page over a picture whose pixel (x, y) shows colour (x + y) mod 4 + 1. */
async function open(p: Picture): Promise<void> {
  paints = [];
  dithers = [];
  let made = 0;
  const current: Settings = settings({ format: p.format as Settings["format"], w: p.w, h: p.h });
  const n = p.w * p.h;
  const planes = new Uint8Array(3 * n).fill(255, 2 * n);
  for (let i = 0; i < n; i++) planes[i] = planes[n + i] = (((i % p.w) + Math.floor(i / p.w)) % 4) + 1;
  // A picture with a source: the welcome card is gone, and a paste goes into the picture.
  const source = { name: "cat.png", path: null, w: 320, h: 200, alpha: false };
  const state = () => stateReply({ settings: current, made, can_undo: made > 0, source });
  engine = new FakeEngine(dist);
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: state() }));
  engine.on("recovery", () => ({ json: { copies: [] } }));
  engine.on("autosave", () => ({ json: { saved: true } }));
  engine.on("render", () => ({ json: renderJson(p.w, p.h, { px: p.px }), bytes: planes }));
  engine.on("paint", (args, body) => {
    const pixels = new Map<number, number>();
    for (let k = 0; k + 5 <= body.length; k += 5) pixels.set(body.readUInt32LE(k), body[k + 4]!);
    paints.push({ label: String(args.label), pixels });
    made++;
    return { json: { ...state(), step: made } };
  });
  engine.on("dither_piece", (args, body) => {
    const count = (args.w as number) * (args.h as number);
    dithers.push({ at: Date.now(), args, states: [...body.subarray(12 * count, 13 * count)] });
    const { color, delay } = p.dither?.(dithers.length) ?? { color: 1, delay: 0 };
    return { json: { ms: 1 }, bytes: new Uint8Array(count).fill(color), delay };
  });
  const port = await engine.start();
  await browser().context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: `http://127.0.0.1:${port}` });
  page = await openPage(browser().context, port);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
  // Another test's copy stays on the browser's clipboard: each test starts with none.
  await page.evaluate(() => navigator.clipboard.writeText(""));
  await zoomTo(page, 3);
}


const message = () => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? null);
const floatOf = () =>
  page.evaluate(() => {
    const f = (globalThis as any).__kelvorinTools.get().sel.float;
    return f ? { x: f.x, y: f.y, w: f.w, h: f.h, pix: Array.from(f.pix as Uint8Array), label: f.label } : null;
  });
const tool = () => page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool);
const moveBy = (dx: number) =>
  page.evaluate((d) => {
    const parts = (globalThis as any).__kelvorinParts;
    const f = parts.tools.get().sel.float;
    parts.toolContext.pieces.movePiece(f.x + d, f.y);
  }, dx);

/** The system clipboard's items: their types, and the first picture's size and alpha values. */
const systemClipboard = () =>
  page.evaluate(async () => {
    const items = await navigator.clipboard.read();
    const types = items.map((i) => [...i.types]);
    const png = items.find((i) => i.types.includes("image/png"));
    if (!png) return { types, w: 0, h: 0, alpha: [] as number[] };
    const bitmap = await createImageBitmap(await png.getType("image/png"));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext("2d")!;
    g.drawImage(bitmap, 0, 0);
    const data = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    return { types, w: bitmap.width, h: bitmap.height, alpha: Array.from({ length: data.length / 4 }, (_, k) => data[4 * k + 3]!) };
  });

/** Puts a w × h picture of smooth colours, its top-left eighth transparent, on the system clipboard. */
const putPicture = (w: number, h: number) =>
  page.evaluate(
    async ([w, h]) => {
      const canvas = new OffscreenCanvas(w!, h!);
      const g = canvas.getContext("2d")!;
      const grad = g.createLinearGradient(0, 0, w!, h!);
      grad.addColorStop(0, "#203040");
      grad.addColorStop(1, "#e0c080");
      g.fillStyle = grad;
      g.fillRect(0, 0, w!, h!);
      g.clearRect(0, 0, Math.ceil(w! / 8), Math.ceil(h! / 8));
      const blob = await canvas.convertToBlob({ type: "image/png" });
      await navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]);
    },
    [w, h],
  );

/** The page's paste event carrying the system clipboard's picture, as a paste from another program brings it. */
const pasteEvent = () =>
  page.evaluate(async () => {
    const data = new DataTransfer();
    for (const item of await navigator.clipboard.read()) {
      const type = item.types.find((t) => t.startsWith("image/"));
      if (type) data.items.add(new File([await item.getType(type)], "pasted.png", { type }));
    }
    window.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });

describe("Copy and Cut", () => {
  it("Ctrl+C writes one image/png of the selection's box, transparent outside it, and says so", async () => {
    await open({ format: "hires", w: 32, h: 24, px: [1, 1] });
    await selectRect(page, 2, 3, 6, 5);
    await page.keyboard.press("Control+c");
    await expect.poll(message).toBe("Copied 5 × 3");
    await expect.poll(async () => (await systemClipboard()).w).toBe(5);
    const got = await systemClipboard();
    expect(got.types).toEqual([["image/png"]]);
    expect([got.w, got.h]).toEqual([5, 3]);
    expect(got.alpha.every((a) => a === 255)).toBe(true);
    // A selection that is not a box: the pixels outside it are transparent.
    await page.evaluate(() => {
      const t = (globalThis as any).__kelvorinTools;
      const mask = new Uint8Array(32 * 24);
      mask[0] = 1;
      mask[33] = 1;
      t.setSel({ mask });
    });
    await page.keyboard.press("Control+c");
    await expect.poll(message).toBe("Copied 2 × 2");
    await expect.poll(async () => (await systemClipboard()).alpha).toEqual([255, 0, 0, 255]);
    expect(paints).toEqual([]);
  });

  it("Ctrl+X clears the selection to the Clear-to value as \"Cut\"", async () => {
    await open({ format: "hires", w: 32, h: 24, px: [1, 1] });
    await page.evaluate(() => {
      (globalThis as any).__kelvorinTools.setOptions({ clearTo: "secondary", cellMode: "allow" });
      (globalThis as any).__kelvorin.set({ secondary: 9 });
    });
    await selectRect(page, 0, 0, 1, 1);
    await page.keyboard.press("Control+x");
    await expect.poll(() => paints.length).toBe(1);
    expect(paints[0]!.label).toBe("Cut");
    expect([...paints[0]!.pixels]).toEqual([[0, 9], [1, 9], [32, 9], [33, 9]]);
    await expect.poll(message).toBe("Cut 2 × 2");
  });
});

describe("Paste", () => {
  it("Ctrl+V floats the copy with the Move tool and Enter places it as one paint \"Paste\"", async () => {
    await open({ format: "hires", w: 32, h: 24, px: [1, 1] });
    await selectRect(page, 2, 2, 4, 3);
    await page.keyboard.press("Control+c");
    await expect.poll(async () => (await systemClipboard()).w).toBe(3);
    await toolByKey(page, "B");
    await page.keyboard.press("Control+v");
    await expect.poll(floatOf).toMatchObject({ w: 3, h: 2, label: "Paste", pix: [1, 2, 3, 2, 3, 4] });
    expect(await tool()).toBe("move");
    await page.keyboard.press("Enter");
    await expect.poll(() => paints.length).toBe(1);
    expect(paints[0]!.label).toBe("Paste");
    expect(paints[0]!.pixels.size).toBe(6);
  });

  it("a copy of wide pixels pasted into hires doubles in width and says so", async () => {
    await open({ format: "hires", w: 32, h: 24, px: [1, 1] });
    await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ clip: { w: 2, h: 1, pix: Uint8Array.from([5, 6]), px: [2, 1] } }));
    await page.getByRole("button", { name: "Edit" }).dispatchEvent("pointerdown", { button: 0 });
    await page.getByRole("menuitem", { name: /^Paste/ }).click();
    await expect.poll(floatOf).toMatchObject({ w: 4, h: 1, pix: [5, 5, 6, 6] });
    expect(await message()).toBe("Pasted as 4 × 1 (copied as 2 × 1 in another pixel shape), at the same size on the screen. Enter places it.");
  });

  it("a 640 × 400 picture from another program floats in koala as 160 × 200, its transparent pixel kept", async () => {
    await open({ format: "koala", w: 160, h: 200, px: [2, 1] });
    await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ cellMode: "allow" }));
    await putPicture(640, 400);
    await pasteEvent();
    await expect.poll(async () => (await floatOf())?.w).toBe(160);
    const f = (await floatOf())!;
    expect([f.x, f.y, f.w, f.h]).toEqual([0, 0, 160, 200]);
    expect(f.pix[0]).toBe(255);
    expect(await tool()).toBe("move");
    expect(await message()).toBe(
      "Pasted a 640 × 400 picture, fitted to 160 × 200: its colors became the nearest allowed (Dither, in the options bar, changes it). Enter places it.",
    );
  });

  it("with nothing copied and no picture on the system clipboard says there is nothing to paste", async () => {
    await open({ format: "hires", w: 32, h: 24, px: [1, 1] });
    await page.keyboard.press("Control+v");
    await expect.poll(message).toBe("Nothing to paste: copy a selection, or a picture in another program.");
    await page.getByRole("button", { name: "Edit" }).dispatchEvent("pointerdown", { button: 0 });
    await page.evaluate(() => (globalThis as any).__kelvorin.set({ message: null }));
    await page.getByRole("menuitem", { name: /^Paste/ }).click();
    await expect.poll(message).toBe("Nothing to paste: copy a selection, or a picture in another program.");
    expect(await floatOf()).toBeNull();
  });
});

describe("the paste's dither", () => {
  it("an ordered-dithered paste moved 64 grid columns keeps its pixels; by one column it is dithered again", async () => {
    await open({ format: "hires", w: 256, h: 32, px: [1, 1] });
    await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ pasteDither: "bayer4", cellMode: "allow" }));
    await putPicture(48, 16);
    await pasteEvent();
    await expect.poll(async () => (await floatOf())?.w).toBe(48);
    await expect.poll(message).toContain("dithered into the allowed (Bayer 4 × 4)");
    // The paste dither's choice shows in the options bar.
    await expect.poll(() => page.locator(".piece-dither-btn").count()).toBe(1);
    const first = (await floatOf())!;
    await moveBy(64);
    await expect.poll(async () => (await floatOf())!.x).toBe(first.x + 64);
    expect((await floatOf())!.pix).toEqual(first.pix);
    await page.keyboard.press("ArrowRight");
    await expect.poll(async () => (await floatOf())!.x).toBe(first.x + 65);
    await expect.poll(async () => (await floatOf())!.pix.join()).not.toBe(first.pix.join());
    expect(dithers).toEqual([]);
  });

  it("under a cell rule the request waits 40 ms, covers the box widened to cells, and a late answer is dropped", async () => {
    await open({
      format: "koala", w: 160, h: 200, px: [2, 1],
      // The first answer comes late, after the piece moved on.
      dither: (n) => ({ color: n === 1 ? 7 : n + 1, delay: n === 1 ? 600 : 0 }),
    });
    await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ pasteDither: "floyd", cellMode: "recolor" }));
    await putPicture(10, 10);
    const pasted = Date.now();
    await pasteEvent();
    await expect.poll(() => dithers.length).toBe(1);
    expect(dithers[0]!.at - pasted).toBeGreaterThanOrEqual(40);
    const f = (await floatOf())!;
    const args = dithers[0]!.args as { w: number; h: number; method: string; cells: { cw: number; ch: number } };
    expect(args).toMatchObject({ method: "floyd", cells: { cw: 4, ch: 8, n: 3 } });
    const x0 = Math.floor(f.x / 4) * 4;
    const y0 = Math.floor(f.y / 8) * 8;
    // Ten wide pixels of the picture are five koala pixels.
    expect([f.w, f.h]).toEqual([5, 10]);
    expect(args.w).toBe(Math.ceil((f.x + f.w) / 4) * 4 - x0);
    expect(args.h).toBe(Math.ceil((f.y + f.h) / 8) * 8 - y0);
    const states = dithers[0]!.states;
    const opaque = f.pix.filter((v) => v !== 255).length;
    expect(states.filter((s) => s === 1).length).toBe(opaque);
    expect(states.filter((s) => s === 2).length).toBe(args.w * args.h - opaque);
    // Moved before the late answer: it is dropped; the new place's answer is taken.
    await moveBy(1);
    await expect.poll(() => dithers.length, { timeout: 3000 }).toBe(2);
    await expect.poll(async () => (await floatOf())!.pix.filter((v) => v !== 255).every((v) => v === 3)).toBe(true);
    await page.waitForTimeout(700);
    expect((await floatOf())!.pix.includes(7)).toBe(false);
    // At the picture's corner the box reaches past its edge: those positions are nothing.
    await page.evaluate(() => (globalThis as any).__kelvorinParts.toolContext.pieces.movePiece(-3, -3));
    await expect.poll(() => dithers.length).toBe(3);
    expect(dithers[2]!.states).toContain(0);
  });
});
