// Recolor + sprites on a bitmap with sprites against the real engine: a stroke the bitmap can't
// show goes in with the sprites the engine proposes pinned, and what still can't show is recoloured
// in the same undo step; with no sprite to help it keeps to its cells; and a recoloured stroke's
// toast repaints it with sprites as one step.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { decodeRender, type Pic } from "../../src/client/picture";
import { encodePixelEdits } from "../../src/engine/document";
import type { SpriteBitmapReport } from "../../src/engine/shell";
import { spriteAtPoint } from "../../src/tools/sprite_pins";
import { pixelPoint, steady, wrongPixels } from "./canvas_pixels";
import { photoPng } from "./photo_png";
import { doneSteps, onRealPage, pageReady, serverForFile, settled, type RealServer } from "./real_server";

const held = serverForFile();

async function rendered(server: RealServer): Promise<Pic> {
  const { json, bytes } = await server.call("render");
  return decodeRender(json, bytes, 0);
}

/**
 * A blank koalaspr picture whose cells at (8 cx, 8 cy) hold the colours 2, 3 and 4 in row pairs
 * (lines 0-5 of the cell) over the background: a fourth colour there can't show in the bitmap.
 */
async function threeColourCells(server: RealServer, ...cells: [number, number][]): Promise<void> {
  await server.call("new", { format: "koalaspr" });
  const setup: [number, number][] = [];
  for (const [cx, cy] of cells)
    for (let y = 0; y < 6; y++) for (let x = 0; x < 8; x++) setup.push([(8 * cy + y) * 320 + 8 * cx + x, [2, 3, 4][y >> 1]!]);
  await server.call("paint", { label: "Setup", size: [320, 200], refined: false }, encodePixelEdits(setup));
}

/** The commands the page sends, in order, with the paints' arguments. */
function watch(page: Page) {
  const names: string[] = [];
  const paints: any[] = [];
  page.on("request", (request) => {
    if (!request.url().endsWith("/call")) return;
    const name = request.headers()["x-cmd"] ?? "";
    names.push(name);
    if (name === "paint") paints.push(JSON.parse(decodeURIComponent(request.headers()["x-args"] ?? "{}")));
  });
  return { names, paints };
}

/** A pencil stroke in colour 5 through the picture pixels given. */
async function stroke(page: Page, points: [number, number][]): Promise<void> {
  await page.evaluate(() => (globalThis as any).__kelvorin.set({ primary: 5 }));
  await page.mouse.move(...(await pixelPoint(page, ...points[0]!)));
  await page.mouse.down();
  for (const p of points.slice(1)) await page.mouse.move(...(await pixelPoint(page, ...p)));
  await page.mouse.up();
}

/** Whether any clash of the picture lies in the cell at (8 cx, 8 cy). */
function clashesIn(pic: Pic, cx: number, cy: number): boolean {
  return (pic.clash ?? []).some((cell) => cell.cx === cx && cell.cy === cy);
}

describe("Recolor + sprites on a bitmap with sprites", () => {
  it("sends the sprite proposal, the paint with its pins and the amending paint, as one undo step", async (context) => {
    const engine = held();
    if (!engine?.converts) context.skip();
    const { server } = engine!;
    await threeColourCells(server, [12, 6], [25, 15]);
    await onRealPage(server, async (page, errors) => {
      const sent = watch(page);
      await pageReady(page);
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ cellMode: "sprites" }));
      // Two lines of colour 5 across the first cell, lines 54 and 55, which a sprite shows; then on
      // to the second, where the few pixels it reaches gain a sprite too little and are recoloured.
      await stroke(page, [[96, 54], [103, 54], [103, 55], [96, 55], [200, 126]]);
      await expect.poll(() => sent.paints.length, { timeout: 20_000 }).toBe(2);
      await settled(page);
      const from = sent.names.indexOf("sprites_for");
      expect(from).toBeGreaterThanOrEqual(0);
      expect(sent.names.slice(from).filter((n) => n === "sprites_for" || n === "paint")).toEqual(["sprites_for", "paint", "paint"]);
      expect(sent.paints[0].pins.length).toBeGreaterThan(0);
      expect(sent.paints[1]).toMatchObject({ amend: true, step: expect.any(Number) });
      expect(await doneSteps(server)).toEqual(["Setup", "Pencil"]);
      const state = (await server.call("state")).json as any;
      expect(state.settings.ks.pins.length).toBe(sent.paints[0].pins.length);
      const after = await rendered(server);
      expect(clashesIn(after, 12, 6)).toBe(false);
      expect(clashesIn(after, 25, 15)).toBe(false);
      expect(after.shown[54 * 320 + 96]).toBe(5);
      // One undo takes the stroke and its pins back.
      await server.call("undo");
      expect(await doneSteps(server)).toEqual(["Setup"]);
      expect(((await server.call("state")).json as any).settings.ks.pins).toEqual([]);
      expect(errors).toEqual([]);
    });
  });

  it("with no sprite to help, the stroke is recoloured within its cells in one step", async (context) => {
    const engine = held();
    if (!engine?.converts) context.skip();
    const { server } = engine!;
    await threeColourCells(server, [25, 15]);
    await onRealPage(server, async (page, errors) => {
      const sent = watch(page);
      await pageReady(page);
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ cellMode: "sprites" }));
      // One wide pixel of colour 5: a sprite over it would show too little more as painted.
      await stroke(page, [[200, 126], [201, 126]]);
      await expect.poll(() => sent.names.includes("sprites_for"), { timeout: 20_000 }).toBe(true);
      await expect.poll(() => sent.paints.length).toBe(1);
      await settled(page);
      expect(sent.paints[0].pins).toBeUndefined();
      expect(await doneSteps(server)).toEqual(["Setup", "Pencil"]);
      expect(((await server.call("state")).json as any).settings.ks.pins).toEqual([]);
      expect(clashesIn(await rendered(server), 25, 15)).toBe(false);
      expect(errors).toEqual([]);
    });
  });

  it("a recoloured stroke's toast repaints it with sprites as one step", async (context) => {
    const engine = held();
    if (!engine?.converts) context.skip();
    const { server } = engine!;
    await threeColourCells(server, [12, 6]);
    await onRealPage(server, async (page, errors) => {
      const sent = watch(page);
      await pageReady(page);
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().cellMode)).toBe("recolor");
      await stroke(page, [[96, 54], [103, 54], [103, 55], [96, 55]]);
      const action = page.getByRole("button", { name: "Recolor + sprites" });
      await action.waitFor({ timeout: 20_000 });
      await settled(page);
      expect(sent.paints).toHaveLength(1);
      await action.click();
      await expect.poll(() => sent.paints.length, { timeout: 20_000 }).toBeGreaterThanOrEqual(2);
      await settled(page);
      const undo = sent.names.indexOf("undo");
      expect(undo).toBeGreaterThan(0);
      expect(sent.names.slice(undo).filter((n) => n === "undo" || n === "sprites_for" || n === "paint").slice(0, 3)).toEqual([
        "undo",
        "sprites_for",
        "paint",
      ]);
      expect(sent.paints[1].pins.length).toBeGreaterThan(0);
      expect(await doneSteps(server)).toEqual(["Setup", "Pencil"]);
      expect(((await server.call("state")).json as any).settings.ks.pins.length).toBeGreaterThan(0);
      expect(errors).toEqual([]);
    });
  });
});

describe("the Sprites tool and the sprite previews", () => {
  /** No cell marks nor clash outlines over the picture, and the pointer off it. */
  async function noMarks(page: Page): Promise<void> {
    await page.evaluate(() => {
      (globalThis as any).__kelvorin.set({ cells: false });
      (globalThis as any).__kelvorinViews.set({ clashes: false });
    });
    await page.mouse.move(0, 0);
  }

  /** A koalaspr picture whose cell at (96, 48) holds a fourth colour on lines 54 and 55: pixels the bitmap can't show. */
  async function clashing(server: RealServer): Promise<void> {
    await threeColourCells(server, [12, 6]);
    const edits: [number, number][] = [];
    for (let x = 96; x < 104; x++) for (const y of [54, 55]) edits.push([y * 320 + x, 5]);
    await server.call("paint", { label: "Clash", size: [320, 200], refined: false }, encodePixelEdits(edits));
  }

  it("Shift+click adds a pin through ks_check in one step, which the next render carries", async (context) => {
    const engine = held();
    if (!engine?.converts) context.skip();
    const { server } = engine!;
    await server.call("new", { format: "koalaspr" });
    await onRealPage(server, async (page, errors) => {
      const sent = watch(page);
      await pageReady(page);
      await page.keyboard.press("a");
      await settled(page);
      const [x, y] = await pixelPoint(page, 60, 100);
      await page.keyboard.down("Shift");
      await page.mouse.click(x, y);
      await page.keyboard.up("Shift");
      await expect.poll(() => sent.names.includes("set_settings"), { timeout: 20_000 }).toBe(true);
      await settled(page);
      expect(sent.names.indexOf("ks_check")).toBeLessThan(sent.names.indexOf("set_settings"));
      expect(await doneSteps(server)).toEqual(["Add sprite"]);
      const pins = ((await server.call("state")).json as any).settings.ks.pins;
      expect(pins).toHaveLength(1);
      const report = (await rendered(server)).report as any;
      expect(report.sprites.some((s: any) => s.pin === 0 && s.x === pins[0].x && s.y === pins[0].y)).toBe(true);
      expect(errors).toEqual([]);
    });
  });

  it("on a photo Q shows bitmap_only's layer, and dragging a sprite the converter placed pins it there as Move sprite, with its kind and colour", async (context) => {
    const engine = held();
    if (!engine?.converts) context.skip();
    const { server } = engine!;
    const opened = await server.call("open_file_bytes", { name: "meadow.png" }, photoPng(320, 200));
    await server.call("set_settings", { settings: { ...opened.json.settings, format: "koalaspr", w: 0, h: 0 } });
    await onRealPage(server, async (page, errors) => {
      const sent = watch(page);
      await pageReady(page);
      await noMarks(page);
      await page.keyboard.press("q");
      await expect.poll(() => sent.names.filter((n) => n === "bitmap_only").length, { timeout: 20_000 }).toBe(1);
      const alone = [...(await server.call("bitmap_only")).bytes];
      expect(alone).not.toEqual([...(await rendered(server)).shown]);
      await expect.poll(async () => (await wrongPixels(page, alone)).wrong, { timeout: 20_000 }).toEqual([]);
      await page.keyboard.press("q");
      await page.keyboard.press("a");
      await settled(page);
      await steady(page);
      const before = await doneSteps(server);
      // The first auto-placed sprite whose middle no earlier sprite covers, with room 4 pixels to its right.
      const [report, pw] = (await page.evaluate(() => {
        const pic = (globalThis as any).__kelvorin.get().pic;
        return [pic.report, pic.px[0]];
      })) as [SpriteBitmapReport, number];
      const k = report.sprites.findIndex((s, i) => s.pin === null && s.x + 28 <= 320 && spriteAtPoint(report, s.x + 12, s.y + 10) === i);
      expect(k).toBeGreaterThanOrEqual(0);
      const s = report.sprites[k]!;
      // 4 hires pixels right on the same lines: the lines' sprite counts stay as they are.
      await page.mouse.move(...(await pixelPoint(page, Math.floor((s.x + 12) / pw), s.y + 10)));
      await page.mouse.down();
      await page.mouse.move(...(await pixelPoint(page, Math.floor((s.x + 16) / pw), s.y + 10)), { steps: 3 });
      await page.mouse.up();
      await expect.poll(() => sent.names.includes("set_settings"), { timeout: 20_000 }).toBe(true);
      await settled(page);
      expect(sent.names.indexOf("ks_check")).toBeLessThan(sent.names.indexOf("set_settings"));
      expect(await doneSteps(server)).toEqual([...before, "Move sprite"]);
      const pins = ((await server.call("state")).json as any).settings.ks.pins;
      expect(pins).toEqual([{ x: s.x + 4, y: s.y, kind: s.kind, own: s.own, id: 1 }]);
      const after = (await rendered(server)).report as any;
      expect(after.sprites.some((t: any) => t.pin === 0 && t.x === s.x + 4 && t.y === s.y)).toBe(true);
      expect(errors).toEqual([]);
    });
  });

  it("Q asks bitmap_only once; Place where the painting needs them pins sprites in one step; P shows resolve_preview's picture and Apply leaves no clash, its message going at the next change", async (context) => {
    const engine = held();
    if (!engine?.converts) context.skip();
    const { server } = engine!;
    await clashing(server);
    await onRealPage(server, async (page, errors) => {
      const sent = watch(page);
      await pageReady(page);
      await page.keyboard.press("q");
      await expect.poll(() => sent.names.filter((n) => n === "bitmap_only").length, { timeout: 20_000 }).toBe(1);
      await page.keyboard.press("q");
      await page.keyboard.press("a");
      await settled(page);
      const before = await doneSteps(server);
      await page.getByRole("button", { name: "Place ▾" }).click();
      await page.getByRole("button", { name: "Where the painting needs them" }).click();
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? ""), { timeout: 20_000 }).toMatch(
        /^\d+ sprites? placed and pinned\./,
      );
      await settled(page);
      expect(await doneSteps(server)).toHaveLength(before.length + 1);
      expect(((await server.call("state")).json as any).settings.ks.pins.length).toBeGreaterThan(0);
      await page.keyboard.press("Control+z");
      await expect.poll(() => doneSteps(server), { timeout: 20_000 }).toEqual(before);
      await settled(page);
      expect(((await server.call("state")).json as any).settings.ks.pins).toEqual([]);
      // Nothing drawn over the picture but what the preview shows: the Pencil draws nothing away
      // from the pointer, where the Sprites tool would box the preview's sprites.
      await noMarks(page);
      await page.keyboard.press("b");
      await page.keyboard.press("p");
      await expect.poll(() => sent.names.includes("resolve_preview"), { timeout: 20_000 }).toBe(true);
      const apply = page.locator(".views-hud .row button", { hasText: "Apply" });
      await expect.poll(() => apply.isEnabled(), { timeout: 20_000 }).toBe(true);
      // The canvas shows the preview's pixels, but for the dashed boxes round the sprites it would place.
      const preview = await server.call("resolve_preview", { sprites: true });
      const pw = await page.evaluate(() => (globalThis as any).__kelvorin.get().pic.px[0]);
      const outlines = (preview.json.placed as { x: number; y: number }[]).flatMap(({ x, y }): [number, number, number, number][] => {
        const [x0, x1, y0, y1] = [x / pw, (x + 24) / pw, y, y + 21];
        return [[x0 - 1, y0 - 1, x1 + 1, y0 + 1], [x0 - 1, y1 - 1, x1 + 1, y1 + 1], [x0 - 1, y0 - 1, x0 + 1, y1 + 1], [x1 - 1, y0 - 1, x1 + 1, y1 + 1]];
      });
      expect(outlines.length).toBeGreaterThan(0);
      expect([...preview.bytes]).not.toEqual([...(await rendered(server)).shown]);
      await expect.poll(async () => (await wrongPixels(page, [...preview.bytes], 0, outlines)).wrong, { timeout: 20_000 }).toEqual([]);
      await apply.click();
      await expect.poll(() => sent.names.includes("resolve"), { timeout: 20_000 }).toBe(true);
      await settled(page);
      expect((await rendered(server)).clash).toEqual([]);
      // What Resolve said goes at the next change of the picture.
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? "")).not.toBe("");
      await page.keyboard.press("Control+z");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().message), { timeout: 20_000 }).toBeNull();
      expect(errors).toEqual([]);
    });
  });
});
