import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, renderPlanes, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const W = 40;
const H = 25;

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;
let pageErrors: string[];

function scriptedEngine(): FakeEngine {
  const e = new FakeEngine(dist);
  e.on("init", () => ({ json: initReply() }));
  e.on("state", () => ({ json: stateReply() }));
  e.on("render", () => ({ json: renderJson(W, H), bytes: renderPlanes(W, H) }));
  e.on("set_settings", (args) => ({ json: stateReply({ settings: args.settings as never }) }));
  e.on("recovery", () => ({ json: { copies: [] } }));
  return e;
}

/** What the page sent besides the recovery offer's one look at the copies, which runs beside boot. */
function log(): { path: string; name: string }[] {
  return engine.received.filter((r) => r.name !== "recovery");
}

function names(): string[] {
  return log().map((r) => r.name);
}

async function open(e: FakeEngine, inShell = false): Promise<void> {
  engine = e;
  const port = await engine.start();
  page = await browser().context.newPage();
  // What the shell's user script does before the page's own scripts run.
  if (inShell) await page.addInitScript(() => ((globalThis as any).__KELVORIN_SHELL__ = { label: "main" }));
  pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") pageErrors.push(message.text());
  });
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
}

async function booted(): Promise<void> {
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
}

beforeAll(async () => {
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
});

describe("the built page", () => {
  it("loads one module script and one style sheet from /assets/ into #root, with no inline script", () => {
    const html = readFileSync(`${dist}index.html`, "utf8");
    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
    expect(scripts).toHaveLength(1);
    expect(scripts[0]![1]).toMatch(/type="module"/);
    expect(scripts[0]![1]).toMatch(/src="\/assets\/[^"]+\.js"/);
    expect(scripts[0]![2]!.trim()).toBe("");
    expect([...html.matchAll(/<link\b[^>]*rel="stylesheet"[^>]*>/g)].map((m) => m[0])).toEqual([
      expect.stringMatching(/href="\/assets\/[^"]+\.css"/),
    ]);
    expect(html).not.toMatch(/<style\b/);
    expect(html).toMatch(/<body>\s*<div id="root"><\/div>\s*<\/body>/);
    expect(html).toMatch(/<html lang="en">/);
  });
});

describe("against the fake engine", () => {
  it("boots with init, state and render, and keeps the shown plane of w × h entries", async () => {
    await open(scriptedEngine());
    await booted();
    expect(log().map((r) => r.path)).toEqual(["/call", "/call", "/call"]);
    expect(names()).toEqual(["init", "state", "render"]);
    const pic = await page.evaluate(() => {
      const p = (globalThis as any).__kelvorin.get().pic;
      return { w: p.w, h: p.h, shown: p.shown.length, base: p.base.length, first: Array.from(p.shown.slice(0, 3)) };
    });
    expect(pic).toEqual({ w: W, h: H, shown: W * H, base: W * H, first: [0, 1, 2] });
    // The canvas lays the picture out at W × H of its pixels.
    const laidOut = () =>
      page.evaluate(() => {
        const g = (globalThis as any).__kelvorinCanvas?.geometry();
        return g ? [Math.round(g.css.W / g.css.sw), Math.round(g.css.H / g.css.sh)] : null;
      });
    await expect.poll(laidOut).toEqual([W, H]);
    await expect.poll(() => page.locator(".statusbar").innerText()).toContain("Multicolor bitmap");
    expect(pageErrors).toEqual([]);
  });

  it("sends two merged settings edits made during a slow reply as exactly two requests", async () => {
    const e = scriptedEngine();
    e.on("set_settings", (args) => ({ json: stateReply({ settings: args.settings as never }), delay: 700 }));
    await open(e);
    await booted();
    await page.evaluate(async () => {
      const store = (globalThis as any).__kelvorin;
      const brightness = (value: number) => (s: any) => {
        s.tone.brightness = value;
      };
      store.updateSettings(brightness(0.1), "Brightness", true);
      await new Promise((resolve) => setTimeout(resolve, 150));
      store.updateSettings(brightness(0.2), "Brightness", true);
      store.updateSettings(brightness(0.3), "Brightness", true);
    });
    await page.waitForFunction(() => {
      const store = (globalThis as any).__kelvorin.get();
      return store.doc.settings.tone.brightness === 0.3 && !store.busy;
    });
    // The page shows the newest edit before the second reply; the drain's render follows that reply.
    await expect.poll(() => engine.names("render").length, { timeout: 10_000 }).toBe(2);
    const sent = engine.received.filter((r) => r.name === "set_settings");
    expect(sent.map((r) => (r.args as any).settings.tone.brightness)).toEqual([0.1, 0.3]);
    expect(names()).toEqual(["init", "state", "render", "set_settings", "set_settings", "render"]);
  });

  it("carries a long settings record with non-ASCII text in its header", async () => {
    const lines = settings();
    lines.lines.bg = Array.from({ length: 8000 }, (_, i) => i % 16);
    const e = scriptedEngine();
    await open(e);
    await booted();
    await page.evaluate((bg) => {
      (globalThis as any).__kelvorin.updateSettings((s: any) => {
        s.lines.bg = bg;
        s.frame.matte = "#ffffff";
      }, "Line colors “ä” 100%");
    }, lines.lines.bg);
    await expect.poll(() => engine.names("set_settings").length).toBe(1);
    const args = engine.received.find((r) => r.name === "set_settings")!.args as any;
    expect(args.label).toBe("Line colors “ä” 100%");
    expect(args.settings.lines.bg).toHaveLength(8000);
  });

  it("shows a failed settings edit in the status bar and asks the real settings back", async () => {
    const e = scriptedEngine();
    e.on("set_settings", () => ({ error: "settings: w: invalid value: integer `-3`, expected u16" }));
    await open(e);
    await booted();
    await page.evaluate(() => (globalThis as any).__kelvorin.updateSettings((s: any) => (s.w = -3), "Scale"));
    await expect
      .poll(() => page.locator(".statusbar .msg.error").innerText())
      .toBe("Scale: -3 isn't a value it can take (a whole number, 0 or more). The settings went back to the last ones that worked.");
    await expect.poll(() => names().slice(3)).toEqual(["set_settings", "state", "render"]);
    expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().doc.settings.w)).toBe(160);
  });

  it("keeps the last picture and shows why when a render fails; a stroke on it says why it isn't painted", async () => {
    const e = scriptedEngine();
    e.on("paint", () => ({ json: stateReply() }));
    await open(e);
    await booted();
    engine.on("render", () => ({ error: "The conversion failed.", delay: 50 }));
    await page.evaluate(() => (globalThis as any).__kelvorin.render());
    await expect
      .poll(() => page.locator(".render-error").innerText())
      .toBe("Couldn't convert the picture\nThe conversion failed. The picture shown is the last one that worked.");
    expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().pic.w)).toBe(W);

    // The picture shown is not the document's any more: a stroke wouldn't land, and says so.
    await page.evaluate(() => (globalThis as any).__kelvorin.set({ welcomed: true, primary: 7 }));
    const box = (await page.locator("canvas.picture").boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 30, box.y + box.height / 2, { steps: 3 });
    await page.mouse.up();
    await expect
      .poll(() => page.locator(".statusbar .msg.error").innerText())
      .toBe("The picture couldn't be converted, so there is nothing to paint on. The conversion failed.");
    expect(names()).not.toContain("paint");
  });

  it("shows the refinement's time once the refined picture is shown, not its render's", async () => {
    const e = scriptedEngine();
    let refined = false;
    e.on("state", () => ({ json: stateReply({ source: { name: "sky.png", path: null, w: 320, h: 200, alpha: false } }) }));
    e.on("render", () => ({ json: renderJson(W, H, { refined, ms: refined ? 0.3 : 12 }), bytes: renderPlanes(W, H) }));
    e.on("refine", () => {
      refined = true;
      return { json: { refined: true, held: false }, delay: 450 };
    });
    e.on("source_preview", () => ({ json: { w: 4, h: 4, full: [320, 200] }, bytes: new Uint8Array(64) }));
    await open(e);
    await booted();
    const ms = page.locator(".statusbar .item.ms");
    await expect.poll(() => ms.innerText()).toBe("12 ms");
    await expect.poll(() => engine.names("render").length, { timeout: 5_000 }).toBe(2);
    await page.waitForFunction(() => (globalThis as any).__kelvorin.get().pic.refined);
    const shown = Number((await ms.innerText()).replace(" ms", ""));
    expect(shown).toBeGreaterThanOrEqual(450);
    expect(shown).toBeLessThan(5_000);
  });

  it("inside the shell sends every command through the shell's call path", async () => {
    await open(scriptedEngine(), true);
    await booted();
    expect(log().map((r) => `${r.path} ${r.name}`)).toEqual([
      "/ipc/call init",
      "/ipc/call state",
      "/ipc/call render",
    ]);
    await expect.poll(() => engine.events).toEqual(["kelvorin-changed"]);
    // The page takes its own window: it holds the close and keeps the title.
    await expect
      .poll(() => engine.shellOps.map((o) => o.op))
      .toEqual(expect.arrayContaining(["event|listen", "window|set_title"]));
    expect(engine.shellOps.find((o) => o.op === "event|listen")?.args).toEqual({ event: "close-requested" });
    expect(pageErrors).toEqual([]);
  });

  it("inside the shell closes an unchanged picture's window when the shell asks, after the preview", async () => {
    await open(scriptedEngine(), true);
    await booted();
    await expect.poll(() => engine.shellOps.some((o) => o.op === "event|listen")).toBe(true);
    await page.evaluate(() =>
      globalThis.dispatchEvent(
        new CustomEvent("kelvorin-shell-event", { detail: { event: "close-requested", payload: null, source: "main" } }),
      ),
    );
    await expect
      .poll(() => engine.shellOps.filter((o) => o.op.startsWith("window|") && o.op !== "window|set_title"))
      .toEqual([
        { op: "window|get_all_windows", args: {} },
        { op: "window|destroy", args: { label: "main" } },
      ]);
    expect(pageErrors).toEqual([]);
  });

  it("shows the start-failure card when the engine refuses init", async () => {
    const e = scriptedEngine();
    e.on("init", () => ({ error: "The engine is not ready." }));
    await open(e);
    await expect.poll(() => page.locator(".empty-card").innerText()).toContain("Kelvorin couldn't start");
    expect(await page.locator(".empty-card").innerText()).toContain("The engine is not ready.");
  });
});
