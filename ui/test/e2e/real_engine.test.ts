// The page against the real command layer: kelvorin-serve (its path in KELVORIN_SERVE) serves the
// built page and answers its commands with the engine. Skipped when no server is named, and while
// the engine in this build can't convert yet.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, type Browser } from "./browser";
import { serve, startServer, type RealServer } from "./real_server";

let server: RealServer | null = null;
let converts = false;

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
  const render = await server.call("render");
  converts = !("error" in render.json);
}, 60_000);

afterAll(async () => {
  await server?.stop();
});

describe("against the real engine", () => {
  it("boots with init, state and render, and decodes a shown plane of w × h entries", async (context) => {
    if (!serve || !converts) context.skip();
    const port = server!.port;
    const browser: Browser = await launchBrowser();
    try {
      const page = await browser.context.newPage();
      const errors: string[] = [];
      const names: string[] = [];
      page.on("pageerror", (error) => errors.push(error.message));
      page.on("request", (request) => {
        if (request.url().endsWith("/call")) names.push(request.headers()["x-cmd"] ?? "");
      });
      await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
      expect(names.slice(0, 3)).toEqual(["init", "state", "render"]);
      const pic = await page.evaluate(() => {
        const p = (globalThis as any).__kelvorin.get().pic;
        return { w: p.w, h: p.h, shown: p.shown.length, base: p.base.length };
      });
      expect(pic).toEqual({ w: 160, h: 200, shown: 160 * 200, base: 160 * 200 });
      expect(errors).toEqual([]);
    } finally {
      await browser.close();
    }
  });
});
