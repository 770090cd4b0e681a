// The floating piece and the selection's operations in the page against the real engine: a flip
// placed is one step within the cells, an outline is one paint, the source's transparency is the
// engine's mask, and a selection saved while a piece floats holds the piece's pixels.

import { describe, expect, it } from "vitest";
import { decodeRender } from "../../src/client/picture";
import { encodePixelEdits } from "../../src/engine/document";
import { selectRect } from "./canvas_pixels";
import { encodePng } from "./photo_png";
import { doneSteps, onRealPage, pageReady as ready, serve, serverForFile, settled } from "./real_server";

const real = serverForFile();
const server = () => real()!.server;

/** A blank koala picture whose first two cells hold the background and the colours 1, 2 and 3 in columns. */
async function koalaWithCells(): Promise<void> {
  await server().call("new", { format: "koala" });
  const setup: [number, number][] = [];
  for (let y = 0; y < 8; y++) for (let x = 0; x < 8; x++) if (x % 4) setup.push([y * 160 + x, x % 4]);
  await server().call("paint", { label: "Setup", size: [160, 200], refined: false }, encodePixelEdits(setup));
}

const history = () => doneSteps(server());
const rendered = async () => {
  const { json, bytes } = await server().call("render");
  return decodeRender(json, bytes, 0);
};

describe("the floating piece against the real engine", () => {
  it("Flip horizontally on a koala selection, then Enter, is one step Move and leaves no clash", async (context) => {
    if (!serve || !real()?.converts) context.skip();
    await koalaWithCells();
    await onRealPage(server(), async (page, errors) => {
      await ready(page);
      await selectRect(page, 1, 0, 6, 7);
      await page.keyboard.press("Shift+H");
      await page.keyboard.press("Enter");
      await expect.poll(history).toEqual(["Setup", "Move"]);
      await settled(page);
      const pic = await rendered();
      expect(pic.clash).toEqual([]);
      // Column 1 (colour 1) went to column 6, where the cell of column 6 takes colour 1.
      expect(pic.shown[6]).toBe(1);
      expect(errors).toEqual([]);
    });
  });

  it("Outline on a selection is one paint Outline within the cells", async (context) => {
    if (!serve || !real()?.converts) context.skip();
    await koalaWithCells();
    await onRealPage(server(), async (page, errors) => {
      await ready(page);
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ secondary: 7 }));
      await selectRect(page, 20, 20, 25, 27);
      await page.evaluate(() => (globalThis as any).__kelvorinActions.table.get("outline").run());
      await expect.poll(history).toEqual(["Setup", "Outline"]);
      await settled(page);
      const pic = await rendered();
      expect(pic.clash).toEqual([]);
      expect(pic.shown[19 * 160 + 22]).toBe(7);
      // The outline joins the selection: 6 × 8 and its ring of 8 × 10.
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().sel.mask.reduce((n: number, v: number) => n + v, 0))).toBe(80);
      expect(errors).toEqual([]);
    });
  });

  it("Transparent in the source selects what transparent_mask answers for a PNG with alpha", async (context) => {
    if (!serve || !real()?.converts) context.skip();
    // A 160 × 200 picture whose left quarter is see-through.
    const [w, h] = [160, 200];
    const rgba = new Uint8Array(4 * w * h).map((_, i) => (i % 4 === 3 ? (Math.floor(i / 4) % w < 40 ? 0 : 255) : 128));
    const opened = await server().call("open_file_bytes", { name: "window.png" }, encodePng(w, h, rgba, true));
    expect(opened.json.error).toBeUndefined();
    await server().call("set_settings", { settings: { ...opened.json.settings, format: "koala", w: 0, h: 0 } });
    const engine = await server().call("transparent_mask");
    expect(engine.json.count).toBeGreaterThan(0);
    await onRealPage(server(), async (page, errors) => {
      await ready(page);
      await page.evaluate(() => (globalThis as any).__kelvorinActions.table.get("selTransparent").run());
      await page.waitForFunction(() => (globalThis as any).__kelvorinTools.get().sel.mask !== null);
      const mask = await page.evaluate(() => Array.from((globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array));
      expect(mask).toEqual(Array.from(engine.bytes, (v) => (v ? 1 : 0)));
      expect(errors).toEqual([]);
    });
  });

  it("a selection saved while a piece floats loads back holding the piece's pixels", async (context) => {
    if (!serve || !real()?.converts) context.skip();
    await koalaWithCells();
    await onRealPage(server(), async (page, errors) => {
      await ready(page);
      await selectRect(page, 1, 0, 3, 7);
      await page.keyboard.press("Shift+V");
      for (let k = 0; k < 10; k++) await page.keyboard.press("ArrowRight");
      void page.evaluate(() => (globalThis as any).__kelvorinParts.selections.save());
      const ask = page.getByRole("alertdialog");
      await ask.getByRole("textbox", { name: "Selection name" }).fill("Floating");
      await ask.getByRole("button", { name: "Save" }).click();
      await expect.poll(async () => ((await server().call("state")).json.selections as { name: string }[]).map((s) => s.name)).toEqual(["Floating"]);
      await page.keyboard.press("Escape");
      await page.evaluate(() => (globalThis as any).__kelvorinParts.selections.load("Floating", "new"));
      const loaded = await page.evaluate(() => {
        const mask = (globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array;
        return Array.from(mask.entries()).filter(([, v]) => v).map(([i]) => i);
      });
      const expected: number[] = [];
      for (let y = 0; y < 8; y++) for (let x = 11; x <= 13; x++) expected.push(y * 160 + x);
      expect(loaded).toEqual(expected);
      expect(errors).toEqual([]);
    });
  });
});
