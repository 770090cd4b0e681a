// Patterns, shading, generated fills and Fill with fill style in the built page against the fake
// engine on koala (and on Hires 240): what each sends as its one paint, lined up with the
// picture's own pixels and legal in its cells.

import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { generatedColor } from "../../src/patterns/generated/sampling";
import { generatedPatternOf } from "../../src/patterns/generated/catalogue";
import { defaultScale } from "../../src/patterns/generated/scale_choice";
import { patternColumn, type PatternGrid } from "../../src/patterns/pattern_grid";
import type { FillStyle } from "../../src/paint/fills/fill_style";
import { formatRow } from "../fixtures/formats";
import { initReply, renderJson, settings, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { pixelPoint, zoomTo } from "./canvas_pixels";
import { FakeEngine } from "./fake_engine";
import { encodePng } from "./photo_png";
import { pngHeader } from "../unit/paint/pictures";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const W = 40;
const H = 24;

interface Paint {
  args: Record<string, unknown>;
  /** Pixel index → colour asked for. */
  pixels: Map<number, number>;
}

/** A legal koala picture: the background 0 and, in each 4 × 8 cell, the column's own colours. */
function shown(columns: readonly number[]): Uint8Array {
  return Uint8Array.from({ length: W * H }, (_, i) => columns[(i % W) % columns.length]!);
}

function planes(picture: Uint8Array): Uint8Array {
  const out = new Uint8Array(3 * W * H).fill(255);
  out.set(picture, 0);
  out.set(picture, W * H);
  return out;
}

const browser = browserForFile();

beforeAll(async () => {
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
});

/** A Hires 240 row for the catalogue: pixels tied four to three, no cell limits. */
const HIRES240 = formatRow("hires240", { name: "Hires 240", summary: "Hires 240", w: 320, h: 200, cells: { kind: "special" } });

async function opened(
  picture: Uint8Array,
  format: "koala" | "hires240" = "koala",
): Promise<{ page: Page; engine: FakeEngine; paints: Paint[]; errors: string[]; stop: () => Promise<void> }> {
  const engine = new FakeEngine(dist);
  const paints: Paint[] = [];
  const init = initReply();
  engine.on("init", () => ({ json: { ...init, formats: [...init.formats, HIRES240] } }));
  engine.on("state", () => ({ json: stateReply({ settings: settings({ format }) }) }));
  engine.on("render", () => ({ json: renderJson(W, H, format === "koala" ? {} : { px: [1, 1] }), bytes: planes(picture) }));
  engine.on("paint", (args, body) => {
    const pixels = new Map<number, number>();
    for (let k = 0; k < body.length / 5; k++) pixels.set(body.readUInt32LE(5 * k), body[5 * k + 4]!);
    paints.push({ args, pixels });
    return { json: { ...stateReply({ settings: settings({ format }), edits: pixels.size, can_undo: true }), step: paints.length } };
  });
  const port = await engine.start();
  const page = await browser().context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
  await page.evaluate(() => (globalThis as any).__kelvorin.set({ welcomed: true, primary: 1, secondary: 2 }));
  return {
    page,
    engine,
    paints,
    errors,
    stop: async () => {
      await page.close();
      await engine.stop();
    },
  };
}

async function drag(page: Page, from: [number, number], to: [number, number]): Promise<void> {
  await page.mouse.move(...(await pixelPoint(page, ...from)));
  await page.mouse.down();
  await page.mouse.move(...(await pixelPoint(page, ...to)), { steps: 6 });
  await page.mouse.up();
  await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
}

/** Everything selected, then Edit ▸ Fill ▸ Fill with fill style by its key, the Fill tool's style of that kind. */
async function fillSelection(page: Page, kind: string, style: Partial<FillStyle> = {}): Promise<void> {
  await page.evaluate(([kind, style]) => {
    const g = globalThis as any;
    g.__kelvorinTools.setFill("fill", { ...style, kind });
    g.__kelvorinEdit.selectAll();
  }, [kind, style] as const);
  await page.locator("canvas.picture").hover();
  await page.keyboard.press("Alt+Backspace");
}

/** The checkerboard's colour at picture pixel i: the primary where column + row is even. */
const checker = (i: number) => ((i % W) + Math.floor(i / W)) % 2 === 0 ? 1 : 2;

/** Every 4 × 8 cell of the picture with the paint laid on holds at most three colours besides the background 0. */
function overfullCells(picture: Uint8Array, pixels: Map<number, number>): string[] {
  const bad: string[] = [];
  for (let cy = 0; cy < H / 8; cy++) {
    for (let cx = 0; cx < W / 4; cx++) {
      const colors = new Set<number>();
      for (let y = cy * 8; y < cy * 8 + 8; y++) {
        for (let x = cx * 4; x < cx * 4 + 4; x++) colors.add(pixels.get(y * W + x) ?? picture[y * W + x]!);
      }
      colors.delete(0);
      if (colors.size > 3) bad.push(`cell ${cx},${cy}: ${[...colors].join(" ")}`);
    }
  }
  return bad;
}

describe("fills against the fake engine on koala", () => {
  it("the Pencil's Pattern paints one checkerboard across two strokes started on opposite squares", async () => {
    const { page, paints, errors, stop } = await opened(shown([0, 1, 2, 3]));
    try {
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ brush: 3 }));
      await page.locator(".tool-opts .opt-keep", { hasText: "Paints" }).locator("button.pop-btn").first().click();
      await page.locator(".ramp-list .rs-opt", { hasText: /^Pattern$/ }).click();
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().pencilPattern)).toBe(true);
      await zoomTo(page, 8);
      await drag(page, [2, 4], [14, 4]);
      await drag(page, [7, 5], [21, 7]);
      await expect.poll(() => paints.length).toBe(2);
      for (const [n, { args, pixels }] of paints.entries()) {
        expect(args.label, `stroke ${n}`).toBe("Pencil");
        expect(pixels.size, `stroke ${n}`).toBeGreaterThan(10);
        // Colours 1 and 2 are in every cell already: nothing else changes.
        for (const [i, v] of pixels) expect(v, `stroke ${n} at ${i % W},${Math.floor(i / W)}`).toBe(checker(i));
        expect(new Set(pixels.values())).toEqual(new Set([1, 2]));
      }
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  it("the Pencil's Shade offers its ramp as a list with colour strips; choosing Night keeps it", async () => {
    const { page, errors, stop } = await opened(shown([0, 1, 2, 3]));
    try {
      await page.locator(".tool-opts .seg button", { hasText: /^Shade$/ }).click();
      const ramp = page.locator(".tool-opts .pop-btn.ramp-select", { hasText: "Auto: its own family" });
      await ramp.click();
      const night = page.getByRole("option", { name: "Night" });
      expect(await night.locator(".ramp-strip > span").count()).toBe(5);
      await night.click();
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().shadeRamp)).toBe("Night");
      await expect.poll(() => page.locator(".tool-opts .pop-btn.ramp-select", { hasText: "Night" }).count()).toBe(1);
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  it("Fill with fill style (Alt+Backspace) paints the Fill tool's pattern into the selection on the same grid", async () => {
    const { page, paints, errors, stop } = await opened(shown([0, 1, 2, 3]));
    try {
      await fillSelection(page, "pattern");
      await expect.poll(() => paints.length).toBe(1);
      const [{ args, pixels }] = paints as [Paint];
      expect(args).toEqual({ label: "Fill selection (the Fill tool's style)", size: [W, H], refined: false });
      expect(pixels.size).toBe(W * H);
      for (const [i, v] of pixels) expect(v, `at ${i % W},${Math.floor(i / W)}`).toBe(checker(i));
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  it("with a shade style it is Shade selection: one paint, every cell legal by an independent count", async () => {
    // Three colours and the background a cell: shaded freely, each cell would hold four besides 0.
    const picture = shown([6, 14, 11, 0, 9, 8, 12, 0]);
    const { page, paints, errors, stop } = await opened(picture);
    try {
      await fillSelection(page, "shade");
      await expect.poll(() => paints.length).toBe(1);
      const [{ args, pixels }] = paints as [Paint];
      expect(args).toEqual({ label: "Shade selection", size: [W, H], refined: false });
      expect(pixels.size).toBeGreaterThan(0);
      expect(overfullCells(picture, pixels)).toEqual([]);
      // Something changed colour: the paint isn't the picture sent back.
      expect([...pixels].some(([i, v]) => picture[i] !== v)).toBe(true);
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  describe("generated fills", () => {
    /** The page's grid and the tool's fill style, for the colours worked out here by the same rules. */
    async function pageFill(page: Page, owner: string): Promise<{ grid: PatternGrid; style: FillStyle }> {
      return page.evaluate((owner) => {
        const g = globalThis as any;
        return { grid: g.__kelvorinParts.toolContext.grid.get(), style: g.__kelvorinTools.get().fills[owner] };
      }, owner);
    }

    const GEN = { id: "maze", seed: 1982, align: true, ramp: false, keep: true, clear: false, invert: false, sets: {} };

    it("through the ramp, kept to the cells: one Fill selection paint, every koala cell legal by an independent count", async () => {
      const picture = shown([0, 1, 2, 3]);
      const { page, paints, errors, stop } = await opened(picture);
      try {
        const ramp = [0, 11, 12, 15, 1];
        await fillSelection(page, "generated", { ramp, dither: "bayer4", gen: { ...GEN, id: "plasma", ramp: true } });
        await expect.poll(() => paints.length).toBe(1);
        const [{ args, pixels }] = paints as [Paint];
        expect(args).toEqual({ label: "Fill selection (the Fill tool's style)", size: [W, H], refined: false });
        expect(overfullCells(picture, pixels)).toEqual([]);
        const { grid, style } = await pageFill(page, "fill");
        expect(grid.plan).toEqual({ cell: [4, 8], limit: 3, free: 1, charset: false });
        // Kept to the cells, the fill needs no recolouring: every pixel is the pattern's own.
        for (let i = 0; i < W * H; i++) {
          const [x, y] = [i % W, Math.floor(i / W)];
          expect(pixels.get(i) ?? picture[i], `at ${x},${y}`).toBe(generatedColor(style, grid, x, y, 1, 2, ramp));
        }
        expect(new Set(pixels.values()).size).toBeGreaterThan(2);
        expect(errors).toEqual([]);
      } finally {
        await stop();
      }
    });

    it("on Hires 240 the sampling follows the 4-to-3 columns: every fourth pixel repeats the third", async () => {
      const { page, paints, errors, stop } = await opened(new Uint8Array(W * H), "hires240");
      try {
        await fillSelection(page, "generated", { gen: { ...GEN, id: "tenprint" } });
        await expect.poll(() => paints.length).toBe(1);
        const [{ pixels }] = paints as [Paint];
        const { grid, style } = await pageFill(page, "fill");
        expect(grid).toMatchObject({ tie: true, pw: 30 });
        const at = (x: number, y: number) => pixels.get(y * W + x) ?? 0;
        for (let y = 0; y < H; y++) {
          for (let x = 0; x < W; x++) {
            expect(at(x, y), `at ${x},${y}`).toBe(generatedColor(style, grid, patternColumn(grid, x), y, 1, 2));
            if (x % 4 === 3) expect(at(x, y)).toBe(at(x - 1, y));
          }
        }
        expect(new Set(pixels.values())).toEqual(new Set([1, 2]));
        expect(errors).toEqual([]);
      } finally {
        await stop();
      }
    });

    it("the Pencil's Generated choice is enabled and paints the pattern", async () => {
      const { page, paints, errors, stop } = await opened(shown([0, 1, 2, 3]));
      try {
        await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ brush: 4 }));
        await page.locator(".tool-opts .opt-keep", { hasText: "Paints" }).locator("button.pop-btn").first().click();
        const generated = page.locator(".ramp-list .rs-opt", { hasText: "Generated (maze, bricks…)" });
        expect(await generated.getAttribute("aria-disabled")).toBeNull();
        await generated.click();
        expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.pencil.kind)).toBe("generated");
        await page.evaluate((gen) => (globalThis as any).__kelvorinTools.setFill("pencil", { gen }), { ...GEN, id: "bricks" });
        await zoomTo(page, 8);
        await drag(page, [4, 4], [20, 12]);
        await expect.poll(() => paints.length).toBe(1);
        const [{ args, pixels }] = paints as [Paint];
        expect(args.label).toBe("Pencil");
        expect(pixels.size).toBeGreaterThan(40);
        const { grid, style } = await pageFill(page, "pencil");
        for (const [i, v] of pixels) expect(v, `at ${i % W},${Math.floor(i / W)}`).toBe(generatedColor(style, grid, i % W, Math.floor(i / W), 1, 2));
        expect(new Set(pixels.values())).toEqual(new Set([1, 2]));
        expect(errors).toEqual([]);
      } finally {
        await stop();
      }
    });
  });
});

describe("the fill-style editors and My patterns against the fake engine on koala", () => {
  /** Selects picture pixels x0..x1 × y0..y1 and presses Ctrl+Shift+B over the canvas. */
  async function pickUp(page: Page, [x0, y0]: [number, number], [x1, y1]: [number, number]): Promise<void> {
    await page.evaluate(([x0, y0, x1, y1, w, h]) => {
      const mask = new Uint8Array(w * h);
      for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) mask[y * w + x] = 1;
      (globalThis as any).__kelvorinTools.setSel({ mask });
    }, [x0, y0, x1, y1, W, H] as const);
    await page.locator("canvas.picture").hover();
    await page.keyboard.press("Control+Shift+B");
  }

  const stored = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("kelvorin.mypatterns") ?? "[]"));

  it("a picked-up tile is kept once, renamed in place, and the Fill tool paints it lined up with where it lay", async () => {
    // Columns of 0, 1, 2, 3 with a row of 3s: a tile of four colours, 4 × 2.
    const picture = shown([0, 1, 2, 3]);
    for (let x = 0; x < W; x++) picture[W + x] = 3;
    const { page, paints, errors, stop } = await opened(picture);
    try {
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("fill"));
      await pickUp(page, [4, 0], [7, 1]);
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text)).toBe(
        "Fill pattern (the Fill tool): 4 × 2, 4 colors of its own, kept as “Pattern 1”.",
      );
      await pickUp(page, [4, 0], [7, 1]);
      expect((await stored(page)).map((e: any) => [e.tile.name, e.tile.pix])).toEqual([["Pattern 1", "01233333"]]);

      await page.locator(".tool-opts button.fill-btn").click();
      const editor = page.locator(".popover");
      await expect.poll(() => editor.locator("h3").textContent()).toBe("Pattern in its own colors: Pattern 1 (4 × 2, 4 colors)");
      await editor.getByTitle("Rename it").click();
      await editor.getByLabel("The pattern's name").fill("Rows");
      await editor.getByLabel("The pattern's name").press("Enter");
      expect((await stored(page))[0].tile.name).toBe("Rows");
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.fill.tile.name)).toBe("Rows");
      await page.keyboard.press("Escape");

      await fillSelection(page, "tile");
      await expect.poll(() => paints.length).toBe(1);
      const [{ pixels }] = paints as [Paint];
      // Row 0 of the tile repeats the picture's own columns; row 1 is all 3.
      for (const [i, v] of pixels) expect(v, `at ${i % W},${Math.floor(i / W)}`).toBe(Math.floor(i / W) % 2 === 0 ? i % 4 : 3);
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  it("the dither mix editor keeps the level on its method's levels, and choosing a generator changes the next fill", async () => {
    const { page, paints, errors, stop } = await opened(shown([0, 1, 2, 3]));
    try {
      await page.evaluate(() => {
        const tools = (globalThis as any).__kelvorinTools;
        tools.setTool("fill");
        tools.setFill("fill", { kind: "dither", dither: "bayer2", level: 0.5 });
      });
      await page.locator(".tool-opts button.fill-btn").click();
      const editor = page.locator(".popover");
      await editor.getByLabel("Level").fill("40");
      // Bayer 2 × 2 has four levels: 40 % lands on 2/4.
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.fill.level)).toBe(0.5);
      expect(await editor.locator("h3").textContent()).toBe("Dither mix: 2/4 (50%)");
      expect(await editor.locator(".mix-level").count()).toBe(5);
      await page.keyboard.press("Escape");

      await fillSelection(page, "generated", { gen: { id: "maze", seed: 7, align: true, ramp: false, keep: true, clear: false, invert: false, sets: {} } });
      await expect.poll(() => paints.length).toBe(1);
      await page.locator(".tool-opts button.fill-btn").click();
      await page.locator(".popover .generator", { hasText: /^Bricks$/ }).click();
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.fill.gen.id)).toBe("bricks");
      await expect.poll(() => page.locator(".popover h3").textContent()).toBe("Generated: Bricks");
      await page.keyboard.press("Escape");
      await page.evaluate(() => (globalThis as any).__kelvorinEdit.selectAll());
      await page.locator("canvas.picture").hover();
      await page.keyboard.press("Alt+Backspace");
      await expect.poll(() => paints.length).toBe(2);
      expect([...paints[1]!.pixels]).not.toEqual([...paints[0]!.pixels]);
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  it("the Gradient tool's strip opens the gradient editor, whose edits reach its style", async () => {
    const { page, errors, stop } = await opened(shown([0, 1, 2, 3]));
    try {
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("gradient"));
      await page.locator(".tool-opts button.fill-strip-btn").click();
      const editor = page.locator(".popover");
      await expect.poll(() => editor.locator("h3").first().textContent()).toBe("Gradient");
      await editor.getByTitle("180°").click();
      await editor.locator(".seg button", { hasText: "There and back" }).click();
      const style = await page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.gradient);
      expect([style.angle, style.repeat]).toEqual([180, "mirror"]);
      expect(await editor.locator(".hint").last().textContent()).toBe(
        "Drag where the gradient goes, then drag its ends to adjust; Enter applies it. A click uses the angle.",
      );
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });
});

describe("the generated fill editor against the fake engine on koala", () => {
  it("three rings of scales raise its scale, through the ramp a default scale follows the mode and the cells are kept", async () => {
    const { page, errors, stop } = await opened(shown([0, 1, 2, 3]));
    try {
      await page.evaluate(() => {
        const tools = (globalThis as any).__kelvorinTools;
        tools.setTool("fill");
        tools.setFill("fill", { kind: "generated", ramp: [0, 11, 12, 15, 1], gen: { id: "scales", seed: 7, align: false, ramp: false, keep: true, clear: false, invert: false, sets: { scales: { a: 2, scale: 4 } } } });
      });
      await page.locator(".tool-opts button.fill-btn").click();
      const editor = page.locator(".popover");
      await expect.poll(() => editor.locator("h3").first().textContent()).toBe("Generated: Fish scales");
      const gen = () => page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.fill.gen);
      await editor.locator(".row-line", { hasText: "Rings" }).getByLabel("More").click();
      // Koala's pixels are twice as wide as tall: at least 8 of them.
      expect((await gen()).sets.scales).toEqual({ a: 3, scale: 8 });
      await page.evaluate(() => {
        const tools = (globalThis as any).__kelvorinTools;
        const g = tools.get().fills.fill.gen;
        tools.setFill("fill", { gen: { ...g, sets: { scales: { a: 1 } } } });
      });
      await editor.locator("label.check", { hasText: "Through the ramp" }).locator("input").check();
      const shown2 = await gen();
      expect(shown2.ramp).toBe(true);
      expect(shown2.sets.scales.scale).toBe(defaultScale(generatedPatternOf("scales"), 2, true));
      await expect.poll(() => editor.locator("label.check", { hasText: "Keep to the cell" }).getAttribute("title")).toContain("Each 4 × 8 color cell keeps to the ramp colors it may have (3");
      expect(await editor.locator(".hint").last().textContent()).toContain("Its values take the ramp's colors, dithered: in each color cell the 3 it may have that show them best.");
      await editor.locator("button", { hasText: /^Reverse$/ }).click();
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.fill.ramp)).toEqual([1, 15, 12, 11, 0]);
      // A ramp loaded from "Ramps…" becomes the style's own.
      await editor.getByRole("combobox").filter({ hasText: "Ramps…" }).click();
      await page.locator(".ramp-list .rs-opt").first().click();
      const loaded = await page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.fill);
      expect(loaded.ramp).not.toEqual([1, 15, 12, 11, 0]);
      expect(loaded.rampColors).toBe(false);
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });
});

describe("the Image stamp against the fake engine on koala", () => {
  /** A logo of doubled columns on white: 8 × 4 of red (200, 0, 0) in a 12 × 8 white picture. */
  function logo(): Buffer {
    const w = 12, h = 8;
    const rgb = new Uint8Array(3 * w * h).fill(255);
    for (let y = 2; y < 6; y++) for (let x = 2; x < 10; x++) rgb.set([200, 0, 0], 3 * (y * w + x));
    return encodePng(w, h, rgb);
  }

  it("a click without a picture says so; a logo drawn with doubled pixels gets half its width 1:1 and stamps as one Image stamp", async () => {
    const { page, paints, errors, stop } = await opened(shown([0, 1, 2, 3]));
    try {
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("image"));
      await zoomTo(page, 8);
      await page.mouse.click(...(await pixelPoint(page, 10, 10)));
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text)).toBe(
        "Choose a picture to place first (Picture… in the options bar).",
      );
      await page.locator('.tool-opts input[type="file"]').setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: logo() });
      await expect.poll(() => page.locator(".tool-opts .image-name").textContent()).toBe("logo.png");
      const image = await page.evaluate(() => (globalThis as any).__kelvorinTools.get().image);
      // Cut out from its white edge and cropped to 8 × 4; its doubled columns make 4 koala pixels.
      expect([image.alpha, image.w, image.h, image.edges]).toEqual(["auto", 4, 4, "hard"]);
      await page.mouse.move(...(await pixelPoint(page, 10, 10)));
      await page.mouse.click(...(await pixelPoint(page, 10, 10)));
      await expect.poll(() => paints.length).toBe(1);
      expect(paints[0]!.args.label).toBe("Image stamp");
      // The 4 × 4 stamp centred on the click, all one colour (the cells may recolour a few pixels round it too).
      const box = [...paints[0]!.pixels].filter(([i]) => i % W >= 8 && i % W < 12 && Math.floor(i / W) >= 8 && Math.floor(i / W) < 12);
      expect(box).toHaveLength(16);
      expect(new Set(box.map(([, v]) => v)).size).toBe(1);
      expect(overfullCells(shown([0, 1, 2, 3]), paints[0]!.pixels)).toEqual([]);
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });

  it("a click waits for the engine's exact colours at most 800 ms; a 20000 × 20000 picture is refused before decoding", async () => {
    const { page, engine, paints, errors, stop } = await opened(shown([0, 1, 2, 3]));
    try {
      let delay = 300;
      engine.on("dither_piece", (args) => ({ json: { ms: 1 }, bytes: new Uint8Array((args.w as number) * (args.h as number)).fill(5), delay }));
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("image"));
      await zoomTo(page, 8);
      await page.locator('.tool-opts input[type="file"]').setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: logo() });
      await expect.poll(() => page.locator(".tool-opts .image-name").textContent()).toBe("logo.png");
      await page.locator('.tool-opts input[type="file"]').setInputFiles({ name: "huge.png", mimeType: "image/png", buffer: Buffer.from(pngHeader(20000, 20000)) });
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text)).toBe(
        "That picture couldn't be read: it is 20000 × 20000 pixels, too large to place.",
      );
      // The previous picture stays.
      expect(await page.locator(".tool-opts .image-name").textContent()).toBe("logo.png");
      await page.evaluate(() => {
        const t = (globalThis as any).__kelvorinTools;
        t.setOptions({ image: { ...t.get().image, dither: "floyd" } });
      });
      const inBox = (paint: Paint) => [...paint.pixels].filter(([i]) => i % W >= 8 && i % W < 12 && Math.floor(i / W) >= 8 && Math.floor(i / W) < 12);
      // An answer within the wait is the one stamped.
      await page.mouse.click(...(await pixelPoint(page, 10, 10)));
      await expect.poll(() => paints.length).toBe(1);
      expect(inBox(paints[0]!).map(([, v]) => v)).toEqual(new Array(16).fill(5));
      // One later than 800 ms: the local colours are stamped when the wait is over.
      delay = 3000;
      const clicked = Date.now();
      await page.mouse.click(...(await pixelPoint(page, 20, 10)));
      await expect.poll(() => paints.length, { timeout: 2500 }).toBe(2);
      const waited = Date.now() - clicked;
      expect(waited).toBeGreaterThanOrEqual(700);
      expect(waited).toBeLessThan(2500);
      const local = [...paints[1]!.pixels].filter(([i]) => i % W >= 18 && i % W < 22 && Math.floor(i / W) >= 8 && Math.floor(i / W) < 12);
      expect(local).toHaveLength(16);
      expect(local.some(([, v]) => v === 5)).toBe(false);
      expect(paints.map((p) => p.args.label)).toEqual(["Image stamp", "Image stamp"]);
      expect(errors).toEqual([]);
    } finally {
      await stop();
    }
  });
});
