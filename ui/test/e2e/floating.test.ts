// The floating piece in the built page against the fake engine: lifted by a transform, moved by
// the arrows, stamped and placed with Enter, its own undo history, the effects' refusals, and its
// placing before an export, a tool change and a change of format.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { Settings } from "../../src/engine/settings";
import { initReply, renderJson, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { selectRect } from "./canvas_pixels";
import { FakeEngine, openPage } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));

interface Paint {
  label: string;
  pixels: Map<number, number>;
}

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;
let paints: Paint[];

/** Koala pixels: each 4 × 8 cell shows its column's colour of `columns` (8 columns repeat). */
function koalaPlanes(w: number, h: number, columns: number[]): Uint8Array {
  const n = w * h;
  const out = new Uint8Array(3 * n);
  for (let i = 0; i < n; i++) {
    const c = columns[(i % w) % columns.length]!;
    out[i] = c;
    out[n + i] = c;
    out[2 * n + i] = 255;
  }
  return out;
}

function decode(body: Buffer): Map<number, number> {
  const out = new Map<number, number>();
  for (let k = 0; k + 5 <= body.length; k += 5) out.set(body.readUInt32LE(k), body[k + 4]!);
  return out;
}

interface Picture {
  format: "koala" | "hires";
  w: number;
  h: number;
  planes: Uint8Array;
}

async function open(picture: Picture, scripts: (e: FakeEngine) => void = () => undefined): Promise<void> {
  paints = [];
  let current: Settings = settings({ format: picture.format, w: picture.w, h: picture.h });
  let made = 0;
  const state = () => stateReply({ settings: current, made, can_undo: made > 0, source: { name: "cat.png", path: null, w: 320, h: 200, alpha: false } });
  engine = new FakeEngine(dist);
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: state() }));
  engine.on("recovery", () => ({ json: { copies: [] } }));
  engine.on("autosave", () => ({ json: { saved: true } }));
  engine.on("render", () =>
    current.format === picture.format
      ? { json: renderJson(picture.w, picture.h, { px: picture.format === "koala" ? [2, 1] : [1, 1] }), bytes: picture.planes }
      : { json: renderJson(320, 200, { px: [1, 1] }), bytes: new Uint8Array(3 * 320 * 200).fill(1).fill(255, 2 * 320 * 200) },
  );
  engine.on("set_settings", (args) => {
    current = args.settings as Settings;
    return { json: state() };
  });
  engine.on("paint", (args, body) => {
    paints.push({ label: String(args.label), pixels: decode(body) });
    made++;
    return { json: { ...state(), step: made } };
  });
  scripts(engine);
  const port = await engine.start();
  page = await openPage(browser().context, port);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
}

const koala = (columns = [0, 1, 2, 3]): Picture => ({ format: "koala", w: 16, h: 16, planes: koalaPlanes(16, 16, columns) });

const select = (x0: number, y0: number, x1: number, y1: number) => selectRect(page, x0, y0, x1, y1);
const run = (id: string) => page.evaluate((a) => (globalThis as any).__kelvorinActions.table.get(a).run(), id);
const setTools = (options: Record<string, unknown>) => page.evaluate((o) => (globalThis as any).__kelvorinTools.setOptions(o), options);
const piece = () =>
  page.evaluate(() => {
    const f = (globalThis as any).__kelvorinTools.get().sel.float;
    return f ? { x: f.x, y: f.y, w: f.w, h: f.h, label: f.label, from: f.from?.length ?? null } : null;
  });
const selected = () =>
  page.evaluate(() => {
    const mask = (globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array | null;
    return mask ? mask.reduce((n: number, v: number) => n + v, 0) : null;
  });
const message = () => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? null);
const shown = () => page.evaluate(() => Array.from((globalThis as any).__kelvorin.get().pic.shown as Uint8Array));
const title = (id: string) => page.evaluate((a) => (globalThis as any).__kelvorinActions.table.get(a).title?.() ?? null, id);

describe("the floating piece", () => {
  it("leaves a koala pixel whose clearing would break its cell in the picture, and warns with the count", async () => {
    // The first cell has a colour free (columns 0, 1, 2, 2), the second is full (0, 1, 2, 3).
    await open(koala([0, 1, 2, 2, 0, 1, 2, 3]));
    await setTools({ cellMode: "keep", clearTo: "secondary" });
    await page.evaluate(() => (globalThis as any).__kelvorin.set({ secondary: 4 }));
    await select(1, 0, 5, 0);
    await page.keyboard.press("Shift+H");
    await expect.poll(() => page.locator(".toast .text").innerText()).toBe("2 pixels couldn't be cleared (cell limits) and stay where they are.");
    expect(await piece()).toEqual({ x: 1, y: 0, w: 5, h: 1, label: "Move", from: 3 });
    // Nothing is painted until the piece is placed.
    expect(paints).toEqual([]);
  });

  it("placed back where it was under Allow clashes, it leaves the picture as it was, in one step Move", async () => {
    await open(koala());
    await setTools({ cellMode: "allow" });
    const before = await shown();
    await select(4, 0, 11, 7);
    await page.keyboard.press("Shift+H");
    expect(await title("undo")).toBe("Undo Flip horizontally");
    await page.keyboard.press("Control+z");
    await expect.poll(() => title("undo")).toBe("Undo: put the floating piece back");
    await page.keyboard.press("Enter");
    await expect.poll(() => paints.length).toBe(1);
    expect(paints[0]!.label).toBe("Move");
    expect(await shown()).toEqual(before);
    expect(await piece()).toBe(null);
    expect(await selected()).toBe(64);
  });

  it("stamped twice and then placed, it paints three copies and clears its old place only once", async () => {
    await open(koala());
    await setTools({ cellMode: "allow", clearTo: "background" });
    await select(0, 0, 3, 7);
    await page.keyboard.press("Shift+H");
    await run("stamp");
    await page.keyboard.press("Shift+ArrowRight");
    expect(await piece()).toMatchObject({ x: 4, y: 0, label: "Paste", from: null });
    await run("stamp");
    await page.keyboard.press("Shift+ArrowRight");
    await page.keyboard.press("Enter");
    await expect.poll(() => paints.map((p) => p.label)).toEqual(["Stamp", "Stamp", "Paste"]);
    const copy = (p: Paint) => [...p.pixels.keys()].sort((a, b) => a - b);
    // Each later copy paints its 32 pixels and nothing else; the first also had the holes to clear.
    expect(copy(paints[1]!).every((i) => i % 16 >= 4 && i % 16 < 8)).toBe(true);
    expect(copy(paints[2]!).every((i) => i % 16 >= 8 && i % 16 < 12)).toBe(true);
    expect(paints[1]!.pixels.size).toBe(32);
    expect(paints[2]!.pixels.size).toBe(32);
  });

  it("Scale 2× twice on a whole hires picture refuses the second and changes nothing", async () => {
    const n = 320 * 200;
    const planes = new Uint8Array(3 * n).map((_, i) => (i < 2 * n ? (i % 320 < 160 ? 1 : 0) : 255));
    await open({ format: "hires", w: 320, h: 200, planes });
    await page.keyboard.press("Control+a");
    await run("scaleUp");
    expect(await piece()).toMatchObject({ w: 640, h: 400 });
    await run("scaleUp");
    await expect.poll(message).toBe("That would be 1280 × 800: a floating piece can be at most 1024 pixels each way.");
    expect(await piece()).toMatchObject({ w: 640, h: 400 });
  });

  it("undoes two transforms one by one, then puts the piece back; Redo brings it again", async () => {
    await open(koala());
    await select(4, 0, 9, 3);
    await page.keyboard.press("Shift+H");
    await page.keyboard.press("Shift+R");
    expect(await piece()).toMatchObject({ w: 4, h: 6 });
    await page.keyboard.press("Control+z");
    expect(await piece()).toMatchObject({ x: 4, y: 0, w: 6, h: 4 });
    expect(await title("undo")).toBe("Undo Flip horizontally");
    await page.keyboard.press("Control+z");
    expect(await title("redo")).toBe("Redo Flip horizontally");
    await page.keyboard.press("Control+z");
    expect(await piece()).toBe(null);
    expect(await selected()).toBe(24);
    expect(await title("redo")).toBe("Redo: the floating piece back");
    await page.keyboard.press("Control+y");
    expect(await piece()).toMatchObject({ x: 4, y: 0, w: 6, h: 4 });
    expect(engine.names("undo")).toEqual([]);
    expect(paints).toEqual([]);
  });

  it("a shadow without offset and an outline of the whole picture say why and paint nothing", async () => {
    await open(koala());
    await page.evaluate(() => localStorage.setItem("kelvorin.xform.v1", JSON.stringify({ v: 2, shadowDx: 0, shadowDy: 0 })));
    await page.keyboard.press("Control+a");
    await run("shadow");
    await expect.poll(message).toBe("The shadow has no offset (Shadow ▾ sets it).");
    await run("outline");
    await expect.poll(message).toBe("No outline: the selection holds nothing but the see-through color, or it is the whole picture.");
    expect(paints).toEqual([]);
    // Reset settings forgets the transform choices.
    // Not awaited: the action waits for the question's answer.
    await page.evaluate(() => void (globalThis as any).__kelvorinActions.table.get("resetSettings").run());
    await page.getByRole("alertdialog").getByRole("button", { name: "Reset" }).click();
    expect(await page.evaluate(() => localStorage.getItem("kelvorin.xform.v1"))).toBe(null);
  });

  it("is placed before an export, and before a tool that doesn't work on it takes over", async () => {
    await open(koala(), (e) => {
      e.on("export_targets", () => ({ json: { targets: [{ id: "koala", name: "Koala Painter", ext: "kla", kind: "standardfile", description: "" }] } }));
      e.on("export", () => ({ json: { name: "cat.kla", clash: null }, bytes: new Uint8Array([1]) }));
    });
    await setTools({ cellMode: "allow" });
    await select(0, 0, 3, 3);
    await page.keyboard.press("Shift+V");
    await page.keyboard.press("Control+e");
    const dialog = page.getByRole("dialog", { name: "Export" });
    const download = page.waitForEvent("download");
    await dialog.getByRole("button", { name: "Export…" }).click();
    await download;
    const order = engine.names().filter((n) => n === "paint" || n === "export");
    expect(order).toEqual(["paint", "export"]);
    expect(paints.map((p) => p.label)).toEqual(["Move"]);

    await select(4, 0, 7, 3);
    await page.keyboard.press("Shift+V");
    await page.keyboard.press("e");
    await expect.poll(() => paints.length).toBe(2);
    expect(await piece()).toBe(null);
  });

  it("a change of format sends a lifted piece back with its sentence", async () => {
    await open(koala());
    await select(0, 0, 3, 3);
    await page.keyboard.press("Shift+R");
    expect(await piece()).not.toBe(null);
    await page.evaluate(() => {
      const store = (globalThis as any).__kelvorin;
      return store.apply("set_settings", { settings: { ...store.get().doc.settings, format: "hires", w: 0, h: 0 } });
    });
    await expect.poll(message).toBe("The picture changed size or format: the floating piece went back where it came from.");
    expect(await piece()).toBe(null);
    // The selection it came from had the old picture's size: it goes when the new picture comes.
    await expect.poll(selected).toBe(null);
    expect(paints).toEqual([]);
  });
});
