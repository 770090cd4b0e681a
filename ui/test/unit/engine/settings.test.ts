import { describe, expect, it } from "vitest";
import { spriteZones } from "../../../src/engine/settings";
import { settings as settingsFixture } from "../../fixtures/records";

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
