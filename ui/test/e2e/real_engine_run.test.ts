// Running the picture against the real engine through kelvorin-serve, with a fake Ultimate and a
// fake x64sc on loopback: the preferences' Test, Shift+F5 and F5 end to end.

import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "./browser";
import { serve, startServer, type RealServer } from "./real_server";

/** A port nobody listens on: the VICE monitor and the Ultimate's FTP are refused at once. */
async function closedPort(): Promise<number> {
  const s = createServer();
  await new Promise<void>((resolve) => s.listen(0, "127.0.0.1", resolve));
  const port = (s.address() as AddressInfo).port;
  await new Promise((resolve) => s.close(resolve));
  return port;
}

/** An Ultimate's REST answers: its information, Turbo Control, and the program's run. */
function fakeUltimate(programs: { method: string; bytes: number }[]): Server {
  return createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (c: Buffer) => chunks.push(c));
    request.on("end", () => {
      const url = request.url ?? "";
      let reply: unknown = { errors: ["no such path"] };
      if (url === "/v1/info") reply = { product: "Ultimate 64 Elite", firmware_version: "3.12", errors: [] };
      else if (url === "/v1/configs/U64%20Specific%20Settings/Turbo%20Control")
        reply = { "U64 Specific Settings": { "Turbo Control": { current: "U64 Turbo Registers" } }, errors: [] };
      else if (url.startsWith("/v1/runners:run_prg")) {
        programs.push({ method: request.method ?? "", bytes: Buffer.concat(chunks).length });
        reply = { errors: [] };
      }
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify(reply));
    });
  });
}

let server: RealServer | null = null;
let ultimate: Server | null = null;
let ultimatePort = 0;
const programs: { method: string; bytes: number }[] = [];
let folder = "";
let browser: Browser | null = null;

beforeAll(async () => {
  if (!serve) return;
  folder = mkdtempSync(join(tmpdir(), "kelvorin-run-"));
  ultimate = fakeUltimate(programs);
  await new Promise<void>((resolve) => ultimate!.listen(0, "127.0.0.1", resolve));
  ultimatePort = (ultimate.address() as AddressInfo).port;
  server = await startServer(["--vice-monitor-port", String(await closedPort()), "--ultimate-ftp-port", String(await closedPort())]);
  browser = await launchBrowser();
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  await new Promise((resolve) => (ultimate ? ultimate.close(resolve) : resolve(undefined)));
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function openPage(run: object): Promise<Page> {
  const page = await browser!.context.newPage();
  await page.addInitScript((prefs) => localStorage.setItem("kelvorin.run", JSON.stringify(prefs)), run);
  await page.goto(`http://127.0.0.1:${server!.port}/index.html?api=${server!.port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
  return page;
}

const message = (page: Page) => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? null);

describe("running against the real engine", () => {
  it("Preferences ▸ Test names the fake Ultimate; Shift+F5 sends it the program", async (context) => {
    if (!serve) context.skip();
    const host = `127.0.0.1:${ultimatePort}`;
    const page = await openPage({ vice: "", ntsc: false, host });
    try {
      await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-prefs")));
      const dialog = page.getByRole("dialog", { name: "Preferences" });
      await dialog.getByRole("button", { name: "Test" }).click();
      await expect
        .poll(() => dialog.locator(".hint").allInnerTexts(), { timeout: 20_000 })
        .toContain("Found Ultimate 64 Elite, firmware 3.12. Turbo Control is set for the Ultimate-only formats (64 and 48 MHz).");
      await dialog.getByRole("button", { name: "Cancel" }).click();

      await page.keyboard.press("Shift+F5");
      await page.getByRole("alertdialog", { name: "Run on the C64 Ultimate?" }).getByRole("button", { name: "Reset and run" }).click();
      await expect.poll(() => message(page), { timeout: 30_000 }).toBe(`Running on the Ultimate at ${host}.`);
      expect(programs.length).toBe(1);
      expect(programs[0]!.method).toBe("POST");
      expect(programs[0]!.bytes).toBeGreaterThan(2);
    } finally {
      await page.close();
    }
  });

  it("F5 starts the fake x64sc with the program", async (context) => {
    if (!serve) context.skip();
    const seen = join(folder, "seen.txt");
    const vice = join(folder, "x64sc");
    // It outlives the engine's watch for a VICE that stops at once, then ends by itself.
    writeFileSync(vice, `#!/bin/sh\nprintf '%s\\n' "$@" > '${seen}'\nsleep 3\n`);
    chmodSync(vice, 0o755);
    const page = await openPage({ vice, ntsc: false, host: "" });
    try {
      await page.keyboard.press("F5");
      await expect
        .poll(() => message(page), { timeout: 30_000 })
        .toBe("VICE is starting with the picture (its window opens in the background).");
      await expect.poll(() => existsSync(seen), { timeout: 10_000 }).toBe(true);
      expect(readFileSync(seen, "utf8")).toMatch(/\.prg$/m);
    } finally {
      await page.close();
    }
  });
});
