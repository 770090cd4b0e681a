import { describe, expect, it } from "vitest";
import { formatRow } from "../../fixtures/formats";
import {
  autoCells,
  clashCellSize,
  drawClashes,
  drawFlash,
  drawFliBand,
  drawFormatGuides,
  drawGrid,
  drawMarkedEdits,
  drawPixelGrid,
  drawSelection,
  showsPixelGrid,
} from "../../../src/canvas/overlays";
import { markedEdits, selectionOutline } from "../../../src/canvas/marked_edits";
import type { Pic } from "../../../src/client/picture";
import type { CellRule } from "../../../src/paint/cell_rules";
import { renderJson } from "../../fixtures/records";
import { recordingContext } from "./recording_context";

const at = (s: number, w = 16, h = 16) => ({ ox: 10, oy: 20, sw: s, sh: s, W: w * s, H: h * s });

function pic(w: number, h: number, extra: Partial<Pic> = {}): Pic {
  const n = w * h;
  return {
    ...renderJson(w, h), shown: new Uint8Array(n), base: new Uint8Array(n), layer: new Uint8Array(n).fill(255),
    bgmark: null, sketch: null, doc: 1, ...extra,
  };
}

const rule = (cw: number, ch: number) => ({ cw, ch }) as CellRule;

describe("overlay rules", () => {
  it("the pixel grid shows from 5 CSS pixels a pixel", () => {
    expect(showsPixelGrid(at(4.9))).toBe(false);
    expect(showsPixelGrid(at(5))).toBe(true);
    expect(showsPixelGrid({ ...at(6), sh: 4.9 })).toBe(false);
  });

  it("clash cells: the format's cell, else 12 × 21 on the sprite sheet and 8 × 8 elsewhere", () => {
    expect(clashCellSize({ cw: 4, ch: 8 }, formatRow("koala"))).toEqual([4, 8]);
    expect(clashCellSize(null, formatRow("sprites"))).toEqual([12, 21]);
    expect(clashCellSize(null, formatRow("mixed"))).toEqual([8, 8]);
  });

  it("format guides come on with the sprite sheet and go again with koala, unless switched meanwhile", () => {
    let s = autoCells(formatRow("sprites"), "koala", false, false);
    expect(s).toEqual({ cells: true, auto: true });
    expect(autoCells(formatRow("koala"), "sprites", s.cells, s.auto)).toEqual({ cells: false, auto: false });
    // Switched off and on again by the user: koala leaves them on.
    s = { cells: true, auto: false };
    expect(autoCells(formatRow("koala"), "sprites", s.cells, s.auto)).toEqual({ cells: true, auto: false });
    // Already on when the sheet came: not the automatic switch.
    expect(autoCells(formatRow("ecm"), "koala", true, false)).toEqual({ cells: true, auto: false });
    // From one such format to another keeps the automatic switch.
    expect(autoCells(formatRow("mcchars"), "sprites", true, true)).toEqual({ cells: true, auto: true });
    expect(autoCells(formatRow("koala"), "koala", true, true)).toEqual({ cells: true, auto: true });
  });
});

describe("grids", () => {
  it("lines lie on whole CSS pixels plus a half, every spacing, over the picture", () => {
    const { g, named } = recordingContext();
    drawGrid(g, at(2.5, 4, 2), 4, 2, 2, 1, "red");
    const xs = named("moveTo").map((c) => c.args).filter(([, y]) => y === 20);
    expect(xs.map(([x]) => x)).toEqual([10.5, 15.5, 20.5]);
    // 10 + 2.5 = 12.5 rounds to 13 (round half up), then the half.
    const ys = named("moveTo").map((c) => c.args).filter(([x]) => x === 10);
    expect(ys.map(([, y]) => y)).toEqual([20.5, 23.5, 25.5]);
    expect(named("stroke")[0]!.strokeStyle).toBe("red");
  });

  it("a grid whose spacings are both under 4 CSS pixels is left out; the pixel grid needs 5", () => {
    const small = recordingContext();
    drawGrid(small.g, at(0.9), 16, 16, 4, 4, "red");
    expect(small.calls).toEqual([]);
    const one = recordingContext();
    drawGrid(one.g, { ...at(0.9), sh: 1.2 }, 16, 16, 4, 4, "red");
    expect(one.named("stroke")).toHaveLength(1);
    const pixel = recordingContext();
    drawPixelGrid(pixel.g, at(4.9), 16, 16);
    expect(pixel.calls).toEqual([]);
    drawPixelGrid(pixel.g, at(5), 16, 16);
    expect(pixel.named("stroke")[0]!.strokeStyle).toBe("rgba(255,255,255,.12)");
  });
});

describe("format guides", () => {
  it("cells under 8 lines high get their grid faint and the 8-line grid strong; others one grid", () => {
    const low = recordingContext();
    drawFormatGuides(low.g, at(8), { pic: pic(16, 16), format: formatRow("koala"), rule: rule(4, 2) });
    expect(low.named("stroke").map((c) => c.strokeStyle)).toEqual(["rgba(124,140,255,.18)", "rgba(124,140,255,.45)"]);
    const high = recordingContext();
    drawFormatGuides(high.g, at(8), { pic: pic(16, 16), format: formatRow("koala"), rule: rule(4, 8) });
    expect(high.named("stroke").map((c) => c.strokeStyle)).toEqual(["rgba(124,140,255,.35)"]);
  });

  it("the mixed format's zone lines are dashed where they lie inside the picture", () => {
    const { g, named } = recordingContext();
    drawFormatGuides(g, at(1, 16, 100), { pic: pic(16, 100), format: formatRow("mixed"), rule: null, mixed: { y0: 40, y1: 100 } });
    const dashed = named("stroke").filter((c) => c.dash.join() === "8,5");
    expect(dashed.map((c) => c.strokeStyle)).toEqual(["#40e0ff"]);
    expect(named("moveTo").at(-1)!.args).toEqual([10, 60]);
  });

  it("the sprite sheet: its 12 × 21 grid, and numbered sprites with their own colour once wide enough", () => {
    const sheet = pic(48, 42, { report: { colors: [0, 1, 2, 3], owns: [5, 6, 7, 8], matches: [] } });
    const narrow = recordingContext();
    drawFormatGuides(narrow.g, at(2, 48, 42), { pic: sheet, format: formatRow("sprites"), rule: null });
    expect(narrow.named("stroke").map((c) => c.strokeStyle)).toEqual(["rgba(255,64,160,.6)"]);
    expect(narrow.named("fillText")).toEqual([]);
    const wide = recordingContext();
    drawFormatGuides(wide.g, at(3, 48, 42), { pic: sheet, format: formatRow("sprites"), rule: null });
    expect(wide.named("fillText").map((c) => c.args[0])).toEqual(["0", "1", "2", "3", "4", "5", "6", "7"]);
    const swatches = wide.named("fillRect").filter((c) => c.args[2] === 13);
    expect(swatches).toHaveLength(8);
    expect(swatches[1]!.fillStyle).toBe(`rgb(${sheet.palette[6]!.join(",")})`);
  });

  it("a bitmap with sprites shows the character grid and the report's sprite window", () => {
    const report = { sprites: [{}], window: [10, 30], columns: [0, 64], dropped: [], shared: [null, null] };
    const { g, named } = recordingContext();
    drawFormatGuides(g, at(4, 32, 40), { pic: pic(32, 40, { px: [2, 1], report: report as never }), format: formatRow("koalaspr"), rule: null });
    expect(named("stroke")[0]!.strokeStyle).toBe("rgba(124,140,255,.3)");
    // Rows 10 and 30 lie inside 40 lines; columns 0 and 64 (screen pixels) are the picture's edges.
    const window = named("stroke").filter((c) => c.strokeStyle === "#ffc040");
    expect(window).toHaveLength(2);
  });
});

describe("clash outlines, marked edits, the band and flashes", () => {
  it.each([
    [3, 1],
    [4.5, 1.5],
    [9, 2],
    [1.5, 1],
  ])("at %s CSS pixels a pixel the outline is %s wide, inset by half a pixel", (s, width) => {
    const { g, named } = recordingContext();
    drawClashes(g, at(s), [{ cx: 1, cy: 2 }], [4, 8]);
    const [rect] = named("strokeRect");
    expect(rect!.args).toEqual([10 + 4 * s + 0.5, 20 + 16 * s + 0.5, 4 * s - 1, 8 * s - 1]);
    expect([rect!.lineWidth, rect!.strokeStyle]).toEqual([width, "#ff5050"]);
  });

  it("marked edits fill the runs and stroke the boundary twice, moved outward", () => {
    const layer = Uint8Array.from([255, 255, 255, 255, 3, 255, 255, 255, 255]);
    const { g, named } = recordingContext();
    drawMarkedEdits(g, at(10, 3, 3), markedEdits(layer, 3, 3));
    expect(named("fillRect").map((c) => [c.args, c.fillStyle])).toEqual([[[20, 30, 10, 10], "rgba(255,64,192,.25)"]]);
    const strokes = named("stroke");
    expect(strokes.map((c) => [c.lineWidth, c.strokeStyle])).toEqual([[3, "rgba(0,0,0,.65)"], [2, "#ff40c0"]]);
    // The top edge at y 30 moves up by 1.5, then by 1.
    const tops = named("moveTo").filter((c) => c.args[0] === 20 && (c.args[1] as number) < 30).map((c) => c.args[1]);
    expect(tops).toEqual([28.5, 29]);
  });

  it("the FLI band is labelled only when 14 pixels wide and asked to", () => {
    for (const [width, label, texts] of [[14, true, 1], [13, true, 0], [20, false, 0]] as const) {
      const { g, named } = recordingContext();
      drawFliBand(g, 0, 0, width, 200, label);
      expect(named("fillText")).toHaveLength(texts);
      expect(named("fillRect")[0]!.fillStyle).toBe("rgba(20,20,24,.72)");
    }
    const none = recordingContext();
    drawFliBand(none.g, 0, 0, 0, 200, true);
    expect(none.calls).toEqual([]);
  });

  it("flashed pixels are at least one CSS pixel square", () => {
    const { g, named } = recordingContext();
    drawFlash(g, at(0.5, 4, 4), 4, [5]);
    expect(named("fillRect")[0]!.args).toEqual([10.5, 20.5, 1, 1]);
  });
});

describe("drawing the selection", () => {
  it.each([0, 3, 7, 9])("is drawn black under white dashes 4 on 4 at phase %i, on half pixels", (ants) => {
    const { g, named } = recordingContext();
    drawSelection(g, at(2.3, 4, 3), selectionOutline(Uint8Array.from([0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]), 4, 3), ants);
    expect(named("stroke").map((c) => [c.strokeStyle, c.lineWidth, c.dash, c.dashOffset])).toEqual([
      ["rgba(0,0,0,.85)", 1, [], 0],
      ["#fff", 1, [4, 4], -(ants % 8) - 0.5],
    ]);
    // The pixel's left edge at 10 + 2.3 = 12.3 lands on 12.5, its top at 20.5.
    expect(named("moveTo")[0]!.args).toEqual([12.5, 20.5]);
    expect(named("lineTo")[0]!.args).toEqual([15.5, 20.5]);
  });

  it("draws nothing for an empty selection", () => {
    const { g, calls } = recordingContext();
    drawSelection(g, at(2, 4, 3), [], 0);
    expect(calls).toEqual([]);
  });

  it("an FLI picture with sprites shows sprite 0's columns, the bands with their carry zone, and their own colour and number once lines are 4 pixels high", () => {
    // Sprite 0's band on lines 0-41, sprite 6's too (its last two lines from x 304 carry the colour over), sprite 3's from line 42.
    const report = { kind: "hires", bands: [[0, 0], [6, 0], [3, 42]], owns: [3, 9, 4], shared: [5, 6], bg: 0, bgs: [] };
    const fli = pic(320, 84, { px: [1, 1], report: report as never });
    const draw = (scale: number) => {
      const r = recordingContext();
      drawFormatGuides(r.g, { ox: 0, oy: 0, sw: scale, sh: scale, W: 320 * scale, H: 84 * scale }, { pic: fli, format: formatRow("hiresfli"), rule: null });
      return r;
    };
    const big = draw(4);
    expect(big.named("fillRect")[0]).toMatchObject({ args: [0, 0, 96, 336], fillStyle: "rgba(255,64,160,.14)" });
    const boxes = big.named("strokeRect").filter((c) => c.strokeStyle === "rgba(255,64,160,.75)");
    expect(boxes.map((c) => c.args)).toEqual([[0.5, 0.5, 95, 167], [1056.5, 0.5, 191, 167], [480.5, 168.5, 191, 167]]);
    const carry = big.named("strokeRect").filter((c) => c.strokeStyle === "#ffc040");
    expect(carry.map((c) => [c.args, c.dash])).toEqual([[[1216.5, 160.5, 31, 7], [1, 2]]]);
    expect(big.named("fillText").map((c) => c.args[0])).toEqual(["0", "6", "3"]);
    expect(big.named("fillRect").filter((c) => c.args[2] === 11).map((c) => c.fillStyle)).toEqual([3, 9, 4].map((k) => `rgb(${fli.palette[k]!.join(",")})`));
    // The hatching where no sprite reaches starts at x 312.
    expect(big.named("rect")[0]!.args).toEqual([1248, 0, 32, 336]);
    // Lines under 4 pixels high: the boxes without their colour and number.
    const small = draw(3);
    expect(small.named("strokeRect").filter((c) => c.strokeStyle === "rgba(255,64,160,.75)")).toHaveLength(3);
    expect(small.named("fillText")).toEqual([]);
  });
});
