// What the picture canvas drew, read back from its pixels: shared by the fake-engine and the
// real-engine browser tests.

import type { Page } from "playwright-core";

/** An init script that takes WebGL2 away, so that the canvas falls back to its 2D drawing. */
export const NO_WEBGL2 = `
  const original = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
    return type === "webgl2" ? null : original.call(this, type, ...rest);
  };
`;

/** Waits two frames: long enough for the canvas to draw what the store now holds. */
export function settle(page: Page): Promise<unknown> {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

/**
 * Waits until the canvas keeps its place and geometry for two frames: after a change that moves it,
 * such as a tool whose options take another number of rows.
 */
export function steady(page: Page): Promise<unknown> {
  return page.waitForFunction(
    () =>
      new Promise<boolean>((resolve) => {
        const read = () => JSON.stringify([document.querySelector("canvas.picture")?.getBoundingClientRect(), (globalThis as any).__kelvorinCanvas?.geometry()?.css]);
        const first = read();
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(read() === first)));
      }),
  );
}

/** Sets the zoom, waits for the canvas to draw it, and gives its device geometry. */
export async function zoomTo(page: Page, zoom: number): Promise<{ ox: number; oy: number; dx: number; dy: number }> {
  await page.evaluate((z) => (globalThis as any).__kelvorin.set({ fit: false, zoom: z, pan: [0, 0] }), zoom);
  await settle(page);
  return page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry().device);
}

/** The client point over the centre of picture pixel (x, y). */
export async function pixelPoint(page: Page, x: number, y: number): Promise<[number, number]> {
  const box = (await page.locator("canvas.picture").boundingBox())!;
  const g = await page.evaluate(() => (globalThis as any).__kelvorinCanvas.geometry().css);
  return [box.x + g.ox + (x + 0.5) * g.sw, box.y + g.oy + (y + 0.5) * g.sh];
}

/**
 * Device pixels of the picture's rectangle that differ from their picture pixel's palette colour,
 * the plane given (by default the page's own shown plane), at whole-pixel zooms.
 */
/**
 * `margin` picture pixels along each edge are left unchecked (a selection's ants run there), and so
 * are the pixels of the rectangles in `skip` ([x0, y0, x1, y1] in picture pixels, x1 and y1 outside).
 */
export function wrongPixels(page: Page, plane?: number[], margin = 0, skip: [number, number, number, number][] = []): Promise<{ checked: number; wrong: string[] }> {
  return page.evaluate(([plane, margin, skip]) => {
    const g = globalThis as any;
    const pic = g.__kelvorin.get().pic;
    const shown = plane ?? pic.shown;
    const d = g.__kelvorinCanvas.geometry().device;
    const canvas = document.querySelector("canvas.picture") as HTMLCanvasElement;
    const data = canvas.getContext("2d")!.getImageData(d.ox, d.oy, pic.w * d.dx, pic.h * d.dy).data;
    const wrong: string[] = [];
    let checked = 0;
    for (let y = 0; y < pic.h * d.dy; y++) {
      for (let x = 0; x < pic.w * d.dx; x++) {
        const [px, py] = [Math.floor(x / d.dx), Math.floor(y / d.dy)];
        if (px < margin || py < margin || px >= pic.w - margin || py >= pic.h - margin) continue;
        if (skip.some(([x0, y0, x1, y1]) => px >= x0 && px < x1 && py >= y0 && py < y1)) continue;
        const want = pic.palette[shown[Math.floor(y / d.dy) * pic.w + Math.floor(x / d.dx)] & 15];
        const k = 4 * (y * pic.w * d.dx + x);
        checked++;
        const got = [data[k], data[k + 1], data[k + 2], data[k + 3]];
        if (got.join() !== [...want, 255].join() && wrong.length < 5) wrong.push(`${x},${y}: ${got} not ${want}`);
      }
    }
    return { checked, wrong };
  }, [plane, margin, skip] as const);
}

/** Selects the picture's pixels x0..x1 by y0..y1, as a selection tool would. */
export function selectRect(page: Page, x0: number, y0: number, x1: number, y1: number): Promise<void> {
  return page.evaluate(
    ([x0, y0, x1, y1]) => {
      const pic = (globalThis as any).__kelvorin.get().pic;
      const mask = new Uint8Array(pic.w * pic.h);
      for (let y = y0!; y <= y1!; y++) for (let x = x0!; x <= x1!; x++) mask[y * pic.w + x] = 1;
      (globalThis as any).__kelvorinTools.setSel({ mask });
    },
    [x0, y0, x1, y1],
  );
}

/** Takes a tool by its key over the canvas and waits for the canvas to settle under its options. */
export async function toolByKey(page: Page, key: string): Promise<void> {
  await page.locator("canvas.picture").hover();
  await page.keyboard.press(key);
  await steady(page);
}

/** Presses at one pixel (or client point), moves in steps to the next ones and lets go, the keys held throughout. */
export async function gesture(page: Page, points: ([number, number] | { at: [number, number] })[], keys: string[] = []): Promise<void> {
  const at = async (p: [number, number] | { at: [number, number] }) => (Array.isArray(p) ? pixelPoint(page, ...p) : p.at);
  for (const k of keys) await page.keyboard.down(k);
  await page.mouse.move(...(await at(points[0]!)));
  await page.mouse.down();
  for (const p of points.slice(1)) await page.mouse.move(...(await at(p)), { steps: 4 });
  await page.mouse.up();
  for (const k of keys) await page.keyboard.up(k);
}
