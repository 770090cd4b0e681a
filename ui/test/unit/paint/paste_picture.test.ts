import { describe, expect, it } from "vitest";
import { MAX_PICTURE_SIDE, pasteRefusal, pictureSize } from "../../../src/paint/picture_header";
import { ditherPhase, fitNote, fitPaste, mapToPalette, piecePixelsRgba, recognizeCopy } from "../../../src/paint/paste_picture";
import { linearToLab, nearestOf, paletteScience, toLinear } from "../../../src/paint/piece_dither/colors";
import { START_GRID } from "../../../src/patterns/pattern_grid";
import { COLODORE } from "../../fixtures/colodore";
import { pngHeader } from "./pictures";

const rgba = (pixels: number[][]) => Uint8Array.from(pixels.flat());
const science = paletteScience(COLODORE);
const ALL = Array.from({ length: 16 }, (_, c) => c);
const nearestIn = (rgb: number[], list: number[]) => nearestOf(linearToLab(rgb.map(toLinear)), list, science);

describe("mapToPalette", () => {
  it("maps the palette's own colours to themselves, others to the nearest allowed in CIELAB, alpha below 128 to 255", () => {
    const pixels = [...COLODORE.map((c) => [...c, 255]), [200, 30, 40, 255], [90, 90, 90, 128], [255, 255, 255, 127], [10, 10, 10, 0]];
    const all = mapToPalette(rgba(pixels), pixels.length, 1, { palette: COLODORE, allowed: null });
    expect([...all.slice(0, 16)]).toEqual(ALL);
    expect(all[16]).toBe(nearestIn([200, 30, 40], ALL));
    expect(all[17]).toBe(nearestIn([90, 90, 90], ALL));
    expect([all[18], all[19]]).toEqual([255, 255]);
  });

  it("keeps to the allowed colours, all 16 when none is set; an exact palette colour stays itself", () => {
    const allowed = Array.from({ length: 16 }, (_, c) => c === 0 || c === 1 || c === 6);
    const red = [[200, 30, 40, 255], [...COLODORE[2]!, 255]];
    const some = mapToPalette(rgba(red), 2, 1, { palette: COLODORE, allowed });
    expect(some[0]).toBe(nearestIn([200, 30, 40], [0, 1, 6]));
    expect([0, 1, 6]).toContain(some[0]);
    expect(some[1]).toBe(2);
    const none = mapToPalette(rgba(red), 2, 1, { palette: COLODORE, allowed: new Array(16).fill(false) });
    expect(none[0]).toBe(nearestIn([200, 30, 40], ALL));
  });

  it("dithers with a method other than nearest, transparent pixels staying out", () => {
    const grey = Array.from({ length: 64 }, (_, i) => (i === 5 ? [0, 0, 0, 0] : [100, 100, 100, 255]));
    const place = { method: "bayer4", amount: 1, spread: 0.15, x: 0, y: 0, grid: START_GRID, px: [1, 1] as const };
    const pix = mapToPalette(rgba(grey), 8, 8, { palette: COLODORE, allowed: null }, place);
    expect(pix[5]).toBe(255);
    expect(new Set([...pix].filter((v) => v !== 255)).size).toBeGreaterThan(1);
  });
});

describe("fitting a pasted picture", () => {
  it.each([
    // 640 × 400 into koala: the pixels' shape halves the width, then it fits the picture.
    { name: "640 × 400 into koala", size: [640, 400], px: [2, 1], pic: [160, 200], want: [160, 200], note: ", fitted to 160 × 200" },
    { name: "100 × 50 into hires", size: [100, 50], px: [1, 1], pic: [320, 200], want: [100, 50], note: "" },
    { name: "3 × 1000 into hires", size: [3, 1000], px: [1, 1], pic: [320, 200], want: [1, 200], note: ", fitted to 1 × 200" },
    { name: "100 × 50 into koala", size: [100, 50], px: [2, 1], pic: [160, 200], want: [50, 50], note: " as 50 × 50 (the pixels' shape)" },
    { name: "exactly the picture", size: [320, 200], px: [1, 1], pic: [320, 200], want: [320, 200], note: "" },
    { name: "one pixel over", size: [321, 200], px: [1, 1], pic: [320, 200], want: [320, 199], note: ", fitted to 320 × 199" },
  ])("$name", ({ size, px, pic, want, note }) => {
    const fit = fitPaste(size[0]!, size[1]!, px as [number, number], pic[0]!, pic[1]!);
    expect([fit.w, fit.h]).toEqual(want);
    expect(fitNote(fit)).toBe(note);
  });
});

describe("the dither phase", () => {
  const grid = { gx: 1, tie: false, band: null };
  it("of the ordered methods repeats every 64 grid columns and lines, of the hand dithers every 4", () => {
    expect(ditherPhase("bayer4", grid, 3, 5)).toBe(ditherPhase("bayer4", grid, 67, 69));
    expect(ditherPhase("bayer4", grid, 3, 5)).not.toBe(ditherPhase("bayer4", grid, 4, 5));
    expect(ditherPhase("bayer4", grid, 3, 5)).not.toBe(ditherPhase("bayer4", grid, 3 + 32, 5));
    expect(ditherPhase("hand", grid, 1, 2)).toBe(ditherPhase("hand", grid, 5, 6));
    expect(ditherPhase("hand4", grid, 1, 2)).not.toBe(ditherPhase("hand4", grid, 2, 2));
    expect(ditherPhase("bayer4", grid, -61, -59)).toBe(ditherPhase("bayer4", grid, 3, 5));
    expect(ditherPhase("nearest", grid, 1, 2)).toBe(ditherPhase("nearest", grid, 9, 7));
  });

  it("adds the column's place in the grid's group", () => {
    const pairs = { gx: 2, tie: false, band: null };
    // Columns 128 and 129 fall in grid columns 64 and 64: the same column, another place in it.
    expect(ditherPhase("bayer4", pairs, 0, 0)).toBe(ditherPhase("bayer4", pairs, 128, 0));
    expect(ditherPhase("bayer4", pairs, 0, 0)).not.toBe(ditherPhase("bayer4", pairs, 1, 0));
    const tied = { gx: 1, tie: true, band: null };
    // Four picture columns are three grid columns: 64 grid columns are 256 / 3 pixels, never whole; 256 pixels are 192 columns.
    expect(ditherPhase("bayer4", tied, 2, 0)).toBe(ditherPhase("bayer4", tied, 2 + 256, 0));
    expect(ditherPhase("bayer4", tied, 2, 0)).not.toBe(ditherPhase("bayer4", tied, 3, 0));
    const banded = { gx: 1, tie: false, band: [10, 20] as [number, number] };
    expect(ditherPhase("bayer4", banded, 1, 15)).not.toBe(ditherPhase("bayer4", banded, 5, 15));
  });
});

describe("recognizing the interface's own copy", () => {
  const clipPix = Uint8Array.from([1, 255, 2, 3]);
  const clip = { w: 2, h: 2, pix: clipPix, px: [2, 1] as [number, number] };
  const copy = piecePixelsRgba(clipPix, COLODORE);
  const last = { rgba: copy, w: 2, h: 2, px: [1, 2] as [number, number] };
  const mapped = (bytes: Uint8Array) => () => mapToPalette(bytes, 2, 2, { palette: COLODORE, allowed: null });

  it("by its bytes first, the colour of a fully transparent pixel aside", () => {
    const back = copy.slice();
    back.set([9, 9, 9, 0], 4);
    expect(recognizeCopy(back, 2, 2, last, clip, mapped(back))).toEqual([1, 2]);
  });

  it("then by its mapping to the clipboard's pixels, else nothing", () => {
    const near = copy.slice();
    near[0] = 250; // white, a little off: not the bytes, but the same pixels
    expect(recognizeCopy(near, 2, 2, last, clip, mapped(near))).toEqual([2, 1]);
    const other = copy.slice();
    other.set([0, 0, 0, 255], 0);
    expect(recognizeCopy(other, 2, 2, last, clip, mapped(other))).toBeNull();
    expect(recognizeCopy(copy, 2, 2, null, null, mapped(copy))).toBeNull();
    expect(recognizeCopy(copy.subarray(0, 8), 2, 1, last, clip, () => new Uint8Array(2))).toBeNull();
  });
});

const ascii = (text: string) => Uint8Array.from([...text].map((c) => c.charCodeAt(0)));

describe("a picture's size from its header", () => {
  it.each([
    { name: "PNG", bytes: pngHeader(640, 400), want: { w: 640, h: 400 } },
    { name: "GIF", bytes: Uint8Array.from([...ascii("GIF89a"), 0x40, 0x01, 0xc8, 0x00, 0, 0]), want: { w: 320, h: 200 } },
    {
      name: "BMP (top row first)",
      bytes: (() => {
        const b = new Uint8Array(30);
        b.set(ascii("BM"));
        const v = new DataView(b.buffer);
        v.setUint32(14, 40, true);
        v.setInt32(18, 100, true);
        v.setInt32(22, -50, true);
        return b;
      })(),
      want: { w: 100, h: 50 },
    },
    {
      name: "JPEG",
      bytes: Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0, 0, 0xff, 0xc0, 0x00, 0x11, 8, 0x00, 0xc8, 0x01, 0x40, 3]),
      want: { w: 320, h: 200 },
    },
    {
      name: "WebP (lossless)",
      bytes: (() => {
        const b = new Uint8Array(30);
        b.set(ascii("RIFF"));
        b.set(ascii("WEBPVP8L"), 8);
        b[20] = 0x2f;
        new DataView(b.buffer).setUint32(21, (320 - 1) | ((200 - 1) << 14), true);
        return b;
      })(),
      want: { w: 320, h: 200 },
    },
    {
      name: "WebP (extended)",
      bytes: (() => {
        const b = new Uint8Array(30);
        b.set(ascii("RIFF"));
        b.set(ascii("WEBPVP8X"), 8);
        b.set([0x3f, 0x01, 0x00, 0xc7, 0x00, 0x00], 24);
        return b;
      })(),
      want: { w: 320, h: 200 },
    },
  ])("$name", ({ bytes, want }) => expect(pictureSize(bytes)).toEqual(want));

  it("refuses a huge, a truncated or an unknown picture with a sentence, never a throw", () => {
    const cases = [pngHeader(20000, 20000), pngHeader(20, 20).subarray(0, 20), ascii("no picture at all"), new Uint8Array(0), pngHeader(0, 5),
      Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x40]), Uint8Array.from([0xff, 0xd8, 0xff, 0x00, 0x00, 0x00, 0x00])];
    const reasons = cases.map((b) => pictureSize(b));
    for (const reason of reasons) expect(typeof reason).toBe("string");
    expect(pasteRefusal(reasons[0] as string)).toBe("That picture couldn't be pasted: it is 20000 × 20000 pixels, and at most 16384 fit on a side.");
    expect(reasons[1]).toBe("its header is cut short.");
    expect(reasons[2]).toBe("it isn't a PNG, JPEG, WebP, GIF or BMP picture.");
    expect(reasons[4]).toBe("it has no pixels.");
  });

  it("takes a side of exactly the limit, not one more", () => {
    expect(pictureSize(pngHeader(MAX_PICTURE_SIDE, 1))).toEqual({ w: MAX_PICTURE_SIDE, h: 1 });
    expect(typeof pictureSize(pngHeader(1, MAX_PICTURE_SIDE + 1))).toBe("string");
  });

  it("reads random bytes behind each signature without throwing", () => {
    let a = 7;
    const next = () => (a = (Math.imul(a, 1664525) + 1013904223) >>> 0) & 255;
    const heads = [pngHeader(1, 1).subarray(0, 8), Uint8Array.from([0xff, 0xd8, 0xff]), ascii("GIF89a"), ascii("RIFF\0\0\0\0WEBP"), ascii("BM")];
    for (const head of heads) {
      for (let n = 0; n < 200; n++) {
        const b = new Uint8Array(head.length + (n % 40));
        b.set(head);
        for (let i = head.length; i < b.length; i++) b[i] = next();
        expect(() => pictureSize(b)).not.toThrow();
      }
    }
  });
});
