// The Shapes, Move and Magic wand tools in the page against the real engine, on koala: each shape
// one paint under its name within the cells, a moved rectangle selection one step "Move", and the
// wand's area the clicked colour's in the engine's own render.

import { describe, expect, it } from "vitest";
import { decodeRender, type Pic } from "../../src/client/picture";
import { encodePixelEdits } from "../../src/engine/document";
import { gesture, steady, toolByKey, zoomTo } from "./canvas_pixels";
import { overfullKoalaCells } from "./koala_cells";
import { photoPng } from "./photo_png";
import { doneSteps, realEngineForFile, realPage, settled } from "./real_server";

const engine = realEngineForFile();

const openPage = () => realPage(engine()!);

const history = () => doneSteps(engine()!.server);
async function rendered(): Promise<Pic> {
  const { json, bytes } = await engine()!.server.call("render");
  return decodeRender(json, bytes, 0);
}


describe("the Shapes, Move and Magic wand tools against the real engine", () => {
  it("each finished shape is one paint under its name, mirrored copies included, within koala's cells", async (context) => {
    if (!engine()?.converts) context.skip();
    await engine()!.server.call("new", { format: "koala" });
    const page = await openPage();
    try {
      await zoomTo(page, 3);
      await toolByKey(page, "u");
      const shapes: [string, string, number, [number, number][]][] = [
        ["line", "Line", 1, [[4, 10], [70, 40]]],
        ["rect", "Rectangle", 2, [[10, 60], [50, 90]]],
        ["disc", "Filled ellipse", 5, [[20, 100], [60, 150]]],
        ["rrect", "Rounded rectangle", 7, [[12, 30], [60, 70]]],
      ];
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ mirror: "h" }));
      const labels: string[] = [];
      for (const [shape, name, colour, points] of shapes) {
        await page.evaluate(([s, c]) => {
          (globalThis as any).__kelvorinTools.setOptions({ shape: s });
          (globalThis as any).__kelvorin.set({ primary: c });
        }, [shape, colour] as const);
        await steady(page);
        await gesture(page, points);
        labels.push(name);
        await expect.poll(history).toEqual(labels);
        await settled(page);
      }
      const pic = await rendered();
      expect(pic.clash).toEqual([]);
      expect(overfullKoalaCells(pic)).toEqual([]);
      // The line's mirror image across the picture's middle is painted too.
      expect(pic.shown[10 * 160 + 4]).toBe(1);
      expect(pic.shown[10 * 160 + 155]).toBe(1);
      // The options stay in the browser's storage for the next tests.
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ mirror: "none" }));
      await page.waitForFunction(() => JSON.parse(localStorage.getItem("kelvorin.tools.v2") ?? "{}").mirror === "none");
    } finally {
      await page.close();
    }
  });

  it("a rectangle selection dragged with the Move tool and placed is one step Move with no new clash", async (context) => {
    if (!engine()?.converts) context.skip();
    const { server } = engine()!;
    await server.call("new", { format: "koala" });
    const setup: [number, number][] = [];
    for (let y = 0; y < 16; y++) for (let x = 0; x < 8; x++) if (x % 4) setup.push([y * 160 + x, x % 4]);
    await server.call("paint", { label: "Setup", size: [160, 200], refined: false }, encodePixelEdits(setup));
    const page = await openPage();
    try {
      // The whole picture on the canvas.
      await zoomTo(page, 2);
      await toolByKey(page, "m");
      await gesture(page, [[1, 0], [7, 15]]);

      await toolByKey(page, "v");
      await gesture(page, [[3, 4], [11, 12]]);
      await page.keyboard.press("Enter");
      await expect.poll(history).toEqual(["Setup", "Move"]);
      await settled(page);
      const pic = await rendered();
      expect(pic.clash).toEqual([]);
      expect(overfullKoalaCells(pic)).toEqual([]);
      // Column 1 (colour 1) went 8 across and 8 down.
      expect(pic.shown[8 * 160 + 9]).toBe(1);
    } finally {
      await page.close();
    }
  });

  it("the wand on a converted photo selects exactly the clicked colour's area of the render", async (context) => {
    if (!engine()?.converts) context.skip();
    const { server } = engine()!;
    const opened = await server.call("open_file_bytes", { name: "meadow.png" }, photoPng(320, 200));
    expect(opened.json.error).toBeUndefined();
    await server.call("set_settings", { settings: { ...opened.json.settings, format: "koala", w: 0, h: 0 } });
    const page = await openPage();
    try {
      await zoomTo(page, 2);
      await toolByKey(page, "w");
      // The options are kept in the browser's storage: an earlier test's mirror is put off.
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ mirror: "none", selMode: "new", wandAll: false }));
      // The refine follows the fast render: the wand works on the picture it leaves.
      await page.waitForFunction(() => (globalThis as any).__kelvorin.get().pic.refined === true, null, { timeout: 60_000 });
      await settled(page);
      const pic = await rendered();
      expect(pic.refined).toBe(true);
      // Each 4-connected area of one colour in the render, found here; the wand clicks the largest.
      const area = new Int32Array(pic.w * pic.h).fill(-1);
      const sizes: number[] = [];
      for (let start = 0; start < area.length; start++) {
        if (area[start] !== -1) continue;
        const c = pic.shown[start];
        const stack = [start];
        area[start] = sizes.length;
        let n = 0;
        while (stack.length > 0) {
          const i = stack.pop()!;
          n++;
          const px = i % pic.w;
          for (const j of [px > 0 ? i - 1 : -1, px < pic.w - 1 ? i + 1 : -1, i - pic.w, i + pic.w]) {
            if (j >= 0 && j < area.length && area[j] === -1 && pic.shown[j] === c) {
              area[j] = sizes.length;
              stack.push(j);
            }
          }
        }
        sizes.push(n);
      }
      const largest = sizes.indexOf(Math.max(...sizes));
      expect(sizes[largest]).toBeGreaterThan(20);
      // A pixel deep inside the area, so that the click can't miss it.
      const inside = (i: number, r: number) => {
        const [x, y] = [i % pic.w, Math.floor(i / pic.w)];
        for (let dy = -r; dy <= r; dy++) for (let dx = -r; dx <= r; dx++) if (area[(y + dy) * pic.w + x + dx] !== largest || x + dx < 0 || x + dx >= pic.w) return false;
        return true;
      };
      const members = [...area.keys()].filter((i) => area[i] === largest);
      const pressed = members.find((i) => inside(i, 1)) ?? members[0]!;
      expect(await page.evaluate(() => Array.from((globalThis as any).__kelvorin.get().pic.shown as Uint8Array))).toEqual(Array.from(pic.shown));
      await gesture(page, [[pressed % pic.w, Math.floor(pressed / pic.w)]]);
      await page.waitForFunction(() => (globalThis as any).__kelvorinTools.get().sel.mask !== null);
      const mask = await page.evaluate(() => Array.from((globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array));
      expect(mask).toEqual(Array.from(area, (a) => (a === largest ? 1 : 0)));
    } finally {
      await page.close();
    }
  });
});
