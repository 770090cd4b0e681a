// The Characters panel in Chromium against the fake engine: the charset editor's strokes, what they
// send on the character formats and on the charset logo, its notices, and pointing at characters.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { formatRow } from "../fixtures/formats";
import { initReply, renderJson, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { FakeEngine, openPage } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));

let engine: FakeEngine;
let page: Page;
let pageErrors: string[];
const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});

const LOGO_REPORT = { mode: "ecm", reserved: 0, limit: 64, max: 64, glyphs: 3, patterns: 1, over: 0, cells: [2, 1], letter_cells: 1, lone: [[1, 0]], changed: [], shape: "letters", warnings: [] };
const MC_REPORT = {
  kind: "chars", mode: "multi", shared: [0, 11, 12], per_char: false, fallback: 1, reserved: 0, limit: 256, max: 256, glyphs: 2,
  over: 0, cells: [2, 1], lone: [[0, 0]], changed: [], clashes: 0, overflow: 0, warnings: [],
};

/** A picture of w × 8 pixels, with nothing edited. */
function planes(w: number, color: (x: number, y: number) => number): Uint8Array {
  const n = w * 8;
  const out = new Uint8Array(3 * n).fill(255);
  for (let i = 0; i < n; i++) out[i] = out[n + i] = color(i % w, Math.floor(i / w));
  return out;
}

async function open(format: "ecm" | "mcchars", w: number, report: unknown, color: (x: number, y: number) => number): Promise<void> {
  engine = new FakeEngine(dist);
  const start = settings({ format, w, h: 8 });
  const init = initReply();
  init.formats.push(formatRow(format, { name: format, w, h: 8 }));
  engine.on("init", () => ({ json: init }));
  engine.on("state", () => ({ json: stateReply({ settings: start }) }));
  engine.on("render", () => ({ json: renderJson(w, 8, { px: format === "mcchars" ? [2, 1] : [1, 1], report: report as never }), bytes: planes(w, color) }));
  engine.on("recovery", () => ({ json: { copies: [] } }));
  engine.on("autosave", () => ({ json: { saved: true } }));
  const port = await engine.start();
  page = await openPage(browser().context, port);
  pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  await page.locator(".cs-grid").waitFor();
}

/** A press and release on the big glyph's pixel (x, y), the glyph `cw` pixels across. */
async function strokeAt(x: number, y: number, cw: number): Promise<void> {
  const box = (await page.locator(".cs-big").boundingBox())!;
  await page.mouse.move(box.x + ((x + 0.5) * box.width) / cw, box.y + ((y + 0.5) * box.height) / 8);
  await page.mouse.down();
  await page.mouse.up();
}

const sent = (name: string) => engine.received.filter((r) => r.name === name);

describe("the Characters panel", () => {
  it("an ecm edit that makes the full character goes as charset_set and says so", async () => {
    // Cell 0 blank; cell 1 full but for its top left pixel.
    await open("ecm", 16, LOGO_REPORT, (x, y) => (x < 8 || (x === 8 && y === 0) ? 1 : 0));
    engine.on("charset_set", () => ({ json: { ...stateReply({ settings: settings({ format: "ecm", w: 16, h: 8 }) }), pixels: 1 } }));
    await page.locator(".cs-char").nth(2).click();
    await strokeAt(0, 0, 8);
    await expect.poll(() => sent("charset_set").length).toBe(1);
    expect(sent("charset_set")[0]!.args).toEqual({ pairs: [[[0x7f, 255, 255, 255, 255, 255, 255, 255], [255, 255, 255, 255, 255, 255, 255, 255]]], label: "Edit character" });
    await page.getByText("It is now the same as the full character: one character fewer.").waitFor();
    expect(pageErrors).toEqual([]);
  });

  it("a failing charset_set puts the shown pixels back", async () => {
    await open("ecm", 16, LOGO_REPORT, (x, y) => (x < 8 || (x === 8 && y === 0) ? 1 : 0));
    engine.on("charset_set", () => ({ error: "no such glyph", delay: 300 }));
    await page.locator(".cs-char").nth(2).click();
    await strokeAt(1, 0, 8);
    // Shown at once, before the engine answers.
    await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().pic.shown[9])).toBe(1);
    await expect.poll(() => sent("charset_set").length).toBe(1);
    await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().pic.shown[9])).toBe(0);
    expect(sent("paint")).toEqual([]);
  });

  it("a multicolour stroke on the chosen code paints %00; one that leaves the glyph as it was sends nothing", async () => {
    // Cell 0 all colour 5 (%11) but its bottom right pixel (%00); cell 1 blank.
    const bodies: Buffer[] = [];
    await open("mcchars", 8, MC_REPORT, (x, y) => (x < 4 && !(x === 3 && y === 7) ? 5 : 0));
    engine.on("paint", (_args, body) => (bodies.push(body), { json: { ...stateReply({ settings: settings({ format: "mcchars", w: 8, h: 8 }) }), step: 1 } }));
    await page.locator(".cs-char").nth(1).click();
    await page.getByRole("button", { name: "%00", exact: true }).click();
    await strokeAt(3, 7, 4);
    await page.getByRole("button", { name: "%11", exact: true }).click();
    await strokeAt(0, 0, 4);
    await expect.poll(() => sent("paint").length).toBe(1);
    expect(sent("paint")[0]!.args).toMatchObject({ label: "Edit character" });
    // One edit: pixel 0 to colour 0 ($D021's %00).
    expect([...bodies[0]!]).toEqual([0, 0, 0, 0, 0]);
    await page.waitForTimeout(200);
    expect(sent("paint")).toHaveLength(1);
    expect(pageErrors).toEqual([]);
  });

  it("pointing at a character flashes its cells, unless the cells view is on", async () => {
    await open("mcchars", 8, MC_REPORT, (x) => (x < 4 ? 5 : 0));
    const flash = () => page.evaluate(() => (globalThis as any).__kelvorinCanvasState.flash?.pixels?.length ?? 0);
    await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: true }));
    await page.locator(".cs-char").nth(1).hover();
    expect(await flash()).toBe(0);
    await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: false }));
    await page.locator(".cs-char").nth(0).hover();
    await page.locator(".cs-char").nth(1).hover();
    await expect.poll(flash).toBe(32);
  });
});

describe("the Snap tool", () => {
  it("its bar counts the glyphs and the lone cells, and Snap all is one paint \"Snap all lone cells\"", async () => {
    // Cell 0 one pixel of colour 5 (a character of its own); cell 1 blank.
    await open("mcchars", 8, MC_REPORT, (x, y) => (x === 0 && y === 0 ? 5 : 0));
    engine.on("paint", () => ({ json: { ...stateReply({ settings: settings({ format: "mcchars", w: 8, h: 8 }) }), step: 1 } }));
    await page.locator('nav.toolbar .tool[data-tool="snap"]').click();
    await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool)).toBe("snap");
    await page.getByText("Glyphs 2 / 256", { exact: true }).waitFor();
    await page.getByText("1 cell with a character of its own", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Snap all", exact: true }).click();
    await expect.poll(() => sent("paint").map((p) => (p.args as { label: string }).label)).toEqual(["Snap all lone cells"]);
    await page.getByText("1 cell snapped to characters other cells have: 1 pixel changed.").waitFor();
    expect(pageErrors).toEqual([]);
  });
});

describe("the generated fill editor on the charset logo", () => {
  it("counts the characters the fill needs over the whole picture, the reserved ones too, in the warning colour over the limit", async () => {
    await open("ecm", 16, { ...LOGO_REPORT, reserved: 1, limit: 3 }, () => 1);
    await page.evaluate(() => {
      const tools = (globalThis as any).__kelvorinTools;
      tools.setTool("fill");
      tools.setFill("fill", { kind: "generated", gen: { id: "bricks", seed: 1, align: false, ramp: false, keep: true, clear: false, invert: false, sets: {} } });
    });
    await page.locator(".tool-opts button.fill-btn").click();
    const count = page.locator(".popover .charset-count");
    // One brick glyph in both cells, with the blank and the full one.
    await expect.poll(() => count.textContent()).toBe("4 of 3 characters over the whole picture: 1 too many");
    expect(await count.getAttribute("class")).toContain("warn");
    // The fractal's cells are the blank and the full one.
    await page.locator(".popover button.generator", { hasText: "Fractal" }).click();
    await expect.poll(() => count.textContent()).toBe("3 of 3 characters over the whole picture");
    expect(await count.getAttribute("class")).not.toContain("warn");
    expect(pageErrors).toEqual([]);
  });
});
