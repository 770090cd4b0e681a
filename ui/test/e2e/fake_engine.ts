// A stand-in for the command layer: serves the built page and answers `/call` (and the shell's
// "/ipc/" paths) from the same origin with scripted replies, delays and errors, and keeps a log of
// what it was sent.

import { readFile } from "node:fs/promises";
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import type { BrowserContext, Page } from "playwright-core";
import { extname, join, normalize } from "node:path";
import { frame, initReply, renderJson, renderPlanes, stateReply } from "../fixtures/records";

export interface Received {
  /** "/call" from a browser, "/ipc/call" or "/ipc/off_thread" from inside the shell. */
  path: string;
  name: string;
  args: unknown;
  body: number;
  /** When the request arrived (Date.now()), for tests of how long the page waits before asking. */
  at: number;
}

export interface Scripted {
  json: unknown;
  bytes?: Uint8Array;
  /** Milliseconds to wait before answering. */
  delay?: number;
  /** Answers once this settles (after any delay): the test says when. */
  until?: Promise<unknown>;
}

export type Script = (args: Record<string, unknown>, body: Buffer) => Scripted | { error: string; delay?: number };

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

// The policy the program serves the page with, so that an inline script would fail here too.
const POLICY =
  "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; script-src 'self'; " +
  "connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; base-uri 'self'";

async function bodyOf(request: IncomingMessage): Promise<Buffer> {
  const chunks: Buffer[] = [];
  for await (const chunk of request) chunks.push(chunk as Buffer);
  return Buffer.concat(chunks);
}

export class FakeEngine {
  readonly received: Received[] = [];
  /** Events the page emitted to the shell's windows. */
  readonly events: string[] = [];
  /** The window operations the page asked of the shell, in order. */
  readonly shellOps: { op: string; args: Record<string, unknown> }[] = [];
  /** The addresses the page asked the shell's opener to open. */
  readonly opened: string[] = [];
  /** The opener's refusal, or null: it opens every address. */
  openRefusal: string | null = null;
  private scripts = new Map<string, Script>();
  private shellScripts = new Map<string, (args: Record<string, unknown>) => unknown>();
  private server: Server | null = null;

  constructor(private readonly root: string) {}

  on(name: string, script: Script): void {
    this.scripts.set(name, script);
  }

  /** Answers a shell operation ("dialog|open", "dialog|save", ...) of the page inside the shell. */
  onShell(op: string, script: (args: Record<string, unknown>) => unknown): void {
    this.shellScripts.set(op, script);
  }

  names(name?: string): string[] {
    return this.received.map((r) => r.name).filter((n) => name === undefined || n === name);
  }

  get port(): number {
    return (this.server?.address() as AddressInfo).port;
  }

  async start(): Promise<number> {
    // Settings records and pin lists travel in a header; the default limit of 16 KiB is too small.
    this.server = createServer({ maxHeaderSize: 1 << 20 }, (request, response) => {
      void this.answer(request).then(
        ({ status, type, body }) => {
          response.writeHead(status, { "content-type": type, "content-security-policy": POLICY });
          response.end(body);
        },
        (error: unknown) => {
          response.writeHead(500, { "content-type": "text/plain" });
          response.end(String(error));
        },
      );
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    return this.port;
  }

  async stop(): Promise<void> {
    const server = this.server;
    this.server = null;
    if (!server) return;
    server.closeAllConnections();
    await new Promise<void>((resolve) => server.close(() => resolve()));
  }

  private async answer(request: IncomingMessage): Promise<{ status: number; type: string; body: Buffer | Uint8Array }> {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    if (request.method === "POST" && ["/call", "/ipc/call", "/ipc/off_thread"].includes(url.pathname)) {
      return this.command(request, url.pathname);
    }
    if (request.method === "POST" && url.pathname === "/ipc/emit") {
      this.events.push(String(request.headers["x-event"] ?? ""));
      return { status: 204, type: "text/plain", body: Buffer.alloc(0) };
    }
    if (request.method === "POST" && url.pathname === "/ipc/open_url") {
      this.opened.push((await bodyOf(request)).toString());
      return this.openRefusal === null
        ? { status: 204, type: "text/plain", body: Buffer.alloc(0) }
        : { status: 403, type: "text/plain", body: Buffer.from(this.openRefusal) };
    }
    if (request.method === "POST" && url.pathname === "/ipc/shell") {
      const { op, args } = JSON.parse((await bodyOf(request)).toString() || "{}");
      this.shellOps.push({ op, args: args ?? {} });
      const script = this.shellScripts.get(op);
      const reply = script
        ? script(args ?? {})
        : op === "window|get_all_windows" ? ["main"] : op === "window|is_maximized" ? false : null;
      return { status: 200, type: "application/json", body: Buffer.from(JSON.stringify(reply)) };
    }
    if (url.pathname === "/favicon.ico") return { status: 204, type: "image/x-icon", body: Buffer.alloc(0) };
    const path = normalize(url.pathname === "/" ? "/index.html" : url.pathname);
    if (path.includes("..")) return { status: 404, type: "text/plain", body: Buffer.from("not found") };
    try {
      const body = await readFile(join(this.root, path));
      return { status: 200, type: TYPES[extname(path)] ?? "application/octet-stream", body };
    } catch {
      return { status: 404, type: "text/plain", body: Buffer.from("not found") };
    }
  }

  private async command(request: IncomingMessage, path: string) {
    const at = Date.now();
    const name = String(request.headers["x-cmd"] ?? "");
    const header = request.headers["x-args"];
    let args: Record<string, unknown> = {};
    try {
      args = typeof header === "string" ? JSON.parse(decodeURIComponent(header)) : {};
    } catch {
      args = {};
    }
    const body = await bodyOf(request);
    this.received.push({ path, name, args, body: body.length, at });
    const script = this.scripts.get(name);
    const answer = script ? script(args, body) : { error: `unknown command ${name}` };
    if (answer.delay) await new Promise((resolve) => setTimeout(resolve, answer.delay));
    if ("until" in answer) await answer.until;
    const framed = "error" in answer ? frame({ error: answer.error }) : frame(answer.json, answer.bytes);
    return { status: 200, type: "application/octet-stream", body: framed };
  }
}

/**
 * An engine with the replies every page asks for: the catalogue, the document's `state`, a render of
 * `size`, no copies to recover and every autosave done. A test adds or replaces what it needs.
 */
export function pageEngine(root: string, state: Parameters<typeof stateReply>[0] = {}, size: [number, number] = [160, 200]): FakeEngine {
  const e = new FakeEngine(root);
  e.on("init", () => ({ json: initReply() }));
  e.on("state", () => ({ json: stateReply(state) }));
  e.on("render", () => ({ json: renderJson(...size), bytes: renderPlanes(...size) }));
  e.on("recovery", () => ({ json: { copies: [] } }));
  e.on("autosave", () => ({ json: { saved: true } }));
  return e;
}

/** The built page against the engine on `port`, at 1440 × 900, once it shows its picture. */
export async function openPage(context: BrowserContext, port: number): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(10_000);
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
  return page;
}
