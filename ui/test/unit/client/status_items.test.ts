import { describe, expect, it } from "vitest";
import { clashText, itemsToHide, statusItems, type StatusKey } from "../../../src/client/status_items";
import { decodeRender } from "../../../src/client/picture";
import { initReply, renderJson, renderPlanes, stateReply } from "../../fixtures/records";
import type { FormatId } from "../../../src/engine/settings";

function pic(overrides: Parameters<typeof renderJson>[2] = {}) {
  return decodeRender(renderJson(4, 2, overrides), renderPlanes(4, 2), 0);
}

describe("the status bar's items", () => {
  it("reads 1 color, the background, edits, the clash warning and the render time in the bar's order", () => {
    const doc = stateReply({ edits: 1234 });
    // `used` counts the pixels of each of the 16 colours; only colour 3 is shown.
    const used = Array.from({ length: 16 }, (_, c) => (c === 3 ? 8 : 0));
    const items = statusItems(pic({ used, bg: 0, ms: 0.4, clash: [{ cx: 0, cy: 0 }], packed: null }), doc, initReply());
    expect(items.map((i) => `${i.lead ?? ""}${i.text}`)).toEqual([
      "Multicolor bitmap",
      "1 color",
      "BG black (0)",
      "1,234 pixels edited",
      "⚠ 1 color clash",
      "<1 ms",
    ]);
  });

  it("writes packing as a share of the room, or too busy with its reason", () => {
    const doc = stateReply();
    const fits = statusItems(pic({ packed: { fits: true, bytes: 4100, room: 8000 } }), doc, initReply()).find((i) => i.key === "packed")!;
    expect(fits.text).toBe("Packed 51.3%");
    expect(fits.title).toContain("4,100 bytes of the 8,000");
    const busy = statusItems(pic({ packed: { fits: false, bytes: 9000, room: 8000 } }), doc, initReply()).find((i) => i.key === "packed")!;
    expect([busy.text, busy.warn]).toEqual(["Too busy to pack", true]);
    expect(busy.title).toMatch(/^Too busy for its C64 program: the picture packs to 9,000 bytes\.\n/);
  });

  it.each<[FormatId, number, string]>([
    ["koala", 2, "2 color clashes"],
    ["ecm", 1, "1 cell don't fit the charset"],
    ["mcchars", 3, "3 cells can't show as painted or don't fit the charset"],
    ["sprites", 1, "1 sprite with colors their roles can't show"],
    ["hiresfli", 1200, "1,200 cells can't show as painted"],
  ])("the clash text of %s with %d", (format, n, text) => {
    expect(clashText(format, n)).toBe(text);
  });

  it("gives way in rank order: the render time first, then the background, the colour count; the clash last", () => {
    const widths: { key: StatusKey; width: number }[] = (["format", "colors", "bg", "edits", "clash", "ms"] as const).map((key) => ({ key, width: 50 }));
    const gap = 10;
    expect([...itemsToHide(350, widths, gap)]).toEqual([]);
    expect([...itemsToHide(349, widths, gap)]).toEqual(["ms"]);
    expect([...itemsToHide(200, widths, gap)]).toEqual(["ms", "bg", "colors"]);
    expect([...itemsToHide(0, widths, gap)]).toEqual(["ms", "bg", "colors", "edits", "format", "clash"]);
  });
});

describe("the sprites item", () => {
  const sprites = (hardware: number, placed: number, bands: [number, number, number][] = []) => ({
    sprites: { hardware, placed, roles: ["hires: 2", "multicolor: 3"], bands, most: 5 },
  });
  const item = (p: ReturnType<typeof pic>) => statusItems(p, stateReply(), initReply()).find((i) => i.key === "sprites");

  it("counts the hardware sprites, and the placed ones when multiplexed", () => {
    expect(item(pic({ usage: sprites(1, 1) }))!.text).toBe("1 sprite");
    expect(item(pic({ usage: {} }))).toBeUndefined();
    const many = item(pic({ usage: sprites(8, 14, [[0, 20, 8], [21, 21, 3]]) }))!;
    expect(many.text).toBe("8 sprites · 14 placed");
    expect(many.title!.split("\n")).toEqual([
      "8 of the 8 hardware sprites, placed 14 times: multiplexed (used again down the screen)",
      "· hires: 2",
      "· multicolor: 3",
      "Most on one line: 5",
      "Sprites on each line (the picture’s lines):",
      "  0–20: 8",
      "  21: 3",
    ]);
  });

  it("lists at most 12 bands", () => {
    const bands = Array.from({ length: 15 }, (_, i): [number, number, number] => [i * 10, i * 10 + 9, 2]);
    const lines = item(pic({ usage: sprites(8, 30, bands) }))!.title!.split("\n");
    expect(lines.at(-1)).toBe("  … 3 more bands");
    expect(lines.filter((l) => /^ {2}\d/.test(l))).toHaveLength(12);
  });
});
