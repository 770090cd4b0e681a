// A pencil stroke in the built page against the fake engine: kept within koala's cells, sent as one
// paint request, and taken back with Ctrl+Z.

import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import { initReply, renderJson, stateReply } from "../fixtures/records";
import { browserForFile } from "./browser";
import { gesture, pixelPoint, settle, toolByKey, zoomTo } from "./canvas_pixels";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
const W = 40;
const H = 24;

/** A legal koala picture: every 4 × 8 cell holds the background 0 and the colours 1, 2 and 3 in columns. */
function planes(): Uint8Array {
  const n = W * H;
  const out = new Uint8Array(3 * n);
  for (let i = 0; i < n; i++) {
    const c = [0, 1, 2, 3][(i % W) % 4]!;
    out[i] = c;
    out[n + i] = c;
    out[2 * n + i] = 255;
  }
  return out;
}

interface Paint {
  args: Record<string, unknown>;
  body: Buffer;
}

const browser = browserForFile();

beforeAll(async () => {
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
});

/** A fake engine that keeps every `paint` it hears and answers it, and `undo`, with a state. */
function paintingEngine(): { engine: FakeEngine; paints: Paint[] } {
  const engine = new FakeEngine(dist);
  const paints: Paint[] = [];
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: stateReply() }));
  engine.on("render", () => ({ json: renderJson(W, H), bytes: planes() }));
  engine.on("paint", (args, body) => {
    paints.push({ args, body });
    return { json: { ...stateReply({ edits: body.length / 5, can_undo: true }), step: 1 } };
  });
  engine.on("undo", () => ({ json: stateReply() }));
  return { engine, paints };
}

describe("painting against the fake engine", () => {
  it("a pencil stroke that would break a koala cell is kept legal under Recolor cells, sent as one paint; Ctrl+Z undoes", async () => {
    const { engine, paints } = paintingEngine();
    const port = await engine.start();
    const page = await browser().context.newPage();
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    try {
      await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
      // A picture without a source greets with the welcome card; painting starts past it.
      const justPaint = page.getByRole("button", { name: "Just paint" });
      if (await justPaint.isVisible()) await justPaint.click();

      // The Pencil is the tool at start; colour 4 is chosen with the primary chip.
      await expect.poll(() => page.locator("nav.toolbar .tool.on").getAttribute("aria-label")).toBe("Pencil");
      expect(await page.locator("nav.toolbar .tool").count()).toBe(19);
      expect(await page.locator('nav.toolbar .tool[data-tool="lines"]').getAttribute("aria-disabled")).not.toBe("true");
      await page.locator(".chip.primary").click();
      await page.locator(".chip-colors .swatch").nth(4).click();
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().primary)).toBe(4);
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().cellMode)).toBe("recolor");

      // Down column 5 of the second cell, lines 1 to 3: colour 4 is a fourth colour there.
      const start = await pixelPoint(page, 5, 1);
      const end = await pixelPoint(page, 5, 3);
      await page.mouse.move(...start);
      await page.mouse.down();
      await page.mouse.move(end[0], (start[1] + end[1]) / 2);
      await page.mouse.move(...end);
      await page.mouse.up();
      await expect.poll(() => paints.length).toBe(1);

      const [{ args, body }] = paints as [Paint];
      expect(args).toEqual({ label: "Pencil", size: [W, H], refined: false });
      const records = Array.from({ length: body.length / 5 }, (_, k) => [body.readUInt32LE(5 * k), body[5 * k + 4]!] as const);
      const painted = new Map(records);
      // The painted pixels ask for 4; the other five pixels of colour 1 in that cell took another colour.
      for (const y of [1, 2, 3]) expect(painted.get(y * W + 5)).toBe(4);
      expect(records).toHaveLength(8);
      for (const [i, v] of records) {
        expect(i % W).toBe(5);
        expect(Math.floor(i / W)).toBeLessThan(8);
        expect(v).not.toBe(1);
      }
      // Every cell of the picture as it now is holds at most three colours besides the background.
      const before = planes().subarray(0, W * H);
      for (let cy = 0; cy < H / 8; cy++) {
        for (let cx = 0; cx < W / 4; cx++) {
          const colors = new Set<number>();
          for (let y = cy * 8; y < cy * 8 + 8; y++) {
            for (let x = cx * 4; x < cx * 4 + 4; x++) colors.add(painted.get(y * W + x) ?? before[y * W + x]!);
          }
          colors.delete(0);
          expect(colors.size).toBeLessThanOrEqual(3);
        }
      }

      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
      await page.locator("canvas.picture").hover();
      await page.keyboard.press("Control+z");
      await expect.poll(() => engine.names("undo").length).toBe(1);
      expect(engine.names("paint")).toHaveLength(1);
      expect(errors).toEqual([]);
    } finally {
      await page.close();
      await engine.stop();
    }
  });

  it("the Eraser's brush outline follows the pointer through a drag and stays where the stroke ended", async () => {
    const { engine } = paintingEngine();
    const port = await engine.start();
    const page = await browser().context.newPage();
    try {
      await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
      await page.evaluate(() => {
        const g = globalThis as any;
        g.__kelvorin.set({ welcomed: true });
        g.__kelvorinTools.setTool("eraser");
        g.__kelvorinTools.setOptions({ brush: 3 });
      });
      await zoomTo(page, 8);
      // The outline is drawn light over the picture: no colour of the fake palette is that light.
      const outlineNear = (x: number, y: number) =>
        settle(page).then(() =>
          page.evaluate(([x, y]: [number, number]) => {
            const g = globalThis as any;
            const d = g.__kelvorinCanvas.geometry().device;
            const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
            const data = canvas.getContext("2d")!.getImageData(d.ox + (x - 2) * d.dx, d.oy + (y - 2) * d.dy, 5 * d.dx, 5 * d.dy).data;
            let light = 0;
            for (let k = 0; k < data.length; k += 4) if (data[k]! > 220 && data[k + 1]! > 220 && data[k + 2]! > 220) light++;
            return light;
          }, [x, y] as [number, number]),
        );
      const from = await pixelPoint(page, 8, 8);
      const to = await pixelPoint(page, 24, 12);
      await page.mouse.move(...from);
      expect(await outlineNear(8, 8)).toBeGreaterThan(0);
      await page.mouse.down();
      await page.mouse.move(...to, { steps: 8 });
      expect(await outlineNear(24, 12)).toBeGreaterThan(0);
      expect(await outlineNear(8, 8)).toBe(0);
      await page.mouse.up();
      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
      expect(await outlineNear(24, 12)).toBeGreaterThan(0);
      expect(await outlineNear(8, 8)).toBe(0);
    } finally {
      await page.close();
      await engine.stop();
    }
  });

  it("the colour pop-up holds its whole swatch grid, each number readable on its swatch", async () => {
    const { engine } = paintingEngine();
    const port = await engine.start();
    const page = await browser().context.newPage();
    try {
      await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
      await page.locator(".chip.primary").click();
      const pop = page.locator(".popover.chip-colors");
      const popBox = (await pop.boundingBox())!;
      expect(popBox.width).toBe(212);
      const inner = await pop.evaluate((n) => {
        const r = n.getBoundingClientRect();
        const style = getComputedStyle(n);
        return { left: r.left + parseFloat(style.borderLeftWidth), right: r.right - parseFloat(style.borderRightWidth) };
      });
      const swatches = await pop.locator(".swatch").evaluateAll((buttons) =>
        buttons.map((b) => {
          const r = b.getBoundingClientRect();
          const style = getComputedStyle(b);
          return { left: r.left, right: r.right, ink: style.color, paper: style.backgroundColor };
        }),
      );
      expect(swatches).toHaveLength(16);
      const rgb = (css: string) => css.match(/\d+(\.\d+)?/g)!.slice(0, 3).map(Number);
      const luminance = (css: string) => {
        const [r, g, b] = rgb(css).map((c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4));
        return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
      };
      for (const [i, s] of swatches.entries()) {
        expect(s.left, `swatch ${i}`).toBeGreaterThanOrEqual(inner.left);
        expect(s.right, `swatch ${i}`).toBeLessThanOrEqual(inner.right);
        const [a, b] = [luminance(s.ink), luminance(s.paper)].sort((p, q) => q - p);
        expect((a! + 0.05) / (b! + 0.05), `swatch ${i}: ${s.ink} on ${s.paper}`).toBeGreaterThanOrEqual(4.5);
      }
    } finally {
      await page.close();
      await engine.stop();
    }
  });

  it("Select ▸ All and Edit ▸ Fill with secondary, through the edit operations: one paint of every pixel", async () => {
    const { engine, paints } = paintingEngine();
    const port = await engine.start();
    const page = await browser().context.newPage();
    try {
      await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
      await page.evaluate(async () => {
        const g = globalThis as any;
        g.__kelvorin.set({ secondary: 4 });
        g.__kelvorinEdit.selectAll();
        await g.__kelvorinEdit.fillWithSecondary();
      });
      await expect.poll(() => paints.length).toBe(1);
      const [{ args, body }] = paints as [Paint];
      expect(args).toEqual({ label: "Fill with secondary", size: [W, H], refined: false });
      expect(body.length).toBe(5 * W * H);
      for (let k = 0; k < W * H; k++) expect(body[5 * k + 4]).toBe(4);
    } finally {
      await page.close();
      await engine.stop();
    }
  });

  it("the Line colors tool's drag down the picture is one merged settings edit, drawn in the strip beside the picture", async () => {
    const { engine } = paintingEngine();
    const edits: any[] = [];
    engine.on("set_settings", (args) => {
      edits.push(args);
      return { json: stateReply({ settings: args.settings as never }) };
    });
    const port = await engine.start();
    const page = await browser().context.newPage();
    try {
      await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
      await page.evaluate(() => (globalThis as any).__kelvorin.set({ welcomed: true, primary: 4 }));
      await toolByKey(page, "Shift+L");
      expect(await page.locator(".seg button").allInnerTexts()).toEqual(expect.arrayContaining(["Background", "Border", "Both"]));
      expect(await page.getByRole("button", { name: "Clear all" }).isDisabled()).toBe(true);
      await zoomTo(page, 8);
      await gesture(page, [[5, 3], [5, 6], [6, 8], [5, 6]]);
      await page.waitForFunction(() => !(globalThis as any).__kelvorin.get().busy);
      expect(edits.map((e) => e.label)).toEqual(Array(edits.length).fill("Line colors: background 4"));
      expect(edits[0].merge).toBe(false);
      expect(edits.slice(1).every((e) => e.merge)).toBe(true);
      expect(edits.at(-1).settle).toBe(true);
      const bg = edits.at(-1).settings.lines.bg as (number | null)[];
      expect(bg.flatMap((v, y) => (v === null ? [] : [[y, v]]))).toEqual([[3, 4], [4, 4], [5, 4], [6, 4]]);
      expect(await page.getByRole("button", { name: "Clear all" }).isDisabled()).toBe(false);
      // The background strip shows colour 4 on line 5 and nothing on line 8 (at this zoom the border
      // leaves no room beside the picture: the strips lie inside its left edge).
      await settle(page);
      const stripAt = (y: number) =>
        page.evaluate((y: number) => {
          const d = (globalThis as any).__kelvorinCanvas.geometry().device;
          const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
          const row = canvas.getContext("2d")!.getImageData(0, Math.floor(d.oy + (y + 0.5) * d.dy), canvas.width, 1).data;
          let n = 0;
          for (let k = 0; k < row.length; k += 4) if (row[k] === 64 && row[k + 1] === 191 && row[k + 2] === 32) n++;
          return n;
        }, y);
      expect(await stripAt(5)).toBeGreaterThan(0);
      expect(await stripAt(8)).toBe(0);
    } finally {
      await page.close();
      await engine.stop();
    }
  });
});
