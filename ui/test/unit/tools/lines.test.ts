import { describe, expect, it } from "vitest";
import { createCanvasState } from "../../../src/canvas/canvas_state";
import type { LineColors, OptionalColor } from "../../../src/engine/settings";
import { conflictReport, dragRange, lineConflicts } from "../../../src/paint/line_colors";
import { linesTool } from "../../../src/tools/lines";
import { pointerAt } from "../../../src/tools/tool";
import { formatRow } from "../../fixtures/formats";
import { initReply } from "../../fixtures/records";
import { settle } from "../client/flow_harness";
import { picture, settingsFor } from "../paint/pictures";
import { painting } from "./painting";

/** A blank picture of 200 lines on `format` with the line lists given, the Line colors tool chosen. */
async function lining(format: string, lines: Partial<LineColors> = {}) {
  const p = await painting(picture(8, 200, () => 0));
  const init = initReply();
  p.flow.store.set({ init: { ...init, formats: [...init.formats, formatRow("koalafli"), formatRow("fli"), formatRow("afli")] } });
  const doc = p.flow.store.get().doc!;
  p.flow.store.set({ doc: { ...doc, settings: settingsFor(format, { lines: { bg: [], border: [], ...lines } }) } });
  p.tools.setOptions({ tool: "lines" });
  p.flow.store.set({ primary: 4, secondary: 6 });
  const canvas = createCanvasState();
  const ctx = { ...p.ctx, canvas };
  const at = (y: number, button = 0, mods = {}) => pointerAt(2.5, y + 0.5, 8, 200, button, mods);
  /** A drag from the first line through the others, released at the last. */
  const drag = async (ys: number[], button = 0, mods = {}) => {
    linesTool.down!(at(ys[0]!, button, mods), ctx);
    await settle();
    for (const y of ys.slice(1)) {
      linesTool.drag!(at(y, button, mods), ctx);
      await settle();
    }
    linesTool.up!(at(ys.at(-1)!, button, mods), ctx);
    await settle();
  };
  const edits = () => p.flow.engine.ofName("set_settings").map((s) => s.args as { settings: { lines: LineColors; border: OptionalColor }; label: string; merge: boolean; settle: boolean });
  const setLines = (which: "bg" | "border") => {
    const list = p.flow.store.get().doc!.settings.lines[which];
    return list.flatMap((v, y) => (v === null || v === undefined ? [] : [[y, v]]));
  };
  return { ...p, ctx, canvas, at, drag, edits, setLines };
}

describe("the ranges of a Line colors drag", () => {
  it.each([
    ["koalafli", 2, 2, [1, 2]],
    ["koalafli", 1, 1, [1, 2]],
    ["koalafli", 0, 0, [0, 0]],
    ["koalafli", 199, 199, [199, 199]],
    ["koalafli", 198, 198, [197, 198]],
    ["koalafli", 197, 197, [197, 198]],
    ["koalafli", 4, 1, [1, 4]],
    ["koala", 2, 2, [2, 2]],
    ["koala", 9, 5, [5, 9]],
  ] as const)("on %s from line %i to %i covers %j", (format, from, to, range) => {
    expect(dragRange(format, from, to, 200)).toEqual(range);
  });
});

describe("the Line colors tool", () => {
  it("on koalafli a drag on line 2 sets lines 1 and 2, on line 199 that line alone", async () => {
    const t = await lining("koalafli");
    await t.drag([2]);
    expect(t.setLines("bg")).toEqual([[1, 4], [2, 4]]);
    await t.drag([199]);
    expect(t.setLines("bg")).toEqual([[1, 4], [2, 4], [199, 4]]);
    expect(t.edits().map((e) => e.label)).toEqual(["Line colors: background 4", "Line colors: background 4", "Line colors: background 4", "Line colors: background 4"]);
  });

  it("a drag is one edit merged from the press, and dragging back to the start sets only the start line", async () => {
    const t = await lining("koala");
    await t.drag([5, 6, 9, 7, 5]);
    const sent = t.edits();
    const step = [true, false];
    expect(sent.map((e) => [e.merge, e.settle])).toEqual([[false, false], step, step, step, step, [true, true]]);
    expect(sent.at(-1)!.settings.lines.bg.flatMap((v, y) => (v === null ? [] : [y]))).toEqual([5]);
    expect(t.setLines("bg")).toEqual([[5, 4]]);
    expect(t.setLines("border")).toEqual([]);
  });

  it("a drag that changes nothing sends nothing; one cancelled puts the lists back in the same step", async () => {
    const t = await lining("koala", { bg: [null, null, 4] });
    await t.drag([2]);
    expect(t.edits()).toEqual([]);
    linesTool.down!(t.at(3), t.ctx);
    await settle();
    linesTool.cancel!(t.ctx);
    await settle();
    const sent = t.edits();
    expect(sent.map((e) => [e.label, e.merge, e.settle])).toEqual([["Line colors: background 4", false, false], ["Line colors: background 4", true, true]]);
    expect(t.setLines("bg")).toEqual([[2, 4]]);
  });

  it("the right button paints the secondary, Alt the picture's own; a list left with nothing set is empty", async () => {
    const t = await lining("koala", { bg: [null, null, 4] });
    await t.drag([7, 8], 2);
    expect(t.setLines("bg")).toEqual([[2, 4], [7, 6], [8, 6]]);
    await t.drag([2, 8], 0, { alt: true });
    expect(t.edits().at(-1)!.label).toBe("Line colors: background back to the picture’s");
    expect(t.edits().at(-1)!.settings.lines.bg).toEqual([]);
  });

  it("sets the border or both as the bar says; Shift+click starts at the last line set", async () => {
    const t = await lining("koala");
    t.tools.setOptions({ lineWhat: "border" });
    await t.drag([3]);
    expect(t.setLines("border")).toEqual([[3, 4]]);
    t.tools.setOptions({ lineWhat: "both" });
    await t.drag([5], 0, { shift: true });
    expect(t.edits().at(-1)!.label).toBe("Line colors: background and border 4");
    expect(t.setLines("bg")).toEqual([[3, 4], [4, 4], [5, 4]]);
    expect(t.setLines("border")).toEqual([[3, 4], [4, 4], [5, 4]]);
  });

  it("on a format with the border alone a drag sets the border whatever the bar says", async () => {
    const t = await lining("afli");
    await t.drag([1]);
    expect(t.setLines("border")).toEqual([[1, 4]]);
    expect(t.edits()[0]!.label).toBe("Line colors: border 4");
  });

  it("a press on the shown border above the picture sets the picture's border; outside it or to the same color nothing", async () => {
    const t = await lining("koala", {});
    t.canvas.frame = { origin: [0, 0], size: [400, 300], border: [-16, -35, 176, 237], rulers: null };
    linesTool.down!(pointerAt(2.5, -40, 8, 200, 0), t.ctx);
    linesTool.down!(pointerAt(2.5, -3, 8, 200, 0), t.ctx);
    await settle();
    expect(t.edits().map((e) => [e.label, e.settings.border])).toEqual([["Border 4", 4]]);
    linesTool.down!(pointerAt(2.5, 201, 8, 200, 0), t.ctx);
    linesTool.down!(pointerAt(2.5, 201, 8, 200, 0, { alt: true }), t.ctx);
    await settle();
    expect(t.edits().map((e) => e.label)).toEqual(["Border 4", "Border: the format’s own"]);
    expect(t.setLines("bg")).toEqual([]);
    // Without the border on the canvas there is nothing to press.
    t.canvas.frame = { ...t.canvas.frame, border: null };
    linesTool.down!(pointerAt(2.5, -3, 8, 200, 2), t.ctx);
    await settle();
    expect(t.edits()).toHaveLength(2);
  });

  it("in fli, line 10 given border 2 and background 5 after a different line 9 is reported once it conflicts", async () => {
    const t = await lining("fli");
    t.flow.store.set({ primary: 5 });
    await t.drag([10]);
    expect(t.flow.store.get().message).toBeNull();
    t.tools.setOptions({ lineWhat: "border" });
    t.flow.store.set({ primary: 2 });
    await t.drag([10]);
    expect(t.flow.store.get().message?.text).toBe(
      "Multicolor FLI has time between lines for one color change on a PAL C64: line 10 changes both the background and the border, to two colors (marked red beside the picture). Make them the same color there, or change one a line earlier or later; on PAL its border changes a line late.",
    );
  });
});

describe("the lines the multicolour FLI viewer can't show", () => {
  const fli = formatRow("fli");
  const lists = (bg: Record<number, number>, border: Record<number, number>) => {
    const at = (m: Record<number, number>) => Array.from({ length: 200 }, (_, y) => m[y] ?? null);
    return settingsFor("fli", { lines: { bg: at(bg), border: at(border) } });
  };

  it.each([
    ["border and background both change, to two colours", { 10: 5 }, { 10: 2 }, [10]],
    ["to one colour", { 10: 2 }, { 10: 2 }, []],
    ["the background as the line before", { 9: 5, 10: 5 }, { 10: 2 }, []],
    ["on line 196, the last the walk holds", { 196: 5 }, { 196: 2 }, [196]],
    ["on line 197, past it", { 197: 5 }, { 197: 2 }, []],
    // Line 11 asks the border again as its background changes back: it shows the old one too.
    ["a late border asked again on the next line", { 10: 5 }, { 10: 2, 11: 2 }, [10, 11]],
  ])("%s", (_what, bg, border, conflicts) => {
    expect(lineConflicts(lists(bg, border), fli, 0, 0, 200)).toEqual(conflicts);
  });

  it("none without a list set, nor on a format other than multicolour FLI", () => {
    expect(lineConflicts(settingsFor("fli"), fli, 3, 4, 200)).toEqual([]);
    expect(lineConflicts({ ...lists({ 10: 5 }, { 10: 2 }), format: "koala" }, formatRow("koala"), 0, 0, 200)).toEqual([]);
  });

  it("reports only the lines that conflict now and didn't at the press", () => {
    expect(conflictReport([10], [10])).toBeNull();
    expect(conflictReport([10], [10, 30, 31])).toMatch(/: 2 lines change both the background and the border, to two colors/);
  });
});
