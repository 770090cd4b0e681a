// A photo opened through the browser's file chooser against the real engine, converted by the side
// panels' choices and drawn by the canvas (with WebGL2 and without); then Select ▸ All and
// Edit ▸ Fill with secondary through the menus, shown on the canvas before the engine answers.

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { decodeRender, type Pic } from "../../src/client/picture";
import { launchBrowser, type Browser } from "./browser";
import { NO_WEBGL2, settle, wrongPixels, zoomTo } from "./canvas_pixels";
import { photoPng } from "./photo_png";
import { serve, startServer, type RealServer } from "./real_server";

// Set to a folder to keep a screenshot of the converted photo.
const shots = process.env.KELVORIN_SCREENSHOTS;

let server: RealServer | null = null;
let converts = false;
let browser: Browser | null = null;
let folder = "";
let photo = "";

let square = "";

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
  converts = !("error" in (await server.call("render")).json);
  folder = mkdtempSync(join(tmpdir(), "kelvorin-photo-"));
  photo = join(folder, "meadow.png");
  writeFileSync(photo, photoPng(320, 200));
  square = join(folder, "tile.png");
  writeFileSync(square, photoPng(240, 240));
  browser = await launchBrowser();
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

interface Sent {
  name: string;
  args: any;
  body: Buffer | null;
}

/** Commands sent and not answered yet, per page. */
const outstanding = new WeakMap<Page, number>();

/** A page of the server at 1440 × 900, its commands logged, once the first picture is drawn. */
async function openPage(init?: string): Promise<{ page: Page; sent: Sent[]; errors: string[] }> {
  const page = await browser!.context.newPage();
  if (init) await page.addInitScript(init);
  await page.setViewportSize({ width: 1440, height: 900 });
  const sent: Sent[] = [];
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("request", (request: Request) => {
    if (!request.url().endsWith("/call")) return;
    const headers = request.headers();
    sent.push({ name: headers["x-cmd"] ?? "", args: JSON.parse(decodeURIComponent(headers["x-args"] ?? "{}")), body: request.postDataBuffer() });
    outstanding.set(page, (outstanding.get(page) ?? 0) + 1);
  });
  const answered = (request: Request) => {
    if (request.url().endsWith("/call")) outstanding.set(page, (outstanding.get(page) ?? 0) - 1);
  };
  page.on("requestfinished", answered);
  page.on("requestfailed", answered);
  const port = server!.port;
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null && (globalThis as any).__kelvorinCanvas, null, { timeout: 60_000 });
  await idle(page);
  return { page, sent, errors };
}

/** Waits until every command is answered and no render is running. */
async function idle(page: Page): Promise<void> {
  await expect.poll(() => outstanding.get(page) ?? 0, { timeout: 60_000 }).toBe(0);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy, null, { timeout: 60_000 });
}

async function rendered(): Promise<Pic> {
  const { json, bytes } = await server!.call("render");
  return decodeRender(json, bytes, 0);
}

const pagePic = (page: Page) =>
  page.evaluate(() => {
    const p = (globalThis as any).__kelvorin.get().pic;
    return { w: p.w as number, h: p.h as number, shown: Array.from(p.shown as Uint8Array), palette: p.palette as number[][] };
  });

const named = (sent: Sent[], name: string) => sent.filter((s) => s.name === name);

describe("a photo opened in the browser against the real engine", () => {
  it("opens through the file chooser; koala, hires and floyd are three edits in the history; the canvas draws the render", async (context) => {
    if (!serve || !converts) context.skip();
    const { page, sent, errors } = await openPage();
    try {
      // The welcome card's "Open a picture…" asks the browser for a file.
      const chooser = page.waitForEvent("filechooser");
      await page.getByRole("button", { name: "Open a picture…" }).click();
      const asked = await chooser;
      // Any picture, and the C64 picture files by their extensions.
      const accept = (await asked.element().getAttribute("accept"))!.split(",");
      expect(accept[0]).toBe("image/*");
      expect(accept).toEqual(expect.arrayContaining([".koa", ".kla", ".fli", ".s"]));
      expect(asked.isMultiple()).toBe(false);
      await asked.setFiles(photo);
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().doc?.source?.name), { timeout: 30_000 }).toBe("meadow.png");
      await idle(page);
      // A new picture is fitted to the window: the PAL screen of the CRT view's chip, whose middle lies a line below the picture's.
      const fitted = await page.evaluate(() => {
        const { fit, pan, zoom } = (globalThis as any).__kelvorin.get();
        return { fit, pan, zoom };
      });
      expect(fitted).toEqual({ fit: true, pan: [0, -fitted.zoom], zoom: fitted.zoom });
      const [opened] = named(sent, "open_file_bytes");
      expect(opened!.args).toEqual({ name: "meadow.png", keep: false, auto_tone: true });
      expect(opened!.body!.equals(photoPng(320, 200))).toBe(true);
      const source = (await server!.call("state")).json.source;
      expect([source.name, source.w, source.h]).toEqual(["meadow.png", 320, 200]);
      // The photo wants framing: the Frame tool is taken. The Pencil draws no overlay over the picture checked below.
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool)).toBe("frame");
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("pencil"));

      // The side panels: a format, another, then a dither method, each one set_settings.
      const format = page.getByRole("combobox", { name: "Format", exact: true });
      const edits = () => named(sent, "set_settings").map((s) => s.args);
      // Koala first from another format, so that choosing it is a change.
      if ((await format.inputValue()) === "koala") {
        await format.selectOption("hires");
        await expect.poll(() => edits().length).toBe(1);
        await idle(page);
      }
      const before = edits().length;
      await format.selectOption("koala");
      await expect.poll(() => edits().length).toBe(before + 1);
      await idle(page);
      await format.selectOption("hires");
      await expect.poll(() => edits().length).toBe(before + 2);
      await idle(page);
      const refines = named(sent, "refine").length;
      await page.getByRole("combobox", { name: "Dither", exact: true }).selectOption("floyd");
      await expect.poll(() => edits().length).toBe(before + 3);
      // The fast picture is refined once the edits pause; the comparisons below wait for that.
      await expect.poll(() => named(sent, "refine").length, { timeout: 30_000 }).toBeGreaterThan(refines);
      await idle(page);

      const three = edits().slice(before);
      expect(three.map(({ label, merge, settle }) => ({ label, merge, settle }))).toEqual([
        { label: "Format: Multicolor bitmap (Koala)", merge: false, settle: false },
        { label: "Format: Hires bitmap", merge: false, settle: false },
        { label: "Dither: Floyd–Steinberg", merge: false, settle: false },
      ]);
      // A format change leaves the size to the engine; the dither change keeps the format.
      expect(three.slice(0, 2).map((e) => [e.settings.format, e.settings.w, e.settings.h])).toEqual([
        ["koala", 0, 0],
        ["hires", 0, 0],
      ]);
      expect([three[2]!.settings.format, three[2]!.settings.dither.method]).toEqual(["hires", "floyd"]);

      // The engine keeps them as its three newest undo steps.
      const state = (await server!.call("state")).json;
      expect(state.settings.format).toBe("hires");
      expect(state.settings.dither.method).toBe("floyd");
      expect(state.history.slice(-3)).toEqual([
        { label: "Format: Multicolor bitmap (Koala)", done: true },
        { label: "Format: Hires bitmap", done: true },
        { label: "Dither: Floyd–Steinberg", done: true },
      ]);

      // The page holds the engine's render of the hires picture, and draws it pixel for pixel.
      const engine = await rendered();
      const shown = await pagePic(page);
      expect([shown.w, shown.h]).toEqual([320, 200]);
      expect(shown.shown).toEqual(Array.from(engine.shown));
      expect(shown.palette).toEqual(engine.palette);
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().pic.refined)).toBe(engine.refined);
      expect(await page.evaluate(() => (globalThis as any).__kelvorinCanvas.scales())).toBe(true);
      const d = await zoomTo(page, 1);
      expect([d.dx, d.dy]).toEqual([1, 1]);
      const drawn = await wrongPixels(page, Array.from(engine.shown));
      expect(drawn.checked).toBe(320 * 200);
      expect(drawn.wrong).toEqual([]);

      if (shots) {
        await page.evaluate(() => (globalThis as any).__kelvorin.set({ fit: true }));
        await settle(page);
        mkdirSync(shots, { recursive: true });
        await page.screenshot({ path: `${shots}/converted-1440x900.png` });
      }
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }

    // Without WebGL2 the 2D fallback draws the same picture.
    const plain = await openPage(NO_WEBGL2);
    try {
      expect(await plain.page.evaluate(() => (globalThis as any).__kelvorinCanvas.scales())).toBe(false);
      const engine = await rendered();
      expect((await pagePic(plain.page)).shown).toEqual(Array.from(engine.shown));
      const d = await zoomTo(plain.page, 1);
      expect([d.dx, d.dy]).toEqual([1, 1]);
      const drawn = await wrongPixels(plain.page, Array.from(engine.shown));
      expect(drawn.checked).toBe(320 * 200);
      expect(drawn.wrong).toEqual([]);
      expect(plain.errors).toEqual([]);
    } finally {
      await plain.page.close();
    }
  });

  it("a square photo opens fitted inside the frame, and its note names the Frame panel, where Crop to fill is", async (context) => {
    if (!serve || !converts) context.skip();
    const { page, errors } = await openPage();
    try {
      const chooser = page.waitForEvent("filechooser");
      await page.keyboard.press("Control+o");
      // The picture another test left may ask to be saved first: a browser can't, so it goes.
      const ask = page.getByRole("alertdialog");
      const asked = await Promise.race([chooser.then(() => false), ask.waitFor().then(() => true)]);
      if (asked) await ask.getByRole("button", { name: "Don't save" }).click();
      await (await chooser).setFiles(square);
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().doc?.source?.name), { timeout: 30_000 }).toBe("tile.png");
      await idle(page);
      const said = () => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? "");
      await expect.poll(said).toContain("it is fitted inside the frame (Crop to fill, in the Frame panel, fills it instead).");
      const frame = page.locator(".panel", { has: page.locator(".panel-toggle", { hasText: /^.?Frame$/ }) });
      expect(await frame.getByRole("button", { name: "Crop to fill", exact: true }).count()).toBe(1);
      expect(await frame.getByRole("button", { name: "Fit inside", exact: true }).getAttribute("class")).toBe("on");
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }
  });

  it("Select ▸ All, then Edit ▸ Fill with secondary by mouse: one paint of every pixel, on the canvas before the reply", async (context) => {
    if (!serve || !converts) context.skip();
    // The picture the first test left, or a blank one when it ran alone.
    if (!(await server!.call("state")).json.source) await server!.call("new", { format: "koala" });
    const { page, sent, errors } = await openPage();
    try {
      const justPaint = page.getByRole("button", { name: "Just paint" });
      if (await justPaint.isVisible()) await justPaint.click();
      await idle(page);
      const { w, h } = await pagePic(page);
      // Secondary colour 7, chosen with its chip.
      await page.locator(".chip.secondary").click();
      await page.locator(".chip-colors .swatch").nth(7).click();
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().secondary)).toBe(7);

      // The paint's reply is held back until the canvas has been looked at.
      let release: () => void = () => undefined;
      const held = new Promise<void>((resolve) => (release = resolve));
      let paintsSeen = 0;
      await page.route("**/call", async (route) => {
        if (route.request().headers()["x-cmd"] === "paint") {
          paintsSeen++;
          await held;
        }
        await route.continue();
      });

      // Through the menu bar by mouse, a submenu's row pointed at and clicked like any other.
      const menu = async (title: string, ...path: string[]) => {
        await page.getByRole("menubar").getByRole("button", { name: title, exact: true }).click();
        let menuName = title;
        for (const item of path) {
          const row = page.getByRole("menu", { name: menuName }).locator(".menu-row", { has: page.locator(".label", { hasText: new RegExp(`^${item}$`) }) });
          await row.hover();
          await row.click();
          menuName = item;
        }
        await expect.poll(() => page.getByRole("menu").count()).toBe(0);
      };
      await menu("Select", "All");
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().sel.mask?.length)).toBe(w * h);
      await menu("Edit", "Fill", "Fill with secondary");
      await expect.poll(() => paintsSeen, { timeout: 20_000 }).toBe(1);

      // Before the engine answers (it hasn't even had the paint: its picture is as it was), the
      // page's picture and the canvas show colour 7 everywhere.
      expect((await rendered()).shown.every((c) => c === 7)).toBe(false);
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().pic.shown.every((c: number) => c === 7))).toBe(true);
      await zoomTo(page, 1);
      // The selection's ants run along the picture's edge.
      const drawn = await wrongPixels(page, new Array<number>(w * h).fill(7), 1);
      expect(drawn.wrong).toEqual([]);
      expect(named(sent, "paint")).toHaveLength(1);
      const [paint] = named(sent, "paint");
      expect(paint!.args).toMatchObject({ label: "Fill with secondary", size: [w, h] });
      expect(paint!.body!.length).toBe(5 * w * h);
      for (let k = 0; k < w * h; k++) {
        expect(paint!.body!.readUInt32LE(5 * k)).toBe(k);
        expect(paint!.body![5 * k + 4]).toBe(7);
      }

      release();
      await idle(page);
      const after = await rendered();
      expect(after.shown.every((c) => c === 7)).toBe(true);
      expect((await server!.call("state")).json.history.at(-1)).toEqual({ label: "Fill with secondary", done: true });
      expect(named(sent, "paint")).toHaveLength(1);
      expect(errors).toEqual([]);
    } finally {
      await page.unrouteAll({ behavior: "ignoreErrors" });
      await page.close();
    }
  });
});
