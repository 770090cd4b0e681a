// The Sprites tool, the bitmap alone (Q) and the resolved-clashes preview (P) in the built page
// against the fake engine, with canned sprites reports.

import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { FormatId } from "../../src/engine/settings";
import { initReply, renderJson, settings, stateReply } from "../fixtures/records";
import { formatRow } from "../fixtures/formats";
import { browserForFile } from "./browser";
import { pixelPoint, settle, steady, wrongPixels, zoomTo } from "./canvas_pixels";
import { FakeEngine, openPage } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const W = 160;
const H = 200;
const browser = browserForFile();

beforeAll(async () => {
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
});

const SPRITES = [
  { x: 20, y: 30, kind: "mc", own: 7, pin: null, slot: 0 },
  { x: 100, y: 60, kind: "hires", own: 2, pin: 0, pin_id: 1, slot: 1 },
];

/** A picture in colour 1 with a sprites report; `report` adds to it (a hexadecimal bitmap). */
function spritesEngine(format: FormatId, report: Record<string, unknown> = {}) {
  const engine = new FakeEngine(dist);
  let current = settings({ format, w: W, h: H });
  current.ks.pins = [{ x: 100, y: 60, kind: "auto", own: null, id: 1 }];
  const n = W * H;
  const planes = new Uint8Array(3 * n);
  planes.fill(1, 0, 2 * n);
  planes.fill(255, 2 * n);
  const state = () => stateReply({ settings: current, edits: 1, history: [{ label: "Pencil", done: true }] });
  const init = initReply();
  init.formats = [...init.formats, formatRow("koalaspr"), formatRow("koalafli")];
  engine.on("init", () => ({ json: init }));
  engine.on("state", () => ({ json: state() }));
  const full = {
    sprites: SPRITES, dropped: [], shared: [5, 6], raster_pct: 4, most: 2, timed: true, video: "pal", window: [0, 200], columns: [0, 320], ...report,
  };
  engine.on("render", () => ({ json: renderJson(W, H, { px: [2, 1], report: full as never }), bytes: planes }));
  engine.on("set_settings", (args) => {
    current = args.settings as typeof current;
    return { json: state() };
  });
  engine.on("bitmap_only", () => ({ json: { w: W, h: H }, bytes: new Uint8Array(n).fill(9) }));
  engine.on("resolve_preview", () => ({
    json: { cells: 12, left: 2, recolored: 30, placed: [{ x: 40, y: 40, kind: "mc", own: 3 }], sprites: SPRITES },
    bytes: new Uint8Array(n).fill(4),
  }));
  engine.on("resolve", () => ({ json: state() }));
  // A new sprite's box is centred on the point; a moved one goes where asked.
  engine.on("ks_check", (args) =>
    args.k === null
      ? { json: { ok: true, x: Math.max(0, 2 * Math.floor(((args.x as number) - 12) / 2)), y: (args.y as number) - 10 } }
      : { json: { ok: true, x: args.x, y: args.y } },
  );
  return { engine, settings: () => current };
}

async function open(engine: FakeEngine): Promise<{ page: Page; stop: () => Promise<void> }> {
  const page = await openPage(browser().context, await engine.start());
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
  return {
    page,
    stop: async () => {
      await page.close();
      await engine.stop();
    },
  };
}

const plane = (v: number) => new Array(W * H).fill(v);

describe("the bitmap alone", () => {
  it("Q on koalaspr sends bitmap_only once and shows its layer; Q again shows the sprites", async () => {
    const { engine } = spritesEngine("koalaspr");
    const { page, stop } = await open(engine);
    try {
      await zoomTo(page, 2);
      await page.keyboard.press("q");
      await expect.poll(() => engine.names("bitmap_only").length).toBe(1);
      await settle(page);
      await expect.poll(async () => (await wrongPixels(page, plane(9), 1)).wrong.length).toBe(0);
      await page.keyboard.press("q");
      await settle(page);
      expect((await wrongPixels(page, plane(1), 1)).wrong).toEqual([]);
      await page.keyboard.press("q");
      await settle(page);
      expect(engine.names("bitmap_only")).toHaveLength(1);
    } finally {
      await stop();
    }
  });

  it("Q on koalafli uses the report's hexadecimal bitmap without a command", async () => {
    const { engine } = spritesEngine("koalafli", { bitmap: "c".repeat(W * H) });
    const { page, stop } = await open(engine);
    try {
      await zoomTo(page, 2);
      await page.keyboard.press("q");
      await settle(page);
      await expect.poll(async () => (await wrongPixels(page, plane(12), 1)).wrong.length).toBe(0);
      expect(engine.names("bitmap_only")).toEqual([]);
    } finally {
      await stop();
    }
  });
});

describe("the resolved-clashes preview", () => {
  it("P asks resolve_preview once after the picture, shows its pixels and its sentence, and Apply sends resolve", async () => {
    const { engine } = spritesEngine("koalaspr");
    const { page, stop } = await open(engine);
    try {
      await zoomTo(page, 2);
      await page.keyboard.press("p");
      await expect.poll(() => engine.names("resolve_preview").length).toBe(1);
      await expect.poll(async () => (await page.locator(".views-hud .row").last().textContent()) ?? "").toContain("12 cells: 1 sprite, 30 px recolored (2 still clash)");
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: false }));
      await settle(page);
      // Away from the placed sprite's dashed box over hires 40, 40.
      expect((await wrongPixels(page, plane(4), 70)).wrong).toEqual([]);
      await page.locator(".views-hud .row button", { hasText: "Apply" }).click();
      await expect.poll(() => engine.names("resolve").length).toBe(1);
      expect(engine.received.find((r) => r.name === "resolve")!.args).toEqual({ sprites: true });
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinViews?.get().resolved ?? null)).not.toBe(true);
      expect(engine.names("resolve_preview")).toHaveLength(1);
    } finally {
      await stop();
    }
  });
});

describe("the Sprites tool", () => {
  it("Shift+click sends ks_check for a new sprite and pins it where the reply says, one step", async () => {
    const { engine, settings } = spritesEngine("koalaspr");
    const { page, stop } = await open(engine);
    try {
      await zoomTo(page, 2);
      await page.keyboard.press("a");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool)).toBe("sprites");
      await expect.poll(() => page.locator(".ks-stats").textContent()).toBe("2/64 sprites · sprite code 4% · max 2 on a line");
      await steady(page);
      const [x, y] = await pixelPoint(page, 60, 120);
      await page.keyboard.down("Shift");
      await page.mouse.click(x, y);
      await page.keyboard.up("Shift");
      await expect.poll(() => engine.names("set_settings").length).toBe(1);
      expect(engine.received.find((r) => r.name === "ks_check")!.args).toEqual({ k: null, x: 121, y: 120 });
      expect(settings().ks.pins.at(-1)).toEqual({ x: 108, y: 110, kind: "auto", own: null, id: 2 });
      expect((engine.received.find((r) => r.name === "set_settings")!.args as { label: string }).label).toBe("Add sprite");
    } finally {
      await stop();
    }
  });

  it("dragging an auto-placed sprite pins it with its kind and colour as Move sprite", async () => {
    const { engine, settings } = spritesEngine("koalaspr");
    const { page, stop } = await open(engine);
    try {
      await zoomTo(page, 2);
      await page.keyboard.press("a");
      await steady(page);
      await page.mouse.move(...(await pixelPoint(page, 12, 35)));
      await page.mouse.down();
      await page.mouse.move(...(await pixelPoint(page, 30, 60)), { steps: 4 });
      await page.mouse.up();
      await expect.poll(() => engine.names("set_settings").length).toBe(1);
      expect(engine.received.find((r) => r.name === "ks_check")!.args).toEqual({ k: 0, x: 56, y: 55 });
      expect(settings().ks.pins.at(-1)).toEqual({ x: 56, y: 55, kind: "mc", own: 7, id: 2 });
      expect((engine.received.find((r) => r.name === "set_settings")!.args as { label: string }).label).toBe("Move sprite");
    } finally {
      await stop();
    }
  });
});
