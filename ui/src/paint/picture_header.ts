// A picture's size read from its header (PNG, JPEG, WebP, GIF, BMP) before the browser decodes it:
// a huge or crafted file would exhaust the page, so anything too large or unreadable is refused
// with a sentence instead.

/** The largest side a pasted or stamped picture may have, in pixels. */
export const MAX_PICTURE_SIDE = 16384;

export const pasteRefusal = (reason: string) => `That picture couldn't be pasted: ${reason}`;

const CUT_SHORT = "its header is cut short.";
const UNKNOWN = "it isn't a PNG, JPEG, WebP, GIF or BMP picture.";

const be16 = (b: Uint8Array, i: number) => (b[i]! << 8) | b[i + 1]!;
const le16 = (b: Uint8Array, i: number) => b[i]! | (b[i + 1]! << 8);
const be32 = (b: Uint8Array, i: number) => ((b[i]! << 24) >>> 0) + ((b[i + 1]! << 16) | (b[i + 2]! << 8) | b[i + 3]!);
const le32 = (b: Uint8Array, i: number) => (b[i]! | (b[i + 1]! << 8) | (b[i + 2]! << 16) | (b[i + 3]! << 24)) >> 0;
const le24 = (b: Uint8Array, i: number) => b[i]! | (b[i + 1]! << 8) | (b[i + 2]! << 16);
const startsWith = (b: Uint8Array, text: string, at = 0) => [...text].every((ch, k) => b[at + k] === ch.charCodeAt(0));

type Size = [number, number] | string;

function png(b: Uint8Array): Size {
  if (b.length < 24) return CUT_SHORT;
  if (!startsWith(b, "IHDR", 12)) return "its PNG header is damaged.";
  return [be32(b, 16), be32(b, 20)];
}

function gif(b: Uint8Array): Size {
  return b.length < 10 ? CUT_SHORT : [le16(b, 6), le16(b, 8)];
}

function bmp(b: Uint8Array): Size {
  if (b.length < 18) return CUT_SHORT;
  const header = le32(b, 14);
  if (header === 12) return b.length < 22 ? CUT_SHORT : [le16(b, 18), le16(b, 20)];
  if (b.length < 26) return CUT_SHORT;
  // A negative height is a picture stored top row first.
  return [Math.abs(le32(b, 18)), Math.abs(le32(b, 22))];
}

function webp(b: Uint8Array): Size {
  if (b.length < 16) return CUT_SHORT;
  if (startsWith(b, "VP8 ", 12)) {
    if (b.length < 30) return CUT_SHORT;
    if (b[23] !== 0x9d || b[24] !== 0x01 || b[25] !== 0x2a) return "its WebP header is damaged.";
    return [le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff];
  }
  if (startsWith(b, "VP8L", 12)) {
    if (b.length < 25) return CUT_SHORT;
    if (b[20] !== 0x2f) return "its WebP header is damaged.";
    const bits = (b[21]! | (b[22]! << 8) | (b[23]! << 16) | (b[24]! << 24)) >>> 0;
    return [(bits & 0x3fff) + 1, ((bits >>> 14) & 0x3fff) + 1];
  }
  if (startsWith(b, "VP8X", 12)) return b.length < 30 ? CUT_SHORT : [le24(b, 24) + 1, le24(b, 27) + 1];
  return "its WebP header is damaged.";
}

function jpeg(b: Uint8Array): Size {
  let i = 2;
  while (i + 4 <= b.length) {
    if (b[i] !== 0xff) return "its JPEG header is damaged.";
    const marker = b[i + 1]!;
    if (marker === 0xff) {
      i++;
      continue;
    }
    if ((marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) {
      i += 2;
      continue;
    }
    // The frame headers: every SOF marker but DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return i + 9 <= b.length ? [be16(b, i + 7), be16(b, i + 5)] : CUT_SHORT;
    }
    const length = be16(b, i + 2);
    if (length < 2) return "its JPEG header is damaged.";
    i += 2 + length;
  }
  return CUT_SHORT;
}

const overTheSide = (w: number, h: number) => `it is ${w} × ${h} pixels, and at most ${MAX_PICTURE_SIDE} fit on a side.`;

/**
 * The picture's size from its header, or the reason it can't be taken (a sentence ending in a
 * full stop): an unknown or damaged header, no pixels, or more than `MAX_PICTURE_SIDE` on a side
 * (said by `tooLarge`).
 */
export function pictureSize(bytes: Uint8Array, tooLarge: (w: number, h: number) => string = overTheSide): { w: number; h: number } | string {
  const b = bytes;
  let size: Size = UNKNOWN;
  if (b.length >= 8 && b[0] === 0x89 && startsWith(b, "PNG\r\n\x1a\n", 1)) size = png(b);
  else if (b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) size = jpeg(b);
  else if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a")) size = gif(b);
  else if (startsWith(b, "RIFF") && startsWith(b, "WEBP", 8)) size = webp(b);
  else if (startsWith(b, "BM")) size = bmp(b);
  if (typeof size === "string") return size;
  const [w, h] = size;
  if (w === 0 || h === 0) return "it has no pixels.";
  if (w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE) return tooLarge(w, h);
  return { w, h };
}
