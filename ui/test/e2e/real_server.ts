// kelvorin-serve (its path in KELVORIN_SERVE) started for a test file: it serves the built page and
// answers the page's commands with the real engine on a loopback port.

import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { createInterface } from "node:readline";
import type { Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { launchBrowser, type Browser } from "./browser";

export const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
export const serve = process.env.KELVORIN_SERVE ?? "";

export interface RealServer {
  port: number;
  /** Sends one command as the page's fallback does; gives the reply's JSON and bytes. */
  call(name: string, args?: unknown, body?: Uint8Array): Promise<{ json: any; bytes: Uint8Array }>;
  stop(): Promise<void>;
}

/** Starts the server; `extra` adds its test-only options ("--vice-monitor-port", "--ultimate-ftp-port"). */
export async function startServer(extra: string[] = []): Promise<RealServer> {
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
  const data = mkdtempSync(join(tmpdir(), "kelvorin-real-engine-"));
  const server: ChildProcess = spawn(serve, ["--ui", dist, "--port", "0", "--data", data, ...extra], { stdio: ["ignore", "pipe", "inherit"] });
  const lines = createInterface({ input: server.stdout! });
  const port = await new Promise<number>((resolve, reject) => {
    lines.once("line", (line) => resolve(Number(line.split(" ")[1])));
    server.once("exit", (code) => reject(new Error(`kelvorin-serve ended with ${code}`)));
  });
  const call: RealServer["call"] = async (name, args = {}, body = new Uint8Array(0)) => {
    const response = await fetch(`http://127.0.0.1:${port}/call`, {
      method: "POST",
      headers: { "x-cmd": name, "x-args": encodeURIComponent(JSON.stringify(args)) },
      body: body as Uint8Array<ArrayBuffer>,
    });
    const raw = new Uint8Array(await response.arrayBuffer());
    const n = new DataView(raw.buffer).getUint32(0, true);
    return { json: JSON.parse(new TextDecoder().decode(raw.subarray(4, 4 + n))), bytes: raw.subarray(4 + n) };
  };
  const stop = async () => {
    if (server.exitCode === null) {
      server.kill("SIGTERM");
      await new Promise((resolve) => server.once("exit", resolve));
    }
    rmSync(data, { recursive: true, force: true });
  };
  return { port, call, stop };
}

/**
 * Opens the built page against `server` in a browser of its own at 1440 × 900 and hands `test` the page
 * and the page's errors as they come; the browser is closed whatever `test` does.
 */
export async function onRealPage(server: RealServer, test: (page: Page, errors: string[]) => Promise<void>): Promise<void> {
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1440, height: 900 });
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`http://127.0.0.1:${server.port}/index.html?api=${server.port}`);
    await test(page, errors);
  } finally {
    await browser.close();
  }
}

/** The server a test file's tests share, with whether the engine converts in this build; null without one. */
export function serverForFile(): () => { server: RealServer; converts: boolean } | null {
  let held: { server: RealServer; converts: boolean } | null = null;
  beforeAll(async () => {
    if (!serve) return;
    const server = await startServer();
    held = { server, converts: !("error" in (await server.call("render")).json) };
  }, 60_000);
  afterAll(async () => {
    await held?.server.stop();
  });
  return () => held;
}

/** Waits for the page's picture and its commands, and leaves the welcome by "Just paint" when it shows. */
export async function pageReady(page: Page): Promise<void> {
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
  await settled(page);
  const justPaint = page.getByRole("button", { name: "Just paint" });
  if (await justPaint.isVisible()) await justPaint.click();
}

export const settled = (page: Page) => page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);

/** The labels of the document's done steps, as the engine keeps them. */
export async function doneSteps(server: RealServer): Promise<string[]> {
  return ((await server.call("state")).json.history as { label: string; done: boolean }[]).filter((h) => h.done).map((h) => h.label);
}

export interface RealEngine {
  server: RealServer;
  browser: Browser;
  /** The engine converts pictures in this build (its render is no failure). */
  converts: boolean;
}

/**
 * The real engine and a browser a test file's tests share: started before its first test when
 * KELVORIN_SERVE names the server, stopped after its last. A getter: null without a server.
 */
export function realEngineForFile(): () => RealEngine | null {
  let engine: RealEngine | null = null;
  beforeAll(async () => {
    if (!serve) return;
    const server = await startServer();
    const converts = !("error" in (await server.call("render")).json);
    engine = { server, browser: await launchBrowser(), converts };
  }, 60_000);
  afterAll(async () => {
    await engine?.browser.close();
    await engine?.server.stop();
  });
  return () => engine;
}

/** A new page of the engine's browser on its server, 1440 × 900, once it is ready (see `pageReady`). */
export async function realPage({ server, browser }: RealEngine): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`http://127.0.0.1:${server.port}/index.html?api=${server.port}`);
  await pageReady(page);
  return page;
}
