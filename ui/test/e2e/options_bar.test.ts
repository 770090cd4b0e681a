// The options bar in the built page against the fake engine: the Pencil's rows, hints that keep
// their row and show their text when cut, separators, the row count, and the view controls.

import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { initReply, renderJson, renderPlanes, stateReply } from "../fixtures/records";
import { launchBrowser, type Browser } from "./browser";
import { FakeEngine } from "./fake_engine";

const dist = fileURLToPath(new URL("../../dist/", import.meta.url));
// Set to a folder to keep the screenshots of the bar.
const shots = process.env.KELVORIN_SCREENSHOTS;

let browser: Browser;
let engine: FakeEngine;
let port: number;

beforeAll(async () => {
  if (!existsSync(`${dist}index.html`)) throw new Error(`${dist} holds no built page: build it with npm run build first`);
  browser = await launchBrowser();
  engine = new FakeEngine(dist);
  engine.on("init", () => ({ json: initReply() }));
  engine.on("state", () => ({ json: stateReply({ edits: 1, history: [{ label: "Pencil", done: true }] }) }));
  engine.on("render", () => ({ json: renderJson(160, 200), bytes: renderPlanes(160, 200) }));
  port = await engine.start();
});

afterAll(async () => {
  await engine?.stop();
  await browser?.close();
});

async function open(width: number, height = 900): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width, height });
  await page.goto(`http://127.0.0.1:${port}/index.html?api=${port}`);
  await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null);
  await page.waitForSelector(".optionsbar .tool-opts > *");
  return page;
}

/** The bar's children: their rows (by top), separators shown, hints cut. */
function layout(page: Page) {
  return page.evaluate(() => {
    const area = document.querySelector(".optionsbar .tool-opts") as HTMLElement;
    const kids = [...area.children].filter((el) => getComputedStyle(el).display !== "none") as HTMLElement[];
    const tops: number[] = [];
    const rows = kids.map((el) => {
      const top = Math.round(el.getBoundingClientRect().top);
      let row = tops.findIndex((t) => Math.abs(t - top) < 14);
      if (row < 0) row = tops.push(top) - 1;
      return row;
    });
    const order = [...new Set(rows)];
    return {
      height: area.getBoundingClientRect().height,
      rows: order.length,
      items: kids.map((el, i) => ({
        row: order.indexOf(rows[i]!),
        sep: el.classList.contains("opt-sep"),
        veiled: getComputedStyle(el).visibility === "hidden",
        right: el.getBoundingClientRect().right,
      })),
      limit: (document.querySelector(".optionsbar .view-ctl") as HTMLElement).getBoundingClientRect().left,
    };
  });
}

describe("the options bar", () => {
  it("shows the Pencil's rows, Shade, the patterns, the dither mix, the generated fills and Soft enabled; at 960, 1100 and 1440 px nothing runs under the view controls", async () => {
    for (const width of [1440, 1100, 960]) {
      const page = await open(width);
      try {
        expect(await page.locator(".optionsbar .tool-name").isVisible()).toBe(width > 1100);
        const shade = page.locator(".tool-opts .seg button", { hasText: "Shade" });
        expect(await shade.isDisabled()).toBe(false);
        expect(await shade.getAttribute("title")).toBe("Each pass a step along a ramp: left button lighter, right button darker; a pixel steps once a stroke");
        expect(await page.locator(".tool-opts .seg button", { hasText: "Draw" }).getAttribute("title")).toBe("Paint with the brush");
        expect(await page.locator(".tool-opts label.check", { hasText: "Soft" }).getAttribute("title")).toBe(
          "A round brush with soft edges, dithered: the paint thins out toward its edge (sizes 3 and up)",
        );
        for (const paints of ["Pattern", "Pattern in its own colors", "Dither mix", "Generated \\(maze, bricks…\\)"]) {
          expect(await page.locator(".tool-opts .seg button", { hasText: new RegExp(`^${paints}$`) }).isDisabled(), paints).toBe(false);
        }
        expect(await page.locator(".tool-opts .sketch-toggle").count()).toBe(1);
        const bar = await layout(page);
        for (const item of bar.items.filter((i) => i.row === 0 && !i.sep)) expect(item.right).toBeLessThanOrEqual(bar.limit - 12 + 0.5);
        // No separator starts or ends a row visibly.
        bar.items.forEach((item, i) => {
          if (!item.sep || item.veiled) return;
          expect(bar.items[i - 1]?.row).toBe(item.row);
          expect(bar.items[i + 1]?.row).toBe(item.row);
          expect(bar.items[i - 1]?.sep).toBe(false);
        });
        if (shots) await page.screenshot({ path: `${shots}/pencil-bar-${width}.png`, clip: { x: 0, y: 0, width, height: 160 } });
      } finally {
        await page.close();
      }
    }
  });

  it("a narrow window keeps a long hint on the first row, cut off with its text as tooltip", async () => {
    const page = await open(960);
    try {
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("picker"));
      const tip = "Pick a color from the picture: left button the primary, right the secondary (or Alt-click with a paint tool)";
      const hint = page.locator(".tool-opts > .hint");
      await expect.poll(() => hint.innerText()).toBe(tip);
      // The Pencil's rows were remembered at this width: a new width starts the count afresh.
      await page.setViewportSize({ width: 970, height: 900 });
      await expect.poll(async () => (await layout(page)).rows).toBe(1);
      // The tool's tip carries its own text as tooltip; cut off, it stays on the one row.
      expect(await hint.getAttribute("title")).toBe(tip);
      expect(await hint.evaluate((el) => el.scrollWidth > el.clientWidth + 1)).toBe(true);
      const bar = await layout(page);
      expect(bar.rows).toBe(1);
      const box = (await hint.boundingBox())!;
      expect(bar.limit - 12 - box.x).toBeGreaterThanOrEqual(80);
      expect(box.x + box.width).toBeLessThanOrEqual(bar.limit - 12 + 0.5);
      // A hint without a tooltip of its own gets its text as one while it is cut off, marked data-cut.
      const long = "A long explanation of what this tool does with every pixel it touches, far wider than the room left on this row";
      await page.evaluate((text) => {
        const extra = document.createElement("span");
        extra.className = "hint extra";
        extra.textContent = text;
        document.querySelector(".tool-opts")!.replaceChildren(extra);
      }, long);
      const extra = page.locator(".tool-opts > .hint.extra");
      await expect.poll(() => extra.getAttribute("data-cut")).toBe("");
      expect(await extra.getAttribute("title")).toBe(long);
      await page.setViewportSize({ width: 1900, height: 900 });
      await expect.poll(() => extra.getAttribute("data-cut")).toBeNull();
      expect(await extra.getAttribute("title")).toBeNull();
    } finally {
      await page.close();
    }
  });

  it("at one width the row count never drops as tools change; a resize starts it again", async () => {
    const page = await open(960);
    try {
      const pencil = (await layout(page)).rows;
      expect(pencil).toBeGreaterThan(1);
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("hand"));
      await page.waitForFunction(() => document.querySelector(".optionsbar .tool-opts > .hint") !== null);
      const hand = await layout(page);
      expect(hand.height).toBeGreaterThanOrEqual(pencil * 28);
      await page.setViewportSize({ width: 1000, height: 900 });
      await expect.poll(async () => (await layout(page)).height).toBeLessThan(40);
    } finally {
      await page.close();
    }
  });

  it("the view switch sets the view; in the CRT view the zoom chooser shows Zoomed while the tube is zoomed, Fit once fitted", async () => {
    const page = await open(1440);
    try {
      const zoom = page.locator(".zoom-select");
      expect(await zoom.getAttribute("title")).toContain("Zoom: screen pixels per C64 line");
      expect(await zoom.locator("option:checked").innerText()).toMatch(/^Fit \(\d+(\.\d)?×\)$/);
      await zoom.selectOption("4");
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().zoom)).toBe(4);
      expect(await page.evaluate(() => (globalThis as any).__kelvorin.get().fit)).toBe(false);
      expect(await page.evaluate(() => document.activeElement?.classList.contains("zoom-select"))).toBe(false);
      await page.locator(".view-ctl .seg button", { hasText: "CRT" }).click();
      expect(await page.locator(".optionsbar .tool-name").innerText()).toBe("CRT");
      expect(await page.locator(".tool-opts > .hint").innerText()).toBe(
        "The wheel zooms the tube at the pointer, dragging pans, a double-click or Ctrl+0 fits it",
      );
      await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-crt-fit", { detail: false })));
      await expect.poll(() => zoom.locator("option:checked").innerText()).toBe("Zoomed");
      await page.evaluate(() => window.dispatchEvent(new CustomEvent("kelvorin-crt-fit", { detail: true })));
      await expect.poll(() => zoom.locator("option:checked").innerText()).toBe("Fit");
      expect(await page.locator(".view-ctl .seg button", { hasText: "Result" }).getAttribute("title")).toBe("The converted picture (Alt+1)");
    } finally {
      await page.close();
    }
  });
});
