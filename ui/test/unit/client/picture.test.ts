import { describe, expect, it } from "vitest";
import { decodeRender, layerColor, layerFlags } from "../../../src/client/picture";
import { renderJson } from "../../fixtures/records";

describe("decodeRender", () => {
  it("cuts the shown, base and layer planes and clears the background flags", () => {
    const w = 2;
    const h = 2;
    const planes = Uint8Array.from([1, 2, 3, 4, 5, 6, 7, 8, 255, 0x13, 0x25, 0x3f]);
    const pic = decodeRender(renderJson(w, h), planes, 7);
    expect([...pic.shown]).toEqual([1, 2, 3, 4]);
    expect([...pic.base]).toEqual([5, 6, 7, 8]);
    expect([...pic.layer]).toEqual([255, 3, 5, 15]);
    expect([...(pic.bgmark ?? [])]).toEqual([0, 16, 32, 48]);
    expect(pic.sketch).toBeNull();
    expect(pic.doc).toBe(7);
  });

  it("has no background marks when no byte carries a flag", () => {
    const pic = decodeRender(renderJson(1, 2), Uint8Array.from([0, 0, 0, 0, 255, 7]), 0);
    expect(pic.bgmark).toBeNull();
    expect([...pic.layer]).toEqual([255, 7]);
  });

  it("takes the sketch plane when the render has one", () => {
    const planes = Uint8Array.from([0, 0, 255, 10, 20, 30, 40]);
    const pic = decodeRender(renderJson(1, 1, { has_sketch: true }), planes, 0);
    expect([...(pic.sketch ?? [])]).toEqual([10, 20, 30, 40]);
  });

  it.each([
    ["three planes short by one byte", renderJson(2, 2), 11],
    ["the sketch plane missing", renderJson(2, 2, { has_sketch: true }), 12],
  ])("fails on %s", (_, json, length) => {
    expect(() => decodeRender(json, new Uint8Array(length), 0)).toThrow(/needs/);
  });
});

describe("edit-layer readings", () => {
  it.each([
    [255, 255, 0],
    [0x07, 7, 0],
    [0x1a, 10, 16],
    [0x2b, 11, 32],
    [0x3c, 12, 48],
  ])("byte %i has colour %i and flags %i", (value, color, flags) => {
    expect(layerColor(value)).toBe(color);
    expect(layerFlags(value)).toBe(flags);
  });
});
