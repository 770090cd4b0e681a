// The Sprites tool, the bitmap alone (Q) and the resolved-clashes preview (P) in the built page
// against the fake engine, with canned sprites reports.

import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { FormatId, Settings } from "../../src/engine/settings";
import { initReply, renderJson, settings, stateReply } from "../fixtures/records";
import { formatRow } from "../fixtures/formats";
import { browserForFile } from "./browser";
import { pixelPoint, settle, steady, wrongPixels, zoomTo } from "./canvas_pixels";
import { FakeEngine, openPage } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const W = 160;
const H = 200;
const browser = browserForFile();

beforeAll(async () => {
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
});

const SPRITES = [
  { x: 20, y: 30, kind: "mc", own: 7, pin: null, slot: 0 },
  { x: 100, y: 60, kind: "hires", own: 2, pin: 0, pin_id: 1, slot: 1 },
];

interface Picture {
  /** Picture pixels across and lines down, wide pixels. */
  w: number;
  h: number;
  /** What the report holds beside the canned sprites (another sprite list, a hexadecimal bitmap). */
  report?: Record<string, unknown>;
  zones?: Settings["ks"]["zones"];
}

/**
 * A picture in colour 1 with a sprites report. Settings edits are undo steps: `undo` takes the
 * newest back. `report` may be swapped between renders.
 */
function spritesEngine(format: FormatId, picture: Partial<Picture> = {}) {
  const { w, h } = { w: W, h: H, ...picture };
  const engine = new FakeEngine(dist);
  let current = settings({ format, w, h });
  current.ks.pins = [{ x: 100, y: 60, kind: "auto", own: null, id: 1 }];
  current.ks.zones = picture.zones ?? [];
  const undone: (typeof current)[] = [];
  const n = w * h;
  const planes = new Uint8Array(3 * n);
  planes.fill(1, 0, 2 * n);
  planes.fill(255, 2 * n);
  const state = () => stateReply({ settings: current, edits: 1, history: [{ label: "Pencil", done: true }], can_undo: true });
  const init = initReply();
  init.formats = [...init.formats, formatRow(format)];
  engine.on("init", () => ({ json: init }));
  engine.on("state", () => ({ json: state() }));
  const report = {
    sprites: SPRITES, dropped: [], shared: [5, 6], raster_pct: 4, most: 2, timed: true, video: "pal", window: [0, h], columns: [0, 2 * w],
    ...picture.report,
  };
  const scene = { report, planes };
  engine.on("render", () => ({ json: renderJson(w, h, { px: [2, 1], report: scene.report as never }), bytes: scene.planes }));
  engine.on("set_settings", (args) => {
    undone.push(current);
    current = args.settings as typeof current;
    return { json: state() };
  });
  engine.on("undo", () => {
    current = undone.pop() ?? current;
    return { json: state() };
  });
  engine.on("bitmap_only", () => ({ json: { w, h }, bytes: new Uint8Array(n).fill(9) }));
  engine.on("resolve_preview", () => ({
    json: { cells: 12, left: 2, recolored: 30, placed: [{ x: 40, y: 40, kind: "mc", own: 3 }], sprites: SPRITES },
    bytes: new Uint8Array(n).fill(4),
  }));
  engine.on("resolve", () => ({ json: state() }));
  // A new sprite's box is centred on the point; a moved one goes where asked.
  engine.on("ks_check", (args) =>
    args.k === null
      ? { json: { ok: true, x: Math.max(0, 2 * Math.floor(((args.x as number) - 12) / 2)), y: (args.y as number) - 10 } }
      : { json: { ok: true, x: args.x, y: args.y } },
  );
  return { engine, settings: () => current, scene };
}

/**
 * Opens the page on the engine at zoom 2, with the Sprites tool in hand when `sprites` is set, runs
 * `test` and closes the page whatever it does.
 */
async function onPage<T>(engine: FakeEngine, test: (page: Page) => Promise<T>, sprites = false): Promise<T> {
  const page = await openPage(browser().context, await engine.start());
  try {
    await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
    await zoomTo(page, 2);
    if (sprites) {
      await page.keyboard.press("a");
      await steady(page);
    }
    return await test(page);
  } finally {
    await page.close();
    await engine.stop();
  }
}

const plane = (v: number) => new Array(W * H).fill(v);

describe("the bitmap alone", () => {
  it("Q on koalaspr sends bitmap_only once and shows its layer; Q again shows the sprites", async () => {
    const { engine } = spritesEngine("koalaspr");
    await onPage(engine, async (page) => {
      await page.keyboard.press("q");
      await expect.poll(() => engine.names("bitmap_only").length).toBe(1);
      await settle(page);
      await expect.poll(async () => (await wrongPixels(page, plane(9), 1)).wrong.length).toBe(0);
      await page.keyboard.press("q");
      await settle(page);
      expect((await wrongPixels(page, plane(1), 1)).wrong).toEqual([]);
      await page.keyboard.press("q");
      await settle(page);
      expect(engine.names("bitmap_only")).toHaveLength(1);
    });
  });

  it("Q on koalafli uses the report's hexadecimal bitmap without a command", async () => {
    const { engine } = spritesEngine("koalafli", { report: { bitmap: "c".repeat(W * H) } });
    await onPage(engine, async (page) => {
      await page.keyboard.press("q");
      await settle(page);
      await expect.poll(async () => (await wrongPixels(page, plane(12), 1)).wrong.length).toBe(0);
      expect(engine.names("bitmap_only")).toEqual([]);
    });
  });
});

describe("the resolved-clashes preview", () => {
  it("P asks resolve_preview once after the picture, shows its pixels and its sentence, and Apply sends resolve", async () => {
    const { engine } = spritesEngine("koalaspr");
    await onPage(engine, async (page) => {
      await page.keyboard.press("p");
      await expect.poll(() => engine.names("resolve_preview").length).toBe(1);
      await expect.poll(async () => (await page.locator(".views-hud .row").last().textContent()) ?? "").toContain("12 cells: 1 sprite, 30 px recolored (2 still clash)");
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: false }));
      await settle(page);
      // Away from the placed sprite's dashed box over hires 40, 40.
      expect((await wrongPixels(page, plane(4), 70)).wrong).toEqual([]);
      await page.locator(".views-hud .row button", { hasText: "Apply" }).click();
      await expect.poll(() => engine.names("resolve").length).toBe(1);
      expect(engine.received.find((r) => r.name === "resolve")!.args).toEqual({ sprites: true });
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinViews?.get().resolved ?? null)).not.toBe(true);
      expect(engine.names("resolve_preview")).toHaveLength(1);
    });
  });
  it("a burst of renders costs one resolve_preview, 120 ms after the last; painting before its reply shows over the reply's pixels", async () => {
    const { engine, scene } = spritesEngine("koalaspr");
    let answer!: () => void;
    const first = new Promise<void>((resolve) => (answer = resolve));
    const painted: number[] = [];
    // The first preview waits for the test; later ones never come back, so the first stays shown.
    engine.on("resolve_preview", () => ({
      json: { cells: 12, left: 0, recolored: 30, placed: [] },
      bytes: new Uint8Array(W * H).fill(4),
      until: engine.names("resolve_preview").length === 1 ? first : new Promise(() => undefined),
    }));
    engine.on("paint", (_, body) => {
      for (let i = 0; i + 5 <= body.length; i += 5) {
        painted.push(body.readUInt32LE(i));
        scene.planes[body.readUInt32LE(i)] = body[i + 4]!;
      }
      return { json: { ...stateReply({ settings: settings({ format: "koalaspr", w: W, h: H }), can_undo: true }), step: 2 } };
    });
    await onPage(engine, async (page) => {
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ cells: false, primary: 7 }));
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("pencil"));
      await page.keyboard.press("p");
      // Three new pictures, each asked as soon as the one before it shows.
      await page.evaluate(async () => {
        const store = (globalThis as any).__kelvorin;
        for (let i = 0; i < 3; i++) {
          const before = store.get().pic;
          await new Promise<void>((resolve) => {
            const stop = store.subscribe((s: any) => s.pic !== before && (stop(), resolve()));
            store.render();
          });
        }
      });
      await expect.poll(() => engine.names("resolve_preview").length).toBe(1);
      const lastRender = engine.received.filter((r) => r.name === "render").at(-1)!;
      expect(engine.received.find((r) => r.name === "resolve_preview")!.at - lastRender.at).toBeGreaterThanOrEqual(120);
      // A stroke of colour 7 along line 100 while the preview is worked out; it answers mid-stroke.
      const renders = engine.names("render").length;
      await page.mouse.move(...(await pixelPoint(page, 60, 100)));
      await page.mouse.down();
      await page.mouse.move(...(await pixelPoint(page, 70, 100)), { steps: 5 });
      answer();
      await expect.poll(async () => (await page.locator(".views-hud .row").last().textContent()) ?? "").toContain("12 cells: 30 px recolored");
      await page.mouse.up();
      await page.mouse.move(0, 0);
      await expect.poll(() => engine.names("paint").length).toBe(1);
      const sent = engine.names();
      expect(sent.slice(0, sent.indexOf("paint")).filter((n) => n === "resolve_preview")).toHaveLength(1);
      expect(painted.filter((i) => i >= 100 * W + 60 && i <= 100 * W + 70)).toHaveLength(11);
      const want = plane(4);
      for (const i of painted) want[i] = 7;
      await expect.poll(async () => (await wrongPixels(page, want)).wrong).toEqual([]);
      // The paint's own render changes nothing of it.
      await expect.poll(() => engine.names("render").length).toBeGreaterThan(renders);
      await settle(page);
      expect((await wrongPixels(page, want)).wrong).toEqual([]);
    });
  });
});

describe("the Sprites tool", () => {
  it("a zone's W typed past the picture's right edge stores what is left of it; after Undo changes the zones none is chosen", async () => {
    const zones = [{ x: 100, y: 20, w: 30, h: 30 }, { x: 200, y: 120, w: 40, h: 40 }];
    const { engine, settings } = spritesEngine("koalaspr", { zones });
    await onPage(engine, async (page) => {
      await page.keyboard.press("a");
      await page.locator(".seg button", { hasText: "Zones" }).click();
      await steady(page);
      await page.mouse.click(...(await pixelPoint(page, 55, 30)));
      const info = page.locator(".zone-info");
      await expect.poll(() => info.textContent()).toBe("Zone 1 of 2");
      const width = page.locator("label.zone-field", { hasText: "W" }).locator("input");
      // 320 − 100 = 220 is left right of the zone's x.
      for (const [typed, stored] of [["221", 220], ["219", 219], ["220", 220]] as const) {
        await width.fill(typed);
        await width.press("Enter");
        await expect.poll(() => settings().ks.zones![0]).toEqual({ x: 100, y: 20, w: stored, h: 30 });
        await expect.poll(() => width.inputValue()).toBe(String(stored));
      }
      expect(engine.names("set_settings")).toHaveLength(3);
      await expect.poll(() => info.textContent()).toBe("Zone 1 of 2");
      await width.evaluate((input) => (input as HTMLInputElement).blur());
      await page.keyboard.press("Control+z");
      await expect.poll(() => engine.names("undo").length).toBe(1);
      // Zone 1 is still there, but the list changed under the choice.
      await expect.poll(() => info.textContent()).toBe("2 zones");
      expect(settings().ks.zones![0]!.w).toBe(219);
      expect(await width.isDisabled()).toBe(true);
    });
  });

  it("Shift+click sends ks_check for a new sprite and pins it where the reply says, one step", async () => {
    const { engine, settings } = spritesEngine("koalaspr");
    await onPage(engine, async (page) => {
      await page.keyboard.press("a");
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorinTools.get().tool)).toBe("sprites");
      await expect.poll(() => page.locator(".ks-stats").textContent()).toBe("2/64 sprites · sprite code 4% · max 2 on a line");
      await steady(page);
      const [x, y] = await pixelPoint(page, 60, 120);
      await page.keyboard.down("Shift");
      await page.mouse.click(x, y);
      await page.keyboard.up("Shift");
      await expect.poll(() => engine.names("set_settings").length).toBe(1);
      expect(engine.received.find((r) => r.name === "ks_check")!.args).toEqual({ k: null, x: 121, y: 120 });
      expect(settings().ks.pins.at(-1)).toEqual({ x: 108, y: 110, kind: "auto", own: null, id: 2 });
      expect((engine.received.find((r) => r.name === "set_settings")!.args as { label: string }).label).toBe("Add sprite");
    });
  });

  it("a drag whose sprite a burst of renders moved ends without a word: no check, no step", async () => {
    const { engine, scene } = spritesEngine("koalaspr");
    await onPage(engine, async (page) => {
      await page.mouse.move(...(await pixelPoint(page, 12, 35)));
      await page.mouse.down();
      await page.mouse.move(...(await pixelPoint(page, 20, 45)), { steps: 2 });
      // Converted again meanwhile: the converter put the sprite 4 pixels further right.
      scene.report = { ...scene.report, sprites: [{ ...SPRITES[0]!, x: 24 }, SPRITES[1]!] };
      const renders = engine.names("render").length;
      for (let i = 0; i < 3; i++) await page.evaluate(() => (globalThis as any).__kelvorin.render());
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().pic.report.sprites[0].x)).toBe(24);
      expect(engine.names("render").length).toBeGreaterThan(renders);
      await page.mouse.move(...(await pixelPoint(page, 30, 60)), { steps: 2 });
      await page.mouse.up();
      await settle(page);
      expect(engine.names("ks_check")).toEqual([]);
      expect(engine.names("set_settings")).toEqual([]);
      expect(await page.locator(".toast").count()).toBe(0);
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().message)).toBeNull();
    }, true);
  });

  it("dragging an auto-placed sprite pins it with its kind and colour as Move sprite", async () => {
    const { engine, settings } = spritesEngine("koalaspr");
    await onPage(engine, async (page) => {
      await page.mouse.move(...(await pixelPoint(page, 12, 35)));
      await page.mouse.down();
      await page.mouse.move(...(await pixelPoint(page, 30, 60)), { steps: 4 });
      await page.mouse.up();
      await expect.poll(() => engine.names("set_settings").length).toBe(1);
      expect(engine.received.find((r) => r.name === "ks_check")!.args).toEqual({ k: 0, x: 56, y: 55 });
      expect(settings().ks.pins.at(-1)).toEqual({ x: 56, y: 55, kind: "mc", own: 7, id: 2 });
      expect((engine.received.find((r) => r.name === "set_settings")!.args as { label: string }).label).toBe("Move sprite");
    }, true);
  });
});

describe("the pointer readout over sprites", () => {
  it("names the sprite under the pointer as the Paint palette does: three swatches for a multicolour one, one for a hires one, none off them", async () => {
    const { engine } = spritesEngine("koalaspr");
    await onPage(engine, async (page) => {
      await steady(page);
      /** The readout's sprite part and the Paint palette's, each as its text and its swatches' colours. */
      const over = async (x: number, y: number) => {
        await page.mouse.move(...(await pixelPoint(page, x, y)));
        await settle(page);
        return page.evaluate(() => {
          const read = (selector: string, swatch: string) => {
            const part = document.querySelector(selector);
            if (!part) return null;
            return { text: part.firstChild?.textContent, title: (part as HTMLElement).title, colors: [...part.querySelectorAll(swatch)].map((s) => (s as HTMLElement).style.background) };
          };
          return { readout: read(".readout .now .sprite-at", ".sw"), palette: read(".place-line .place-sprite", ".sprite-swatch") };
        });
      };
      const rgb = (c: number) => page.evaluate((c) => `rgb(${(globalThis as any).__kelvorin.get().pic.palette[c].join(", ")})`, c);
      // Inside the multicolour sprite at hires 20, 30: sprite colour 1, its own, sprite colour 2.
      const mc = await over(15, 40);
      expect(mc.readout).toMatchObject({ text: " · sprite ", colors: [await rgb(5), await rgb(7), await rgb(6)] });
      expect(mc.readout!.title).toContain("Sprite color 1 ($D025) 5");
      expect(mc.palette!.colors).toEqual(mc.readout!.colors);
      // Inside the hires sprite at hires 100, 60.
      const hires = await over(56, 70);
      expect(hires.readout!.colors).toEqual([await rgb(2)]);
      expect(hires.palette!.colors).toEqual(hires.readout!.colors);
      expect((await over(70, 150)).readout).toBeNull();
    });
  });
});

/** Sprites stacked on one another, `n` at line y, each at its own x. */
const stack = (n: number, y: number) => Array.from({ length: n }, (_, i) => ({ x: 30 * i, y, kind: "hires", own: 1, pin: null, slot: i }));

/**
 * The line budget bar of each picture line, read from the canvas right of the picture: "red 26"
 * for 26 device pixels of the full bar's red, "gray" for a line with no room, "" for no bar.
 */
function budgetBars(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const g = globalThis as any;
    const pic = g.__kelvorin.get().pic;
    const d = g.__kelvorinCanvas.geometry().device;
    const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
    const x0 = Math.ceil(d.ox + pic.w * d.dx);
    const w = canvas.width - x0;
    const data = canvas.getContext("2d")!.getImageData(x0, 0, w, canvas.height).data;
    const row = (y: number) => {
      const at = Math.floor(d.oy + (y + 0.5) * d.dy);
      return Array.from({ length: w }, (_, x) => [...data.subarray(4 * (at * w + x), 4 * (at * w + x) + 4)]);
    };
    // No sprite on the first line: the column's own background.
    const empty = row(0);
    const colours: [string, number[]][] = [["red", [255, 80, 80, 255]], ["amber", [255, 179, 64, 255]], ["green", [70, 201, 139, 255]]];
    return Array.from({ length: pic.h }, (_, y) => {
      const px = row(y);
      for (const [name, c] of colours) {
        const n = px.filter((p) => p.join() === c.join()).length;
        if (n > 0) return `${name} ${n}`;
      }
      return px.some((p, x) => p[0] === p[1] && p[1] === p[2] && p[3]! > empty[x]![3]! + 40) ? "gray" : "";
    });
  });
}

/** Lines from..to (both included) read `bar` in `lines`. */
function expectBars(lines: string[], from: number, to: number, bar: string | ((y: number) => string)): void {
  for (let y = from; y <= to; y++) lines[y] = typeof bar === "string" ? bar : bar(y);
}

describe("the sprite line budget", () => {
  async function bars(format: FormatId, picture: Partial<Picture>): Promise<string[]> {
    return onPage(spritesEngine(format, picture).engine, budgetBars, true);
  }

  it("on koalabdr gives every line 8: 8 sprites fill a line red, 7 amber, 1 a green eighth; a zone the picture's width grays its lines", async () => {
    const sprites = [...stack(8, 30), ...stack(7, 100), ...stack(1, 150)];
    const zones = [{ x: 0, y: 200, w: 320, h: 10 }, { x: 2, y: 230, w: 318, h: 10 }];
    const want = new Array(264).fill("");
    expectBars(want, 30, 50, "red 26");
    expectBars(want, 100, 120, "amber 22");
    expectBars(want, 150, 170, "green 3");
    expectBars(want, 200, 209, "gray");
    expect(await bars("koalabdr", { w: 160, h: 264, report: { sprites }, zones })).toEqual(want);
  });

  it("on koalafull gives its 25 badlines 2: two sprites fill them red and a quarter of each line between", async () => {
    const sprites = Array.from({ length: 10 }, (_, k) => stack(2, 35 + 21 * k)).flat();
    const want = new Array(264).fill("");
    expectBars(want, 35, 244, (y) => (y <= 35 + 8 * 24 && (y - 35) % 8 === 0 ? "red 26" : "green 6"));
    expect(await bars("koalafull", { w: 192, h: 264, report: { sprites, window: [35, 235], columns: [32, 352] } })).toEqual(want);
  });
});

describe("the FLI band tool", () => {
  it("on koalafli a click chooses a band, whose own colour from the bar goes to fli_colors; Escape clears it, Fit asks fli_fit", async () => {
    const report = { kind: "mc", bands: [[0, 0], [3, 0], [3, 42]], owns: [3, 4, 8], shared: [5, 6], bg: 0, bgs: [] };
    const { engine, settings: now } = spritesEngine("koalafli", { report });
    engine.on("fli_colors", () => ({ json: stateReply({ settings: now() }) }));
    engine.on("fli_fit", () => ({ json: stateReply({ settings: now() }) }));
    await onPage(
      engine,
      async (page) => {
        await expect.poll(() => page.locator(".fli-band").textContent()).toBe("No band chosen");
        // Sprite 3 covers hires x 120-167: koala x 60-83.
        await page.mouse.click(...(await pixelPoint(page, 70, 10)));
        await expect.poll(() => page.locator(".fli-band").textContent()).toBe("sprite 3 · lines 0–41");
        await page.locator(".fli-pick .swatch-pick").click();
        const swatches = page.locator(".swatches16 button");
        expect(await swatches.evaluateAll((b) => b.map((x) => (x as HTMLButtonElement).disabled))).toEqual(
          Array.from({ length: 16 }, (_, c) => c === 5 || c === 6),
        );
        await swatches.nth(9).click();
        await expect.poll(() => engine.names("fli_colors").length).toBe(1);
        expect(engine.received.find((r) => r.name === "fli_colors")!.args).toEqual({
          owns: [[1, 9]], follow: true, label: "Band color: sprite 3, lines 0–41", size: [W, H],
        });
        await page.locator("canvas.picture").hover();
        await page.keyboard.press("Escape");
        await expect.poll(() => page.locator(".fli-band").textContent()).toBe("No band chosen");
        await page.getByRole("button", { name: "Fit", exact: true }).click();
        await expect.poll(() => engine.names("fli_fit").length).toBe(1);
      },
      true,
    );
  });
});
