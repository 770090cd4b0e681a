import { describe, expect, it } from "vitest";
import { decodeRender } from "../../../src/client/picture";
import { longestScreenPosition, pixelReadout, screenPosition, sizeReadout, widestReadout } from "../../../src/client/readout";
import { initReply, renderJson, renderPlanes } from "../../fixtures/records";

const init = initReply();
const koala = init.formats.find((f) => f.id === "koala");

function pic() {
  const p = decodeRender(renderJson(10, 9), renderPlanes(10, 9), 0);
  p.shown[9 * 0 + 5] = 7;
  p.layer[5] = 7;
  p.shown[8 * 10 + 9] = 12;
  return p;
}

describe("the readout", () => {
  it.each([
    [[5, 0], { at: "5, 0 ", color: 7, text: "7 yellow (edited) · cell 1,0" }],
    [[9, 8], { at: "9, 8 ", color: 12, text: "12 grey · cell 2,1" }],
    [[10, 0], null],
    [[-1, 3], null],
    [[1.5, 3], null],
  ] as const)("at %j", (point, expected) => {
    expect(pixelReadout(pic(), init, koala, point as [number, number])).toEqual(expected);
  });

  it("reserves the widest readout and shows the size without a pointer", () => {
    expect(widestReadout(pic(), init, koala)).toBe("9, 8 ■ 15 light green (edited) · cell 2,1 · col 39, row 24 · line 59 $3B");
    expect([sizeReadout(pic()), sizeReadout(null)]).toEqual(["10 × 9", ""]);
  });
});

describe("the screen position while the format guides show", () => {
  // A koala picture (wide pixels) in the text area from line 51; an AFLI-like hires picture of
  // 296 pixels from x 24; a picture reaching into the border, 384 × 272 from x −32, line 16.
  const koalaPic = renderJson(160, 200, { px: [2, 1], screen: { video: "pal", top: 51, left: 0, top_pal: 51 } });
  const afli = renderJson(296, 200, { px: [1, 1], screen: { video: "pal", top: 51, left: 24, top_pal: 51 } });
  const wide = renderJson(384, 272, { px: [1, 1], screen: { video: "pal", top: 16, left: -32, top_pal: 16 } });
  const ntsc = renderJson(384, 240, { px: [1, 1], screen: { video: "ntsc", top: 31, left: -32, top_pal: 16 } });

  it.each([
    ["koala, the first pixel", koalaPic, [0, 0], "col 0, row 0 · line 51 $33"],
    ["koala, wide pixels count twice across", koalaPic, [4, 8], "col 1, row 1 · line 59 $3B"],
    ["koala, the last pixel", koalaPic, [159, 199], "col 39, row 24 · line 250 $FA"],
    ["afli, shifted by its band", afli, [0, 0], "col 3, row 0 · line 51 $33"],
    ["in the left border beside the text", wide, [0, 40], "border, row 0 · line 56 $38"],
    ["in the top border above the text", wide, [40, 0], "border, col 1 · line 16 $10"],
    ["in a corner of the border", wide, [383, 271], "border · line 287 $11F"],
    ["the last line of the text area", wide, [32, 234], "col 0, row 24 · line 250 $FA"],
    ["the first line below it", wide, [32, 235], "border, col 0 · line 251 $FB"],
    ["two hexadecimal digits at least", ntsc, [100, 0], "border, col 8 · line 31 $1F"],
    ["the picture's PAL top on PAL", renderJson(160, 200, { screen: { video: "pal", top: 51, left: 0, top_pal: 10 } }), [0, 0], "border, col 0 · line 10 $0A"],
  ] as const)("%s", (_, p, at, expected) => {
    expect(screenPosition(p, at as unknown as [number, number])).toBe(expected);
  });

  it("ends the readout with it only while the guides show", () => {
    const p = decodeRender(koalaPic, renderPlanes(160, 200), 0);
    expect(pixelReadout(p, init, koala, [4, 8], true)!.text).toBe("4 purple · cell 1,1 · col 1, row 1 · line 59 $3B");
    expect(pixelReadout(p, init, koala, [4, 8])!.text).toBe("4 purple · cell 1,1");
  });

  it("reserves the longest position with the picture's last line", () => {
    expect(longestScreenPosition(wide)).toBe("col 39, row 24 · line 287 $11F");
    expect(longestScreenPosition(koalaPic)).toBe("col 39, row 24 · line 250 $FA");
  });
});

describe("the readout over sprites", () => {
  it("names the sprite the Paint palette names: three swatches for a multicolour one, none off a sprite", async () => {
    const { koalaspr, settingsFor, SPECIAL, withReport } = await import("../paint/pictures");
    const { cellRule } = await import("../../../src/paint/cell_rules");
    const { createMarker } = await import("../../../src/panels/palette_marks");
    const pic = koalaspr();
    const settings = settingsFor("koalaspr");
    const info = SPECIAL("koalaspr");
    const rule = cellRule(pic, settings, info);
    const at = pixelReadout(pic, init, info, [3, 2], false, rule)!;
    expect(at.sprite).toEqual({
      label: " · sprite ",
      colors: [5, 7, 6],
      off: -1,
      title: "The multicolor sprite here: Sprite color 1 ($D025) 5 green, its own color 7 yellow, Sprite color 2 ($D026) 6 blue",
    });
    expect(createMarker()(pic, settings, info, 3, 2)!.sprite!.swatches.map((s) => s.color)).toEqual(at.sprite!.colors);
    expect(pixelReadout(pic, init, info, [14, 22], false, rule)!.sprite).toBeUndefined();
    const hires = withReport(pic, { ...(pic.report as object), sprites: [{ x: 0, y: 0, kind: "hires", own: 7, pin: null, slot: 0 }] });
    expect(pixelReadout(hires, init, info, [3, 2], false, cellRule(hires, settings, info))!.sprite!.colors).toEqual([7]);
  });

  it("over an FLI band names its sprite by number with the band's own color, marked in sprite 6's carry zone", async () => {
    const { settingsFor, SPECIAL, picture, withReport } = await import("../paint/pictures");
    const { cellRule } = await import("../../../src/paint/cell_rules");
    const pic = withReport(picture(320, 42, () => 1), { kind: "hires", bands: [[0, 0], [6, 0]], owns: [3, 9], shared: [5, 6], bg: 0, bgs: [] });
    const info = { ...SPECIAL("hiresfli"), family: "fli_sprites" as const };
    const rule = cellRule(pic, settingsFor("hiresfli"), info);
    const at = (x: number, y: number) => pixelReadout(pic, init, info, [x, y], false, rule)!.sprite;
    expect(at(310, 39)).toEqual({
      label: " · sprite 6 ",
      colors: [5, 9, 6],
      off: -1,
      title: "The sprite 6 here: Sprite color 1 ($D025) 5 green, the band’s own color 9 brown, Sprite color 2 ($D026) 6 blue",
    });
    // Lines 40 and 41 of sprite 6's band, from x 304, show the colour the band carries over instead.
    expect(at(304, 40)).toMatchObject({ off: 1, title: expect.stringMatching(/ \(its own color can’t show on this line here\)$/) });
    expect(at(303, 40)!.off).toBe(-1);
    expect(at(23, 0)).toMatchObject({ label: " · sprite 0 ", colors: [5, 3, 6], off: -1 });
  });
});
