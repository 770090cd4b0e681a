// The main window in Chromium against the fake engine, with the page's clock in the test's hand.

import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, renderPlanes, stateReply } from "../fixtures/records";
import type { FormatInfo } from "../../src/engine/shell";
import { browserForFile } from "./browser";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
// Set to a folder to keep the screenshots of the layout test.
const shots = process.env.KELVORIN_SCREENSHOTS;

const SOURCE = { name: "sky.png", path: null, w: 320, h: 200, alpha: false };

const browser = browserForFile(async () => {
  // The clock belongs to the browser context: one a test paused would hold the next page still.
  if (page && !page.isClosed()) await page.clock.resume();
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;

function fakeEngine(state: Parameters<typeof stateReply>[0] = {}): FakeEngine {
  const e = new FakeEngine(dist);
  const init = initReply();
  const more: Partial<FormatInfo>[] = [
    { id: "fli", name: "FLI", group: "enhanced", summary: "A colour pair for every 8 × 1 cell" },
    { id: "koalaspr", name: "Multicolor + sprites", group: "enhanced", summary: "Sprites over a multicolor bitmap" },
    { id: "koalaborder", name: "Multicolor, open borders", group: "borders", summary: "The picture runs into the border" },
    { id: "koalascpu", name: "SuperCPU multicolor", group: "supercpu", summary: "Raced at 20 MHz" },
  ] as never;
  init.formats.push(...more.map((f) => ({ ...init.formats[0]!, ...f })));
  e.on("init", () => ({ json: init }));
  e.on("state", () => ({ json: stateReply(state) }));
  e.on("render", () => ({ json: renderJson(160, 200), bytes: renderPlanes(160, 200) }));
  e.on("set_settings", (args) => ({ json: stateReply({ ...state, settings: args.settings as never }) }));
  e.on("recovery", () => ({ json: { copies: [] } }));
  e.on("autosave", () => ({ json: { saved: true } }));
  return e;
}

async function open(e: FakeEngine, size = { width: 1440, height: 900 }): Promise<void> {
  engine = e;
  const port = await engine.start();
  page = await browser().context.newPage();
  await page.setViewportSize(size);
  await page.clock.install({ time: new Date("2026-03-01T10:00:00Z") });
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
}

const sent = (name: string) => engine.received.filter((r) => r.name === name).map((r) => r.args as any);

describe("start-up", () => {
  it("offers two recovery copies in turn; Restore sends recover with the copy's id", async () => {
    const e = fakeEngine();
    e.on("recovery", () => ({
      json: {
        copies: [
          { id: "first", minutes_ago: 1, meta: { edits: 1, imported: null, path: null, source: "cat.png" } },
          { id: "second", minutes_ago: 7, meta: { edits: 1234, imported: null, path: "/home/u/logo.kelvorin", source: null } },
        ],
      },
    }));
    e.on("recover", () => ({ json: stateReply({ path: "/home/u/logo.kelvorin", dirty: true }) }));
    await open(e);
    const ask = page.getByRole("alertdialog");
    await expect.poll(() => ask.locator("h3").innerText()).toBe("Restore unsaved work? (1 of 2)");
    expect(await ask.locator(".ask-text").innerText()).toBe(
      "Kelvorin found a picture (cat.png) with unsaved changes from a moment ago · 1 pixel edited, kept when it last closed unexpectedly. Cancel keeps it for next time.",
    );
    expect(await ask.locator("button").allInnerTexts()).toEqual(["Cancel", "Discard it", "Restore"]);
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: `${shots}/recovery-1440x900.png` });
    }
    await ask.getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => ask.locator("h3").innerText()).toBe("Restore unsaved work? (2 of 2)");
    expect(await ask.locator(".ask-text").innerText()).toBe(
      "Kelvorin found the project logo.kelvorin with unsaved changes from 7 minutes ago · 1,234 pixels edited, kept when it last closed unexpectedly. Cancel keeps it for next time.",
    );
    // Restore is the default answer and has the focus: Enter without moving it chooses it.
    await expect.poll(() => ask.getByRole("button", { name: "Restore" }).evaluate((n) => n === document.activeElement)).toBe(true);
    await page.keyboard.press("Enter");
    await expect.poll(() => sent("recover")).toEqual([{ id: "second" }]);
    expect(sent("discard_recovery")).toEqual([]);
    await expect.poll(() => page.title()).toBe("logo.kelvorin • — Kelvorin");
    expect(await page.getByRole("alertdialog").count()).toBe(0);
  });

  it("autosaves a dirty document at 30 and 60 seconds and a clean one never", async () => {
    await open(fakeEngine({ dirty: true }));
    await page.clock.runFor(29_000);
    expect(sent("autosave")).toHaveLength(0);
    await page.clock.runFor(1_000);
    await expect.poll(() => sent("autosave").length).toBe(1);
    await page.clock.runFor(30_000);
    await expect.poll(() => sent("autosave").length).toBe(2);
    await page.close();
    await engine.stop();

    await open(fakeEngine({ dirty: false }));
    await page.clock.runFor(90_000);
    expect(sent("autosave")).toHaveLength(0);
  });
});

describe("messages and toasts", () => {
  const say = (text: string, kind: string) => page.evaluate(([t, k]) => (globalThis as any).__kelvorin.say(t, k), [text, kind]);
  const msg = () => page.locator(".statusbar .msg").innerText();
  // The page's clock stands still between the steps: on a busy machine time flowing on its own
  // would run past the 100 ms the checks leave.
  const pauseClock = async () => page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);

  it("an error hides at 12 seconds and a note at 5; the notes keep both", async () => {
    await open(fakeEngine());
    await pauseClock();
    await say("The file couldn't be read.", "error");
    await expect.poll(msg).toBe("The file couldn't be read.");
    expect(await page.locator(".statusbar .msg.error").count()).toBe(1);
    await page.clock.runFor(11_900);
    expect(await msg()).toBe("The file couldn't be read.");
    await page.clock.runFor(100);
    await expect.poll(msg).toBe("");

    await say("Saved.", "info");
    await expect.poll(msg).toBe("Saved.");
    await page.clock.runFor(4_900);
    expect(await msg()).toBe("Saved.");
    await page.clock.runFor(100);
    await expect.poll(msg).toBe("");

    await page.getByRole("button", { name: "Notes" }).click();
    const notes = page.getByRole("dialog", { name: "Recent notes" });
    const rows = await notes.locator(".note").allInnerTexts();
    expect(rows.map((r) => r.replace(/^\d\d:\d\d /, ""))).toEqual(["Saved.", "The file couldn't be read."]);
    expect(await notes.locator(".note.error").count()).toBe(1);
  });

  it("a toast of 25 words stays 7.5 seconds, with an action 11.5", async () => {
    await open(fakeEngine());
    const words = Array.from({ length: 25 }, (_, i) => `word${i}`).join(" ");
    const toast = page.locator(".toast");
    for (const [actions, ms] of [[0, 7_500], [1, 11_500]] as const) {
      await pauseClock();
      await page.evaluate(([text, n]) => {
        const acts = Array.from({ length: n as number }, () => ({ label: "Undo", run: () => undefined }));
        (globalThis as any).__kelvorinParts.toasts.toast(text, { actions: acts });
      }, [words, actions] as const);
      await expect.poll(() => toast.count()).toBe(1);
      expect(await toast.locator(".acts button").count()).toBe(actions);
      await page.clock.runFor(ms - 100);
      expect(await toast.count()).toBe(1);
      await page.clock.runFor(100);
      // Its leaving is drawn in frames of their own.
      await page.clock.resume();
      await expect.poll(() => toast.count()).toBe(0);
    }
  });

  for (const size of [{ width: 960, height: 600 }, { width: 1440, height: 900 }]) {
    it(`at ${size.width} × ${size.height} a message too long for its slot shows whole above the bar, and a long toast whole`, async () => {
      await open(fakeEngine(), size);
      await pauseClock();
      const long =
        "Couldn't read huge.png: the picture is 40000 × 30000 pixels, more than the 16384 × 16384 this program opens, " +
        "so nothing was opened; scale it down in a paint program first, or crop it to the part you want to convert.";
      await say(long, "error");
      const whole = page.locator(".msg-full.error");
      await expect.poll(() => whole.innerText()).toBe(long);
      const slot = await page.locator(".statusbar .msg").evaluate((n) => n.scrollWidth > n.clientWidth);
      expect(slot).toBe(true);
      // Over the side panels' column above the bar, clear of the canvas and its toasts.
      const canvas = (await page.locator(".canvas-area").boundingBox())!;
      const bubble = (await whole.boundingBox())!;
      expect(bubble.x).toBeGreaterThanOrEqual(canvas.x + canvas.width);
      expect(bubble.x + bubble.width).toBeLessThanOrEqual(size.width);
      expect(bubble.y + bubble.height).toBeLessThanOrEqual(size.height - 26);
      // A short message fits its slot and needs nothing more; the whole one goes with its message.
      await say("Saved.", "info");
      await expect.poll(() => whole.count()).toBe(0);
      expect(await page.locator(".msg-full").count()).toBe(0);
      await say(long, "info");
      await page.clock.runFor(5_000);
      await expect.poll(() => page.locator(".msg-full").count()).toBe(0);

      const stroke =
        "18 pixels recolored so their cells stay within the limit of 3 colors besides the background: the cells they " +
        "reach took the colors that lose least, and 4 of them were yours.";
      await page.evaluate((text) => {
        const run = () => undefined;
        (globalThis as any).__kelvorinParts.toasts.toast(text, { kind: "warn", actions: [{ label: "Show", run }, { label: "Undo", run }] });
      }, stroke);
      const text = page.locator(".toast .text");
      await expect.poll(() => text.innerText()).toBe(stroke);
      // Nothing of it is cut: it wraps onto as many lines as it needs, inside the canvas area.
      expect(await text.evaluate((n) => n.scrollHeight <= n.clientHeight && n.scrollWidth <= n.clientWidth)).toBe(true);
      const toast = (await page.locator(".toast").boundingBox())!;
      expect(toast.x).toBeGreaterThanOrEqual(canvas.x);
      expect(toast.x + toast.width).toBeLessThanOrEqual(canvas.x + canvas.width);
      expect(toast.width).toBeGreaterThan(Math.min(500, canvas.width - 40));
    });
  }
});

describe("shared controls", () => {
  it("a slider drag sends one set_settings without merge, then merged ones", async () => {
    await open(fakeEngine({ source: SOURCE }));
    const range = page.getByRole("slider", { name: "Brightness" });
    await range.scrollIntoViewIfNeeded();
    const box = (await range.boundingBox())!;
    const y = box.y + box.height / 2;
    for (let drag = 0; drag < 2; drag++) {
      await page.mouse.move(box.x + box.width * 0.5, y);
      await page.mouse.down();
      for (let i = 1; i <= 6; i++) await page.mouse.move(box.x + box.width * (0.5 + i * 0.05 * (drag ? -1 : 1)), y);
      await page.mouse.up();
      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
    }
    const edits = sent("set_settings");
    const merges = edits.map((a) => a.merge);
    expect(edits.every((a) => a.label === "Brightness")).toBe(true);
    // Two drags: each begins with one unmerged edit.
    expect(merges.filter((m) => m === false)).toHaveLength(2);
    expect(merges[0]).toBe(false);
    expect(merges.length).toBeGreaterThan(2);
    const second = merges.lastIndexOf(false);
    expect(merges.slice(1, second).every(Boolean) && merges.slice(second + 1).every(Boolean)).toBe(true);
    expect(await page.locator(".slider", { has: range }).getAttribute("class")).toContain("changed");
  });

  it("Escape in a live number field sends the value it had at the focus, merged and settled", async () => {
    const placed = stateReply().settings;
    placed.frame.place = [0.25, 0, 1, 1];
    await open(fakeEngine({ source: SOURCE, settings: placed }));
    // The free placement's left edge, in pixels of the 160 × 200 picture.
    const field = page.locator(".place-field", { hasText: "X" }).locator("input.num");
    await expect.poll(() => field.inputValue()).toBe("40");
    await field.focus();
    await page.keyboard.press("Control+A");
    await page.keyboard.type("12");
    await expect.poll(() => sent("set_settings").at(-1)?.settings.frame.place[0]).toBe(12 / 160);
    await page.keyboard.press("Escape");
    await expect.poll(() => sent("set_settings").at(-1)).toMatchObject({ label: "Free placement", merge: true, settle: true });
    const edits = sent("set_settings");
    expect(edits.at(-1).settings.frame.place).toEqual([0.25, 0, 1, 1]);
    expect(edits[0].merge).toBe(false);
    await expect.poll(() => field.inputValue()).toBe("40");
  });
});

describe("dialogs", () => {
  it("a text question ignores Enter on blanks, answers the trimmed name, and Escape cancels", async () => {
    await open(fakeEngine());
    const ask = () =>
      page.evaluate(() => {
        const w = globalThis as any;
        w.__answer = "pending";
        w.__kelvorinParts.questions
          .askText({ title: "Save selection", text: "Its name:", ok: "Save", input: { value: "", label: "Name" } })
          .then((a: unknown) => (w.__answer = a ?? null));
      });
    const answer = () => page.evaluate(() => (globalThis as any).__answer);
    await ask();
    const input = page.getByRole("textbox", { name: "Name" });
    await expect.poll(() => input.evaluate((n) => n === document.activeElement)).toBe(true);
    await page.keyboard.type("   ");
    expect(await page.getByRole("alertdialog").getByRole("button", { name: "Save", exact: true }).isDisabled()).toBe(true);
    await page.keyboard.press("Enter");
    expect(await answer()).toBe("pending");
    await page.keyboard.type(" sky ");
    await page.keyboard.press("Enter");
    await expect.poll(answer).toBe("sky");
    await ask();
    // The new question's field has the focus (and its keys are heard) once it has been drawn.
    await expect.poll(() => input.evaluate((n) => n === document.activeElement)).toBe(true);
    await page.keyboard.type("sea");
    await page.keyboard.press("Escape");
    await expect.poll(answer).toBe(null);
  });

  it("a new picture over a dirty document asks to save first; Don't save makes it", async () => {
    const e = fakeEngine({ dirty: true });
    e.on("new", (args) => ({ json: stateReply({ settings: { ...stateReply().settings, format: args.format as never } }) }));
    await open(e);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-new")));
    await page.getByRole("dialog", { name: "New picture" }).getByRole("button", { name: /^FLI/ }).click();
    const ask = page.getByRole("alertdialog");
    await expect.poll(() => ask.locator("h3").innerText()).toBe("Save changes first?");
    expect(await ask.locator(".ask-text").innerText()).toBe(
      "A new picture replaces the current picture. Its unsaved changes (settings and hand edits) will be lost unless you save them.",
    );
    // A browser can't save projects: the question offers no Save….
    expect(await ask.locator("button").allInnerTexts()).toEqual(["Cancel", "Don't save"]);
    expect(await ask.getByRole("button", { name: "Don't save" }).getAttribute("class")).toContain("danger");
    await ask.getByRole("button", { name: "Don't save" }).click();
    await expect.poll(() => sent("new")).toEqual([{ format: "fli" }]);
  });

  it("a new picture in a format that doesn't convert shows why and nothing of the picture before; a press says why nothing paints", async () => {
    const e = fakeEngine({ dirty: true, edits: 16, source: SOURCE });
    const failure = "Converting to FLI isn't available in this version yet: choose another format.";
    let converts = true;
    e.on("render", () => (converts ? { json: renderJson(160, 200), bytes: renderPlanes(160, 200) } : { error: failure }));
    e.on("new", (args) => {
      converts = false;
      return { json: stateReply({ settings: { ...stateReply().settings, format: args.format as never } }) };
    });
    e.on("paint", () => ({ json: stateReply() }));
    await open(e);
    const status = page.locator(".statusbar");
    await expect.poll(() => status.locator(".item.colors").count()).toBe(1);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-new")));
    await page.getByRole("dialog", { name: "New picture" }).getByRole("button", { name: /^FLI/ }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Don't save" }).click();

    // The error box, and nothing left of the photo: no picture, no counts of its colours.
    const box = page.locator(".render-error");
    await expect.poll(() => box.innerText()).toBe(`Couldn't convert the picture\n${failure}`);
    expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().pic)).toBeNull();
    await expect.poll(() => status.locator("[data-item]").allInnerTexts()).toEqual(["FLI"]);

    const canvas = (await page.locator("canvas.picture").boundingBox())!;
    await page.mouse.move(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2);
    await page.mouse.down();
    await page.mouse.move(canvas.x + canvas.width / 2 + 40, canvas.y + canvas.height / 2 + 10, { steps: 4 });
    await page.mouse.up();
    await expect
      .poll(() => page.locator(".statusbar .msg.error").innerText())
      .toBe(`The picture couldn't be converted, so there is nothing to paint on. ${failure}`);
    expect(sent("paint")).toEqual([]);
  });

  it("the welcome card lists the first five recent files; the about box names the version", async () => {
    const e = fakeEngine();
    engine = e;
    const port = await e.start();
    page = await browser().context.newPage();
    const paths = ["/home/u/a.png", "/home/u/pics/b.kla", "/c.kelvorin", "/d.png", "/e.png", "/f.png"];
    await page.addInitScript((list) => localStorage.setItem("kelvorin.recent", JSON.stringify(list)), paths);
    await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
    const items = page.locator(".empty-card .recent-item");
    await expect.poll(() => items.count()).toBe(5);
    expect(await items.locator(".name").allInnerTexts()).toEqual(["a.png", "b.kla", "c.kelvorin", "d.png", "e.png"]);
    expect(await items.nth(1).getAttribute("title")).toBe("/home/u/pics/b.kla");
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-about")));
    const about = page.getByRole("dialog", { name: "About Kelvorin" });
    expect(await about.locator("h3").innerText()).toBe("Kelvorin 1.5.7");
    await expect.poll(() => about.getByRole("button", { name: "Close" }).evaluate((n) => n === document.activeElement)).toBe(true);
    await about.getByRole("button", { name: "Close" }).click();
    await page.getByRole("button", { name: "Just paint" }).click();
    await expect.poll(() => page.locator(".empty-card").count()).toBe(0);
  });
});

describe("layout", () => {
  for (const size of [{ width: 1440, height: 900 }, { width: 960, height: 600 }]) {
    it(`lays the window out at ${size.width} × ${size.height}, empty and with a dialog`, async () => {
      await open(fakeEngine(), size);
      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
      const rect = (selector: string) => page.locator(selector).evaluate((n) => n.getBoundingClientRect().toJSON());
      const [menu, bar, status, side, canvas] = await Promise.all([
        rect(".menubar"), rect(".optionsbar"), rect(".statusbar"), rect(".side"), rect(".canvas-area"),
      ]);
      expect([menu.top, menu.height, status.height, status.bottom]).toEqual([0, 32, 26, size.height]);
      // The options bar runs across the canvas and the side panel, under the menu bar.
      expect([bar.top, bar.right]).toEqual([32, size.width]);
      expect(bar.height).toBeGreaterThanOrEqual(38);
      expect([side.width, side.right, side.top]).toEqual([320, size.width, bar.bottom]);
      expect([canvas.top, canvas.bottom, canvas.right]).toEqual([bar.bottom, size.height - 26, size.width - 320]);
      expect(await page.locator(".empty-card h2").innerText()).toBe("Welcome to Kelvorin");
      if (shots) {
        mkdirSync(shots, { recursive: true });
        await page.screenshot({ path: `${shots}/empty-${size.width}x${size.height}.png` });
      }

      await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-new")));
      const dialog = page.getByRole("dialog", { name: "New picture" });
      expect(await dialog.locator(".group-title").allInnerTexts()).toEqual(
        ["Standard (any C64)", "Enhanced (sprites and FLI)", "Open borders", "SuperCPU (20 MHz)"].map((t) => t.toUpperCase()),
      );
      const box = (await dialog.boundingBox())!;
      expect(box.height).toBeLessThanOrEqual(size.height * 0.8 + 1);
      expect(box.x).toBeGreaterThan(0);
      if (shots) await page.screenshot({ path: `${shots}/new-picture-${size.width}x${size.height}.png` });
      await page.keyboard.press("Escape");
      await expect.poll(() => dialog.count()).toBe(0);

      engine.on("vice_find", () => ({ json: { vice: "/usr/bin/x64sc" } }));
      await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-prefs")));
      const prefs = page.getByRole("dialog", { name: "Preferences" });
      await page.clock.runFor(250);
      await expect.poll(() => prefs.locator(".hint").first().innerText()).toBe("Using /usr/bin/x64sc");
      expect((await prefs.boundingBox())!.width).toBe(520);
      if (shots) await page.screenshot({ path: `${shots}/preferences-${size.width}x${size.height}.png` });
      await prefs.getByRole("button", { name: "Cancel" }).click();
      await expect.poll(() => prefs.count()).toBe(0);
    });
  }
});

describe("status bar buttons and the side panels", () => {
  it("Ctrl+\\ hides the side panels and the handle brings them back", async () => {
    await open(fakeEngine());
    await page.keyboard.press("Control+Backslash");
    const handle = page.locator(".side-show");
    await expect.poll(() => handle.count()).toBe(1);
    expect(await page.locator(".side").isVisible()).toBe(false);
    expect(await handle.getAttribute("title")).toBe("Show the side panels (Ctrl+\\)");
    await handle.click();
    await expect.poll(() => page.locator(".side").isVisible()).toBe(true);
    expect(await handle.count()).toBe(0);
  });

  it("the clash warning turns the format guides on and offers to recolor; Whole cells on turns it off", async () => {
    const e = fakeEngine();
    e.on("render", () => ({ json: renderJson(160, 200, { clash: [[0, 0], [1, 0]] as never }), bytes: renderPlanes(160, 200) }));
    e.on("recolor_clashes", () => ({ json: { ...stateReply(), note: "No cells clash." } }));
    await open(e);
    const warning = page.locator(".statusbar button.clash");
    await expect.poll(() => warning.innerText()).toBe("⚠ 2 color clashes");
    await warning.click();
    expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().cells)).toBe(true);
    const toast = page.locator(".toast.warn");
    await expect.poll(() => toast.locator(".text").innerText()).toContain("2 color clashes, outlined red.");
    await toast.getByRole("button", { name: "Recolor them" }).click();
    await expect.poll(() => sent("recolor_clashes").length).toBe(1);

    expect(await page.locator(".statusbar .whole-cells").count()).toBe(0);
    await page.locator("canvas.picture").hover();
    await page.keyboard.press("Shift+W");
    const whole = page.locator(".statusbar .whole-cells");
    await expect.poll(() => whole.innerText()).toBe("Whole cells on");
    await whole.click();
    await expect.poll(() => whole.count()).toBe(0);
  });
});
