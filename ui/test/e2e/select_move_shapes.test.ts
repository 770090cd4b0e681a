// The selection tools, the Move tool with its handles and transform options, and the Shapes tool in
// the built page against the fake engine, driven with the mouse and the keys.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { Guide } from "../../src/engine/document";
import type { Settings } from "../../src/engine/settings";
import { initReply, renderJson, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { gesture as sharedGesture, pixelPoint, selectRect, steady, toolByKey, zoomTo } from "./canvas_pixels";
import { FakeEngine, openPage } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;
let paints: { label: string; pixels: number[] }[];
let guides: Guide[];

const [W, H] = [32, 24];

/** Hires pixels from rows of hex digits over a picture of colour 0. */
function planes(draw: (x: number, y: number) => number): Uint8Array {
  const n = W * H;
  const out = new Uint8Array(3 * n).fill(255, 2 * n);
  for (let i = 0; i < n; i++) out[i] = out[n + i] = draw(i % W, Math.floor(i / W));
  return out;
}

/** Two white blocks that touch only at a corner, and a box of colour 2 whose edges the magnetic lasso can follow. */
const PICTURE = planes((x, y) => ((x < 4 && y < 4) || (x >= 4 && x < 8 && y >= 4 && y < 8) ? 1 : x >= 12 && x < 20 && y >= 10 && y < 18 ? 2 : 0));

async function open(): Promise<void> {
  paints = [];
  guides = [];
  let current: Settings = settings({ format: "hires", w: W, h: H });
  let made = 0;
  const source = { name: "cat.png", path: null, w: 320, h: 200, alpha: false };
  const state = () => stateReply({ settings: current, made, can_undo: made > 0, source, guides });
  engine = new FakeEngine(dist);
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: state() }));
  engine.on("recovery", () => ({ json: { copies: [] } }));
  engine.on("autosave", () => ({ json: { saved: true } }));
  engine.on("render", () => ({ json: renderJson(W, H, { px: [1, 1] }), bytes: PICTURE }));
  engine.on("set_settings", (args) => {
    current = args.settings as Settings;
    return { json: state() };
  });
  engine.on("set_guides", (args) => {
    guides = args.guides as Guide[];
    return { json: state() };
  });
  engine.on("undo", () => ({ json: state() }));
  // The framed source: the converted picture's colours, as RGBA.
  engine.on("framed_preview", () => ({ json: { w: W, h: H }, bytes: new Uint8Array(4 * W * H).map((_, k) => (k % 4 === 3 ? 255 : PICTURE[Math.floor(k / 4)]! * 100)) }));
  engine.on("paint", (args, body) => {
    const pixels: number[] = [];
    for (let k = 0; k + 5 <= body.length; k += 5) pixels.push(body.readUInt32LE(k));
    paints.push({ label: String(args.label), pixels: pixels.sort((a, b) => a - b) });
    made++;
    return { json: { ...state(), step: made } };
  });
  const port = await engine.start();
  page = await openPage(browser().context, port);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
  await zoomTo(page, 12);
}

const tool = (key: string) => toolByKey(page, key);

const mask = () =>
  page.evaluate(() => {
    const m = (globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array | null;
    return m ? Array.from(m.entries()).filter(([, v]) => v).map(([i]) => i) : null;
  });
const piece = () => page.evaluate(() => (globalThis as any).__kelvorinParts.toolContext.pieces.summary());
const floating = () =>
  page.evaluate(() => {
    const f = (globalThis as any).__kelvorinTools.get().sel.float;
    return f ? { x: f.x, y: f.y, w: f.w, h: f.h, label: f.label } : null;
  });
const block = (x0: number, y0: number, x1: number, y1: number) => {
  const out: number[] = [];
  for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) out.push(y * W + x);
  return out;
};

const gesture = (points: Parameters<typeof sharedGesture>[1], keys: string[] = []) => sharedGesture(page, points, keys);

describe("the selection tools", () => {
  it("select by rectangle, freehand and colour with the keys' combine modes", async () => {
    await open();
    await tool("m");
    // Past the picture's edge the rectangle is clamped.
    const [ex, ey] = await pixelPoint(page, W - 1, H - 1);
    await gesture([[28, 20], { at: [ex + 60, ey + 60] }]);
    expect(await mask()).toEqual(block(28, 20, 31, 23));
    // A click with Shift leaves the selection; without, it selects nothing.
    await gesture([[2, 2]], ["Shift"]);
    expect(await mask()).toEqual(block(28, 20, 31, 23));
    await gesture([[2, 2]]);
    expect(await mask()).toBe(null);
    // Taking away from nothing leaves nothing.
    await gesture([[1, 1], [6, 6]], ["Alt"]);
    expect(await mask()).toBe(null);

    await gesture([[1, 1], [6, 6]]);
    await tool("l");
    // A freehand path of two points selects nothing.
    await gesture([[3, 3], [9, 3]]);
    expect(await mask()).toBe(null);

    await tool("w");
    await gesture([[1, 1]]);
    // The block touching it at a corner is apart.
    expect(await mask()).toEqual(block(0, 0, 3, 3));
    await gesture([[5, 5]], ["Shift"]);
    expect((await mask())!.length).toBe(32);
    await gesture([[2, 1]], ["Alt"]);
    expect(await mask()).toEqual([4, 5, 6, 7].flatMap((y) => [4, 5, 6, 7].map((x) => y * W + x)));
  });

  it("the magnetic lasso follows the box's edges and closes on its start; the framed source is asked for once", async () => {
    await open();
    await tool("l");
    await page.getByRole("button", { name: "Magnetic" }).click();
    await steady(page);
    const click = async (x: number, y: number) => {
      const [cx, cy] = await pixelPoint(page, x, y);
      // Pixel centres: the corner up and left of the pixel is nearest.
      await page.mouse.move(cx - 5, cy - 5, { steps: 3 });
      await page.mouse.down();
      await page.mouse.up();
    };
    // Far apart, the clicks are no double-clicks.
    for (const [x, y] of [[12, 10], [20, 10], [20, 18], [12, 18], [12, 10]] as const) await click(x, y);
    await expect.poll(mask).toEqual(block(12, 10, 19, 17));
    for (const [x, y] of [[12, 10], [20, 10], [20, 18]] as const) await click(x, y);
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await mask())?.length).toBe(64);
    expect(engine.names("framed_preview")).toHaveLength(1);
  });
});

describe("the Move tool", () => {
  it("drags the selection, copies it with Alt, turns it with the knob and scales it with the grips", async () => {
    await open();
    await tool("v");
    await selectRect(page, 2, 2, 8, 8);
    // A press and release on one pixel lifts nothing.
    await gesture([[4, 4]]);
    expect(await floating()).toBe(null);
    await gesture([[4, 4], [10, 6]]);
    expect(await floating()).toMatchObject({ x: 8, y: 4, w: 7, h: 7, label: "Move" });
    await page.keyboard.press("Escape");
    expect(await floating()).toBe(null);
    await gesture([[4, 4], [10, 6]], ["Alt"]);
    expect(await floating()).toMatchObject({ x: 8, y: 4, label: "Duplicate" });

    const box = (await page.locator("canvas.picture").boundingBox())!;
    const g = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry().css);
    const onScreen = (x: number, y: number): [number, number] => [box.x + g.ox + x * g.sw, box.y + g.oy + y * g.sh];
    // The knob: 22 px above the top edge's middle. Shift turns in steps of 15°.
    const s = await piece();
    const [kx, ky] = onScreen(s.cx, s.cy - s.h / 2);
    const [cx, cy] = onScreen(s.cx, s.cy);
    await gesture([{ at: [kx, ky - 22] }, { at: [cx + 100, cy - 80] }], ["Shift"]);
    const turned = (await piece()).angle;
    expect(turned % 15).toBe(0);
    expect(turned).toBeGreaterThan(0);
    await page.keyboard.press("Control+z");
    expect((await piece()).angle).toBe(0);

    // The left grip dragged past the right edge stops at a width of 1.
    const [lx, ly] = onScreen(s.cx - s.w / 2, s.cy);
    await gesture([{ at: [lx, ly] }, { at: [lx + 400, ly] }]);
    expect(await piece()).toMatchObject({ w: 1, h: 7 });
    await page.keyboard.press("Control+z");
    // Esc during a scale drag: the size and place as before, still floating.
    const before = await floating();
    const [rx, ry] = onScreen(s.cx + s.w / 2, s.cy + s.h / 2);
    await page.mouse.move(rx, ry);
    await page.mouse.down();
    await page.mouse.move(rx + 60, ry + 60, { steps: 4 });
    expect((await piece()).w).toBeGreaterThan(7);
    await page.keyboard.press("Escape");
    await page.mouse.up();
    expect(await floating()).toEqual(before);
    expect(paints).toEqual([]);
  });

  it("with nothing selected a guide drags without Ctrl; with a selection the press moves the selection", async () => {
    await open();
    guides = [{ axis: "x", at: 16 }];
    await page.evaluate(() => (globalThis as any).__kelvorin.apply("state"));
    await tool("v");
    const box = (await page.locator("canvas.picture").boundingBox())!;
    const g = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry().css);
    const guideX = box.x + g.ox + 16 * g.sw;
    const [, y] = await pixelPoint(page, 0, 12);
    await gesture([{ at: [guideX, y] }, { at: [guideX + 4 * g.sw, y] }]);
    await expect.poll(() => guides).toEqual([{ axis: "x", at: 20 }]);
    await selectRect(page, 18, 10, 22, 14);
    const [, y2] = await pixelPoint(page, 0, 12);
    await gesture([{ at: [box.x + g.ox + 20 * g.sw + 1, y2] }, { at: [box.x + g.ox + 26 * g.sw, y2] }]);
    expect(await floating()).toMatchObject({ label: "Move" });
    expect(guides).toEqual([{ axis: "x", at: 20 }]);
  });
});

describe("the transform options", () => {
  it("Rotate or scale freely… focuses the angle field; typing there is one Rotate step; ½ and the shadow's offsets", async () => {
    await open();
    await selectRect(page, 2, 2, 8, 8);
    await page.evaluate(() => (globalThis as any).__kelvorinActions.table.get("rotateFree").run());
    await steady(page);
    const field = page.locator(".angle-field input");
    await expect.poll(() => field.evaluate((el) => el === document.activeElement)).toBe(true);
    await expect.poll(() => field.evaluate((el: HTMLInputElement) => [el.value, el.selectionStart, el.selectionEnd])).toEqual(["0", 0, 1]);
    await page.keyboard.type("30");
    await expect.poll(async () => (await piece()).angle).toBe(30);
    const undoTitle = () => page.evaluate(() => (globalThis as any).__kelvorinActions.table.get("undo").title());
    expect(await undoTitle()).toBe("Undo Rotate");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Control+z");
    expect((await piece()).angle).toBe(0);
    expect(await undoTitle()).toBe("Undo: put the floating piece back");

    await page.getByRole("button", { name: "7 × 7" }).click();
    await page.locator(".popover").getByRole("button", { name: "½" }).click();
    await expect.poll(async () => [(await piece()).w, (await piece()).h]).toEqual([4, 4]);
    await page.keyboard.press("Escape");

    await page.getByTitle("The shadow's offset").click();
    const pop = page.locator(".popover");
    for (const [row, typed] of [["Across", "12"], ["Down", "-2.6"]] as const) {
      const input = pop.locator(".row-line", { hasText: row }).locator("input");
      await input.fill(typed);
      await input.press("Enter");
    }
    await expect.poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("kelvorin.xform.v1") ?? "{}"))).toMatchObject({ shadowDx: 8, shadowDy: -3 });
  });
});

describe("the Shapes tool", () => {
  it("draws the shape chosen, Shift+U steps through them, and a polygon left for a rectangle is kept with Undo", async () => {
    await open();
    await tool("u");
    await page.getByRole("group", { name: "Shape" }).getByRole("button", { name: "Rectangle", exact: true }).click();
    await steady(page);
    await gesture([[2, 2], [6, 5]]);
    await expect.poll(() => paints.map((p) => p.label)).toEqual(["Rectangle"]);
    expect(paints[0]!.pixels).toHaveLength(14);
    await page.keyboard.press("Shift+U");
    await expect.poll(() => page.locator('nav.toolbar .tool[data-tool="shapes"]').getAttribute("title")).toMatch(/^Shapes: Filled box \(U\)/);

    await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ shape: "poly" }));
    await steady(page);
    for (const [x, y] of [[10, 2], [20, 2], [20, 8]] as const) await gesture([[x, y]]);
    await page.getByRole("group", { name: "Shape" }).getByRole("button", { name: "Rectangle", exact: true }).click();
    await expect.poll(() => paints.map((p) => p.label)).toEqual(["Rectangle", "Polygon"]);
    const toast = page.locator(".toast");
    await expect.poll(() => toast.locator(".text").innerText()).toBe("Polygon kept as drawn.");
    await toast.getByRole("button", { name: "Undo" }).click();
    await expect.poll(() => engine.names("undo")).toHaveLength(1);
  });
});
