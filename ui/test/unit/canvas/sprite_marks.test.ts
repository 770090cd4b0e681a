import { describe, expect, it } from "vitest";
import { budgetBar, lineBudget, spriteLabel } from "../../../src/canvas/sprite_marks";
import type { ReportSprite, SpriteBitmapReport } from "../../../src/engine/shell";

function report(sprites: Partial<ReportSprite>[], extra: Partial<SpriteBitmapReport> = {}): SpriteBitmapReport {
  return {
    sprites: sprites.map((s) => ({ x: 0, y: 0, kind: "hires", own: 1, pin: null, slot: null, ...s })),
    dropped: [],
    shared: [null, null],
    raster_pct: 0,
    most: 0,
    timed: true,
    video: "pal",
    window: [0, 200],
    columns: [0, 320],
    ...extra,
  };
}

describe("the sprite line budget", () => {
  it("gives every line 8 without open side borders, and counts the sprites whose 21 lines hold it", () => {
    const b = lineBudget(report([{ y: 10 }, { x: 40, y: 20 }]), [], 320, 200);
    expect([...new Set(b.capacity)]).toEqual([8]);
    expect([b.used[9], b.used[10], b.used[20], b.used[30], b.used[31], b.used[41]]).toEqual([0, 1, 2, 2, 1, 0]);
  });

  it("gives the 25 badlines 2 on PAL and 3 on NTSC with open side borders", () => {
    const wide = { window: [51, 251] as [number, number], columns: [24, 344] as [number, number] };
    const pal = lineBudget(report([], wide), [], 368, 272);
    const badlines = [...pal.capacity.keys()].filter((y) => pal.capacity[y] === 2);
    expect(badlines).toEqual(Array.from({ length: 25 }, (_, i) => 51 + 8 * i));
    expect(pal.capacity[52]).toBe(8);
    const ntsc = lineBudget(report([], { ...wide, video: "ntsc" }), [], 368, 272);
    expect(ntsc.capacity[51]).toBe(3);
  });

  it("takes every line from a zone as wide as the picture, and none from a narrower one", () => {
    const b = lineBudget(report([]), [{ x: 0, y: 50, w: 320, h: 10 }, { x: 2, y: 100, w: 318, h: 10 }], 320, 200);
    expect([b.capacity[49], b.capacity[50], b.capacity[59], b.capacity[60], b.capacity[100]]).toEqual([8, 0, 0, 8, 8]);
  });

  it("draws a full red bar at the capacity, amber one below it, green further below, gray with none", () => {
    expect(budgetBar(8, 8)).toEqual({ share: 1, colour: "#ff5050" });
    expect(budgetBar(7, 8)).toEqual({ share: 7 / 8, colour: "#ffb340" });
    expect(budgetBar(6, 8)?.colour).toBe("#46c98b");
    expect(budgetBar(3, 2)).toEqual({ share: 1, colour: "#ff5050" });
    expect(budgetBar(0, 8)).toBeNull();
    expect(budgetBar(0, 0)).toEqual({ share: 1, colour: "rgba(200,200,200,.35)" });
  });
});

describe("sprite labels", () => {
  it.each([
    [{ pin: null, kind: "hires", slot: null }, "h"],
    [{ pin: null, kind: "mc", slot: 3 }, "mc · HW 3"],
    [{ pin: 1, pin_id: 7, kind: "mc", slot: 0 }, "7 · HW 0"],
    [{ pin: 1, kind: "hires", slot: null }, "2"],
  ] as [Partial<ReportSprite>, string][])("%o reads %s", (s, text) => {
    expect(spriteLabel({ x: 0, y: 0, own: 1, pin: null, kind: "hires", slot: null, ...s } as ReportSprite)).toBe(text);
  });
});
