// The Fill, Replace color, Gradient, Light and Frame tools in the built page against the fake
// engine on koala: what each sends, from the tool bar, the keys, the pointer and the option row.

import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { pixelPoint, selectRect, settle, zoomTo } from "./canvas_pixels";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const W = 40;
const H = 24;
const SOURCE = { source: { name: "s.png", path: null, w: W, h: H, alpha: false } };

const browser = browserForFile();

beforeAll(async () => {
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
});

interface Sent {
  name: string;
  label: string;
  merge: boolean;
  pixels: Map<number, number>;
  settings: { frame: { mode: string; place: number[] | null; zoom: number } } | null;
}

/** Colour 1 everywhere but a vertical bar of colour 2 at columns 10-11. */
const picture = () => Uint8Array.from({ length: W * H }, (_, i) => (i % W === 10 || i % W === 11 ? 2 : 1));

async function opened(): Promise<{ page: Page; sent: Sent[]; errors: string[]; stop: () => Promise<void> }> {
  const engine = new FakeEngine(dist);
  const sent: Sent[] = [];
  let current = settings({ w: W, h: H });
  const planes = new Uint8Array(3 * W * H).fill(255);
  planes.set(picture(), 0);
  planes.set(picture(), W * H);
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: stateReply({ ...SOURCE, settings: current }) }));
  engine.on("render", () => ({
    json: renderJson(W, H, { frame: { screen: [W, H], band: 0, place: current.frame.place ?? null, fill: [0, 0, 1, 1], fit: [0.25, 0, 0.75, 1] } }),
    bytes: planes,
  }));
  engine.on("source_preview", () => ({ json: { w: W, h: H, full: [W, H] }, bytes: new Uint8Array(W * H * 4).fill(128) }));
  engine.on("paint", (args, body) => {
    const pixels = new Map<number, number>();
    for (let k = 0; k < body.length / 5; k++) pixels.set(body.readUInt32LE(5 * k), body[5 * k + 4]!);
    // The next render shows the paint.
    for (const [i, v] of pixels) {
      planes[i] = v === 255 ? planes[W * H + i]! : v & 15;
      planes[2 * W * H + i] = v;
    }
    sent.push({ name: "paint", label: String(args.label), merge: false, pixels, settings: null });
    return { json: { ...stateReply({ ...SOURCE, settings: current, edits: pixels.size, can_undo: true }), step: sent.length } };
  });
  engine.on("set_settings", (args) => {
    current = args.settings as never;
    sent.push({ name: "set_settings", label: String(args.label), merge: args.merge === true, pixels: new Map(), settings: args.settings as never });
    return { json: stateReply({ ...SOURCE, settings: current, can_undo: true }) };
  });
  const port = await engine.start();
  const page = await browser().context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null && (globalThis as any).__kelvorinCanvas);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
  await page.evaluate(() => {
    const g = globalThis as any;
    g.__kelvorin.set({ welcomed: true, primary: 5, secondary: 6 });
    g.__kelvorinTools.setOptions({ cellMode: "allow" });
  });
  await zoomTo(page, 8);
  return {
    page,
    sent,
    errors,
    stop: async () => {
      await page.close();
      await engine.stop();
    },
  };
}

const tool = (page: Page, id: string) => page.locator(`nav.toolbar .tool[data-tool="${id}"]`).click();
const idle = (page: Page) => page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
const live = (page: Page) =>
  page.evaluate(() => {
    const g = (globalThis as any).__kelvorinParts.toolContext.session("live-gradient", () => null);
    return g ? { live: g.live(), owner: g.owner(), line: g.line(), readout: g.readout() } : null;
  });

/** The client point of a picture point (fractional pixels). */
async function pictureAt(page: Page): Promise<(x: number, y: number) => [number, number]> {
  const geom = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry().css);
  const box = (await page.locator("canvas.picture").boundingBox())!;
  return (x, y) => [box.x + geom.ox + x * geom.sw, box.y + geom.oy + y * geom.sh];
}

async function click(page: Page, x: number, y: number, button: "left" | "right" = "left"): Promise<void> {
  await page.mouse.click(...(await pixelPoint(page, x, y)), { button });
  await idle(page);
}

describe("the paint tools against the fake engine", () => {
  it("Fill keeps to the part of an area the selection leaves reachable; Replace color names both colours and skips its own colour", async () => {
    const { page, sent, errors, stop } = await opened();
    try {
      // The selection leaves out the bar, which cuts the colour-1 area in two.
      await selectRect(page, 0, 0, 30, H - 1);
      await page.evaluate(() => {
        const g = globalThis as any;
        const mask = g.__kelvorinTools.get().sel.mask.slice();
        for (let y = 0; y < 24; y++) mask[y * 40 + 10] = mask[y * 40 + 11] = 0;
        g.__kelvorinTools.setSel({ mask });
      });
      await tool(page, "fill");
      await click(page, 3, 3);
      await expect.poll(() => sent.length).toBe(1);
      expect(sent[0]!.label).toBe("Fill");
      const filled = [...sent[0]!.pixels.keys()];
      expect(filled.every((i) => i % W < 10)).toBe(true);
      expect(filled).toHaveLength(10 * H);
      expect(new Set(sent[0]!.pixels.values())).toEqual(new Set([5]));

      await page.evaluate(() => (globalThis as any).__kelvorinTools.setSel({ mask: null }));
      await tool(page, "replace");
      // The bar's colour 2 is not the primary: every pixel of it becomes colour 5.
      await click(page, 10, 5);
      await expect.poll(() => sent.length).toBe(2);
      expect(sent[1]!.label).toBe("Replace red with green");
      expect([...sent[1]!.pixels.keys()].every((i) => i % W === 10 || i % W === 11)).toBe(true);
      // On a pixel already in the paint colour (filled above), nothing.
      await click(page, 3, 3);
      await settle(page);
      expect(sent).toHaveLength(2);
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  it("a gradient is placed by a click, its end dragged with Shift to 15°, called off by Escape, and applied by a click outside", async () => {
    const { page, sent, errors, stop } = await opened();
    try {
      await page.locator("canvas.picture").hover();
      await page.keyboard.press("Shift+G");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool)).toBe("gradient");
      await click(page, 5, 5);
      const placed = await live(page);
      expect(placed).toMatchObject({ live: true, owner: "gradient", readout: { angle: 90, length: 24 } });
      await expect.poll(() => page.locator(".tool-opts .hint", { hasText: "90° · 24 px · Enter applies" }).count()).toBe(1);

      // Drag the end b (at the bottom middle) with Shift: the angle lands on 15° steps.
      const b = placed!.line.b as [number, number];
      const at = await pictureAt(page);
      await page.mouse.move(...at(b[0], b[1] - 0.2));
      await page.mouse.down();
      await page.keyboard.down("Shift");
      await page.mouse.move(...at(33, 17), { steps: 5 });
      await expect.poll(async () => ((await live(page))!.readout.angle as number) % 15).toBe(0);
      await page.keyboard.up("Shift");
      // Escape in the drag puts the end back.
      await page.keyboard.press("Escape");
      await page.mouse.up();
      await expect.poll(async () => (await live(page))!.line.b).toEqual(b);
      expect((await live(page))!.live).toBe(true);

      // A click outside what it fills (the selection, here a part of the picture) applies it.
      await page.keyboard.press("Escape");
      expect((await live(page))!.live).toBe(false);
      await selectRect(page, 0, 0, 19, 11);
      await click(page, 5, 5);
      expect((await live(page))!.live).toBe(true);
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ gradRegion: "contig" }));
      await click(page, 30, 20);
      await expect.poll(() => sent.length).toBe(1);
      expect(sent[0]!.label).toBe("Gradient");
      expect([...sent[0]!.pixels.keys()].every((i) => i % W <= 19 && Math.floor(i / W) <= 11)).toBe(true);
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  it("Outer glow on a selection is a live edge gradient labelled Outer glow that gives the Gradient tool its style back", async () => {
    const { page, sent, errors, stop } = await opened();
    try {
      await selectRect(page, 15, 8, 24, 15);
      const kind = () => page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.gradient.kind);
      expect(await kind()).toBe("linear");
      await page.evaluate(() => (globalThis as any).__kelvorinActions.table.get("outerGlow").run());
      await expect.poll(async () => (await live(page))?.live).toBe(true);
      expect(await kind()).toBe("edge");
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text)).toBe(
        "Outer glow, live: drag the line's end to change its width; Enter applies it, Esc drops it.",
      );
      await page.locator("canvas.picture").hover();
      await page.keyboard.press("Enter");
      await expect.poll(() => sent.length).toBe(1);
      expect(sent[0]!.label).toBe("Outer glow");
      // A ring round the selection, within 6 pixels, in the primary colour fading out.
      for (const i of sent[0]!.pixels.keys()) {
        const [x, y] = [i % W, Math.floor(i / W)];
        expect(x >= 15 && x <= 24 && y >= 8 && y <= 15, `${x},${y}`).toBe(false);
        expect(x >= 9 && x <= 30 && y >= 2 && y <= 21, `${x},${y}`).toBe(true);
      }
      expect(await kind()).toBe("linear");
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  it("a light is placed by J and a click, and Enter applies it as one paint", async () => {
    const { page, sent, errors, stop } = await opened();
    try {
      await page.locator("canvas.picture").hover();
      await page.keyboard.press("j");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool)).toBe("light");
      await click(page, 5, 5);
      expect(await live(page)).toMatchObject({ live: true, owner: "light", readout: { sunHeight: 45 } });
      await page.keyboard.press("Enter");
      await expect.poll(() => sent.length).toBe(1);
      expect(sent[0]!.label).toBe("Light");
      expect(sent[0]!.pixels.size).toBeGreaterThan(0);
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  it("the Frame tool stretches the placement by a corner as one step; Escape calls a drag off", async () => {
    const { page, sent, errors, stop } = await opened();
    try {
      await tool(page, "frame");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool)).toBe("frame");
      await settle(page);
      const at = await pictureAt(page);
      // The bottom right corner 10 pixels in and 4 up, in steps.
      await page.mouse.move(...at(W, H));
      await page.mouse.down();
      await page.mouse.move(...at(W - 10, H - 4), { steps: 6 });
      await page.mouse.up();
      await expect.poll(() => sent.filter((s) => s.name === "set_settings").length).toBeGreaterThan(0);
      const edits = sent.filter((s) => s.name === "set_settings");
      expect(edits.map((s) => [s.label, s.merge])).toEqual(edits.map((_, i) => ["Free placement", i > 0]));
      const place = edits.at(-1)!.settings!.frame.place!;
      expect([place[0], place[1], place[2]! * W, place[3]! * H].map((v) => Math.round(v! * 1e6) / 1e6)).toEqual([0, 0, 30, 20]);
      await expect.poll(() => page.locator(".tool-opts .frame-badge").textContent()).toBe("Free 30 × 20 px at 0, 0");

      // A move called off by Escape puts the placement back.
      const before = sent.length;
      await page.mouse.move(...at(10, 10));
      await page.mouse.down();
      await page.mouse.move(...at(14, 12), { steps: 4 });
      await page.keyboard.press("Escape");
      await page.mouse.up();
      // The move's edits, then the one that puts the placement back, all one step.
      await expect.poll(() => sent.length).toBeGreaterThan(before + 1);
      await expect.poll(() => sent.at(-1)!.settings!.frame.place).toEqual(place);
      expect(sent.slice(before).map((s) => [s.label, s.merge])).toEqual(sent.slice(before).map((_, i) => ["Move the source", i > 0]));
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });
});
