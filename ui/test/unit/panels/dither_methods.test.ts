import { describe, expect, it } from "vitest";
import { DITHER_LIST, laysRegularPattern, stepDither } from "../../../src/panels/dither_methods";
import { DITHER_METHODS } from "../../../src/engine/settings";

describe("dither methods", () => {
  it("lists every method once, None first", () => {
    expect(DITHER_LIST[0]!.id).toBe("none");
    expect([...DITHER_LIST.map((m) => m.id)].sort()).toEqual([...DITHER_METHODS].sort());
  });

  it("step through the panel's list, past either end to the other", () => {
    expect(DITHER_LIST).toHaveLength(17);
    expect(stepDither("burkes", 1).id).toBe("none");
    expect(stepDither("none", -1).id).toBe("burkes");
    expect(stepDither("pair4", 1).id).toBe("hand2");
    expect(stepDither("floyd", -1).id).toBe("blue");
  });

  it("lay a regular pattern for pair, Bayer and diffusion on a Bayer pattern", () => {
    expect(laysRegularPattern({ method: "pair2", pattern: "off" })).toBe(true);
    expect(laysRegularPattern({ method: "blue", pattern: "off" })).toBe(false);
    expect(laysRegularPattern({ method: "floyd", pattern: "bayer4" })).toBe(true);
    expect(laysRegularPattern({ method: "floyd", pattern: "blue" })).toBe(false);
  });

});
