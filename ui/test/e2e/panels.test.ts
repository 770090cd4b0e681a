// The conversion panels in Chromium against the fake engine: what each choice sends.

import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { familyFacts } from "../fixtures/formats";
import type { Page } from "playwright-core";
import { initReply, renderJson, renderPlanes, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { FakeEngine } from "./fake_engine";
import type { FormatInfo } from "../../src/engine/shell";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const SOURCE = { name: "sky.png", path: null, w: 320, h: 200, alpha: false };

const browser = browserForFile(async () => {
  await page?.close();
  await engine?.stop();
});
let engine: FakeEngine;
let page: Page;
let pageErrors: string[];

function fakeEngine(start = settings({ format: "hires", w: 320, h: 200 })): FakeEngine {
  const e = new FakeEngine(dist);
  e.on("init", () => ({ json: initReply() }));
  e.on("state", () => ({ json: stateReply({ source: SOURCE, settings: start }) }));
  e.on("render", () => ({ json: renderJson(16, 8), bytes: renderPlanes(16, 8) }));
  e.on("set_settings", (args) => ({ json: stateReply({ source: SOURCE, settings: args.settings as never }) }));
  e.on("tone_histogram", () => ({ json: { bins: Array.from({ length: 64 }, (_, i) => i) } }));
  e.on("recovery", () => ({ json: { copies: [] } }));
  e.on("autosave", () => ({ json: { saved: true } }));
  return e;
}

async function open(e: FakeEngine): Promise<void> {
  engine = e;
  const port = await engine.start();
  page = await browser().context.newPage();
  pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
}

const edits = () =>
  engine.received
    .filter((r) => r.name === "set_settings")
    .map((r) => r.args as { settings: any; label: string; merge: boolean; settle: boolean });

const settled = () => page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);

describe("the Format and Colors & dither panels", () => {
  it("koala, then hires, then floyd: three settings edits with their undo labels", async () => {
    await open(fakeEngine());
    const format = page.getByRole("combobox", { name: "Format", exact: true });
    await format.selectOption("koala");
    await expect.poll(() => edits().length).toBe(1);
    await settled();
    await format.selectOption("hires");
    await expect.poll(() => edits().length).toBe(2);
    await settled();
    await page.getByRole("combobox", { name: "Dither", exact: true }).selectOption("floyd");
    await expect.poll(() => edits().length).toBe(3);

    expect(edits().map(({ label, merge, settle }) => ({ label, merge, settle }))).toEqual([
      { label: "Format: Multicolor bitmap", merge: false, settle: false },
      { label: "Format: Hires bitmap", merge: false, settle: false },
      { label: "Dither: Floyd–Steinberg", merge: false, settle: false },
    ]);
    const [koala, hires, floyd] = edits().map((e) => e.settings);
    // A format change leaves the size to the engine.
    expect([koala.format, koala.w, koala.h]).toEqual(["koala", 0, 0]);
    expect([hires.format, hires.w, hires.h]).toEqual(["hires", 0, 0]);
    expect([floyd.format, floyd.dither.method]).toEqual(["hires", "floyd"]);
    // The other settings travel unchanged.
    expect(floyd.dither.pattern).toBe("off");
    expect(floyd.tone).toEqual(settings().tone);
    // Error diffusion brings its own controls.
    await expect.poll(() => page.getByText("Serpentine (alternate direction each row)").count()).toBe(1);
    await expect.poll(() => page.getByText("Error diffusion: the most detail, a grainy look").count()).toBe(1);
    expect(pageErrors).toEqual([]);
  });

  it("a VICE palette file loads as one edit; a bad one is an error and sends nothing", async () => {
    await open(fakeEngine());
    const input = page.locator('input[type="file"][aria-label="VICE palette file"]');
    const bad = "# VICE palette\n00 00 00\nnot a colour\n";
    await input.setInputFiles({ name: "odd.vpl", mimeType: "text/plain", buffer: Buffer.from(bad) });
    await expect.poll(() => page.locator(".statusbar").textContent()).toContain('odd.vpl isn\'t a VICE palette file (a line reads "not a colour").');
    expect(edits()).toHaveLength(0);

    const lines = Array.from({ length: 16 }, (_, i) => `${(i * 17).toString(16).padStart(2, "0")} 00 ff # ${i}`);
    await input.setInputFiles({ name: "mine.vpl", mimeType: "text/plain", buffer: Buffer.from(lines.join("\r\n")) });
    await expect.poll(() => edits().length).toBe(1);
    const [edit] = edits();
    expect(edit!.label).toBe("Palette: mine.vpl");
    expect(edit!.settings.palette).toBe("custom");
    expect(edit!.settings.custom_palette.rgb).toEqual(Array.from({ length: 16 }, (_, i) => [i * 17, 0, 255]));
    await expect.poll(() => page.locator(".statusbar").textContent()).toContain("Loaded mine.vpl.");
  });
});

describe("dither controls", () => {
  it("pair2 after diffusion on a Bayer pattern hides Pattern and keeps it; Majority leaves nothing to dither", async () => {
    const start = settings({ dither: { ...settings().dither, method: "floyd", pattern: "bayer4" } });
    await open(fakeEngine(start));
    const pattern = page.locator(".row", { hasText: "Pattern" });
    await expect.poll(() => pattern.count()).toBe(1);
    // Koala's pixels are wide and a Bayer pattern is regular.
    await expect.poll(() => page.getByRole("button", { name: "Diagonal" }).count()).toBe(1);
    await page.getByRole("combobox", { name: "Dither", exact: true }).selectOption("pair2");
    await expect.poll(() => edits().length).toBe(1);
    expect(edits()[0]!.settings.dither).toMatchObject({ method: "pair2", pattern: "bayer4" });
    await expect.poll(() => pattern.count()).toBe(0);
    await settled();

    await page.locator(".row", { hasText: "Downscale" }).getByRole("combobox").click();
    await page.getByRole("option", { name: "Majority (flat and pixel art)" }).click();
    await expect.poll(() => edits().at(-1)?.label).toBe("Downscale: Majority (flat and pixel art)");
    const dither = page.getByRole("combobox", { name: "Dither", exact: true });
    await expect.poll(() => dither.isDisabled()).toBe(true);
    expect(await dither.inputValue()).toBe("none");
    expect(await page.getByText("Similar only").count()).toBe(0);
    expect(await page.getByText("Protect outlines").count()).toBe(0);
  });
});

describe("the quality choice", () => {
  it("Fast, already the stored quality, renders again and shows itself chosen; Best is an edit", async () => {
    await open(fakeEngine(settings({ format: "koala" })));
    await settled();
    const renders = engine.names("render").length;
    await page.getByRole("button", { name: "Fast", exact: true }).click();
    await expect.poll(() => engine.names("render").length).toBe(renders + 1);
    await expect.poll(() => page.getByRole("button", { name: "Fast", exact: true }).getAttribute("class")).toBe("on");
    expect(await page.getByText("Refines to Best when you pause.").count()).toBe(0);
    expect(edits()).toHaveLength(0);
    await page.getByRole("button", { name: "Best", exact: true }).click();
    await expect.poll(() => edits().map((e) => [e.label, e.settings.quality])).toEqual([["Quality: best", "best"]]);
  });

  it("a segment chosen with the pointer still on it looks chosen, as it does once the pointer leaves", async () => {
    await open(fakeEngine(settings({ format: "koala" })));
    await settled();
    const background = (name: string) =>
      page.getByRole("button", { name, exact: true }).evaluate((n) => getComputedStyle(n).backgroundColor);
    for (const [name, other] of [["Best", "Fast"], ["Fit inside", "Crop to fill"]] as const) {
      await page.getByRole("button", { name, exact: true }).click();
      await expect.poll(() => page.getByRole("button", { name, exact: true }).getAttribute("class")).toBe("on");
      const hovered = await background(name);
      // The pointer goes to the other segment: the chosen one's look is its own, not the hover's.
      await page.getByRole("button", { name: other, exact: true }).hover();
      expect(await background(name), name).toBe(hovered);
      expect(await background(other), other).not.toBe(hovered);
    }
  });
});

describe("format options", () => {
  it("a free size holds a typed width to one step; hand edits carried over are said", async () => {
    const e = fakeEngine();
    const init = initReply();
    init.formats.push({
      ...init.formats[1]!,
      ...familyFacts("hires240"),
      id: "hires240",
      name: "Hires 240",
      group: "ultimate",
      size: { kind: "free", step_w: 8, max_w: 384, step_h: 8, max_h: 272 },
      clocks: [64, 48],
    });
    e.on("init", () => ({ json: init }));
    e.on("state", () => ({ json: stateReply({ source: SOURCE, edits: 3, settings: settings({ format: "koala" }) }) }));
    e.on("set_settings", (args) => ({ json: stateReply({ source: SOURCE, edits: 3, settings: args.settings as never }) }));
    await open(e);
    await page.getByRole("combobox", { name: "Format", exact: true }).selectOption("hires240");
    await expect.poll(() => page.locator(".statusbar").textContent()).toContain("Hand edits were carried over to the new format.");
    await settled();
    const width = page.locator('input.num[title="Width: 8 to 384, in steps of 8"]');
    await width.fill("1");
    await width.press("Enter");
    await expect.poll(() => edits().at(-1)?.label).toBe("Width");
    expect(edits().at(-1)!.settings.w).toBe(8);
    await settled();
    await width.fill("9999");
    await width.press("Enter");
    await expect.poll(() => edits().at(-1)?.settings.w).toBe(384);
    await settled();
    await page.getByRole("button", { name: "48 MHz" }).click();
    await expect.poll(() => edits().at(-1)?.label).toBe("Turbo 48 MHz");
    expect(edits().at(-1)!.settings.clock).toBe("48");
    expect(edits().map((x) => x.label)).toEqual(["Format: Hires 240", "Width", "Width", "Turbo 48 MHz"]);
  });

  it("clicking the only allowed colour leaves it allowed, as an edit all the same", async () => {
    const onlyRed = Array.from({ length: 16 }, (_, i) => i === 2);
    await open(fakeEngine(settings({ allowed: onlyRed })));
    await page.getByTitle("red: used").click();
    await expect.poll(() => edits().length).toBe(1);
    expect(edits()[0]!.label).toBe("Leave out red");
    expect(edits()[0]!.settings.allowed).toEqual(onlyRed);
    await settled();
    await page.getByTitle("cyan: left out").click();
    await expect.poll(() => edits().at(-1)?.label).toBe("Use cyan");
  });
});

describe("format options by format", () => {
  it("each format shows its own option rows, and nothing breaks", async () => {
    const e = fakeEngine(settings({ format: "koala" }));
    const init = initReply();
    const more: [string, string, Partial<FormatInfo>][] = [
      ["koalaspr", "enhanced", {}],
      ["koalabdr", "borders", { video: "pal", twin: "koalabdr-ntsc" }],
      ["koalabdr-ntsc", "borders", { video: "ntsc", twin: "koalabdr" }],
      ["koalafli", "enhanced", {}],
      ["fli", "enhanced", { border: false }],
      ["ecm", "elements", { border: false }],
      ["mcchars", "elements", { border: false }],
      ["ecmchars", "elements", { border: false }],
      ["sprites", "elements", { border: false, w: 96, h: 42 }],
      ["mixed", "ultimate", { border: false, clocks: [64, 48], raced: true }],
      ["hires16", "ultimate", { border: false, clocks: [64], raced: true }],
      ["koalascpu", "supercpu", {}],
    ];
    for (const [id, group, f] of more) init.formats.push({ ...init.formats[0]!, id: id as never, name: id, group: group as never, ...familyFacts(id), ...f });
    e.on("init", () => ({ json: init }));
    await open(e);
    await settled();
    const rows = async (format: string) => {
      await page.evaluate((format) => {
        const store = (globalThis as any).__kelvorin;
        const doc = store.get().doc;
        store.set({ doc: { ...doc, settings: { ...doc.settings, format } } });
      }, format);
      return page.locator("section.panel").first().locator(".row > .lbl, .slider > .lbl, label.check").allTextContents();
    };
    const cases: [string, string[]][] = [
      ["koala", ["Border", "Background", "Shared color"]],
      ["koalaspr", ["Border", "Background", "Shared color", "Sprites", "Kinds", "Edge blend", "Sprite color 1", "Sprite color 2"]],
      ["koalabdr-ntsc", ["Video", "Border", "Background", "Shared color", "Sprites", "Kinds", "Edge blend", "Sprite color 1", "Sprite color 2"]],
      ["koalafli", ["Border", "Background", "Sprite color 1", "Sprite color 2", ""]],
      ["fli", ["Background"]],
      ["ecm", ["Mode", "Letters are", "Threshold", "Clean single-pixel specks", "Fit into", "Keep free"]],
      ["mcchars", ["Background", "Color 1", "Color 2", "Colors", "Fit into", "Keep free"]],
      ["ecmchars", ["Background 1", "Background 2", "Background 3", "Background 4", "Colors", "Fit into", "Keep free"]],
      ["sprites", ["Choose colors automatically", "Transparent", "Color 1 ($D025)", "Color 2 ($D026)", "Own colors", "See-through"]],
      ["mixed", ["Turbo", "Hires lines", "Blocks"]],
      ["hires16", []],
      ["koalascpu", ["Border", "Shared color", "VIC-II"]],
    ];
    for (const [format, want] of cases) expect([format, await rows(format)]).toEqual([format, want]);
    await rows("hires16");
    expect(await page.getByText("Its viewer races the beam at 64 MHz (a C64 Ultimate or Ultimate 64 Elite-II).").count()).toBe(1);
    expect(await page.getByText("Needs C64U / U64 Elite-II").count()).toBe(1);
    await rows("sprites");
    // One own colour per sprite column of the 160 pixels: 12 pixels a column.
    expect(await page.locator(".own-column").count()).toBe(13);
    expect(pageErrors).toEqual([]);
    expect(edits()).toHaveLength(0);
  });
});

describe("the Adjust panel", () => {
  it("dragging a new point on the straight line is one merged Curve step of three points", async () => {
    await open(fakeEngine());
    const curve = page.getByRole("application", { name: "Lightness curve" });
    await curve.scrollIntoViewIfNeeded();
    await expect.poll(() => engine.names("tone_histogram").length).toBe(1);
    await expect.poll(() => page.locator(".curve-hist").count()).toBe(64);
    const box = (await curve.boundingBox())!;
    // Curve coordinates to the page's: the box's edges are 0 and 1 inside a margin of 3 in 106.
    const point = (x: number, y: number) => [box.x + ((x + 0.03) / 1.06) * box.width, box.y + ((1.03 - y) / 1.06) * box.height] as const;
    await page.mouse.move(...point(0.5, 0.5));
    await page.mouse.down();
    await page.mouse.move(...point(0.5, 0.6));
    await page.mouse.move(...point(0.5, 0.7));
    await page.mouse.up();
    await expect.poll(() => edits().at(-1)?.settle).toBe(true);
    const sent = edits();
    expect(sent.every((e) => e.label === "Curve")).toBe(true);
    expect(sent[0]!.merge).toBe(false);
    expect(sent.slice(1).every((e) => e.merge)).toBe(true);
    const last = sent.at(-1)!.settings.tone.curve as [number, number][];
    expect(last).toHaveLength(3);
    expect(last[0]).toEqual([0, 0]);
    expect(last[2]).toEqual([1, 1]);
    expect(last[1]![0]).toBeCloseTo(0.5, 2);
    expect(last[1]![1]).toBeCloseTo(0.7, 2);
    expect(await curve.getAttribute("class")).toContain("changed");
  });
});
