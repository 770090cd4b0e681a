// The Characters panel and the Snap tool against the real engine: the panel counts the characters
// the engine counts; Snap all and a merge of near-duplicates are one step each that lower the next
// render's count as said; the charset logo's edits and snaps go through the engine's own commands.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { decodeRender, type Pic } from "../../src/client/picture";
import { pixelPoint, zoomTo } from "./canvas_pixels";
import { photoPng } from "./photo_png";
import { doneSteps, realEngineForFile, realPage, settled, type RealEngine } from "./real_server";

const engine = realEngineForFile();

async function converted(e: RealEngine, format: string): Promise<void> {
  const opened = await e.server.call("open_file_bytes", { name: "meadow.png" }, photoPng(320, 200));
  await e.server.call("set_settings", { settings: { ...opened.json.settings, format, w: 0, h: 0 } });
}

async function rendered(e: RealEngine): Promise<Pic> {
  const { json, bytes } = await e.server.call("render");
  return decodeRender(json, bytes, 0);
}

const glyphs = async (e: RealEngine) => ((await rendered(e)).report as { glyphs: number }).glyphs;
/** A page on the engine's server for the test, closed after it. */
async function onPage(e: RealEngine, test: (page: Page) => Promise<void>): Promise<void> {
  const page = await realPage(e);
  try {
    await test(page);
  } finally {
    await page.close();
  }
}

/** A press and release on the charset editor's big glyph, at its pixel (x, y) of 8 × 8. */
async function strokeAt(page: Page, x: number, y: number): Promise<void> {
  const box = (await page.locator(".cs-big").boundingBox())!;
  await page.mouse.click(box.x + ((x + 0.5) * box.width) / 8, box.y + ((y + 0.5) * box.height) / 8);
}

const panelTotal = async (page: Page) => Number((await page.locator(".cs-total").textContent())!.split(" / ")[0]);

describe("the Characters panel and the Snap tool against the real engine", () => {
  for (const format of ["hireschars", "mcchars", "ecmchars", "ecm"]) {
    it(`the panel's count on a converted ${format} photo is the render's glyphs`, async (context) => {
      const e = engine();
      if (!e?.converts) return context.skip();
      await converted(e, format);
      await onPage(e, async (page) => {
        await expect.poll(() => page.locator(".cs-total").count(), { timeout: 30_000 }).toBe(1);
        expect(await panelTotal(page)).toBe(await glyphs(e));
      });
    });
  }

  it("the character and charset logo reports carry the keys the interface reads", async (context) => {
    const e = engine();
    if (!e?.converts) return context.skip();
    const budget = ["mode", "reserved", "limit", "max", "glyphs", "over", "cells", "lone", "changed", "warnings"];
    await converted(e, "hireschars");
    const chars = (await rendered(e)).report as unknown as Record<string, unknown>;
    expect(Object.keys(chars).sort()).toEqual([...budget, "kind", "shared", "per_char", "fallback", "clashes", "overflow"].sort());
    expect([chars.kind, chars.mode, (chars.shared as unknown[]).length, typeof chars.fallback]).toEqual(["chars", "hires", 1, "number"]);
    await converted(e, "mcchars");
    expect(((await rendered(e)).report as unknown as { shared: unknown[] }).shared.length).toBe(3);
    await converted(e, "ecm");
    const logo = (await rendered(e)).report as unknown as Record<string, unknown>;
    expect(Object.keys(logo).sort()).toEqual([...budget, "patterns", "letter_cells", "shape"].sort());
  });

  it("Snap all on mcchars is one step \"Snap all lone cells\" that lowers the next render's glyphs", async (context) => {
    const e = engine();
    if (!e?.converts) return context.skip();
    await converted(e, "mcchars");
    const before = await rendered(e);
    const lone = (before.report as { lone: unknown[] }).lone.length;
    if (lone === 0) return context.skip();
    await onPage(e, async (page) => {
      await page.locator('nav.toolbar .tool[data-tool="snap"]').click();
      const steps = await doneSteps(e.server);
      await page.getByRole("button", { name: "Snap all", exact: true }).click();
      await expect.poll(() => doneSteps(e.server)).toEqual([...steps, "Snap all lone cells"]);
      await settled(page);
      expect(await glyphs(e)).toBeLessThan((before.report as { glyphs: number }).glyphs);
    });
  });

  // The charset logo merges through charset_merge, the character formats by painting.
  for (const format of ["hireschars", "ecm"]) {
    it(`a merge of near-duplicates on ${format} lowers the next render's glyphs by the count the panel said`, async (context) => {
      const e = engine();
      if (!e?.converts) return context.skip();
      await converted(e, format);
      const before = await glyphs(e);
      await onPage(e, async (page) => {
        await page.getByRole("button", { name: "Near-duplicates", exact: true }).click();
        const first = page.locator(".cs-group .cs-char:not(.fixed)").first();
        if ((await first.count()) === 0) return context.skip();
        await first.click();
        const all = page.getByRole("button", { name: /^Merge all \d+ into this one/ });
        const steps = await doneSteps(e.server);
        let merged = 1;
        if ((await all.count()) > 0) {
          merged = Number(/Merge all (\d+)/.exec((await all.textContent())!)![1]);
          await all.click();
        } else {
          await page.getByRole("button", { name: /^Merge (into this one|this into it)/ }).first().click();
        }
        await expect.poll(() => doneSteps(e.server).then((s) => s.length)).toBe(steps.length + 1);
        await settled(page);
        expect(await glyphs(e)).toBe(before - merged);
        expect(await panelTotal(page)).toBe(before - merged);
      });
    });
  }

  it("an ecm glyph edit is one undo step through charset_set, and a failing one puts the shown pixels back", async (context) => {
    const e = engine();
    if (!e?.converts) return context.skip();
    await converted(e, "ecm");
    await onPage(e, async (page) => {
      await page.locator(".cs-char:not(.fixed)").first().click();
      const steps = await doneSteps(e.server);
      await strokeAt(page, 0, 0);
      await expect.poll(() => doneSteps(e.server)).toEqual([...steps, "Edit character"]);
      await settled(page);
      // The document leaves the charset logo behind the page's back: the next edit fails.
      const shown = await page.evaluate(() => Array.from((globalThis as any).__kelvorin.get().pic.shown as Uint8Array));
      const { json } = await e.server.call("state");
      await e.server.call("set_settings", { settings: { ...json.settings, format: "hires", w: 0, h: 0 } });
      await strokeAt(page, 1, 1);
      await page.getByText("characters are edited in a charset logo").first().waitFor();
      expect(await page.evaluate(() => Array.from((globalThis as any).__kelvorin.get().pic.shown as Uint8Array))).toEqual(shown);
      expect((await doneSteps(e.server)).at(-1)).not.toBe("Edit character");
    });
  });

  it("Snap on the charset logo turns ecm_snap's answer into edits labelled \"Snap cell\"", async (context) => {
    const e = engine();
    if (!e?.converts) return context.skip();
    await converted(e, "ecm");
    const lone = ((await rendered(e)).report as { lone: [number, number][] }).lone;
    if (lone.length === 0) return context.skip();
    await onPage(e, async (page) => {
      await page.locator('nav.toolbar .tool[data-tool="snap"]').click();
      await zoomTo(page, 2);
      const steps = await doneSteps(e.server);
      const [cx, cy] = lone[0]!;
      await page.mouse.click(...(await pixelPoint(page, cx * 8 + 3, cy * 8 + 3)));
      await expect.poll(() => doneSteps(e.server)).toEqual([...steps, "Snap cell"]);
    });
  });
});
