// Patterns, shading and Fill with fill style in the built page against the fake engine on koala:
// what each sends as its one paint, lined up with the picture's own pixels and legal in its cells.

import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { pixelPoint, zoomTo } from "./canvas_pixels";
import { FakeEngine } from "./fake_engine";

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

async function opened(picture: Uint8Array): Promise<{ page: Page; paints: Paint[]; errors: string[]; stop: () => Promise<void> }> {
  const engine = new FakeEngine(dist);
  const paints: Paint[] = [];
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: stateReply() }));
  engine.on("render", () => ({ json: renderJson(W, H), bytes: planes(picture) }));
  engine.on("paint", (args, body) => {
    const pixels = new Map<number, number>();
    for (let k = 0; k < body.length / 5; k++) pixels.set(body.readUInt32LE(5 * k), body[5 * k + 4]!);
    paints.push({ args, pixels });
    return { json: { ...stateReply({ edits: pixels.size, can_undo: true }), step: paints.length } };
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
async function fillSelection(page: Page, kind: string): Promise<void> {
  await page.evaluate((kind) => {
    const g = globalThis as any;
    g.__kelvorinTools.setFill("fill", { kind });
    g.__kelvorinEdit.selectAll();
  }, kind);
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
});
