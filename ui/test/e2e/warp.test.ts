// The Warp tool in the built page against the fake engine, on a rectangle selection: a Ring with
// its pixels, the step list's rules, refused folds, the warp's own undo, the tools that keep or
// apply it, the pulled-back pixels that keep the cleared colour, and an extrusion's saved parts.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { SelectionInfo } from "../../src/engine/shell";
import { initReply, renderJson, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { selectRect, steady } from "./canvas_pixels";
import { FakeEngine, openPage } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const W = 64;
const H = 48;

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;
let paints: { label: string; pixels: Map<number, number> }[];
let saves: { args: Record<string, unknown>; body: number }[];

function decode(body: Buffer): Map<number, number> {
  const out = new Map<number, number>();
  for (let k = 0; k + 5 <= body.length; k += 5) out.set(body.readUInt32LE(k), body[k + 4]!);
  return out;
}

/** A hires picture of W × H whose colour at (x, y) is `colour`. */
async function open(colour: (x: number, y: number) => number, selections: SelectionInfo[] = []): Promise<void> {
  paints = [];
  saves = [];
  const planes = new Uint8Array(3 * W * H);
  for (let i = 0; i < W * H; i++) {
    planes[i] = planes[W * H + i] = colour(i % W, Math.floor(i / W));
    planes[2 * W * H + i] = 255;
  }
  let made = 0;
  let saved = selections;
  const source = { name: "cat.png", path: null, w: 320, h: 200, alpha: false };
  const state = () => stateReply({ settings: settings({ format: "hires", w: W, h: H }), source, made, can_undo: made > 0, selections: saved });
  engine = new FakeEngine(dist);
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: state() }));
  engine.on("recovery", () => ({ json: { copies: [] } }));
  engine.on("autosave", () => ({ json: { saved: true } }));
  engine.on("render", () => ({ json: renderJson(W, H, { px: [1, 1] }), bytes: planes }));
  engine.on("paint", (args, body) => {
    paints.push({ label: String(args.label), pixels: decode(body) });
    made++;
    return { json: { ...state(), step: made } };
  });
  engine.on("save_selections", (args, body) => {
    saves.push({ args, body: body.length });
    const names = args.names as string[];
    const gone = [...names, ...(args.remove as string[])].map((n) => n.toLowerCase());
    saved = [...saved.filter((s) => !gone.includes(s.name.toLowerCase())), ...names.map((name) => ({ name, w: W, h: H, px: [1, 1] as [number, number] }))];
    made++;
    return { json: state() };
  });
  const port = await engine.start();
  page = await openPage(browser().context, port);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
  await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ cellMode: "allow" }));
}

const warp = <T>(code: string): Promise<T> => page.evaluate((c) => new Function("w", `return ${c}`)((globalThis as any).__kelvorinParts.toolContext.warp), code);
const steps = () => page.locator(".warp-steps button").allInnerTexts();
const selectedMask = () =>
  page.evaluate(() => {
    const mask = (globalThis as any).__kelvorinTools.get().sel.mask as Uint8Array | null;
    return mask ? Array.from(mask) : null;
  });
const message = () => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? null);
const action = (id: string) =>
  page.evaluate((a) => {
    const x = (globalThis as any).__kelvorinActions.table.get(a);
    return { title: x.title?.() ?? x.label, enabled: x.enabled?.() ?? true, why: x.why?.() ?? null };
  }, id);
const run = (id: string) => page.evaluate((a) => (globalThis as any).__kelvorinActions.table.get(a).run(), id);

async function chooseWarp(): Promise<void> {
  await page.locator('nav.toolbar .tool[data-tool="warp"]').click();
  await expect.poll(() => warp("w.isOpen()")).toBe(true);
}

async function addStep(name: string): Promise<void> {
  await page.getByRole("combobox", { name: "Add a step…" }).click();
  await page.locator('[role="option"]', { hasText: name }).click();
}

/** The client point of a warp-space point (hires, square pixels: picture pixels). */
async function screenPoint(x: number, y: number): Promise<[number, number]> {
  const box = (await page.locator("canvas.picture").boundingBox())!;
  const g = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry().css);
  return [box.x + g.ox + x * g.sw, box.y + g.oy + y * g.sh];
}

describe("the Warp tool", () => {
  it("a Ring with Pixels too wraps a one-line box into a full ring, its top outside, as one paint", async () => {
    // The box's top row white, its bottom row green, between them grey.
    await open((_x, y) => (y === 20 ? 1 : y === 23 ? 5 : y > 20 && y < 23 ? 12 : 0));
    await selectRect(page, 4, 20, 59, 23);
    await chooseWarp();
    await addStep("Ring");
    expect(await steps()).toEqual(["Ring"]);
    await page.getByText("Pixels too").click();
    await page.keyboard.press("Enter");
    await expect.poll(() => paints.length).toBe(1);
    expect(paints[0]!.label).toBe("Warp");
    expect(await warp("w.isOpen()")).toBe(false);
    // The ring's defaults: d = max(4, 56 / 2π), outer d + 2, inner d − 2, about the box's middle (32, 22).
    const d = Math.max(4, 56 / (2 * Math.PI));
    const mask = (await selectedMask())!;
    const painted = paints[0]!.pixels;
    let wrong = 0;
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const r = Math.hypot(x + 0.5 - 32, y + 0.5 - 22);
        const on = mask[y * W + x] === 1;
        if ((r > d - 1.5 && r < d + 1.5) !== on && Math.abs(r - (d - 2)) > 0.5 && Math.abs(r - (d + 2)) > 0.5) wrong++;
        // Round the whole ring, its outer edge takes the top row's white and its inner edge the bottom row's green.
        if (on && r > d + 1.6 && painted.get(y * W + x) !== 1) wrong++;
        if (on && r < d - 1.6 && painted.get(y * W + x) !== 5) wrong++;
      }
    }
    expect(wrong).toBe(0);
  });

  it("keeps an Extrude last and once, and refuses a Corners drag or a Tilt that would fold the quad", async () => {
    await open(() => 6);
    await selectRect(page, 10, 10, 29, 19);
    await chooseWarp();
    await addStep("Corners");
    await addStep("Extrude");
    expect(await steps()).toEqual(["Corners", "Extrude"]);
    await page.locator(".warp-steps button", { hasText: "Corners" }).click();
    await addStep("Extrude");
    expect(await steps()).toEqual(["Corners", "Extrude"]);
    expect(await warp("w.current().active")).toBe(1);
    await addStep("Envelope");
    expect(await steps()).toEqual(["Corners", "Arc", "Extrude"]);
    expect(await warp("w.current().active")).toBe(1);

    await page.locator(".warp-steps button", { hasText: "Corners" }).click();
    await steady(page);
    const quad = await warp<number[][]>("w.current().steps[0].quad");
    expect(quad).toEqual([[10, 10], [30, 10], [30, 20], [10, 20]]);
    // The top left corner dragged past the bottom right one would fold the quad: it stays.
    await page.mouse.move(...(await screenPoint(10, 10)));
    await page.mouse.down();
    await page.mouse.move(...(await screenPoint(36, 26)));
    await page.mouse.up();
    expect(await warp("w.current().steps[0].quad")).toEqual(quad);
    // Dragged a little, it moves, as one undo step labelled by its handle.
    await page.mouse.move(...(await screenPoint(10, 10)));
    await page.mouse.down();
    await page.mouse.move(...(await screenPoint(12, 8)), { steps: 3 });
    await page.mouse.up();
    expect(await warp("w.current().steps[0].quad[0]")).toEqual([12, 8]);
    expect((await action("undo")).title).toBe("Undo Corners");

    // Top and bottom edges far from parallel: a Tilt would fold the corners over.
    await warp(`w.changeStep("Corners", { quad: [[10, 10], [30, 16], [30, 18], [18, 20]] })`);
    const tilt = page.locator('.opt-keep[title^="How far it leans back"] input');
    await tilt.fill("90");
    await tilt.press("Enter");
    await expect.poll(message).toBe(
      "That Tilt would fold the corners over: their top and bottom edges aren't parallel enough. Reset them first, or drag the corners.",
    );
    expect(await warp("w.current().steps[0].quad")).toEqual([[10, 10], [30, 16], [30, 18], [18, 20]]);
  });

  it("has an undo of its own: Undo right after opening drops it; Hand keeps it open, the Pencil applies it", async () => {
    await open(() => 6);
    await selectRect(page, 10, 10, 29, 19);
    const before = await selectedMask();
    await chooseWarp();
    expect(await action("undo")).toMatchObject({ title: "Undo: drop the warp", enabled: true });
    expect(await action("redo")).toMatchObject({ enabled: false, why: "Nothing to redo in the warp" });
    await page.keyboard.press("Control+z");
    await expect.poll(() => warp("w.isOpen()")).toBe(false);
    expect(await selectedMask()).toEqual(before);

    await page.keyboard.press("Control+t");
    await expect.poll(() => warp("w.isOpen()")).toBe(true);
    await addStep("Envelope");
    await page.keyboard.press("h");
    await expect.poll(() => page.locator("nav.toolbar .tool.on").getAttribute("aria-label")).toBe("Hand");
    expect(await warp("w.isOpen()")).toBe(true);
    const bent = await warp<number[]>("Array.from(w.result().whole)");
    await page.keyboard.press("b");
    await expect.poll(() => warp("w.isOpen()")).toBe(false);
    expect(await selectedMask()).toEqual(bent);
    expect(bent).not.toEqual(before);
    expect(paints).toEqual([]);
  });

  it("with Pixels too, a pixel of the shape whose source lies outside the starting selection keeps the cleared colour", async () => {
    await open((x, y) => (x + y) % 16);
    await page.evaluate(() => {
      (globalThis as any).__kelvorinTools.setOptions({ clearTo: "secondary", warp: { ...(globalThis as any).__kelvorinTools.get().warp, pixels: true } });
      (globalThis as any).__kelvorin.set({ secondary: 4 });
    });
    // A square with its top right pixel left out: the smooth outline cuts across that pixel's corner.
    await page.evaluate(([w]) => {
      const mask = new Uint8Array(w! * 48);
      for (let y = 10; y < 20; y++) for (let x = 10; x < 20; x++) mask[y * w! + x] = x === 19 && y === 10 ? 0 : 1;
      (globalThis as any).__kelvorinTools.setSel({ mask });
    }, [W]);
    await chooseWarp();
    await addStep("Corners");
    // Scaled 3 times about (19.4, 10.95): pixel (18, 10) comes from (19.1, 10.8), in the pixel left out.
    const quad = [[10, 10], [20, 10], [20, 20], [10, 20]].map(([x, y]) => [19.4 + 3 * (x! - 19.4), 10.95 + 3 * (y! - 10.95)]);
    await warp(`w.changeStep("Corners", { quad: ${JSON.stringify(quad)} })`);
    expect(await warp("w.result().whole[10 * 64 + 18]")).toBe(1);
    await page.keyboard.press("Enter");
    await expect.poll(() => paints.length).toBe(1);
    const painted = paints[0]!.pixels;
    expect(painted.get(10 * W + 18)).toBe(4);
    // (16.5, 15.5) comes from (18.43, 12.47): pixel (18, 12), of colour 14.
    expect(painted.get(15 * W + 16)).toBe(14);
  });

  it("an Extrude saves its face, sides and tones by name in one command, asking before it replaces or deletes", async () => {
    const px: [number, number] = [1, 1];
    await open(() => 6, [
      { name: "Extrusion 1 face", w: W, h: H, px },
      { name: "Extrusion 1 sides middle", w: W, h: H, px },
      { name: "extrusion 2 sides", w: W, h: H, px },
    ]);
    await selectRect(page, 10, 10, 29, 19);
    await chooseWarp();
    await addStep("Extrude");
    await page.locator('.opt-keep[title^="Into how many parts"]').getByRole("button", { name: "2", exact: true }).click();
    expect(await warp("w.current().steps[0].tones")).toBe(2);
    await page.keyboard.press("Enter");
    const ask = page.getByRole("alertdialog");
    await expect.poll(() => ask.getByRole("textbox", { name: "Name" }).inputValue()).toBe("Extrusion 3");
    await expect(ask.getByText("Its parts are saved as selections named this followed by “face”, “sides”, “sides light”, “sides dark”.")).toBeDefined();
    expect(await ask.innerText()).toContain("Its parts are saved as selections named this followed by “face”, “sides”, “sides light”, “sides dark”.");
    await ask.getByRole("textbox", { name: "Name" }).fill("Extrusion 1");
    await ask.getByRole("button", { name: "Extrude", exact: true }).click();
    await expect.poll(() => ask.innerText()).toContain(
      "There are already selections called Extrusion 1 face: they are replaced. Extrusion 1 sides middle is deleted: this extrusion doesn't make it.",
    );
    await ask.getByRole("button", { name: "Replace", exact: true }).click();
    await expect.poll(() => saves.length).toBe(1);
    expect(saves[0]!.args).toMatchObject({
      names: ["Extrusion 1 face", "Extrusion 1 sides", "Extrusion 1 sides light", "Extrusion 1 sides dark"],
      remove: ["Extrusion 1 sides middle"],
      label: "Extrude “Extrusion 1”",
      w: W,
      h: H,
      px: [1, 1],
    });
    expect(saves[0]!.body).toBe(4 * W * H);
    await expect.poll(message).toBe(
      "Extruded: saved Extrusion 1 face, Extrusion 1 sides, Extrusion 1 sides light, Extrusion 1 sides dark (Select ▸ Load selection, or the Selections panel).",
    );
    expect(await warp("w.isOpen()")).toBe(false);
    expect(paints).toEqual([]);
  });
});
