import { describe, expect, it } from "vitest";
import { crtValueCount, decodeHalfFloats } from "../../../src/engine/crt";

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
