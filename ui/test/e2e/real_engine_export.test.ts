// The export dialog against the real engine: a converted Koala picture's targets grouped by kind,
// the C64 program first, and a Koala Painter file exported through the browser's save road.

import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { photoPng } from "./photo_png";
import { onRealPage, serve, startServer, type RealServer } from "./real_server";

let server: RealServer | null = null;
let converts = false;
let folder = "";

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
  const opened = await server.call("open_file_bytes", { name: "meadow.png" }, photoPng(320, 200));
  converts = !("error" in opened.json) && !("error" in (await server.call("render")).json);
  folder = mkdtempSync(join(tmpdir(), "kelvorin-export-"));
}, 60_000);

afterAll(async () => {
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe("export against the real engine", () => {
  it("lists a Koala picture's targets by kind and writes its Koala Painter file", async (context) => {
    if (!serve || !converts) context.skip();
    await onRealPage(server!, async (page, errors) => {
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
      await page.keyboard.press("Control+e");
      const dialog = page.getByRole("dialog", { name: "Export" });
      await expect.poll(() => dialog.locator(".target").count(), { timeout: 30_000 }).toBe(11);
      expect(await dialog.locator(".group-title").allInnerTexts()).toEqual(
        ["C64 program", "Files for other C64 programs", "Raw data", "Assembly source", "Picture"].map((t) =>
          expect.stringMatching(new RegExp(`^${t}$`, "i")),
        ),
      );
      expect(await dialog.locator(".target b").first().innerText()).toMatch(/^C64 program/);
      await dialog.getByRole("option", { name: /^Koala Painter \.koa/ }).click();
      const download = page.waitForEvent("download");
      await dialog.getByRole("button", { name: "Export…" }).click();
      const file = await download;
      expect(file.suggestedFilename()).toMatch(/\.koa$/);
      const saved = join(folder, file.suggestedFilename());
      await file.saveAs(saved);
      expect(statSync(saved).size).toBe(10_003);
      expect(errors).toEqual([]);
    });
  });
});
