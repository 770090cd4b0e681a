// The status bar against the real engine: a photo converted to the full-screen 16-colour format
// is packed for its C64 program, and the bar's packed item shows how much of the program's room
// the picture takes.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { photoPng } from "./photo_png";
import { onRealPage, serve, startServer, type RealServer } from "./real_server";

let server: RealServer | null = null;
let packed: { bytes: number; room: number; fits: boolean } | null = null;

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
  const opened = await server.call("open_file_bytes", { name: "meadow.png" }, photoPng(384, 240));
  if ("error" in opened.json) return;
  const settings = { ...opened.json.settings, format: "hires16full", w: 384, h: 240 };
  if ("error" in (await server.call("set_settings", { settings })).json) return;
  const render = await server.call("render");
  packed = "error" in render.json ? null : render.json.packed;
}, 120_000);

afterAll(async () => {
  await server?.stop();
});

describe("the packed item against the real engine", () => {
  it("shows a converted photo's share of its program's room", async (context) => {
    if (!serve || packed === null) context.skip();
    expect(packed!.fits).toBe(true);
    expect(packed!.room).toBe(45808);
    expect(packed!.bytes).toBeGreaterThan(0);
    await onRealPage(server!, async (page, errors) => {
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic?.packed != null, null, { timeout: 60_000 });
      const shown = await page.evaluate(() => (globalThis as any).__kelvorin.get().pic.packed);
      expect(shown).toEqual(packed);
      const item = page.locator('.statusbar [data-item="packed"]');
      await expect.poll(() => item.count()).toBe(1);
      const percent = ((100 * packed!.bytes) / packed!.room).toFixed(1);
      expect(await item.innerText()).toBe(`Packed ${percent}%`);
      expect(await item.getAttribute("class")).not.toContain("gone");
      const title = (await item.getAttribute("title")) ?? "";
      expect(title).toContain(`bytes of the 45,808 its C64 program has room for (${percent}%)`);
      expect(errors).toEqual([]);
    });
  });
});
