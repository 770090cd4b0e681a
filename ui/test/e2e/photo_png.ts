// A small photo-like picture for the browser tests to open: smooth gradients with seeded noise on
// top, written as an RGB PNG with nothing but Node's zlib.

import { deflateSync } from "node:zlib";

/** A small seeded generator: the same numbers on every run. */
export function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Buffer {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "latin1");
  out.set(data, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function header(w: number, h: number, alpha = false): Buffer {
  const fields = Buffer.alloc(13);
  fields.writeUInt32BE(w, 0);
  fields.writeUInt32BE(h, 4);
  fields.set([8, alpha ? 6 : 2, 0, 0, 0], 8);
  return chunk("IHDR", fields);
}

/** An RGB PNG of w × h pixels from w × h × 3 bytes, or with `alpha` an RGBA one from w × h × 4. */
export function encodePng(w: number, h: number, rgb: Uint8Array, alpha = false): Buffer {
  const n = alpha ? 4 : 3;
  const rows = Buffer.alloc(h * (1 + n * w));
  for (let y = 0; y < h; y++) rows.set(rgb.subarray(n * w * y, n * w * (y + 1)), y * (1 + n * w) + 1);
  return Buffer.concat([SIGNATURE, header(w, h, alpha), chunk("IDAT", deflateSync(rows)), chunk("IEND", new Uint8Array(0))]);
}

/** A PNG whose header claims w × h pixels and that holds none: a reader must refuse it by its header. */
export function claimedPng(w: number, h: number): Buffer {
  return Buffer.concat([SIGNATURE, header(w, h), chunk("IEND", new Uint8Array(0))]);
}

/** Sky over ground with a round sun, every pixel a little noisy, as a camera's would be. */
export function photoPng(w = 320, h = 200, seed = 7): Buffer {
  const random = seeded(seed);
  const rgb = new Uint8Array(3 * w * h);
  const clamp = (v: number) => Math.max(0, Math.min(255, Math.round(v)));
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const u = x / (w - 1);
      const v = y / (h - 1);
      let c: [number, number, number] =
        v < 0.6 ? [40 + 120 * v, 90 + 130 * v, 200 - 60 * v + 30 * u] : [70 + 90 * u, 110 - 50 * (v - 0.6), 30 + 40 * u];
      const sun = Math.hypot(x - 0.7 * w, y - 0.3 * h) / (0.12 * h);
      if (sun < 1) c = [250, 220 - 40 * sun, 120 - 60 * sun];
      const noise = (random() - 0.5) * 24;
      for (let k = 0; k < 3; k++) rgb[3 * (y * w + x) + k] = clamp(c[k]! + noise);
    }
  }
  return encodePng(w, h, rgb);
}
