// The status bar against the real engine: a hires picture given a border list is shown by the
// per-line colour viewer, whose processor use the engine measures, and the bar's raster-time item
// shows it.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { onRealPage, serve, startServer, type RealServer } from "./real_server";

let server: RealServer | null = null;
let converts = false;

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
  const { json: state } = await server.call("state");
  const border = Array.from({ length: 200 }, (_, y) => (y % 20 === 0 ? (y / 20) % 16 : null));
  const settings = { ...state.settings, format: "hires", w: 320, h: 200, lines: { ...state.settings.lines, border } };
  const set = await server.call("set_settings", { settings });
  converts = !("error" in set.json) && !("error" in (await server.call("render")).json);
}, 60_000);

afterAll(async () => {
  await server?.stop();
});

describe("the status bar against the real engine", () => {
  it("shows the per-line colour viewer's raster time at 1 MHz", async (context) => {
    if (!serve || !converts) context.skip();
    await onRealPage(server!, async (page, errors) => {
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
      const usage = await page.evaluate(() => (globalThis as any).__kelvorin.get().pic.usage);
      expect(usage.frame.clock).toBe("1 MHz");
      const item = page.locator('.statusbar [data-item="frame"]');
      await expect.poll(() => item.count()).toBe(1);
      expect(await item.innerText()).toMatch(/^Raster [\d.]+% (PAL|NTSC)/);
      expect(await item.getAttribute("class")).not.toContain("gone");
      const title = (await item.getAttribute("title")) ?? "";
      expect(title).toContain("1 MHz");
      expect(title).toContain("stable raster");
      expect(errors).toEqual([]);
    });
  });
});
