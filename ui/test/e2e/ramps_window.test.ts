// The Ramps window in Chromium against the fake engine: F4 and the floating panels' order, the
// stored editor ramp, the editor's limits, the save row's refusals and notes, and a save the
// browser's storage refuses.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, renderPlanes, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const SOURCE = { name: "sky.png", path: null, w: 320, h: 200, alpha: false };

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;

/** Opens a koala picture with the given local storage. */
async function open(stored: Record<string, unknown> = {}, format: "koala" | "sprites" = "koala", report: unknown = null): Promise<void> {
  engine = new FakeEngine(dist);
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: stateReply({ source: SOURCE, settings: settings({ format, w: 160, h: 200 }) }) }));
  engine.on("render", () => ({ json: renderJson(160, 200, { report: report as never }), bytes: renderPlanes(160, 200) }));
  engine.on("recovery", () => ({ json: { copies: [] } }));
  engine.on("autosave", () => ({ json: { saved: true } }));
  const port = await engine.start();
  page = await browser().context.newPage();
  page.setDefaultTimeout(10_000);
  await page.addInitScript((entries) => {
    localStorage.clear();
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, JSON.stringify(v));
  }, stored);
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
}

const ramps = () => page.getByRole("dialog", { name: "Ramps" });
const editorRamp = () => ramps().locator(".ramp-editor .ramp .ramp-swatch").evaluateAll((els) => els.map((e) => Number(e.firstChild?.textContent)));
const front = () => page.evaluate(() => (globalThis as any).__kelvorinPanels.get().front);
const paint = () => page.evaluate(() => [(globalThis as any).__kelvorin.get().primary, (globalThis as any).__kelvorin.get().secondary]);
const saveButton = () => ramps().locator(".save-row button", { hasText: "Save" });

describe("the Ramps window", () => {
  it("F4 opens it; over an overlapping Preview in front it comes forward; then it closes", async () => {
    // Placed where the Preview at the right edge lies.
    await open({ "kelvorin.ramps-window": { x: 700, y: 16 } });
    await page.keyboard.press("F3");
    await page.getByRole("dialog", { name: "Preview" }).waitFor();
    await page.keyboard.press("F4");
    await ramps().waitFor();
    expect(await front()).toBe("ramps");
    expect(await ramps().locator(".float-title").getAttribute("class")).toBe("float-title preview-title ramps-title");
    expect(await ramps().getAttribute("class")).toContain("float-panel ramps-panel front");
    // F3 brings the Preview forward rather than closing it; F4 then the Ramps window.
    await page.keyboard.press("F3");
    await expect.poll(front).toBe("preview");
    expect(await page.getByRole("dialog", { name: "Preview" }).count()).toBe(1);
    await page.keyboard.press("F4");
    await expect.poll(front).toBe("ramps");
    expect(await ramps().count()).toBe(1);
    await page.keyboard.press("F4");
    await expect.poll(() => ramps().count()).toBe(0);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem("kelvorin.ramps-window")))!).open).toBe(false);
  });

  it("lists the ramps with the paint colours marked; a click picks the primary, a right click the secondary", async () => {
    await open({ "kelvorin.ramps-window": { open: true } });
    const names = await ramps().locator(".ramp-row .ramp-name").allInnerTexts();
    expect(names.slice(0, 3)).toEqual(["Primary → secondary", "All 16 by brightness", "Gray"]);
    expect(names).toHaveLength(16);
    const blue = ramps().locator(".ramp-row", { has: page.locator(".ramp-name", { hasText: /^Blue$/ }) });
    expect(await blue.locator(".ramp-swatch").count()).toBe(5);
    await blue.locator(".ramp-swatch").nth(2).click();
    await blue.locator(".ramp-swatch").nth(1).click({ button: "right" });
    expect(await paint()).toEqual([14, 6]);
    expect(await blue.locator(".ramp-swatch").nth(2).innerText()).toBe("p");
    expect(await blue.locator(".ramp-swatch").nth(2).getAttribute("title")).toBe("14 light blue\nClick: primary · right-click: secondary");
    // A name click puts a copy of the ramp into the editor and opens it.
    await ramps().locator(".ramp-name", { hasText: /^Fire$/ }).click();
    expect(await editorRamp()).toEqual([0, 9, 2, 8, 10, 7, 1]);
    expect(await ramps().locator(".ramps-from").innerText()).toBe("A copy of Fire");
    // Dragged onto the last swatch, the first goes there; Reverse turns the ramp round.
    const swatches = ramps().locator(".ramp-editor .ramp .ramp-swatch");
    await swatches.first().dragTo(swatches.last());
    expect(await editorRamp()).toEqual([9, 2, 8, 10, 7, 1, 0]);
    await ramps().locator(".ramp-buttons button", { hasText: "Reverse" }).click();
    expect(await editorRamp()).toEqual([0, 1, 7, 10, 8, 2, 9]);
    // Ramps… loads a copy and names it.
    await ramps().locator(".ramp-buttons .pop-btn").click();
    await page.locator(".ramp-list .rs-opt", { hasText: /^Night/ }).click();
    expect(await editorRamp()).toEqual([0, 6, 11, 4, 14]);
    expect(await ramps().locator(".ramps-from").innerText()).toBe("A copy of Night");
  });

  it("a stored ramp of [20, −1] shows the default ramp; the last colour can't be removed; + Primary is off at 32", async () => {
    await open({ "kelvorin.ramps-window": { open: true, edit: true, ramp: [20, -1] } });
    expect(await editorRamp()).toEqual([0, 6, 14, 3, 1]);
    expect(await ramps().locator(".ramps-from").innerText()).toBe("A copy of Blue");
    // Down to one colour by ×, which is then no longer offered.
    for (let n = 5; n > 1; n--) {
      expect(await ramps().locator(".ramp-editor .ramp-x").count()).toBe(n);
      await ramps().locator(".ramp-editor .ramp-swatch").first().hover();
      await ramps().locator(".ramp-editor .ramp-x").first().click();
    }
    expect(await editorRamp()).toEqual([1]);
    expect(await ramps().locator(".ramp-editor .ramp-x").count()).toBe(0);
    // Shift+click puts the primary there.
    await page.evaluate(() => (globalThis as any).__kelvorin.set({ primary: 7 }));
    await ramps().locator(".ramp-editor .ramp-swatch").first().click({ modifiers: ["Shift"] });
    expect(await editorRamp()).toEqual([7]);
    const plus = ramps().locator(".ramp-buttons button", { hasText: "+ Primary" });
    for (let n = 1; n < 32; n++) await plus.click();
    expect(await editorRamp()).toHaveLength(32);
    expect(await plus.isDisabled()).toBe(true);
    expect(await ramps().locator(".ramp-buttons button", { hasText: "+ Secondary" }).isDisabled()).toBe(true);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem("kelvorin.ramps-window")))!).ramp).toHaveLength(32);
  });

  it("the save row refuses a ready-made name, names what it replaces, and the saved row flashes", async () => {
    await open({ "kelvorin.ramps-window": { open: true, edit: true }, "kelvorin.ramps": { Sky: [6, 14, 3] } });
    const name = ramps().getByRole("textbox", { name: "A name for this ramp" });
    await name.fill(" gray ");
    expect(await saveButton().isDisabled()).toBe(true);
    expect(await ramps().locator(".save-note.warn").innerText()).toBe("Gray is a ready-made ramp: choose another name");
    expect(await saveButton().getAttribute("title")).toBe("Gray is a ready-made ramp: choose another name");
    await name.fill("Sky");
    expect(await ramps().locator(".save-note").innerText()).toBe("Replaces ★ Sky");
    await name.fill("Sea");
    expect(await saveButton().getAttribute("title")).toBe("Keep this ramp (in this browser)");
    await name.press("Enter");
    const row = ramps().locator(".ramp-row", { has: page.locator(".ramp-name", { hasText: "★ Sea" }) });
    await expect.poll(() => row.getAttribute("class")).toBe("ramp-row flash");
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem("kelvorin.ramps")))!)).toEqual({ Sky: [6, 14, 3], Sea: [0, 6, 14, 3, 1] });
    // The editor now holds the saved ramp under its name, which the field keeps.
    expect(await ramps().locator(".ramps-from").innerText()).toBe("★ Sea");
    expect(await name.inputValue()).toBe("Sea");
    await expect.poll(() => row.getAttribute("class"), { timeout: 4000 }).toBe("ramp-row");
    // Forgetting it takes its row away.
    await row.getByTitle("Forget Sea").click();
    expect(await row.count()).toBe(0);
  });

  it("a save the browser's storage refuses says so instead of '(in this browser)'", async () => {
    await open({ "kelvorin.ramps-window": { open: true, edit: true } });
    await page.evaluate(() => {
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key: string, value: string) {
        if (key === "kelvorin.ramps") throw new DOMException("full", "QuotaExceededError");
        set.call(this, key, value);
      };
    });
    const name = ramps().getByRole("textbox", { name: "A name for this ramp" });
    await name.fill("Sea");
    await name.press("Enter");
    const notKept = "Not kept: the browser's storage refused it (it stays until Kelvorin closes).";
    expect(await ramps().locator(".save-note.warn").innerText()).toBe(notKept);
    expect(await saveButton().getAttribute("title")).toBe(`Keep this ramp. ${notKept}`);
    // Kept for this run all the same.
    expect(await ramps().locator(".ramp-name", { hasText: "★ Sea" }).count()).toBe(1);
  });

  it("on a sprite sheet the colours outside its four can't be picked", async () => {
    await open({ "kelvorin.ramps-window": { open: true } }, "sprites", { colors: [0, 5, 6, 7], owns: [6] });
    const gray = ramps().locator(".ramp-row", { has: page.locator(".ramp-name", { hasText: /^Gray$/ }) });
    const eleven = gray.locator(".ramp-swatch").nth(1);
    expect(await eleven.getAttribute("class")).toBe("ramp-swatch off");
    expect(await eleven.getAttribute("title")).toBe("11 dark grey\nNot one of the sprite sheet's four colors (it paints in them)");
    expect(await gray.locator(".ramp-swatch").first().getAttribute("class")).toBe("ramp-swatch");
  });

  it("is offered only with a picture; the paint palette's button opens it too", async () => {
    await open();
    await page.locator(".panel .extra button", { hasText: "Ramps" }).click();
    await ramps().waitFor();
    await page.locator(".panel .extra button", { hasText: "Ramps" }).click();
    await expect.poll(() => ramps().count()).toBe(0);
  });
});
