// The Presets, Selections and History panels in Chromium against the fake engine: what each
// click sends and what the questions say.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import type { HistoryEntry, PresetInfo, PresetsState, SelectionInfo, StateReply } from "../../src/engine/shell";
import { initReply, renderJson, renderPlanes, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { FakeEngine, openPage } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const SOURCE = { name: "sky.png", path: null, w: 320, h: 200, alpha: false };
const W = 16;
const H = 8;

interface Doc {
  selections: SelectionInfo[];
  presets: PresetsState;
  history: HistoryEntry[];
  source: StateReply["source"];
}

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;
let doc: Doc;

const reply = () => ({ json: stateReply({ settings: settings({ format: "hires", w: 320, h: 200 }), ...doc }) });
const sel = (name: string, w = W, h = H): SelectionInfo => ({ name, w, h, px: [1, 1] });
const preset = (name: string, over: Partial<PresetInfo> = {}): PresetInfo => ({
  name,
  groups: ["adjust", "dither"],
  usable: ["adjust", "dither"],
  in_use: false,
  ...over,
});

async function open(start: Partial<Doc> = {}, scripts: (e: FakeEngine) => void = () => undefined): Promise<void> {
  doc = { selections: [], presets: { list: [], for_new: null }, history: [], source: SOURCE, ...start };
  engine = new FakeEngine(dist);
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", reply);
  engine.on("render", () => ({ json: renderJson(W, H), bytes: renderPlanes(W, H) }));
  engine.on("recovery", () => ({ json: { copies: [] } }));
  engine.on("autosave", () => ({ json: { saved: true } }));
  for (const name of ["save_selection", "rename_selection", "delete_selection", "goto", "save_preset", "delete_preset", "apply_preset", "preset_for_new", "presets_set_aside"]) {
    engine.on(name, reply);
  }
  scripts(engine);
  const port = await engine.start();
  page = await openPage(browser().context, port);
}

const panel = (title: string): Locator => page.locator("section.panel", { has: page.locator(".panel-toggle", { hasText: title }) });
const ask = () => page.getByRole("alertdialog");
const sent = (name: string) => engine.received.filter((r) => r.name === name).map((r) => r.args as Record<string, unknown>);
const selected = () => page.evaluate(() => {
  const mask = (globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array | null;
  return mask ? Array.from(mask).filter((v) => v !== 0).length : null;
});
const message = () => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? null);

describe("the Selections panel", () => {
  it("proposes the first free number from the count plus one, and asks before replacing a name that differs in case and spaces", async () => {
    await open({ selections: [sel("Selection 1"), sel("Selection 2"), sel("Selection 4")] });
    await page.evaluate(() => (globalThis as any).__kelvorinEdit.selectAll());
    await panel("Selections").getByRole("button", { name: "Save…" }).click();
    const name = ask().getByRole("textbox", { name: "Selection name" });
    expect(await name.inputValue()).toBe("Selection 5");
    await name.fill("  selection 2 ");
    await ask().getByRole("button", { name: "Save" }).click();
    await expect.poll(() => ask().locator("h3").innerText()).toBe("Replace the selection?");
    expect(await ask().locator(".ask-text").innerText()).toBe(
      "There's already a selection called Selection 2. Replace it with the current selection?",
    );
    // Declined: the name question comes back with the typed name.
    await ask().getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => ask().getByRole("textbox", { name: "Selection name" }).inputValue()).toBe("selection 2");
    await ask().getByRole("button", { name: "Save" }).click();
    await ask().getByRole("button", { name: "Replace" }).click();
    await expect.poll(() => sent("save_selection")).toEqual([{ name: "selection 2", w: W, h: H, px: [1, 1] }]);
    expect(engine.received.find((r) => r.name === "save_selection")!.body).toBe(W * H);
    await expect.poll(message).toBe("Saved the selection selection 2.");
  });

  it("renames A to a: only another selection's name counts as taken", async () => {
    await open({ selections: [sel("A"), sel("B")] });
    await panel("Selections").getByRole("button", { name: "Rename A" }).click();
    expect(await ask().locator(".ask-text").innerText()).toBe("A new name for A.");
    await ask().getByRole("textbox", { name: "Selection name" }).fill("b");
    await ask().getByRole("button", { name: "Rename" }).click();
    await expect.poll(() => ask().locator(".ask-text").innerText()).toBe("There's already a selection called B. Another name for A?");
    await ask().getByRole("textbox", { name: "Selection name" }).fill("a");
    await ask().getByRole("button", { name: "Rename" }).click();
    await expect.poll(() => sent("rename_selection")).toEqual([{ name: "A", to: "a" }]);
  });

  it("a load with nothing inside the picture only says so and keeps the selection", async () => {
    await open({ selections: [sel("Far", 320, 200)] }, (e) => e.on("load_selection", () => ({ json: {}, bytes: new Uint8Array(W * H) })));
    await page.evaluate(() => (globalThis as any).__kelvorinEdit.selectAll());
    const name = panel("Selections").getByRole("button", { name: "Far", exact: true });
    expect(await name.getAttribute("title")).toBe(
      "Far (saved at 320 × 200 in another format: loads at the same spot of the screen)\n" +
        "Click: replace the selection. Shift-click: add to it. Alt-click: take it away. Shift+Alt-click: keep only what both have",
    );
    await name.click();
    await expect.poll(() => page.locator(".toast .text").innerText()).toBe("Nothing of Far is inside this picture.");
    expect(sent("load_selection")).toEqual([{ name: "Far", w: W, h: H, px: [1, 1] }]);
    expect(await selected()).toBe(W * H);
  });

  it("loads by the click's keys: Alt-click with nothing selected leaves nothing, a plain click replaces, Shift+Alt keeps what both have", async () => {
    const half = new Uint8Array(W * H).map((_, i) => (i < (W * H) / 2 ? 1 : 0));
    await open({ selections: [sel("Top")] }, (e) => e.on("load_selection", () => ({ json: {}, bytes: half })));
    const name = panel("Selections").getByRole("button", { name: "Top", exact: true });
    await name.click({ modifiers: ["Alt"] });
    await expect.poll(() => sent("load_selection").length).toBe(1);
    expect(await selected()).toBe(null);
    await name.click();
    await expect.poll(selected).toBe((W * H) / 2);
    await page.evaluate(() => (globalThis as any).__kelvorinEdit.inverse());
    await name.click({ modifiers: ["Shift", "Alt"] });
    await expect.poll(() => sent("load_selection").length).toBe(3);
    await expect.poll(selected).toBe(null);
  });

  it("with nothing selected, Save… and Update are disabled and say why", async () => {
    await open({ selections: [sel("A")] });
    const save = panel("Selections").getByRole("button", { name: "Save…" });
    expect(await save.isDisabled()).toBe(true);
    expect(await save.getAttribute("title")).toBe("Select something first");
    const update = panel("Selections").getByRole("button", { name: "Update A" });
    expect(await update.getAttribute("title")).toBe("Update A: select something first");
    await panel("Selections").getByRole("button", { name: "Delete A" }).click();
    await expect.poll(() => sent("delete_selection")).toEqual([{ name: "A" }]);
  });
});

describe("the History panel", () => {
  it("marks the current and undone steps, and a click on the current one still sends goto", async () => {
    const history = [
      { label: "Pencil", done: true },
      { label: "Fill", done: true },
      { label: "Line", done: false },
    ];
    await open({ history });
    const list = panel("History").locator(".history button");
    expect(await list.allInnerTexts()).toEqual(["Start", "Pencil", "Fill", "Line"]);
    expect(await list.evaluateAll((bs) => bs.map((b) => b.className))).toEqual(["", "", "current", "undone"]);
    await list.nth(2).click();
    await list.nth(0).click();
    await expect.poll(() => sent("goto")).toEqual([{ done: 2 }, { done: 0 }]);
  });
});

describe("the Presets panel", () => {
  it("asks before replacing a name that differs only in case, and says what it saved", async () => {
    await open({ presets: { list: [preset("Covers")], for_new: null } });
    await panel("Presets").getByRole("button", { name: "Save…" }).click();
    await page.getByRole("textbox", { name: "Preset name" }).fill("covers ");
    await page.getByRole("button", { name: "Save preset" }).click();
    await expect.poll(() => ask().locator(".ask-text").innerText()).toBe(
      "There's already a preset called Covers. Replace it with the current settings?",
    );
    expect(await ask().locator("h3").innerText()).toBe("Replace the preset?");
    await ask().getByRole("button", { name: "Replace" }).click();
    await expect.poll(() => sent("save_preset")).toEqual([{ name: "covers", groups: ["adjust", "dither", "colors", "framing"] }]);
    await expect.poll(message).toBe("Saved the preset covers: adjustments, dithering and quality, palette and colors, framing style.");
    expect(await page.locator(".preset-form").count()).toBe(0);
  });

  it("keeps the groups in the order they were ticked; unticking every group disables Save preset", async () => {
    await open();
    expect(await panel("Presets").locator(".hint").innerText()).toBe(
      "Keep the adjustments, dithering and other settings that suit a kind of picture, to start the next pictures from: Save…",
    );
    await panel("Presets").getByRole("button", { name: "Save…" }).click();
    const form = page.locator(".preset-form");
    for (const name of ["Adjustments", "Dithering and quality", "Palette and colors", "Framing style"]) {
      await form.getByText(name, { exact: true }).click();
    }
    const save = form.getByRole("button", { name: "Save preset" });
    await page.getByRole("textbox", { name: "Preset name" }).fill("Flat");
    expect(await save.isDisabled()).toBe(true);
    expect(await save.getAttribute("title")).toBe("Choose at least one group");
    await form.getByText("Format and its options", { exact: true }).click();
    await form.getByText("Adjustments", { exact: true }).click();
    await save.click();
    await expect.poll(() => sent("save_preset")).toEqual([{ name: "Flat", groups: ["format", "adjust"] }]);
    await expect.poll(message).toBe("Saved the preset Flat: adjustments, format and its options.");
  });

  it("disables a preset this picture can't use and says why; the tooltip lists what applies and why not the rest", async () => {
    await open({
      source: null,
      presets: {
        list: [
          preset("Photo", { usable: [] }),
          preset("Mixed", { groups: ["adjust", "colors"], usable: ["colors"], in_use: true }),
        ],
        for_new: null,
      },
    });
    const photo = panel("Presets").getByRole("button", { name: "Photo", exact: true });
    expect(await photo.isDisabled()).toBe(true);
    expect(await photo.getAttribute("title")).toBe("Photo\nThis picture has no source to convert: adjustments, dithering and quality set only how one converts");
    const mixed = panel("Presets").locator(".preset-row.in-use .preset-name");
    expect(await mixed.getAttribute("title")).toBe(
      "Mixed\nApply: palette and colors (not its adjustments: this picture has no source; the settings already have it)",
    );
    await mixed.click();
    await expect.poll(() => sent("apply_preset")).toEqual([{ name: "Mixed" }]);
  });

  it("an unreadable presets file shows the warning and its button, not the empty hint", async () => {
    await open({ presets: { list: [], for_new: null, error: "line 3: expected a name" } });
    expect(await panel("Presets").locator(".hint").allInnerTexts()).toEqual(["The presets file couldn't be read: line 3: expected a name"]);
    await panel("Presets").getByRole("button", { name: "Set it aside and start over" }).click();
    await expect.poll(() => sent("presets_set_aside").length).toBe(1);
  });

  it("New pictures: the last picture's settings sends a null name; Update and Delete ask first", async () => {
    await open({ presets: { list: [preset("Covers")], for_new: "Covers" } });
    const chooser = panel("Presets").getByRole("combobox");
    await chooser.click();
    await page.getByRole("option", { name: "The last picture's settings" }).click();
    await expect.poll(() => sent("preset_for_new")).toEqual([{ name: null }]);

    await panel("Presets").getByRole("button", { name: "Update" }).click();
    expect(await ask().locator("h3").innerText()).toBe("Update the preset?");
    expect(await ask().locator(".ask-text").innerText()).toBe(
      "Keep the current adjustments, dithering and quality in Covers, in place of what it holds now?",
    );
    await ask().getByRole("button", { name: "Update" }).click();
    await expect.poll(() => sent("save_preset")).toEqual([{ name: "Covers", groups: ["adjust", "dither"] }]);
    await expect.poll(message).toBe("Updated the preset Covers.");

    await panel("Presets").getByRole("button", { name: "Delete Covers" }).click();
    expect(await ask().locator("h3").innerText()).toBe("Delete the preset?");
    expect(await ask().locator(".ask-text").innerText()).toBe(
      "Delete the preset Covers? Pictures already converted with it keep their settings.",
    );
    await ask().getByRole("button", { name: "Cancel" }).click();
    expect(sent("delete_preset")).toEqual([]);
    await panel("Presets").getByRole("button", { name: "Delete Covers" }).click();
    await ask().getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => sent("delete_preset")).toEqual([{ name: "Covers" }]);
  });
});
