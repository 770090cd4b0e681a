// The options bar in the built page against the fake engine: the Pencil's rows, hints that keep
// their row and show their text when cut, separators, the row count, the More pop-up, the
// pattern and mix buttons, and the view controls.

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

/** Waits until the bar has been fitted for what it shows: its height no longer changes between two display frames. */
async function settled(page: Page): Promise<void> {
  await page.waitForFunction(
    () =>
      new Promise<boolean>((resolve) => {
        const bar = document.querySelector(".optionsbar") as HTMLElement;
        const before = bar.getBoundingClientRect().height;
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(bar.getBoundingClientRect().height === before)));
      }),
  );
}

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

/** Waits until the rows are fitted for the bar's present width (a resize refits on the next frame). */
function fittedToItsWidth(page: Page) {
  return page.waitForFunction(() => {
    const area = document.querySelector(".optionsbar .tool-opts") as HTMLElement;
    return area.dataset.fittedWidth === String(Math.round(area.getBoundingClientRect().width));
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
        // Paints is a list of what the brush paints, every choice there to take.
        const paints = page.locator(".tool-opts .opt-keep", { hasText: "Paints" }).locator("button.pop-btn").first();
        expect(await paints.innerText()).toContain("Primary color");
        await paints.click();
        for (const choice of ["Pattern", "Pattern in its own colors", "Dither mix", "Generated (maze, bricks…)"]) {
          const option = page.locator(".ramp-list .rs-opt", { hasText: choice }).first();
          expect(await option.getAttribute("aria-disabled"), choice).toBeNull();
        }
        await page.keyboard.press("Escape");
        await page.mouse.click(width / 2, 880);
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
      // Another width starts the count afresh.
      await page.setViewportSize({ width: 970, height: 900 });
      await fittedToItsWidth(page);
      expect((await layout(page)).rows).toBe(1);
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

  it("each tool and view gets the rows its own options need; within a tool the count never drops at one width", async () => {
    const page = await open(960);
    try {
      await settled(page);
      const pencil = await layout(page);
      expect(pencil.rows).toBe(2);
      // The Hand's one hint: one row, not the Pencil's two.
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("hand"));
      await page.waitForFunction(() => document.querySelector(".optionsbar .tool-opts > .hint") !== null);
      await settled(page);
      expect((await layout(page)).height).toBeLessThan(40);
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("pencil"));
      await page.waitForSelector(".optionsbar .tool-opts .sketch-toggle");
      await settled(page);
      expect((await layout(page)).rows).toBe(2);
      // Within the Pencil a mode with fewer controls keeps the height it had.
      const before = (await layout(page)).height;
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ pencilMode: "cells" }));
      await settled(page);
      expect((await layout(page)).height).toBe(before);
    } finally {
      await page.close();
    }
  });

  it("at 960 × 600 every tool's options and the CRT view's hint fit in two rows, and the canvas keeps three quarters of the room", async () => {
    const page = await open(960, 600);
    try {
      const shown = async (what: string) => {
        await settled(page);
        const bar = await layout(page);
        expect(bar.rows, what).toBeLessThanOrEqual(2);
        const room = await page.evaluate(() => {
          const height = (s: string) => (document.querySelector(s) as HTMLElement).getBoundingClientRect().height;
          return { canvas: height(".canvas-area"), menus: height(".menus"), status: height(".statusbar"), window: innerHeight };
        });
        expect(room.canvas, what).toBeGreaterThanOrEqual(0.75 * (room.window - room.menus - room.status));
      };
      const tools: string[] = await page.evaluate(() => [...document.querySelectorAll<HTMLElement>(".toolbar .tool[data-tool]")].map((b) => b.dataset.tool!));
      for (const tool of tools) {
        const refused = await page.evaluate((id) => (globalThis as any).__kelvorinTools.setTool(id), tool);
        if (refused === null) await shown(tool);
      }
      // The Pencil's fullest rows: each mode, the soft brush with its dither at size 2, a dither mix with its button, a custom brush.
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setTool("pencil"));
      const pencil = (options: object, fill?: object) =>
        page.evaluate(
          ([o, f]) => {
            const tools = (globalThis as any).__kelvorinTools;
            if (f) tools.setFill("pencil", f);
            tools.setOptions(o);
          },
          [options, fill ?? null] as const,
        );
      for (const mode of ["draw", "shade", "spray", "cells"]) {
        await pencil({ pencilMode: mode, soft: true, brush: 2, pencilPattern: true }, { kind: "dither" });
        await shown(`pencil ${mode}, soft, a dither mix`);
        await pencil({ pencilMode: mode, soft: false, brush: 5, pencilPattern: true }, { kind: "pattern" });
        await shown(`pencil ${mode}, a pattern`);
      }
      await page.evaluate(() => (globalThis as any).__kelvorinBrush.set({ custom: { w: 12, h: 9, pix: new Array(108).fill(1) } }));
      await pencil({ pencilMode: "draw" });
      await page.waitForFunction(() => document.querySelector(".optionsbar .tool-opts")!.textContent!.includes("Brush 12 × 9"));
      await shown("pencil with a custom brush");
      await page.evaluate(() => (globalThis as any).__kelvorinBrush.set({ custom: null }));
      await page.locator(".view-ctl .seg button", { hasText: "CRT" }).click();
      await shown("the CRT view");
    } finally {
      await page.close();
    }
  });

  it("the rarer options fold into More, whose pop-up holds them working", async () => {
    const page = await open(960);
    try {
      const more = page.locator(".tool-opts .more-btn");
      expect(await more.getAttribute("title")).toBe("More options: Pixel-perfect, Mirror, Cells, Whole cells, Brush from selection");
      expect(await page.locator(".optionsbar .tool-opts > * .lbl", { hasText: "Mirror" }).count()).toBe(0);
      await more.click();
      const pop = page.locator(".popover .more-opts");
      await pop.waitFor();
      await pop.locator("label.check", { hasText: "Whole cells" }).locator("input").check();
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().wholeCells)).toBe(true);
      expect(await pop.locator("label.check", { hasText: "Pixel-perfect" }).count()).toBe(1);
      await page.keyboard.press("Escape");
      await expect.poll(() => pop.count()).toBe(0);
    } finally {
      await page.close();
    }
  });

  it("a pattern and a dither mix show beside Paints, the mix with its level; Shift+] and Shift+[ step it and say so", async () => {
    const page = await open(1440);
    try {
      await page.evaluate(() => {
        const tools = (globalThis as any).__kelvorinTools;
        tools.setFill("pencil", { kind: "pattern" });
        tools.setOptions({ pencilPattern: true });
      });
      const button = page.locator(".tool-opts .fill-btn");
      await expect.poll(() => button.getAttribute("title")).toBe("Edit the pattern");
      expect(await button.innerText()).toContain("Checkerboard");
      await button.click();
      expect(await page.locator(".popover h3").textContent()).toBe("Pattern: Checkerboard (2 × 2)");
      await page.locator(".popover button", { hasText: "Patterns…" }).click();
      await page.locator(".popover .pattern-pick", { hasText: /^Bricks$/ }).click();
      expect(await page.evaluate(() => (globalThis as any).__kelvorinTools.get().fills.pencil.pattern.name)).toBe("Bricks");
      await expect.poll(() => button.innerText()).toContain("Bricks");

      await page.evaluate(() => (globalThis as any).__kelvorinTools.setFill("pencil", { kind: "dither", dither: "bayer4", level: 0.5 }));
      await expect.poll(() => button.getAttribute("title")).toBe("Edit the dither mix: 8/16 (50%), Bayer 4 × 4");
      expect(await button.innerText()).toContain("50%");
      const message = () => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text);
      await page.keyboard.press("Shift+BracketRight");
      await expect.poll(message).toBe("Dither mix: 9/16 (56%)");
      await expect.poll(() => button.innerText()).toContain("56%");
      await page.keyboard.press("Shift+BracketLeft");
      await page.keyboard.press("Shift+BracketLeft");
      await expect.poll(message).toBe("Dither mix: 7/16 (44%)");
      await button.click();
      expect(await page.locator(".popover h3").textContent()).toBe("Dither mix: 7/16 (44%)");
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
