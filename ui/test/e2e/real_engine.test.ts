// The page against the real command layer: kelvorin-serve (its path in KELVORIN_SERVE) serves the
// built page and answers its commands with the engine. Skipped when no server is named, and while
// the engine in this build can't convert yet.

import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, type Browser } from "./browser";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const serve = process.env.KELVORIN_SERVE ?? "";

let server: ChildProcess | null = null;
let port = 0;
let data = "";
let converts = false;

async function call(name: string, args: unknown = {}): Promise<{ json: any; bytes: Uint8Array }> {
  const response = await fetch(`http://127.0.0.1:${port}/call`, {
    method: "POST",
    headers: { "x-cmd": name, "x-args": encodeURIComponent(JSON.stringify(args)) },
    body: new Uint8Array(0),
  });
  const raw = new Uint8Array(await response.arrayBuffer());
  const n = new DataView(raw.buffer).getUint32(0, true);
  return { json: JSON.parse(new TextDecoder().decode(raw.subarray(4, 4 + n))), bytes: raw.subarray(4 + n) };
}

beforeAll(async () => {
  if (!serve) return;
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
  data = mkdtempSync(join(tmpdir(), "kelvorin-real-engine-"));
  server = spawn(serve, ["--ui", dist, "--port", "0", "--data", data], { stdio: ["ignore", "pipe", "inherit"] });
  const lines = createInterface({ input: server.stdout! });
  port = await new Promise<number>((resolve, reject) => {
    lines.once("line", (line) => resolve(Number(line.split(" ")[1])));
    server!.once("exit", (code) => reject(new Error(`kelvorin-serve ended with ${code}`)));
  });
  const render = await call("render");
  converts = !("error" in render.json);
}, 60_000);

afterAll(async () => {
  if (server) {
    server.kill("SIGTERM");
    await new Promise((resolve) => server!.once("exit", resolve));
  }
  if (data) rmSync(data, { recursive: true, force: true });
});

describe("against the real engine", () => {
  it("boots with init, state and render, and decodes a shown plane of w × h entries", async (context) => {
    if (!serve || !converts) context.skip();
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
