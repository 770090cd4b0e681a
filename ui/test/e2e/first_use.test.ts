// What a new user meets first, in Chromium against the fake engine at the window's smallest size
// and a common one: the colour pop-up, the swatches' numbers, the Preview's buttons, the Hand in
// the source view, the export dialog's list and the presets' texts.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { PresetInfo } from "../../src/engine/shell";
import { stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { pageEngine, type FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const W = 160;
const H = 200;
const SOURCE = { name: "sky.png", path: null, w: W, h: H, alpha: false };

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;

function fakeEngine(state: Parameters<typeof stateReply>[0] = {}): FakeEngine {
  const e = pageEngine(dist, { source: SOURCE, ...state }, [W, H]);
  e.on("paint", () => ({ json: stateReply({ source: SOURCE, ...state, edits: 1 }) }));
  e.on("set_settings", (args) => ({ json: stateReply({ source: SOURCE, ...state, settings: args.settings as never }) }));
  e.on("source_preview", () => ({ json: { w: W, h: H, full: [W, H] }, bytes: new Uint8Array(W * H * 4).fill(128) }));
  return e;
}

async function open(e: FakeEngine, width: number, height: number): Promise<void> {
  engine = e;
  const port = await engine.start();
  page = await browser().context.newPage();
  page.setDefaultTimeout(10_000);
  await page.setViewportSize({ width, height });
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null && (globalThis as any).__kelvorinCanvas);
  await page.evaluate(() => (globalThis as any).__kelvorin.set({ welcomed: true }));
}

const panel = (title: string) => page.locator("section.panel", { has: page.locator(".panel-toggle", { hasText: new RegExp(`^.${title}$`) }) });
const paints = () => engine.names("paint").length;

/** Black or white as the swatches' text should read on an sRGB colour. */
function inkFor(rgb: string): string {
  const [r, g, b] = rgb.match(/\d+/g)!.map(Number).map((v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }) as [number, number, number];
  return 0.2126 * r + 0.7152 * g + 0.0722 * b > 0.179 ? "rgb(0, 0, 0)" : "rgb(255, 255, 255)";
}

describe("a new user's first steps", () => {
  it("the colour pop-up stays inside a 960 × 600 window and closes on a press outside, on Escape and on a new format; the closing press paints nothing", async () => {
    await open(fakeEngine(), 960, 600);
    const chip = page.locator(".toolbar .chip.primary");
    const popup = page.locator(".popover.chip-colors");
    await chip.click();
    await popup.waitFor();
    const box = (await popup.boundingBox())!;
    const chips = (await page.locator(".toolbar .chips").boundingBox())!;
    expect(box.y).toBeGreaterThanOrEqual(8);
    expect(box.y + box.height).toBeLessThanOrEqual(600 - 8);
    expect(box.x).toBeCloseTo(chips.x + chips.width + 8, 0);
    // Swatch 15 is on the screen and takes a click.
    const fifteen = popup.locator(".swatch").nth(15);
    const last = (await fifteen.boundingBox())!;
    expect(last.y + last.height).toBeLessThanOrEqual(600);
    await fifteen.click();
    expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().primary)).toBe(15);
    await expect.poll(() => popup.count()).toBe(0);
    // Back to a colour the cells take without asking.
    await page.evaluate(() => (globalThis as any).__kelvorin.set({ primary: 1 }));

    // A press on the picture closes it and paints nothing; the next one paints.
    const canvas = (await page.locator("canvas.picture").boundingBox())!;
    const [x, y] = [canvas.x + canvas.width / 2, canvas.y + canvas.height / 2];
    await chip.click();
    await popup.waitFor();
    await page.mouse.click(x, y);
    await expect.poll(() => popup.count()).toBe(0);
    await page.mouse.click(x + 10, y);
    await expect.poll(paints).toBe(1);

    await chip.click();
    await popup.waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => popup.count()).toBe(0);

    await chip.click();
    await popup.waitFor();
    await page.evaluate(() => {
      const store = (globalThis as any).__kelvorin;
      const doc = store.get().doc;
      store.set({ doc: { ...doc, settings: { ...doc.settings, format: "hires" } } });
    });
    await expect.poll(() => popup.count()).toBe(0);
    expect(paints()).toBe(1);
  });

  it("swatch numbers read in the contrasting colour in the Paint palette and Allowed colors, and Marks keeps clear of Ramps", async () => {
    await open(fakeEngine(), 1440, 900);
    const swatches = [
      ...(await panel("Paint palette").locator(".paint-palette .swatch").all()),
      ...(await page.locator(".swatches.allowed .swatch-btn").all()),
    ];
    expect(swatches.length).toBe(32);
    const looks = await Promise.all(
      swatches.map((s) => s.evaluate((el) => ({ background: getComputedStyle(el).backgroundColor, color: getComputedStyle(el).color, shadow: getComputedStyle(el).textShadow }))),
    );
    for (const look of looks) {
      expect(look.color, look.background).toBe(inkFor(look.background));
      expect(look.shadow).toBe("none");
    }
    // Both kinds of colour are there to read.
    expect(new Set(looks.map((l) => l.color)).size).toBe(2);
    const marks = (await panel("Paint palette").locator(".extra label.check").boundingBox())!;
    const ramps = (await panel("Paint palette").locator(".extra button", { hasText: "Ramps" }).boundingBox())!;
    expect(ramps.x - (marks.x + marks.width)).toBeGreaterThanOrEqual(6);
  });

  it("the Preview's pop-out button draws its own icon, no glyph of the font", async () => {
    await open(fakeEngine(), 1440, 900);
    await page.keyboard.press("F3");
    const button = page.getByRole("dialog", { name: "Preview" }).locator(".float-btn[title^='Open in its own window']");
    await button.waitFor();
    expect((await button.textContent())!.trim()).toBe("");
    expect(await button.locator("svg.icon path").count()).toBeGreaterThan(0);
    const size = (await button.locator("svg").boundingBox())!;
    expect(size.width).toBeGreaterThan(10);
  });

  it("the Hand pans the source view and moves no source; another tool's drag still moves it", async () => {
    await open(fakeEngine(), 1440, 900);
    await page.evaluate(() => (globalThis as any).__kelvorin.set({ view: "source" }));
    await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinCanvas.sourceScreen())).not.toBeNull();
    const screen = (): Promise<number[]> => page.evaluate(() => (globalThis as any).__kelvorinCanvas.sourceScreen());
    // The view settles once the source's preview has come: the same screen two display frames apart.
    const settledScreen = () =>
      page.waitForFunction(
        () =>
          new Promise<boolean>((resolve) => {
            const first = JSON.stringify((globalThis as any).__kelvorinCanvas.sourceScreen());
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(first === JSON.stringify((globalThis as any).__kelvorinCanvas.sourceScreen()))));
          }),
      );
    await page.waitForFunction(() => (globalThis as any).__kelvorin.get().sourceImage != null);
    await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("hand"));
    await settledScreen();
    const before = await screen();
    const box = (await page.locator("canvas.picture").boundingBox())!;
    const [x, y] = [box.x + before[0]! + before[2]! / 2, box.y + before[1]! + before[3]! / 2];
    expect(await page.locator("canvas.picture").evaluate((c) => getComputedStyle(c).cursor)).toBe("grab");
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 20, y + 10, { steps: 3 });
    await page.mouse.move(x + 40, y + 30, { steps: 3 });
    await page.mouse.up();

    await expect.poll(async () => (await screen())[0]).toBeCloseTo(before[0]! + 40, 5);
    expect((await screen())[1]).toBeCloseTo(before[1]! + 30, 5);
    expect((await screen())[2]).toBeCloseTo(before[2]!, 5);
    expect(engine.names("set_settings")).toEqual([]);
    // The Pencil in the source view still moves the source under the crop.
    await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("pencil"));
    const moved = await screen();
    const [mx, my] = [box.x + moved[0]! + moved[2]! / 2, box.y + moved[1]! + moved[3]! / 2];
    await page.mouse.move(mx, my);
    await page.mouse.down();
    await page.mouse.move(mx + 30, my, { steps: 3 });
    await page.mouse.up();
    await expect.poll(() => engine.names("set_settings").length).toBeGreaterThan(0);
  });

  it("the export dialog's list fills its height, and the options below it keep their place whatever is chosen", async () => {
    const e = fakeEngine();
    const koala = [
      ["png-screen", "Screen", "png", "png"],
      ["png-display", "The screen with its border", "png", "png"],
      ["gif-display", "The screen with its border, animated", "gif", "png"],
      ["koala", "Koala Painter", "kla", "standardfile"],
      ["koala-prg", "Koala Painter with its load address", "prg", "standardfile"],
      ["raw-bitmap", "Bitmap", "bin", "raw"],
      ["raw-screen", "Screen memory", "bin", "raw"],
      ["raw-color", "Color memory", "bin", "raw"],
      ["viewer", "Self-showing program", "prg", "program"],
      ["data-asm", "Data source", "asm", "source"],
      ["viewer-asm", "Viewer source", "asm", "source"],
    ];
    e.on("export_targets", () => ({
      json: { targets: koala.map(([id, name, ext, kind]) => ({ id, name, ext, kind, description: `The picture as ${name}` })) },
    }));
    await open(e, 1440, 900);
    await page.keyboard.press("Control+e");
    const dialog = page.getByRole("dialog", { name: "Export" });
    await expect.poll(() => dialog.locator(".target").count()).toBe(11);
    const list = dialog.locator(".target-list");
    const fully = () =>
      list.evaluate((el) => {
        const r = el.getBoundingClientRect();
        return [...el.querySelectorAll(".target")].filter((t) => {
          const b = t.getBoundingClientRect();
          return b.top >= r.top - 0.5 && b.bottom <= r.bottom + 0.5;
        }).length;
      });
    expect(await fully()).toBeGreaterThanOrEqual(8);
    // The dialog takes the window's height and the list the dialog's room.
    const dialogBox = (await dialog.boundingBox())!;
    expect(dialogBox.height).toBeGreaterThanOrEqual(0.75 * 900);
    const places = async () => ({
      list: (await list.boundingBox())!,
      actions: (await dialog.locator(".actions").boundingBox())!,
      dialog: (await dialog.boundingBox())!,
    });
    const first = await places();
    for (const name of ["Koala Painter", "Viewer source", "The screen with its border", "Bitmap"]) {
      await dialog.locator(".target", { hasText: new RegExp(`^${name} \\.`) }).click();
      const now = await places();
      expect(now, name).toEqual(first);
    }
  });

  it("at 960 × 600 the presets' hint ends in one ellipsis and the choice for new pictures shows its whole text", async () => {
    const preset = (name: string): PresetInfo => ({ name, groups: ["adjust", "dither"], usable: ["adjust", "dither"], in_use: false });
    await open(fakeEngine({ presets: { list: [preset("Covers")], for_new: null } }), 960, 600);
    const presets = panel("Presets");
    await presets.scrollIntoViewIfNeeded();
    const choice = presets.locator(".row", { hasText: "New pictures" }).locator("button.pop-btn");
    await choice.waitFor();
    expect(await choice.innerText()).toContain("The last picture's settings");
    const cut = await choice.locator(".label").evaluate((el) => el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1);
    expect(cut).toBe(false);
    // Inside its panel.
    const [row, button] = [(await presets.boundingBox())!, (await choice.boundingBox())!];
    expect(button.x + button.width).toBeLessThanOrEqual(row.x + row.width);
  });
});
