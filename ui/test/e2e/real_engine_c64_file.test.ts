// A Koala Painter file dropped on the window against the real engine opens as a picture of its
// own, and the status bar says what it was read as.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { onRealPage, serve, startServer, type RealServer } from "./real_server";

let server: RealServer | null = null;

beforeAll(async () => {
  if (!serve) return;
  server = await startServer();
}, 60_000);

afterAll(async () => {
  await server?.stop();
});

/** A Koala Painter file: load address $6000, bitmap, screen, colour RAM, the background 6. */
function koalaFile(): number[] {
  const file = new Array<number>(10_003).fill(0);
  file[1] = 0x60;
  file[10_002] = 6;
  return file;
}

describe("a C64 picture file against the real engine", () => {
  it("a dropped .koa opens as a document of its own with the Opened note", async (context) => {
    if (!serve) context.skip();
    await onRealPage(server!, async (page, errors) => {
      await page.waitForFunction(() => (globalThis as any).__kelvorin?.get().pic != null, null, { timeout: 60_000 });
      await page.evaluate((bytes) => {
        const data = new DataTransfer();
        data.items.add(new File([new Uint8Array(bytes)], "PIC.KOA"));
        document.querySelector(".canvas-area")!.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
      }, koalaFile());
      const message = () => page.evaluate(() => (globalThis as any).__kelvorin.get().message?.text ?? null);
      await expect.poll(message, { timeout: 30_000 }).toBe("Opened PIC.KOA (Koala Painter, 160 × 200).");
      const state = (await server!.call("state")).json;
      expect(state.imported).toEqual({ name: "PIC.KOA", read_as: "Koala Painter", path: null });
      expect([state.settings.format, state.settings.w, state.settings.h, state.settings.cells.bg]).toEqual(["koala", 160, 200, 6]);
      expect(state.history).toEqual([]);
      expect(errors).toEqual([]);
    });
  });
});
