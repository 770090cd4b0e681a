// The Run menu and the update check in Chromium against the fake engine, inside the shell through
// the fake bridge, with the page's clock held by the test.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { FormatInfo } from "../../src/engine/shell";
import { initReply, renderJson, renderPlanes, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { FakeEngine, type Script } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const START = new Date("2026-03-01T10:00:00Z").getTime();
const HOUR = 3_600_000;
const DAY = 86_400_000;

const browser = browserForFile(async () => {
  if (page && !page.isClosed()) await page.clock.resume();
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;

function fakeEngine(format = "koala"): FakeEngine {
  const e = new FakeEngine(dist);
  const init = initReply();
  const more: Partial<FormatInfo>[] = [
    { id: "hires16full", name: "Hires 16 colours", raced: true },
    { id: "hires16pal", name: "Hires 16 colours PAL", raced: true, video: "pal" },
    { id: "koalantsc", name: "Multicolor, NTSC borders", group: "borders", video: "ntsc" },
    { id: "koalascpu", name: "SuperCPU multicolor", group: "supercpu" },
  ] as never;
  init.formats.push(...more.map((f) => ({ ...init.formats[0]!, ...f })));
  const state = { settings: settings({ format: format as never }) };
  e.on("init", () => ({ json: init }));
  e.on("state", () => ({ json: stateReply(state) }));
  e.on("render", () => ({ json: renderJson(160, 200), bytes: renderPlanes(160, 200) }));
  e.on("recovery", () => ({ json: { copies: [] } }));
  e.on("autosave", () => ({ json: { saved: true } }));
  e.on("check_update", () => ({ json: { status: "latest", current: "1.5.7", version: "1.5.7" } }));
  return e;
}

async function open(e: FakeEngine, opts: { run?: object; update?: object } = {}): Promise<void> {
  engine = e;
  const port = await engine.start();
  page = await browser().context.newPage();
  await page.clock.install({ time: START });
  await page.addInitScript(() => ((globalThis as any).__KELVORIN_SHELL__ = { label: "main" }));
  await page.addInitScript(
    ([run, update]) => {
      // Only on the first load: a test's own later changes stay.
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      localStorage.clear();
      if (run) localStorage.setItem("kelvorin.run", JSON.stringify(run));
      if (update) localStorage.setItem("kelvorin.update", JSON.stringify(update));
    },
    [opts.run ?? null, opts.update ?? null] as const,
  );
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
}

const sent = (name: string) => engine.received.filter((r) => r.name === name).map((r) => r.args as any);
const message = () => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? null);
const notice = () => page.evaluate(() => document.querySelector(".update-notice .text")?.textContent ?? null);
const updatePrefs = () => page.evaluate(() => JSON.parse(localStorage.getItem("kelvorin.update") ?? "null"));

describe("Run ▸ In VICE (F5)", () => {
  it.each([
    [{ how: "Launched { pid: 7 }", machine: "x64sc", forced: null }, "VICE is starting with the picture (its window opens in the background)."],
    [{ how: "Monitor", machine: "x64sc", forced: null }, "Sent to VICE."],
    [
      { how: "Launched { pid: 7 }", machine: "x64sc", forced: "ntsc" },
      "VICE is starting with the picture (its window opens in the background). As NTSC: this picture opens the borders for an NTSC C64.",
    ],
    [{ how: "Monitor", machine: "xscpu64", forced: null }, "Sent to VICE's SuperCPU emulator (xscpu64)."],
  ])("%j", async (reply, text) => {
    const e = fakeEngine();
    e.on("run_vice", () => ({ json: { ...reply, ms: 5, vice: "/usr/bin/x64sc" } }));
    await open(e);
    await page.keyboard.press("F5");
    await expect.poll(message).toBe(text);
    expect(sent("run_vice")).toEqual([{ ntsc: false, vice: null }]);
  });

  it("a render queued behind the run keeps the busy dot on when the run ends", async () => {
    const e = fakeEngine();
    e.on("run_vice", () => ({ json: { how: "Monitor", machine: "x64sc", forced: null, ms: 5, vice: "/usr/bin/x64sc" }, delay: 800 }));
    await open(e);
    e.on("render", () => ({ json: renderJson(160, 200), bytes: renderPlanes(160, 200), delay: 1500 }));
    const dotOn = () => page.evaluate(() => document.querySelector(".busy-dot")!.classList.contains("on"));
    await page.keyboard.press("F5");
    await expect.poll(() => sent("run_vice").length).toBe(1);
    await page.evaluate(() => (globalThis as any).__kelvorin.render());
    await expect.poll(message).toBe("Sent to VICE.");
    expect(await dotOn()).toBe(true);
    await expect.poll(dotOn, { timeout: 5000 }).toBe(false);
    expect(sent("render").length).toBe(2);
  });

  it("a failure is VICE's; a raced format has F5 disabled with its reason", async () => {
    const e = fakeEngine();
    e.on("run_vice", () => ({ error: "VICE wasn't found." }));
    await open(e, { run: { vice: "/opt/vice/x64sc", ntsc: true, host: "" } });
    await page.keyboard.press("F5");
    await expect.poll(message).toBe("VICE: VICE wasn't found.");
    expect(sent("run_vice")).toEqual([{ ntsc: true, vice: "/opt/vice/x64sc" }]);
    await page.close();
    await engine.stop();

    await open(fakeEngine("hires16full"));
    const action = await page.evaluate(() => {
      const a = (globalThis as any).__kelvorinActions.table.get("runVice");
      return { enabled: a.enabled(), why: a.why() };
    });
    expect(action).toEqual({
      enabled: false,
      why: "Hires 16 colours is shown by racing the beam on a C64 Ultimate or Ultimate 64 in turbo mode; VICE can't show it. Use On C64 Ultimate.",
    });
    await page.keyboard.press("F5");
    await page.waitForTimeout(100);
    expect(sent("run_vice")).toEqual([]);
  });
});

describe("Run ▸ On C64 Ultimate (Shift+F5)", () => {
  const ask = () => page.getByRole("alertdialog", { name: "Run on the C64 Ultimate?" });

  it("without an address asks nothing, says so and opens the preferences", async () => {
    await open(fakeEngine(), { run: { vice: "", ntsc: false, host: "   " } });
    await page.keyboard.press("Shift+F5");
    await expect.poll(message).toBe("Set your C64 Ultimate's address first (File ▸ Preferences).");
    await expect.poll(() => page.getByRole("dialog", { name: "Preferences" }).count()).toBe(1);
    expect(await ask().count()).toBe(0);
  });

  it("a SuperCPU picture is refused before any question", async () => {
    await open(fakeEngine("koalascpu"), { run: { vice: "", ntsc: false, host: "10.0.0.2" } });
    await page.evaluate(() => (globalThis as any).__kelvorinRunner.runOnUltimate());
    await expect.poll(message).toBe("This picture needs a SuperCPU: the C64 Ultimate has none. Use Run ▸ In VICE (xscpu64).");
    expect(await ask().count()).toBe(0);
  });

  it("asks with the address trimmed; declining sends nothing", async () => {
    await open(fakeEngine(), { run: { vice: "", ntsc: false, host: "  10.0.0.2 " } });
    await page.keyboard.press("Shift+F5");
    await expect.poll(() => ask().count()).toBe(1);
    expect(await ask().innerText()).toContain("This resets the C64 Ultimate at 10.0.0.2 and runs the picture. Whatever it is running now stops.");
    await ask().getByRole("button", { name: "Cancel" }).click();
    await page.waitForTimeout(100);
    expect(sent("run_ultimate")).toEqual([]);
  });

  it.each([
    ["hires16full", "Running on the Ultimate at 10.0.0.2. It needs Turbo Control set to the turbo registers; the picture appears after the turbo’s 4 seconds of hold and a second and a half of unpacking."],
    ["hires16pal", "Running on the Ultimate at 10.0.0.2. It needs Turbo Control set to the turbo registers and System Mode PAL; the picture appears after the turbo’s 4 seconds of hold and a second and a half of unpacking."],
    ["koalantsc", "Running on the Ultimate at 10.0.0.2. This picture opens the borders for NTSC: with the Ultimate's System Mode set to the other, it says so on the screen."],
    ["koala", "Running on the Ultimate at 10.0.0.2."],
  ])("%s: Reset and run", async (format, text) => {
    const e = fakeEngine(format);
    e.on("run_ultimate", () => ({ json: { ms: 9 } }));
    await open(e, { run: { vice: "", ntsc: false, host: " 10.0.0.2" } });
    await page.keyboard.press("Shift+F5");
    await ask().getByRole("button", { name: "Reset and run" }).click();
    await expect.poll(message).toBe(text);
    expect(sent("run_ultimate")).toEqual([{ host: " 10.0.0.2" }]);
  });

  it("a failure is the Ultimate's", async () => {
    const e = fakeEngine();
    e.on("run_ultimate", () => ({ error: "No answer from 10.0.0.2." }));
    await open(e, { run: { vice: "", ntsc: false, host: "10.0.0.2" } });
    await page.keyboard.press("Shift+F5");
    await ask().getByRole("button", { name: "Reset and run" }).click();
    await expect.poll(message).toBe("Ultimate: No answer from 10.0.0.2.");
  });
});

const newer = (version: string, download: string | null = "https://kelvorin.invalid/kelvorin/downloads/") => ({
  json: { status: "newer", current: "1.5.7", version, date: null, download, whats_new: null },
});

describe("the daily update check", () => {
  it("runs 8 s after start, then hourly; an unreached failure is tried an hour later, a reached one waits a day", async () => {
    const e = fakeEngine();
    let answer: Script = () => ({ json: { status: "failed", current: "1.5.7", reached: false, why: "the site couldn't be reached" } });
    e.on("check_update", (a, b) => answer(a, b));
    await open(e);
    await page.clock.runFor(7_000);
    expect(sent("check_update").length).toBe(0);
    await page.clock.runFor(1_000);
    await expect.poll(() => sent("check_update").length).toBe(1);
    expect(engine.received.find((r) => r.name === "check_update")?.path).toBe("/ipc/off_thread");
    expect((await updatePrefs())?.last ?? 0).toBe(0);
    answer = () => ({ json: { status: "failed", current: "1.5.7", reached: true, why: "the manifest is not JSON" } });
    await page.clock.runFor(HOUR);
    await expect.poll(() => sent("check_update").length).toBe(2);
    await expect.poll(async () => (await updatePrefs())?.last).toBeGreaterThan(START);
    await page.clock.runFor(5 * HOUR);
    expect(sent("check_update").length).toBe(2);
    // Nothing is shown for the daily check's failures.
    expect(await notice()).toBe(null);
  });

  it("a clock set back before the last check checks at the next tick", async () => {
    await open(fakeEngine(), { update: { daily: true, last: START + DAY, announced: "" } });
    await page.clock.runFor(8_000);
    await expect.poll(() => sent("check_update").length).toBe(1);
  });

  it("announces a newer version once; dismissed it stays quiet, a still newer one is announced", async () => {
    const e = fakeEngine();
    let version = "1.6.0";
    e.on("check_update", () => newer(version));
    await open(e);
    await page.clock.runFor(8_000);
    await expect.poll(notice).toBe("Kelvorin 1.6.0 is available (you have 1.5.7).");
    expect(await page.locator(".update-notice.newer").count()).toBe(1);
    expect(await page.evaluate(() => (globalThis as any).__kelvorinPanels.get().notice)).not.toBe(null);
    await page.getByRole("button", { name: "Dismiss" }).click();
    expect(await notice()).toBe(null);
    expect(await page.evaluate(() => (globalThis as any).__kelvorinPanels.get().notice)).toBe(null);
    expect((await updatePrefs()).announced).toBe("1.6.0");
    // A day later the same version is not announced again.
    await page.clock.runFor(DAY + HOUR);
    await expect.poll(() => sent("check_update").length).toBe(2);
    expect(await notice()).toBe(null);
    version = "1.6.1";
    await page.clock.runFor(DAY + HOUR);
    await expect.poll(notice).toBe("Kelvorin 1.6.1 is available (you have 1.5.7).");
  });

  it("saving the preferences dialog keeps last and announced", async () => {
    await open(fakeEngine(), { update: { daily: true, last: START, announced: "1.6.0" } });
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-prefs")));
    const dialog = page.getByRole("dialog", { name: "Preferences" });
    await dialog.getByText("Check for updates daily").click();
    await dialog.getByRole("button", { name: "Save" }).click();
    expect(await updatePrefs()).toEqual({ daily: false, last: START, announced: "1.6.0" });
  });
});

describe("Help ▸ Check for updates…", () => {
  const checkNow = () => page.evaluate(() => (globalThis as any).__kelvorinActions.table.get("checkUpdates").run());

  it("works with the daily check off; the latest-version notice closes after 8 s", async () => {
    await open(fakeEngine(), { update: { daily: false } });
    await page.clock.runFor(HOUR);
    expect(sent("check_update").length).toBe(0);
    await checkNow();
    await expect.poll(notice).toBe("You have the latest version (1.5.7).");
    await page.clock.runFor(7_000);
    expect(await notice()).toBe("You have the latest version (1.5.7).");
    await page.clock.runFor(1_100);
    await expect.poll(notice).toBe(null);
  });

  it.each([
    [{ json: { status: "failed", current: "1.5.7", reached: false, why: "the site couldn't be reached" } }, "Couldn't check for updates: the site couldn't be reached."],
    [{ error: "The update check failed." }, "Couldn't check for updates: The update check failed."],
  ])("%j", async (answer, text) => {
    const e = fakeEngine();
    e.on("check_update", () => answer as never);
    await open(e);
    await checkNow();
    await expect.poll(notice).toBe(text);
  });

  it("a newer notice stays and is announced at once; a link that cannot open turns it into a message that stays", async () => {
    const e = fakeEngine();
    e.on("check_update", () => newer("1.6.0", null));
    await open(e);
    await checkNow();
    await expect.poll(notice).toBe("Kelvorin 1.6.0 is available (you have 1.5.7).");
    expect((await updatePrefs()).announced).toBe("1.6.0");
    await page.clock.runFor(20_000);
    expect(await notice()).toBe("Kelvorin 1.6.0 is available (you have 1.5.7).");
    engine.openRefusal = "No browser is set up.";
    await page.getByRole("button", { name: "Download page" }).click();
    await expect.poll(notice).toBe("Couldn't open https://kelvorin.invalid/kelvorin/ in your browser: No browser is set up.");
    expect(engine.opened).toEqual(["https://kelvorin.invalid/kelvorin/"]);
    await page.clock.runFor(20_000);
    expect(await notice()).toBe("Couldn't open https://kelvorin.invalid/kelvorin/ in your browser: No browser is set up.");
    // Opened well, the notice closes.
    engine.openRefusal = null;
    await checkNow();
    await page.getByRole("button", { name: "Download page" }).click();
    await expect.poll(notice).toBe(null);
  });

  it("storage that throws keeps the values in memory", async () => {
    const e = fakeEngine();
    e.on("check_update", () => newer("1.6.0"));
    engine = e;
    const port = await e.start();
    page = await browser().context.newPage();
    await page.clock.install({ time: START });
    await page.addInitScript(() => {
      (globalThis as any).__KELVORIN_SHELL__ = { label: "main" };
      const refuse = () => {
        throw new Error("storage refused");
      };
      Object.defineProperty(Storage.prototype, "setItem", { value: refuse });
      Object.defineProperty(Storage.prototype, "getItem", { value: refuse });
    });
    await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
    await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
    await page.clock.runFor(8_000);
    await expect.poll(notice).toBe("Kelvorin 1.6.0 is available (you have 1.5.7).");
    await page.getByRole("button", { name: "Dismiss" }).click();
    await page.clock.runFor(DAY + HOUR);
    await expect.poll(() => sent("check_update").length).toBe(2);
    expect(await notice()).toBe(null);
  });
});
