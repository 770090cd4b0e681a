import { describe, expect, it } from "vitest";
import { encodePixelEdits, encodeSketchEdits } from "../../../src/engine/document";
import { crtValueCount, decodeHalfFloats } from "../../../src/engine/crt";
import { settings as settingsFixture } from "../../fixtures/records";
import { spriteZones } from "../../../src/engine/settings";
import { encodeDitherPiece } from "../../../src/engine/tools";

describe("paint records", () => {
  it("writes each edit as a 32-bit little-endian index and its byte, in order", () => {
    expect([...encodePixelEdits([[0x01020304, 0x1f], [5, 255]])]).toEqual([4, 3, 2, 1, 0x1f, 5, 0, 0, 0, 255]);
    expect(encodePixelEdits([]).length).toBe(0);
  });

  it("writes each sketch pixel as its index and R, G, B, A", () => {
    expect([...encodeSketchEdits([[256, 1, 2, 3, 0]])]).toEqual([0, 1, 0, 0, 1, 2, 3, 0]);
  });
});

describe("decodeHalfFloats", () => {
  it.each([
    [[0x00, 0x3c], 1],
    [[0x00, 0xc0], -2],
    [[0x00, 0x38], 0.5],
    [[0xff, 0x7b], 65504],
    [[0x01, 0x00], 2 ** -24],
    [[0x00, 0x7c], Infinity],
    [[0x00, 0xfc], -Infinity],
    [[0x00, 0x80], -0],
  ])("reads %j as %d", (bytes, value) => {
    expect(decodeHalfFloats(Uint8Array.from(bytes))[0]).toBe(value);
  });

  it("reads NaN and ignores a trailing odd byte", () => {
    const values = decodeHalfFloats(Uint8Array.from([0x01, 0x7e, 0x00, 0x3c, 0x55]));
    expect(values).toHaveLength(2);
    expect(Number.isNaN(values[0])).toBe(true);
    expect(values[1]).toBe(1);
  });

  it("counts three values a sample, line after line, frame after frame", () => {
    expect(crtValueCount({ samples: 1845, lines: 288, frames: 1 })).toBe(1845 * 288 * 3);
    expect(crtValueCount({ samples: 1505, lines: 242, frames: 2 })).toBe(1505 * 242 * 6);
  });
});

describe("spriteZones", () => {
  it("fills a missing size with a sprite's box and falls back to the older key", () => {
    const ks = settingsFixture().ks;
    expect(spriteZones({ ...ks, zones: [{ x: 2, y: 3 }, { x: 0, y: 0, w: 8, h: 4 }] })).toEqual([
      { x: 2, y: 3, w: 24, h: 21 },
      { x: 0, y: 0, w: 8, h: 4 },
    ]);
    expect(spriteZones({ ...ks, zones: undefined, avoid: [{ x: 1, y: 1, w: 2 }] })).toEqual([{ x: 1, y: 1, w: 2, h: 21 }]);
    expect(spriteZones({ ...ks, zones: [], avoid: [{ x: 1, y: 1 }] })).toEqual([]);
  });
});

describe("encodeDitherPiece", () => {
  it("lays out the colours, the states and the thresholds one after another", () => {
    const body = encodeDitherPiece(Float32Array.from([1, 2, 3]), Uint8Array.from([1]), Float32Array.from([0.5]));
    expect(body.length).toBe(12 + 1 + 4);
    const view = new DataView(body.buffer);
    expect(view.getFloat32(8, true)).toBe(3);
    expect(body[12]).toBe(1);
    expect(view.getFloat32(13, true)).toBe(0.5);
  });
});
