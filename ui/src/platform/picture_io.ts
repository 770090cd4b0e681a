// Pictures in the page: decoding a picture file to RGBA (resampled smoothly when asked), encoding
// RGBA as PNG, and the system clipboard through the browser's clipboard API.

import type { Decoded, PictureIO } from "../paint/clipboard";

function canvasOf(w: number, h: number): OffscreenCanvas {
  return new OffscreenCanvas(w, h);
}

async function decode(bytes: Uint8Array, type: string, size?: { w: number; h: number }): Promise<Decoded> {
  const blob = new Blob([bytes as BlobPart], { type: type || "application/octet-stream" });
  const bitmap = await createImageBitmap(blob, { premultiplyAlpha: "none", colorSpaceConversion: "none" });
  try {
    const w = size?.w ?? bitmap.width;
    const h = size?.h ?? bitmap.height;
    const canvas = canvasOf(w, h);
    const g = canvas.getContext("2d", { willReadFrequently: true })!;
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = "high";
    g.drawImage(bitmap, 0, 0, w, h);
    return { rgba: new Uint8Array(g.getImageData(0, 0, w, h).data.buffer), w, h };
  } finally {
    bitmap.close();
  }
}

async function encodePng({ rgba, w, h }: Decoded): Promise<Blob> {
  const canvas = canvasOf(w, h);
  const g = canvas.getContext("2d")!;
  g.putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
  return canvas.convertToBlob({ type: "image/png" });
}

async function write(png: Blob): Promise<void> {
  await navigator.clipboard.write([new ClipboardItem({ "image/png": png })]);
}

async function read(): Promise<Blob | null> {
  for (const item of await navigator.clipboard.read()) {
    const type = item.types.find((t) => t.startsWith("image/"));
    if (type) return item.getType(type);
  }
  return null;
}

export const browserPictureIO: PictureIO = { decode, encodePng, write, read };

/** A picture file scaled up by whole factors without smoothing, as PNG bytes. */
export async function scaledPng(bytes: Uint8Array, type: string, fx: number, fy: number): Promise<Uint8Array> {
  const { rgba, w, h } = await decode(bytes, type);
  const out = new Uint8Array(4 * w * fx * h * fy);
  for (let y = 0; y < h * fy; y++) {
    for (let x = 0; x < w * fx; x++) out.set(rgba.subarray(4 * (Math.floor(y / fy) * w + Math.floor(x / fx)), 4 * (Math.floor(y / fy) * w + Math.floor(x / fx)) + 4), 4 * (y * w * fx + x));
  }
  return new Uint8Array(await (await encodePng({ rgba: out, w: w * fx, h: h * fy })).arrayBuffer());
}
