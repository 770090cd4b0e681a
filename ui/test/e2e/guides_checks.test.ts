// Guides, the stray checks and the sketch layer in the built page against the fake engine.

import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { Guide } from "../../src/engine/document";
import { initReply, renderJson, settings, stateReply } from "../fixtures/records";
import { launchBrowser, type Browser } from "./browser";
import { pixelPoint, settle, zoomTo } from "./canvas_pixels";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const W = 320;
const H = 200;

let browser: Browser;

beforeAll(async () => {
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

interface Sent {
  name: string;
  args: Record<string, unknown>;
  body: Buffer;
}

/** A hires picture of colour 0 with white pixels at the given places; its right half colour 5 with `halves`. */
function hiresEngine(strays: [number, number][] = [], halves = false) {
  const engine = new FakeEngine(dist);
  const sent: Sent[] = [];
  let guides: Guide[] = [];
  let sketch = 0;
  const n = W * H;
  const planes = new Uint8Array(3 * n);
  for (let i = 0; i < n; i++) {
    planes[i] = planes[n + i] = halves && i % W >= W / 2 ? 5 : 0;
    planes[2 * n + i] = 255;
  }
  for (const [x, y] of strays) planes[y * W + x] = planes[n + y * W + x] = 1;
  const state = () => stateReply({ settings: settings({ format: "hires", w: W, h: H }), guides, sketch, edits: 1, history: [{ label: "Pencil", done: true }] });
  const keep = (name: string) => (args: Record<string, unknown>, body: Buffer) => {
    sent.push({ name, args, body });
    return { json: state() };
  };
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: state() }));
  engine.on("render", () => ({ json: renderJson(W, H, { px: [1, 1] }), bytes: planes }));
  engine.on("set_guides", (args, body) => {
    guides = args.guides as Guide[];
    return keep("set_guides")(args, body);
  });
  engine.on("paint", (args, body) => ({ json: { ...keep("paint")(args, body).json, step: 2 } }));
  engine.on("sketch_paint", (args, body) => {
    sketch += body.length / 8;
    return keep("sketch_paint")(args, body);
  });
  return { engine, sent, setGuides: (g: Guide[]) => void (guides = g) };
}

async function open(engine: FakeEngine): Promise<{ page: Page; stop: () => Promise<void> }> {
  const port = await engine.start();
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
  return {
    page,
    stop: async () => {
      await page.close();
      await engine.stop();
    },
  };
}

/** A client point from a canvas point. */
async function onCanvas(page: Page, x: number, y: number): Promise<[number, number]> {
  const box = (await page.locator("canvas.picture").boundingBox())!;
  return [box.x + x, box.y + y];
}

async function ctrlDrag(page: Page, from: [number, number], to: [number, number]): Promise<void> {
  await page.keyboard.down("Control");
  await page.mouse.move(...from);
  await page.mouse.down();
  await page.mouse.move((from[0] + to[0]) / 2, (from[1] + to[1]) / 2, { steps: 3 });
  await page.mouse.move(...to, { steps: 3 });
  await page.mouse.up();
  await page.keyboard.up("Control");
}

describe("guides", () => {
  it("a drag from the top ruler sends Add guide; dropped outside the picture or back on the ruler it sends nothing", async () => {
    const { engine, sent } = hiresEngine();
    const { page, stop } = await open(engine);
    try {
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: true }));
      await zoomTo(page, 2);
      const rulers = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.rulers());
      const g = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry().css);
      expect(rulers.pinned.top).toBe(false);
      const [tx, ty, tw] = rulers.top;
      const onRuler = await onCanvas(page, tx + tw / 2, ty + 9);
      // Back on the ruler: nothing.
      await ctrlDrag(page, onRuler, [onRuler[0], onRuler[1] - 4]);
      // Dragged out past the picture's right edge and off its span: nothing.
      await ctrlDrag(page, onRuler, [onRuler[0], onRuler[1] + 40 + g.H + 200]);
      await settle(page);
      expect(sent.filter((s) => s.name === "set_guides")).toEqual([]);
      // Into the picture, 51 + 8 lines down: onto the row edge of line 59.
      const y = await onCanvas(page, 0, g.oy + 8 * g.sh + 1);
      await ctrlDrag(page, onRuler, [onRuler[0], y[1]]);
      await expect.poll(() => sent.filter((s) => s.name === "set_guides").length).toBe(1);
      expect(sent[0]!.args).toEqual({ guides: [{ axis: "y", at: 59 }], label: "Add guide" });
    } finally {
      await stop();
    }
  });

  it("a Ctrl-click on a guide without moving reaches the tool as an ordinary click", async () => {
    const { engine, sent, setGuides } = hiresEngine();
    setGuides([{ axis: "x", at: 40 }]);
    const { page, stop } = await open(engine);
    try {
      await zoomTo(page, 3);
      const [x, y] = await pixelPoint(page, 40, 20);
      await page.keyboard.down("Control");
      await page.mouse.click(x - 1.5, y);
      await page.keyboard.up("Control");
      await expect.poll(() => sent.map((s) => s.name)).toEqual(["paint"]);
      expect(sent[0]!.args.label).toBe("Pencil");
    } finally {
      await stop();
    }
  });
});

/** Lone white pixels far apart: each a stray. */
const spread = (count: number): [number, number][] => Array.from({ length: count }, (_, k) => [10 + 20 * (k % 10), 10 + 20 * Math.floor(k / 10)]);

describe("stray pixels", () => {
  it.each([
    [11, true],
    [10, false],
  ])("%d strays without a selection: asks first %s", async (count, asks) => {
    const { engine, sent } = hiresEngine(spread(count));
    const { page, stop } = await open(engine);
    try {
      await page.evaluate(() => (globalThis as any).__kelvorinViews.set({ strays: true }));
      await expect.poll(() => page.locator(".views-hud .num").first().innerText()).toBe(`${count} strays`);
      await page.evaluate(() => void (globalThis as any).__kelvorinActions.table.get("cleanStrays").run());
      if (asks) {
        const ask = page.locator(".modal");
        await expect.poll(() => ask.locator("h3").innerText()).toBe("Clean up strays");
        expect(await ask.locator(".ask-text").innerText()).toContain(`This changes ${count} stray pixels all over the picture`);
        await ask.getByRole("button", { name: `Clean up ${count}` }).click();
      }
      await expect.poll(() => sent.filter((s) => s.name === "paint").length).toBe(1);
      const paint = sent.find((s) => s.name === "paint")!;
      expect(paint.args.label).toBe("Clean up strays");
      expect(paint.body.length).toBe(5 * count);
    } finally {
      await stop();
    }
  });

  it("with Fix by click and pixels 1 CSS pixel wide, a click one pixel beside a stray cleans it up", async () => {
    const { engine, sent } = hiresEngine([[100, 100], [200, 60]]);
    const { page, stop } = await open(engine);
    try {
      await page.evaluate(() => (globalThis as any).__kelvorinViews.set({ strays: true, clickFix: true }));
      await zoomTo(page, 1);
      const [x, y] = await pixelPoint(page, 101, 100);
      await page.mouse.click(x, y);
      await expect.poll(() => sent.map((s) => s.name)).toEqual(["paint"]);
      expect(sent[0]!.args.label).toBe("Clean up a stray");
      // Index 100 × 320 + 100 becomes black.
      expect([...sent[0]!.body]).toEqual([...new Uint8Array(new Uint32Array([100 * W + 100]).buffer), 0]);
    } finally {
      await stop();
    }
  });
});

describe("the sketch layer", () => {
  it("S with a tool that can't sketch takes the Pencil; a stroke sends 8-byte records once labelled Sketch: Pencil, an erase four zero bytes", async () => {
    const { engine, sent } = hiresEngine();
    const { page, stop } = await open(engine);
    try {
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("picker"));
      await page.locator("canvas.picture").hover();
      await page.keyboard.press("s");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool)).toBe("pencil");
      await expect.poll(() => page.locator(".toast").innerText()).toContain(
        "Drawing on the sketch layer (the Pencil, the Eraser, the Shapes, the Text)",
      );
      await zoomTo(page, 3);
      const from = await pixelPoint(page, 20, 30);
      const to = await pixelPoint(page, 29, 30);
      await page.mouse.move(...from);
      await page.mouse.down();
      await page.mouse.move(...to, { steps: 4 });
      await page.mouse.up();
      await expect.poll(() => sent.filter((s) => s.name === "sketch_paint").length).toBe(1);
      const stroke = sent[0]!;
      expect(stroke.args).toEqual({ label: "Sketch: Pencil", size: [W, H] });
      expect(stroke.body.length).toBe(10 * 8);
      for (let k = 0; k < 10; k++) expect([...stroke.body.subarray(8 * k + 4, 8 * k + 8)]).toEqual([0x40, 0xe0, 0xff, 255]);
      expect(sent.some((s) => s.name === "paint")).toBe(false);

      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("eraser"));
      await page.mouse.move(...from);
      await page.mouse.down();
      await page.mouse.up();
      await expect.poll(() => sent.filter((s) => s.name === "sketch_paint").length).toBe(2);
      const erase = sent[1]!;
      expect(erase.args.label).toBe("Sketch: Eraser");
      expect([...erase.body]).toEqual([...new Uint8Array(new Uint32Array([30 * W + 20]).buffer), 0, 0, 0, 0]);
    } finally {
      await stop();
    }
  });

  it("under the picture a sketch line shows only across background pixels", async () => {
    const { engine } = hiresEngine([], true);
    const { page, stop } = await open(engine);
    try {
      await page.evaluate(() => {
        const g = globalThis as any;
        g.__kelvorinSketch.set({ under: true, opacity: 1 });
        g.__kelvorinParts.sketchLayer.setDraw(true);
      });
      const d = await zoomTo(page, 2);
      const from = await pixelPoint(page, 150, 50);
      const to = await pixelPoint(page, 169, 50);
      await page.mouse.move(...from);
      await page.mouse.down();
      await page.mouse.move(...to, { steps: 6 });
      // While the stroke is drawn and after it lands: cyan over colour 0, colour 5 untouched.
      for (const phase of ["drawing", "landed"]) {
        if (phase === "landed") await page.mouse.up();
        await settle(page);
        const colours = await page.evaluate(([d]) => {
          const c = (document.querySelector("canvas.picture") as HTMLCanvasElement).getContext("2d")!;
          const at = (x: number) => [...c.getImageData(d.ox + x * d.dx + 1, d.oy + 50 * d.dy + 1, 1, 1).data];
          return { left: at(155), right: at(165) };
        }, [d] as const);
        expect(colours.left).toEqual([0x40, 0xe0, 0xff, 255]);
        expect(colours.right).toEqual([80, 175, 40, 255]);
      }
    } finally {
      await stop();
    }
  });
});
