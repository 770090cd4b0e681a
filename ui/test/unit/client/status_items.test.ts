import { describe, expect, it } from "vitest";
import { formatRow } from "../../fixtures/formats";
import { clashText, itemsToHide, rasterItem, statusItems, type StatusKey } from "../../../src/client/status_items";
import type { FormatInfo } from "../../../src/engine/shell";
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
    ["koalaspr", 2, "2 cells can't show as painted"],
    ["hiresbdr-ntsc", 1, "1 cell can't show as painted"],
    ["koalascpu", 3, "3 cells can't show as painted"],
    ["afli", 1, "1 color clash"],
  ])("the clash text of %s with %d", (format, n, text) => {
    expect(clashText(formatRow(format), n)).toBe(text);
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

describe("the raster time", () => {
  const format = (over: Partial<FormatInfo>): FormatInfo => ({ ...initReply().formats[0]!, video: null, raced: false, ...over });
  const SCPU_HOW = "The kernel holds raster lines 51-250 by construction.";
  const scpu = {
    clock: "20 MHz (SuperCPU)", per_phi2: 20, whole: false, how: SCPU_HOW,
    pal: { frame: 399006, kernel: 255915, left: 143091, vic: 0 },
    ntsc: { frame: 334302, kernel: 254320, left: 79982, vic: 0 },
  };
  const raced = {
    clock: "64 MHz", per_phi2: 63, whole: false, how: "",
    pal: { frame: 1238328, kernel: 821591, left: 416737, vic: 0 },
    ntsc: { frame: 1076985, kernel: 847673, left: 229312, vic: 0 },
  };
  const measured = {
    clock: "1 MHz", per_phi2: 1, whole: false, how: "Counted by running the viewer's code.",
    pal: { frame: 19656, kernel: 5000, left: 11656, vic: 3000 },
    ntsc: { frame: 17095, kernel: 5000, left: 9595, vic: 2500 },
  };
  const cases: { name: string; usage: typeof scpu; info: FormatInfo; aspect: string; ntsc: boolean; text: string; title: string[] }[] = [
    {
      name: "SuperCPU cycles on the standard VICE runs",
      usage: scpu, info: format({}), aspect: "square", ntsc: false,
      text: "Raster 64.1% PAL",
      title: [
        "The viewer’s raster time (its display code, the kernel) at 20 MHz (SuperCPU):",
        "PAL: 255,915 of 399,006 SuperCPU cycles a frame (64.1%); 143,091 left for other code (35.9%)",
        SCPU_HOW,
        "Shown for VICE runs PAL (Preferences).",
      ],
    },
    {
      name: "a raced format on both standards, in turbo cycles",
      usage: raced, info: format({ raced: true }), aspect: "square", ntsc: true,
      text: "Raster 66.3% PAL · 78.7% NTSC",
      title: [
        "The viewer’s raster time (its display code, the kernel) at 64 MHz, 63 turbo cycles a phi2 cycle:",
        "PAL: 821,591 of 1,238,328 turbo cycles a frame (66.3%); 416,737 left for other code (33.7%)",
        "NTSC: 847,673 of 1,076,985 turbo cycles a frame (78.7%); 229,312 left for other code (21.3%)",
        "Shown for PAL and NTSC: the Ultimate runs either.",
      ],
    },
    {
      name: "the picture's pixel shape, with both standards' VIC counts",
      usage: measured, info: format({}), aspect: "ntsc", ntsc: false,
      text: "Raster 29.2% NTSC",
      title: [
        "The viewer’s raster time (its display code, the kernel) at 1 MHz:",
        "NTSC: 5,000 of 17,095 cycles a frame (29.2%); 9,595 left for other code (56.1%)",
        "The VIC takes 3,000 cycles a frame on PAL, 2,500 on NTSC (badlines, sprite fetches).",
        "Counted by running the viewer's code.",
        "Shown for the picture’s NTSC pixel shape.",
      ],
    },
    {
      name: "a format of one standard, holding the whole frame",
      usage: { ...measured, whole: true }, info: format({ video: "pal" }), aspect: "ntsc", ntsc: true,
      text: "Raster 100% PAL",
      title: [
        "The viewer’s raster time (its display code, the kernel) at 1 MHz:",
        "PAL: 5,000 of 19,656 cycles a frame (25.4%); 11,656 left for other code (59.3%)",
        "The VIC takes 3,000 cycles a frame (badlines, sprite fetches).",
        "The kernel holds the whole frame by construction.",
        "Counted by running the viewer's code.",
        "Shown for the format runs on a PAL C64 only.",
      ],
    },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const item = rasterItem(c.usage, c.info, c.aspect, c.ntsc);
      expect([item.key, item.text, item.title?.split("\n")]).toEqual(["frame", c.text, c.title]);
    });
  }

  it("stands between the sprites and the packing in the bar", () => {
    const items = statusItems(pic({ usage: { frame: scpu } as never, packed: { fits: true, bytes: 10, room: 20 } }), stateReply(), initReply());
    expect(items.map((i) => i.key)).toEqual(["format", "colors", "bg", "frame", "packed", "ms"]);
  });
});
