// The menus, the key routing and the file roads in Chromium against the fake engine; inside the
// shell through a fake bridge set up by an init script.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, renderPlanes, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));

const SOURCE = { name: "sky.png", path: null, w: 320, h: 200, alpha: false };
/** A text field of the side panel: the Brightness slider's number (it needs a source). */
const textField = (p: Page) => p.locator(".slider", { has: p.getByRole("slider", { name: "Brightness" }) }).locator("input.val");

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;

function fakeEngine(state: Parameters<typeof stateReply>[0] = {}): FakeEngine {
  const e = new FakeEngine(dist);
  e.on("init", () => ({ json: initReply() }));
  e.on("state", () => ({ json: stateReply(state) }));
  e.on("render", () => ({ json: renderJson(160, 200), bytes: renderPlanes(160, 200) }));
  e.on("set_settings", (args) => ({ json: stateReply({ ...state, settings: args.settings as never }) }));
  e.on("recovery", () => ({ json: { copies: [] } }));
  e.on("autosave", () => ({ json: { saved: true } }));
  e.on("undo", () => ({ json: stateReply(state) }));
  e.on("open_file", (args) => ({ json: stateReply({ source: { name: String(args.path).split("/").pop()!, path: String(args.path), w: 320, h: 200, alpha: false } }) }));
  e.on("export_targets", () => ({ json: { targets: [] } }));
  return e;
}

async function open(e: FakeEngine, opts: { shell?: boolean; recent?: string[]; query?: string; windows?: boolean } = {}): Promise<void> {
  engine = e;
  const port = await engine.start();
  page = await browser().context.newPage();
  // What the shell's user script does before the page's own scripts run.
  if (opts.shell) await page.addInitScript(() => ((globalThis as any).__KELVORIN_SHELL__ = { label: "main" }));
  if (opts.recent) await page.addInitScript((list) => localStorage.setItem("kelvorin.recent", JSON.stringify(list)), opts.recent);
  if (opts.windows) {
    await page.addInitScript(() => Object.defineProperty(navigator, "userAgent", { get: () => "Mozilla/5.0 (Windows NT 10.0; Win64; x64)" }));
  }
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}${opts.query ?? ""}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
}

const sent = (name: string) => engine.received.filter((r) => r.name === name).map((r) => r.args as any);
const message = () => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? null);
const recent = () => page.evaluate(() => JSON.parse(localStorage.getItem("kelvorin.recent") ?? "[]"));

describe("keys", () => {
  it("Ctrl+S in a text field saves (in a browser it says why not); Ctrl+Z there is the field's", async () => {
    await open(fakeEngine({ can_undo: true, history: [{ label: "Pencil", done: true }], source: SOURCE }));
    const field = textField(page);
    await field.focus();
    await page.keyboard.press("Control+s");
    await expect.poll(message).toBe("Saving projects needs the app.");
    expect(sent("save_project")).toEqual([]);
    await field.focus();
    await page.keyboard.press("Control+a");
    await page.keyboard.type("2");
    await page.keyboard.press("Control+z");
    await page.waitForTimeout(100);
    expect(sent("undo")).toEqual([]);
    // Outside a field the same key undoes.
    await page.locator("canvas.picture").click({ position: { x: 5, y: 5 }, button: "middle" });
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Control+z");
    await expect.poll(() => sent("undo").length).toBe(1);
  });

  it("with a dialog open Ctrl+S is blocked and the dialog stays", async () => {
    await open(fakeEngine());
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-new")));
    const dialog = page.getByRole("dialog", { name: "New picture" });
    await expect.poll(() => dialog.count()).toBe(1);
    const prevented = await page.evaluate(() => {
      const e = new KeyboardEvent("keydown", { key: "s", code: "KeyS", ctrlKey: true, bubbles: true, cancelable: true });
      document.activeElement?.dispatchEvent(e);
      return e.defaultPrevented;
    });
    expect(prevented).toBe(true);
    await page.keyboard.press("Control+s");
    await page.waitForTimeout(100);
    expect(await message()).toBe(null);
    expect(await dialog.count()).toBe(1);
    // Tab from outside the dialog goes to its first element, Shift+Tab to its last.
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toMatch(/^Multicolor bitmap/);
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Shift+Tab");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Cancel");
  });

  it("Alt+V opens View with its first row focused; Right goes on to Run, Escape closes", async () => {
    await open(fakeEngine());
    await page.keyboard.press("Alt+v");
    const view = page.getByRole("menu", { name: "View" });
    await expect.poll(() => view.count()).toBe(1);
    await expect.poll(() => page.evaluate(() => (document.activeElement as HTMLElement).dataset.action)).toBe("viewResult");
    expect(await view.locator("[data-action=viewResult] .check").innerText()).toBe("✓");
    expect(await view.locator("[data-action=viewResult] .keys").innerText()).toBe("Alt+1");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().view)).toBe("source");
    await page.keyboard.press("Alt+v");
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => page.getByRole("menu", { name: "Run" }).count()).toBe(1);
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
  });

  it("the shortcuts dialog (F1) lists each key once, and marks the tools and keys not in this build", async () => {
    await open(fakeEngine());
    await page.keyboard.press("F1");
    const dialog = page.getByRole("dialog", { name: "Keyboard shortcuts" });
    await expect.poll(() => dialog.count()).toBe(1);
    const keys = await dialog.locator("td.key").allInnerTexts();
    const lower = keys.map((k) => k.toLowerCase());
    expect(new Set(lower).size).toBe(lower.length);
    expect(keys.filter((k) => k === "Ctrl+Z")).toHaveLength(1);
    expect(await dialog.locator("th").allInnerTexts()).toEqual(
      ["Tools", "File menu", "Edit menu", "Select menu", "View menu", "Run menu", "Help menu", "More keys", "Menus"].map((t) => expect.stringMatching(new RegExp(`^${t}$`, "i"))),
    );
    await expect.poll(() => dialog.getByLabel("The shortcuts").evaluate((n) => n === document.activeElement)).toBe(true);

    // The tools and keys not in this build are marked with the reason, as the tool bar marks them.
    const tools = await page.locator("nav.toolbar .tool").evaluateAll((buttons) =>
      buttons.map((b) => ({ name: b.getAttribute("aria-label")!, later: b.getAttribute("aria-disabled") === "true" })),
    );
    const rows = dialog.locator("tbody").first().locator("tr:not(.keys-head)");
    const listed = await rows.evaluateAll((trs) => trs.map((tr) => ({ off: tr.classList.contains("off"), text: (tr as HTMLElement).innerText })));
    for (const tool of tools) {
      const row = listed.find((r) => r.text.includes(`\t${tool.name}`));
      expect(row, tool.name).toBeDefined();
      expect(row!.off, tool.name).toBe(tool.later);
      // The Frame tool waits for a source, which this picture has not.
      if (tool.later) expect(row!.text).toMatch(/Not in this build yet\.|No source to frame: open a picture to convert/);
    }
    // The bar shows koala's tools; the dialog lists every tool, the Sprites and Snap tools too (both
    // built): only the Frame tool, waiting for a source, is off.
    expect(tools.filter((t) => t.later).map((t) => t.name)).toEqual(["Frame"]);
    expect(listed.filter((r) => r.off).length).toBe(1);
    const edit = dialog.locator("tbody", { hasText: /^Edit menu/i });
    const offEdits = await edit.locator("tr.off").allInnerTexts();
    // Cut, Copy and Use selection as fill pattern are here: they wait only for a selection.
    expect(offEdits.some((t) => /\t(Cut|Copy|Use selection as fill pattern)/.test(t))).toBe(false);
    expect(await edit.locator("tr", { hasText: "Undo" }).getAttribute("class")).toBeNull();
  });
});

describe("more keys", () => {
  it("Shift+D and Alt+Shift+D step the dither method with a toast; Shift+L takes the Line colors tool", async () => {
    await open(fakeEngine({ source: SOURCE }));
    await page.locator("canvas.picture").hover();
    await page.keyboard.press("Shift+D");
    await expect.poll(() => sent("set_settings").map((a) => [a.label, a.settings.dither.method])).toEqual([["Dither: Two-color mix, more tones", "pair4"]]);
    await expect.poll(() => page.locator(".toast .text").innerText()).toBe("Dither: Two-color mix, more tones");
    await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
    await page.keyboard.press("Alt+Shift+D");
    await expect.poll(() => sent("set_settings").map((a) => a.settings.dither.method)).toEqual(["pair4", "pair2"]);
    await expect.poll(() => page.locator(".toast .text").innerText()).toBe("Dither: Two-color mix, fine");

    // Shift+L takes the Line colors tool, which koala offers.
    await page.keyboard.press("Shift+L");
    await expect.poll(() => page.locator("nav.toolbar .tool.on").getAttribute("aria-label")).toBe("Line colors");
  });


  it("Ctrl++ zooms in; on a Mac the menu shows ⇧⌘Z for Redo and Cmd+Shift+Z runs it", async () => {
    const e = fakeEngine({ can_redo: true, history: [{ label: "Pencil", done: false }] });
    e.on("redo", () => ({ json: stateReply() }));
    await open(e, { query: "&mac" });
    // From a zoom of its own, not whatever Fit made of the window.
    await page.evaluate(() => (globalThis as any).__kelvorin.set({ zoom: 3, fit: false, pan: [0, 0] }));
    await page.keyboard.press("Meta+Shift+Equal");
    expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().zoom)).toBe(4);
    await page.getByRole("button", { name: "Edit" }).dispatchEvent("pointerdown", { button: 0 });
    const edit = page.getByRole("menu", { name: "Edit" });
    expect(await edit.locator("[data-action=redo] .keys").innerText()).toBe("⇧⌘Z");
    expect(await edit.locator("[data-action=undo] .keys").innerText()).toBe("⌘Z");
    await page.keyboard.press("Escape");
    await page.keyboard.press("Meta+Shift+z");
    await expect.poll(() => sent("redo").length).toBe(1);
  });

  it("a tool's letter in the CRT view takes the tool and says there is no painting there", async () => {
    await open(fakeEngine());
    await page.evaluate(() => {
      (globalThis as any).__kelvorinTools.setTool("eraser");
      (globalThis as any).__kelvorin.set({ view: "crt" });
    });
    await page.keyboard.press("b");
    await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool)).toBe("pencil");
    expect(await message()).toBe("No painting in the CRT view: Alt+1 goes back to the picture.");
  });

  it("on Windows a lone Alt focuses the File title, and again gives the focus back", async () => {
    await open(fakeEngine(), { windows: true });
    await page.keyboard.press("Alt");
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe("File");
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe("Edit");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.getByRole("menu", { name: "Edit" }).count()).toBe(1);
    await page.keyboard.press("Alt");
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement === document.body)).toBe(true);
  });
});

describe("menus", () => {
  it("Edit reads Undo with the history's newest step, and choosing it sends undo", async () => {
    await open(fakeEngine({ can_undo: true, can_redo: true, history: [{ label: "Brightness", done: true }, { label: "Pencil", done: true }, { label: "Fill", done: false }] }));
    await page.getByRole("button", { name: "Edit" }).dispatchEvent("pointerdown", { button: 0 });
    const edit = page.getByRole("menu", { name: "Edit" });
    expect(await edit.locator("[data-action=undo] .label").innerText()).toBe("Undo Pencil");
    expect(await edit.locator("[data-action=redo] .label").innerText()).toBe("Redo Fill");
    expect(await edit.locator("[data-action=cut]").getAttribute("title")).toBe("Select something first (Ctrl+A selects everything)");
    await edit.locator("[data-action=undo]").click();
    await expect.poll(() => sent("undo").length).toBe(1);
    expect(await page.getByRole("menu").count()).toBe(0);
  });

  it("Export says when the engine offers nothing to export to", async () => {
    await open(fakeEngine());
    await page.keyboard.press("Control+e");
    const dialog = page.getByRole("dialog", { name: "Export" });
    await expect.poll(() => dialog.locator(".no-targets").count()).toBe(1);
    expect(await dialog.getByRole("button", { name: "Export…" }).isDisabled()).toBe(true);
  });
});

describe("export in a browser", () => {
  it("groups the targets, stores the choices and downloads the file, never over the source's name", async () => {
    const e = fakeEngine({ source: { name: "cat.png", path: null, w: 320, h: 200, alpha: false } });
    e.on("export_targets", () => ({
      json: {
        targets: [
          { id: "png-screen", name: "Screen", ext: "png", kind: "png", description: "The picture as the C64 shows it" },
          { id: "koala", name: "Koala Painter", ext: "kla", kind: "standardfile", description: "For Koala Painter" },
          { id: "viewer-asm", name: "Viewer source", ext: "asm", kind: "source", description: "The viewer program" },
        ],
      },
    }));
    e.on("export", () => ({ json: { name: "cat.png", clash: null }, bytes: new Uint8Array([1, 2, 3]) }));
    await open(e);
    await page.evaluate(() => localStorage.setItem("kelvorin.asm", JSON.stringify("ca65")));
    await page.keyboard.press("Control+e");
    const dialog = page.getByRole("dialog", { name: "Export" });
    await expect.poll(() => dialog.locator(".target").count()).toBe(3);
    expect(await dialog.locator(".group-title").allInnerTexts()).toEqual(["Picture", "Files for other C64 programs", "Assembly source"].map((t) => expect.stringMatching(new RegExp(`^${t}$`, "i"))));
    expect(await dialog.locator(".target[aria-selected=true] b").innerText()).toBe("Screen .png");
    await dialog.locator("label", { hasText: "Scale" }).locator("select").selectOption("2");
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem("kelvorin.pngScreen")!))).toEqual({ scale: 2, aspect: "pal" });
    await dialog.locator(".target", { hasText: "Viewer source" }).click();
    expect(await dialog.locator("label", { hasText: "Assembler" }).locator("select").inputValue()).toBe("kickass");
    await dialog.locator(".target", { hasText: "Screen" }).click();
    const download = page.waitForEvent("download");
    await dialog.getByRole("button", { name: "Export…" }).click();
    expect((await download).suggestedFilename()).toBe("cat.c64.png");
    await expect.poll(message).toBe("Exported cat.c64.png");
    expect(sent("export")).toEqual([
      { target: "png-screen", opts: { scale: 2, aspect: "pal", border: null, ntsc: null, asm: "ca65" }, stem: "cat" },
    ]);
    expect(await dialog.count()).toBe(0);
  });
});

describe("export's screen choices", () => {
  it("a picture that names no standard, or has no border of its own, starts as the CRT view shows it", async () => {
    const e = fakeEngine();
    e.on("export_targets", () => ({
      json: { targets: [{ id: "png-display", name: "Display", ext: "png", kind: "png", description: "The picture on a screen" }] },
    }));
    e.on("render", () => ({ json: renderJson(160, 200, { border: null as never }), bytes: renderPlanes(160, 200) }));
    await open(e);
    const startingChoices = async () => {
      await page.keyboard.press("Control+e");
      const dialog = page.getByRole("dialog", { name: "Export" });
      await expect.poll(() => dialog.locator(".target").count()).toBe(1);
      const choice = (label: string) => dialog.locator("label", { hasText: label }).locator("select").inputValue();
      const got = [await choice("Screen"), await choice("Border")];
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await expect.poll(() => dialog.count()).toBe(0);
      return got;
    };
    const crt = (vic: string, border: number) => page.evaluate(([v, b]) => (globalThis as any).__kelvorinCrt.update({ vic: v, border: b }), [vic, border] as const);
    await crt("6567r8", 5);
    expect(await startingChoices()).toEqual(["ntsc", "5"]);
    await crt("6569", 11);
    expect(await startingChoices()).toEqual(["pal", "11"]);
    // The picture's own border comes first.
    e.on("render", () => ({ json: renderJson(160, 200, { border: 3 }), bytes: renderPlanes(160, 200) }));
    await page.evaluate(() => (globalThis as any).__kelvorin.render());
    await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().pic.border)).toBe(3);
    expect(await startingChoices()).toEqual(["pal", "3"]);
  });
});

describe("opening in a browser", () => {
  it("a dropped picture opens from its bytes, a dropped project says it needs the app, a paste on the welcome card opens the clipboard", async () => {
    const e = fakeEngine();
    e.on("open_file_bytes", (args) => ({ json: stateReply({ source: { name: String(args.name), path: null, w: 2, h: 2, alpha: false } }) }));
    e.on("read_clipboard", () => ({ json: {}, bytes: new Uint8Array([7, 7]) }));
    await open(e);
    const drop = (name: string) =>
      page.evaluate((n) => {
        const data = new DataTransfer();
        data.items.add(new File([new Uint8Array([1, 2, 3, 4])], n, { type: "image/png" }));
        document.querySelector(".canvas-area")!.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
      }, name);
    // The welcome card shows: a paste there opens the clipboard as a new picture.
    await page.evaluate(() => window.dispatchEvent(new ClipboardEvent("paste", { bubbles: true, cancelable: true })));
    await expect.poll(() => sent("open_file_bytes").length).toBe(1);
    const today = await page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    });
    expect(sent("open_file_bytes")[0]).toEqual({ name: `pasted-${today}.png`, keep: false, auto_tone: true, unsaved: true });
    await drop("logo.kelvorin");
    await expect.poll(message).toBe("Opening projects needs the app (the browser preview can open pictures only).");
    await drop("cat.png");
    await expect.poll(() => sent("open_file_bytes").length).toBe(2);
    expect(sent("open_file_bytes")[1]).toEqual({ name: "cat.png", keep: false, auto_tone: true });
    expect(engine.received.filter((r) => r.name === "open_file_bytes").map((r) => r.body)).toEqual([2, 4]);
  });
});

describe("the file roads offer what they can do", () => {
  it("in a browser File ▸ Save project is off and says why, and the save question offers no Save…; inside the shell both are there", async () => {
    for (const shell of [false, true]) {
      const e = fakeEngine({ dirty: true, source: SOURCE });
      e.on("new", () => ({ json: stateReply() }));
      await open(e, { shell });
      await page.getByRole("button", { name: "File" }).dispatchEvent("pointerdown", { button: 0 });
      const file = page.getByRole("menu", { name: "File" });
      for (const [id, why] of [
        ["save", "Saving projects needs the app."],
        ["saveAs", "Saving projects needs the app."],
        ["openProject", "Opening projects needs the app (the browser preview can open pictures only)."],
      ] as const) {
        const row = file.locator(`[data-action=${id}]`);
        expect(await row.getAttribute("class"), id).toContain(shell ? "menu-row" : "disabled");
        if (shell) expect(await row.getAttribute("class"), id).not.toContain("disabled");
        else expect(await row.getAttribute("title"), id).toBe(why);
      }
      await page.keyboard.press("Escape");
      if (!shell) {
        await page.keyboard.press("Control+s");
        await expect.poll(message).toBe("Saving projects needs the app.");
      }
      await page.keyboard.press("Control+n");
      await page.getByRole("dialog", { name: "New picture" }).getByRole("button", { name: /^Hires/ }).click();
      const ask = page.getByRole("alertdialog");
      await expect.poll(() => ask.locator("h3").innerText()).toBe("Save changes first?");
      expect(await ask.locator("button").allInnerTexts()).toEqual(shell ? ["Cancel", "Don't save", "Save…"] : ["Cancel", "Don't save"]);
      await ask.getByRole("button", { name: "Don't save" }).click();
      await expect.poll(() => sent("new").length).toBe(1);
      expect(sent("save_project")).toEqual([]);
      await page.close();
      await engine.stop();
    }
  });

  it("the drop zone stands on a card of its own and offers what the road opens: projects only inside the shell", async () => {
    for (const shell of [false, true]) {
      await open(fakeEngine(), { shell });
      if (shell) {
        await page.evaluate(() =>
          globalThis.dispatchEvent(new CustomEvent("kelvorin-shell-event", { detail: { event: "drag-enter", payload: { position: { x: 400, y: 300 } }, source: "main" } })),
        );
      } else {
        await page.evaluate(() => {
          const data = new DataTransfer();
          data.items.add(new File([new Uint8Array([1])], "cat.png", { type: "image/png" }));
          document.querySelector(".canvas-area")!.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
        });
      }
      const text = page.locator(".dropzone .drop-text");
      await expect.poll(() => text.innerText()).toBe(
        shell ? "Drop a picture, a C64 picture file or a project to open it" : "Drop a picture or a C64 picture file to open it",
      );
      // Its own opaque backing, whatever the picture under it.
      const backing = await text.evaluate((n) => getComputedStyle(n).backgroundColor);
      expect(backing).toMatch(/^rgb\(/);
      await page.close();
      await engine.stop();
    }
  });
});

describe("files inside the shell", () => {
  it("the recent list keeps each path once, newest first, and the eight newest", async () => {
    const e = fakeEngine();
    const paths = ["/p/1.png", "/p/2.png", "/p/3.png", "/p/4.png", "/p/5.png", "/p/6.png", "/p/7.png", "/p/8.png", "/p/9.png", "/p/3.png"];
    let next = 0;
    e.onShell("dialog|open", () => paths[next++] ?? null);
    await open(e, { shell: true });
    for (let i = 0; i < paths.length; i++) {
      await page.keyboard.press("Control+o");
      await expect.poll(() => sent("open_file").length).toBe(i + 1);
      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
    }
    await expect.poll(recent).toEqual(["/p/3.png", "/p/9.png", "/p/8.png", "/p/7.png", "/p/6.png", "/p/5.png", "/p/4.png", "/p/2.png"]);
    expect(sent("open_file")[0]).toEqual({ path: "/p/1.png", keep: false, auto_tone: true });
    const open_ = engine.shellOps.find((o) => o.op === "dialog|open")!;
    expect(open_.args.title).toBe("Open a picture");
    expect((open_.args.filters as { name: string }[]).map((f) => f.name)).toEqual(["Pictures and C64 picture files", "Pictures", "C64 picture files"]);
  });

  it("a recent file that isn't there any more says so and leaves the list", async () => {
    const e = fakeEngine();
    e.on("open_file", () => ({ error: "gone.png isn't there any more (moved or deleted?)." }));
    await open(e, { shell: true, recent: ["/pics/gone.png", "/pics/b.png"] });
    await page.getByRole("button", { name: "File" }).dispatchEvent("pointerdown", { button: 0 });
    const row = page.getByRole("menu", { name: "File" }).locator(".menu-row.sub", { hasText: "Open recent" });
    await row.hover();
    const sub = page.getByRole("menu", { name: "Open recent" });
    await expect.poll(() => sub.locator(".menu-row").count()).toBe(2);
    expect(await sub.locator(".menu-row").first().getAttribute("title")).toBe("/pics/gone.png");
    await sub.locator(".menu-row", { hasText: "gone.png" }).click();
    await expect.poll(message).toBe("gone.png isn't there any more (moved or deleted?). Removed from Open recent.");
    expect(await recent()).toEqual(["/pics/b.png"]);
    expect(sent("open_file")).toEqual([{ path: "/pics/gone.png", auto_tone: true }]);
  });

  it("Ctrl+S in a panel's text field saves the project", async () => {
    const e = fakeEngine({ path: "/p/logo.kelvorin", dirty: true, source: SOURCE });
    e.on("save_project", (args) => ({ json: stateReply({ path: String(args.path), dirty: false, source: SOURCE }) }));
    await open(e, { shell: true });
    await textField(page).focus();
    await page.keyboard.press("Control+s");
    await expect.poll(message).toBe("Saved /p/logo.kelvorin");
    expect(sent("save_project")).toEqual([{ path: "/p/logo.kelvorin" }]);
    // The key went on to the application: the field gave up the focus.
    expect(await page.evaluate(() => document.activeElement?.tagName)).not.toBe("INPUT");
  });

  it("a save that fails asks to save under another name; no leaves it unsaved, yes asks where", async () => {
    const e = fakeEngine({ path: "/ro/logo.kelvorin", dirty: true });
    e.on("save_project", (args) =>
      args.path === "/ro/logo.kelvorin"
        ? { error: "Couldn't save logo.kelvorin: the file is read-only or in use (access denied)." }
        : { json: stateReply({ path: String(args.path), dirty: false }) },
    );
    e.onShell("dialog|save", () => "/ok/logo.kelvorin");
    await open(e, { shell: true });
    await page.keyboard.press("Control+s");
    const ask = page.getByRole("alertdialog");
    await expect.poll(() => ask.locator("h3").innerText()).toBe("Couldn't save");
    expect(await ask.locator(".ask-text").innerText()).toBe(
      "Couldn't save logo.kelvorin: the file is read-only or in use (access denied). Save it under another name?",
    );
    expect(await ask.locator("button").allInnerTexts()).toEqual(["Cancel", "Save as…"]);
    await ask.getByRole("button", { name: "Cancel" }).click();
    await page.waitForTimeout(100);
    expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().doc.dirty)).toBe(true);
    expect(engine.shellOps.some((o) => o.op === "dialog|save")).toBe(false);

    await page.keyboard.press("Control+s");
    await ask.getByRole("button", { name: "Save as…" }).click();
    await expect.poll(message).toBe("Saved /ok/logo.kelvorin");
    const save = engine.shellOps.find((o) => o.op === "dialog|save")!;
    expect(save.args).toMatchObject({ title: "Save the project", default_path: "/ro/logo.kelvorin" });
    expect(sent("save_project").map((a) => a.path)).toEqual(["/ro/logo.kelvorin", "/ro/logo.kelvorin", "/ok/logo.kelvorin"]);
    expect(await recent()).toEqual(["/ok/logo.kelvorin"]);
    expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().doc.dirty)).toBe(false);
  });
});
