// Generated fills against the real engine: Edit ▸ Fill ▸ Fill with fill style over a converted
// photo, through the ramp kept to koala's cells and in two colours on hires, is one undo step,
// and the engine's next render finds no clash.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { decodeRender } from "../../src/client/picture";
import { photoPng } from "./photo_png";
import { onRealPage, serve, startServer, type RealServer } from "./real_server";

let server: RealServer | null = null;
let converts = false;

const FILL_SELECTION = "Fill selection (the Fill tool's style)";
const GEN = { id: "maze", seed: 1982, align: true, ramp: false, keep: true, clear: false, invert: false, sets: {} };

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
  const opened = await server.call("open_file_bytes", { name: "meadow.png" }, photoPng(320, 200));
  converts = !("error" in opened.json) && !("error" in (await server.call("render")).json);
}, 60_000);

afterAll(async () => {
  await server?.stop();
});

async function history(): Promise<{ label: string; done: boolean }[]> {
  return (await server!.call("state")).json.history;
}

/** The Fill tool's generated style over the whole picture, by Alt+Backspace. */
async function fillAll(page: Page, style: Record<string, unknown>): Promise<void> {
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
  const justPaint = page.getByRole("button", { name: "Just paint" });
  if (await justPaint.isVisible()) await justPaint.click();
  await page.evaluate((style) => {
    const g = globalThis as any;
    g.__kelvorin.set({ primary: 1, secondary: 6 });
    g.__kelvorinTools.setFill("fill", { ...style, kind: "generated" });
    g.__kelvorinEdit.selectAll();
  }, style);
  await page.locator("canvas.picture").hover();
  await page.keyboard.press("Alt+Backspace");
}

async function filledOnce(page: Page, before: number): Promise<void> {
  await expect.poll(async () => (await history()).length, { timeout: 30_000 }).toBe(before + 1);
  expect((await history()).at(-1)).toEqual({ label: FILL_SELECTION, done: true });
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
  const { json, bytes } = await server!.call("render");
  const pic = decodeRender(json, bytes, 0);
  expect(pic.clash).toEqual([]);
  // The fill is on the picture: more than a few pixels are hand edits now.
  expect(pic.layer.filter((v) => v !== 255).length).toBeGreaterThan(pic.w * pic.h * 0.9);
}

describe("generated fills against the real engine", () => {
  it("a plasma through the ramp kept to koala's cells on a photo: one undo step, no clash", async (context) => {
    if (!serve || !converts) context.skip();
    expect((await server!.call("state")).json.settings.format).toBe("koala");
    const before = (await history()).length;
    await onRealPage(server!, async (page, errors) => {
      await fillAll(page, { ramp: [0, 11, 12, 15, 1], dither: "bayer4", gen: { ...GEN, id: "plasma", ramp: true } });
      await filledOnce(page, before);
      expect(errors).toEqual([]);
    });
  });

  it("bricks in two colours on hires: one undo step, no clash", async (context) => {
    if (!serve || !converts) context.skip();
    const { settings } = (await server!.call("state")).json;
    expect((await server!.call("set_settings", { settings: { ...settings, format: "hires" }, label: "Format" })).json.error).toBeUndefined();
    expect("error" in (await server!.call("render")).json).toBe(false);
    const before = (await history()).length;
    await onRealPage(server!, async (page, errors) => {
      await fillAll(page, { gen: { ...GEN, id: "bricks" } });
      await filledOnce(page, before);
      expect(errors).toEqual([]);
    });
  });
});
