import { describe, expect, it } from "vitest";
import { encodePixelEdits, encodeSketchEdits } from "../../../src/engine/document";

describe("paint records", () => {
  it("writes each edit as a 32-bit little-endian index and its byte, in order", () => {
    expect([...encodePixelEdits([[0x01020304, 0x1f], [5, 255]])]).toEqual([4, 3, 2, 1, 0x1f, 5, 0, 0, 0, 255]);
    expect(encodePixelEdits([]).length).toBe(0);
  });

  it("writes each sketch pixel as its index and R, G, B, A", () => {
    expect([...encodeSketchEdits([[256, 1, 2, 3, 0]])]).toEqual([0, 1, 0, 0, 1, 2, 3, 0]);
  });
});
