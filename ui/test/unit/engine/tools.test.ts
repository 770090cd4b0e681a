import { describe, expect, it } from "vitest";
import { encodeDitherPiece } from "../../../src/engine/tools";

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
