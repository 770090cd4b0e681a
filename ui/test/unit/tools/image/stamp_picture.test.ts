import { describe, expect, it } from "vitest";
import {
  cappedSize, cutOut, edgeColor, halvingSteps, hasOwnAlpha, oneToOne, screenAspect, sharpScale, sizeFromHeight, sizeFromWidth, stampPictureSize,
  wheelStamp, type Rgba,
} from "../../../../src/tools/image/stamp_picture";
import { pngHeader } from "../../paint/pictures";

/** A picture from rows of characters, each a colour of the key (RGBA). */
function rgba(rows: string[], key: Record<string, [number, number, number, number]>): Rgba {
  const w = rows[0]!.length;
  const data = new Uint8ClampedArray(4 * w * rows.length);
  rows.forEach((row, y) => [...row].forEach((ch, x) => data.set(key[ch]!, 4 * (y * w + x))));
  return { w, h: rows.length, data };
}

const KEY: Record<string, [number, number, number, number]> = {
  ".": [255, 255, 255, 255], "#": [200, 0, 0, 255], "o": [0, 0, 255, 255], "-": [255, 255, 255, 249],
};

describe("the stamp's picture", () => {
  it("is capped at 4096 on its longer side", () => {
    expect(cappedSize(8192, 100)).toEqual([4096, 50]);
    expect(cappedSize(300, 200)).toEqual([300, 200]);
    expect(cappedSize(100000, 1)).toEqual([4096, 1]);
  });

  it("has transparency of its own only with an alpha below 250, and is cut out from its edge colour otherwise", () => {
    const opaque = rgba(["....", ".##.", ".o#.", "...."], { ...KEY, ".": [255, 255, 255, 250] });
    expect(hasOwnAlpha(opaque)).toBe(false);
    expect(hasOwnAlpha(rgba(["-#"], KEY))).toBe(true);
    // The edge colour at 5 bits a channel: 255 → 31 → 252.
    expect(edgeColor(opaque)).toEqual([252, 252, 252]);
    const cut = cutOut(opaque, edgeColor(opaque));
    expect([cut.w, cut.h]).toEqual([2, 2]);
    // The red pixels are the 95th percentile's strength; the blue one, a little nearer white, a little less.
    expect([...cut.data.filter((_, i) => i % 4 === 3)]).toEqual([255, 255, 252, 255]);
    expect([...cut.data.slice(0, 3)]).toEqual([200, 0, 0]);
  });

  it("halves the 1:1 width of a logo drawn with doubled pixels on wide pixels", () => {
    const doubled = rgba(["##oo", "oo##"], KEY);
    expect(oneToOne(doubled, [2, 1])).toEqual([2, 2]);
    expect(oneToOne(doubled, [1, 1])).toEqual([4, 2]);
    expect(oneToOne(rgba(["#oo#"], KEY), [2, 1])).toEqual([4, 1]);
    expect(oneToOne(rgba(["#o", "#o"], KEY), [1, 2])).toEqual([2, 1]);
  });

  it("sizes by W or H with the other following the aspect, within 1..1024", () => {
    const aspect = screenAspect([2, 1], "pal");
    expect(aspect).toBeCloseTo(2 * 0.9365, 6);
    expect(sizeFromWidth(100, 0.5, 1)).toEqual([100, 50]);
    expect(sizeFromHeight(50, 0.5, 2)).toEqual([50, 50]);
    expect(sizeFromWidth(5000, 1, 1)).toEqual([1024, 1024]);
    expect(sizeFromWidth(0, 1, 1)).toEqual([1, 1]);
  });

  it("Alt+wheel from width 10 with a 1:1 width of 16 goes 11, 12 … and lands on 16", () => {
    const widths: number[] = [];
    let size: [number, number] = [10, 10];
    for (let k = 0; k < 6; k++) {
      size = wheelStamp(size, [16, 8], 1, 1, 1)!;
      widths.push(size[0]);
    }
    expect(widths).toEqual([11, 12, 13, 14, 15, 16]);
    expect(size).toEqual([16, 8]);
    expect(wheelStamp([1, 1], [16, 8], -1, 1, 1)).toBe(null);
    expect(wheelStamp([32, 16], [16, 8], -1, 1, 1)).toEqual([29, 29]);
  });

  it("halves while more than twice the target, then draws sharp at whole multiples or the 1:1 size", () => {
    expect(halvingSteps([1000, 400], [100, 100])).toEqual([[500, 200], [250, 100], [125, 100]]);
    expect(halvingSteps([150, 150], [100, 100])).toEqual([]);
    expect(sharpScale([10, 5], [30, 10], [99, 99])).toBe(true);
    expect(sharpScale([10, 5], [15, 10], [15, 10])).toBe(true);
    expect(sharpScale([10, 5], [15, 10], [10, 5])).toBe(false);
  });
});

const ascii = (text: string) => Uint8Array.from([...text].map((c) => c.charCodeAt(0)));
const riff = (chunk: string, n: number) => {
  const b = new Uint8Array(n);
  b.set(ascii(`RIFF\0\0\0\0WEBP${chunk}`));
  return b;
};
const bmp = (n: number, w = 0, h = 0) => {
  const b = new Uint8Array(n);
  b.set(ascii("BM"));
  const v = new DataView(b.buffer);
  if (n >= 18) v.setUint32(14, 40, true);
  if (n >= 26) v.setInt32(18, w, true), v.setInt32(22, h, true);
  return b;
};
const read = (reason: string) => `That picture couldn't be read: ${reason}`;
const CUT = read("its header is cut short.");
const EMPTY = read("it has no pixels.");

describe("the stamp's picture measured before it is decoded", () => {
  it.each([
    { name: "a 20000 × 20000 PNG", bytes: pngHeader(20000, 20000), want: read("it is 20000 × 20000 pixels, too large to place.") },
    { name: "a PNG of 16385 on a side", bytes: pngHeader(16385, 1), want: read("it is 16385 × 1 pixels, too large to place.") },
    { name: "a truncated PNG", bytes: pngHeader(20, 20).subarray(0, 20), want: CUT },
    { name: "a zero-size PNG", bytes: pngHeader(0, 5), want: EMPTY },
    { name: "a PNG without its IHDR", bytes: (() => { const b = pngHeader(4, 4); b[12] = 0; return b; })(), want: read("its PNG header is damaged.") },
    { name: "a truncated JPEG", bytes: Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x40]), want: CUT },
    { name: "a zero-size JPEG", bytes: Uint8Array.from([0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 8, 0, 0, 0, 0, 3]), want: EMPTY },
    { name: "a garbage JPEG", bytes: Uint8Array.from([0xff, 0xd8, 0xff, 0x00, 0x00, 0x00, 0x00]), want: read("its JPEG header is damaged.") },
    { name: "a truncated GIF", bytes: ascii("GIF89a\x01"), want: CUT },
    { name: "a zero-size GIF", bytes: ascii("GIF87a\0\0\x05\0"), want: EMPTY },
    { name: "a truncated WebP", bytes: riff("VP8L", 18), want: CUT },
    { name: "a zero-size WebP", bytes: (() => { const b = riff("VP8 ", 30); b.set([0x9d, 0x01, 0x2a], 23); return b; })(), want: EMPTY },
    { name: "a garbage WebP", bytes: riff("junk", 30), want: read("its WebP header is damaged.") },
    { name: "a truncated BMP", bytes: bmp(20), want: CUT },
    { name: "a zero-size BMP", bytes: bmp(30, 0, 10), want: EMPTY },
    { name: "garbage", bytes: ascii("no picture at all"), want: read("it isn't a PNG, JPEG, WebP, GIF or BMP picture.") },
  ])("$name", ({ bytes, want }) => expect(stampPictureSize(bytes)).toBe(want));

  it("takes 16384 on a side", () => expect(stampPictureSize(pngHeader(16384, 16384))).toEqual({ w: 16384, h: 16384 }));
});
