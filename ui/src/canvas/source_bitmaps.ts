// The source preview's bitmaps as canvases of the page.

import type { PreviewBitmap, PreviewBitmaps, RedrawPlan } from "../client/source_preview";

function canvas(width: number, height: number): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = width;
  c.height = height;
  return c;
}

export const canvasBitmaps: PreviewBitmaps = {
  fromRgba(w, h, rgba) {
    const c = canvas(w, h);
    const pixels = new ImageData(w, h);
    pixels.data.set(rgba.subarray(0, w * h * 4));
    c.getContext("2d")?.putImageData(pixels, 0, 0);
    return c;
  },
  redraw(cached: PreviewBitmap, plan: RedrawPlan, matte: string) {
    const c = canvas(plan.width, plan.height);
    const g = c.getContext("2d");
    if (!g) return c;
    g.fillStyle = matte;
    g.fillRect(0, 0, plan.width, plan.height);
    g.beginPath();
    plan.clip.forEach(([x, y], i) => (i === 0 ? g.moveTo(x, y) : g.lineTo(x, y)));
    g.closePath();
    g.clip();
    g.setTransform(...plan.matrix);
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = "high";
    g.drawImage(cached as HTMLCanvasElement, 0, 0);
    return c;
  },
};
