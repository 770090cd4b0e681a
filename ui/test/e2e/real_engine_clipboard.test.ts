// Copy and Paste in the page against the real engine: a koala copy pasted into hires keeps its size
// on the screen and places as one step, a photo pasted with a dither takes the engine's answer and
// places without a clash, and New from clipboard opens the page's own copy in its pixel shape.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { decodeRender } from "../../src/client/picture";
import { encodePixelEdits } from "../../src/engine/document";
import { frame } from "../fixtures/records";
import { selectRect } from "./canvas_pixels";
import { doneSteps, onRealPage, pageReady as ready, serve, serverForFile, settled } from "./real_server";

const real = serverForFile();
const server = () => real()!.server;

const history = () => doneSteps(server());
const floatOf = (page: Page) =>
  page.evaluate(() => {
    const f = (globalThis as any).__kelvorinTools.get().sel.float;
    return f ? { x: f.x, y: f.y, w: f.w, h: f.h, pix: Array.from(f.pix as Uint8Array) } : null;
  });
const message = (page: Page) => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? null);

async function permitted(page: Page): Promise<void> {
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: `http://127.0.0.1:${server().port}` });
}

/** A koala picture with colours 1, 2 and 3 in the columns of its first cells. */
async function koalaWithColumns(): Promise<void> {
  await server().call("new", { format: "koala" });
  const setup: [number, number][] = [];
  for (let y = 0; y < 8; y++) for (let x = 0; x < 8; x++) if (x % 4) setup.push([y * 160 + x, x % 4]);
  await server().call("paint", { label: "Setup", size: [160, 200], refined: false }, encodePixelEdits(setup));
}

describe("the clipboard against the real engine", () => {
  it("a koala copy pasted into a hires picture doubles in width and places as one step Paste", async (context) => {
    if (!serve || !real()?.converts) context.skip();
    await koalaWithColumns();
    await onRealPage(server(), async (page, errors) => {
      await permitted(page);
      await ready(page);
      await selectRect(page, 0, 0, 3, 7);
      await page.keyboard.press("Control+c");
      await expect.poll(() => message(page)).toBe("Copied 4 × 8");
      await page.evaluate(() => (globalThis as any).__kelvorin.updateSettings((s: any) => Object.assign(s, { format: "hires", w: 0, h: 0 }), "Format"));
      await expect.poll(() => page.evaluate(() => (globalThis as any).__kelvorin.get().pic?.px[0])).toBe(1);
      await settled(page);
      const stepsBefore = await history();
      await page.keyboard.press("Control+v");
      await expect.poll(async () => (await floatOf(page))?.w).toBe(8);
      const f = (await floatOf(page))!;
      expect(f.h).toBe(8);
      // Each koala pixel is two hires pixels: the row 0, 1, 2, 3 becomes 0, 0, 1, 1, 2, 2, 3, 3.
      expect(f.pix.slice(2, 8)).toEqual([1, 1, 2, 2, 3, 3]);
      expect(await message(page)).toBe("Pasted as 8 × 8 (copied as 4 × 8 in another pixel shape), at the same size on the screen. Enter places it.");
      await page.keyboard.press("Enter");
      await expect.poll(history).toEqual([...stepsBefore, "Paste"]);
      expect(errors).toEqual([]);
    });
  });

  it("a photo pasted on koala with Floyd–Steinberg takes the engine's answer and places without a clash", async (context) => {
    if (!serve || !real()?.converts) context.skip();
    await server().call("new", { format: "koala" });
    await onRealPage(server(), async (page, errors) => {
      await permitted(page);
      await ready(page);
      await page.evaluate(() => (globalThis as any).__kelvorinTools.setOptions({ pasteDither: "floyd", cellMode: "recolor" }));
      await page.evaluate(async () => {
        const canvas = new OffscreenCanvas(48, 32);
        const g = canvas.getContext("2d")!;
        for (let y = 0; y < 32; y++) {
          for (let x = 0; x < 48; x++) {
            g.fillStyle = `rgb(${(x * 5) % 256}, ${(y * 8) % 256}, ${((x + y) * 3) % 256})`;
            g.fillRect(x, y, 1, 1);
          }
        }
        await navigator.clipboard.write([new ClipboardItem({ "image/png": await canvas.convertToBlob({ type: "image/png" }) })]);
      });
      const answered = page.waitForResponse((r) => r.request().headers()["x-cmd"] === "dither_piece");
      await page.keyboard.press("Control+v");
      const reply = await answered;
      const args = JSON.parse(decodeURIComponent(reply.request().headers()["x-args"]!)) as { w: number; h: number };
      const raw = new Uint8Array(await reply.body());
      const colors = raw.subarray(4 + new DataView(raw.buffer, raw.byteOffset).getUint32(0, true));
      expect(colors.length).toBe(args.w * args.h);
      await expect.poll(async () => (await floatOf(page))?.w).toBe(24);
      // The floating pixels are the answer's, taken out of the cells around the piece.
      const f = (await floatOf(page))!;
      const [x0, y0] = [Math.floor(f.x / 4) * 4, Math.floor(f.y / 8) * 8];
      const answer = f.pix.map((_, k) => colors[(Math.floor(k / f.w) + f.y - y0) * args.w + (k % f.w) + f.x - x0]);
      await expect.poll(async () => (await floatOf(page))!.pix).toEqual(answer);
      // The engine's answer keeps the cells: placed, the picture has no clash.
      await page.waitForTimeout(200);
      await settled(page);
      const before = await history();
      await page.keyboard.press("Enter");
      await expect.poll(history).toEqual([...before, "Paste"]);
      await settled(page);
      const { json, bytes } = await server().call("render");
      expect(decodeRender(json, bytes, 0).clash).toEqual([]);
      expect(errors).toEqual([]);
    });
  });

  it("New from clipboard of the page's own koala copy opens it in its pixel shape", async (context) => {
    if (!serve || !real()?.converts) context.skip();
    // A new picture, unchanged: opening another asks nothing.
    await server().call("new", { format: "koala" });
    await onRealPage(server(), async (page, errors) => {
      await permitted(page);
      await ready(page);
      await selectRect(page, 0, 0, 7, 7);
      await page.keyboard.press("Control+c");
      await expect.poll(() => message(page)).toBe("Copied 8 × 8");
      await expect.poll(() => page.evaluate(async () => (await navigator.clipboard.read()).some((i) => i.types.includes("image/png")))).toBe(true);
      // The shell's clipboard is the browser's here: read_clipboard hands over the copy's PNG as the shell would.
      const png = await page.evaluate(async () => {
        const item = (await navigator.clipboard.read()).find((i) => i.types.includes("image/png"))!;
        return Array.from(new Uint8Array(await (await item.getType("image/png")).arrayBuffer()));
      });
      await page.route("**/call", (route) =>
        route.request().headers()["x-cmd"] === "read_clipboard"
          ? route.fulfill({ status: 200, body: Buffer.from(frame({ name: null }, Uint8Array.from(png))) })
          : route.continue(),
      );
      await page.evaluate(() => void (globalThis as any).__kelvorinActions.table.get("newFromClipboard").run());
      await expect.poll(async () => (await server().call("state")).json.source?.w ?? 0, { timeout: 20_000 }).toBe(16);
      expect((await server().call("state")).json.source.h).toBe(8);
      expect(errors).toEqual([]);
    });
  });
});
