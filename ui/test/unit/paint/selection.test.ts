import { describe, expect, it } from "vitest";
import { SELECT_FIRST } from "../../../src/paint/edit_actions";
import {
  combineSelection,
  growToCells,
  morphCount,
  morphHint,
  morphSelection,
  nudgeSelection,
  readMorphPrefs,
  selectAll,
  selectTransparent,
  transparentWhy,
} from "../../../src/paint/selection";
import { rectMask } from "../../../src/paint/selection_masks";
import { stateReply } from "../../fixtures/records";
import { floating } from "./floating_harness";
import { picture } from "./pictures";

const ones = (m: Uint8Array | null) => (m ? m.reduce((n, v) => n + v, 0) : 0);
const koala = () => picture(16, 16, (x) => [0, 1, 2, 3][x % 4]!);

describe("combining a shape with the selection", () => {
  it.each([
    ["sub", null],
    ["and", null],
    ["add", 4],
    ["new", 4],
  ] as const)("%s without a selection gives %s pixels", async (mode, count) => {
    const { tools } = await floating("koala", koala());
    combineSelection(tools, rectMask(16, 16, [0, 0], [1, 1]), mode);
    expect(tools.get().sel.mask === null ? null : ones(tools.get().sel.mask)).toBe(count);
  });

  it("a mask of another size counts as none", async () => {
    const { tools } = await floating("koala", koala());
    tools.setSel({ mask: new Uint8Array(9).fill(1) });
    combineSelection(tools, rectMask(16, 16, [0, 0], [1, 1]), "and");
    expect(tools.get().sel.mask).toBe(null);
  });
});

describe("grow and shrink", () => {
  const prefs = (n: number, shape: "square" | "round" = "square", edge = false) => ({ n, shape, edge });

  it("shrinking a full selection by 1 changes nothing and says so; from the edge too it takes a 1-pixel frame", async () => {
    const { store, tools, deps } = await floating("koala", koala());
    selectAll(tools, 16, 16);
    await morphSelection(deps, false, prefs(1), () => undefined);
    expect(ones(tools.get().sel.mask)).toBe(256);
    expect(store.get().message?.text).toBe(
      "Nothing shrank: the selection's only edges are the picture's (Shrink from the picture's edge too shrinks from those).",
    );
    await morphSelection(deps, false, prefs(1, "square", true), () => undefined);
    expect(ones(tools.get().sel.mask)).toBe(14 * 14);
  });

  it("says when growing changes nothing and when shrinking leaves nothing", async () => {
    const { store, tools, deps } = await floating("koala", koala());
    selectAll(tools, 16, 16);
    await morphSelection(deps, true, prefs(3, "round"), () => undefined);
    expect(store.get().message?.text).toBe("Nothing to grow: everything is selected.");
    tools.setSel({ mask: rectMask(16, 16, [2, 2], [5, 5]) });
    await morphSelection(deps, false, prefs(2), () => undefined);
    expect(tools.get().sel.mask).toBe(null);
    expect(store.get().message?.text).toBe("Shrinking by 2 left nothing selected.");
  });

  it("without a selection it warns to select first", async () => {
    const { deps } = await floating("koala", koala());
    const warned: string[] = [];
    await morphSelection(deps, true, prefs(1), (text) => void warned.push(text));
    expect(warned).toEqual([SELECT_FIRST]);
  });

  it.each(["0", "65", "2.5", "x", "", "-3", "1e1"])("the field holding %j takes no count and shows the error hint", (text) => {
    expect(morphCount(text)).toBe(null);
    expect(morphHint(text)).toEqual({ text: "A whole number of pixels, 1 to 64.", error: true });
  });

  it.each([["1", 1], [" 64 ", 64], ["07", 7]] as const)("the field holding %j counts %d", (text, n) => {
    expect(morphCount(text)).toBe(n);
    expect(morphHint(text)).toEqual({ text: "In the picture's own pixels (a wide pixel is one), 1 to 64.", error: false });
  });

  it("reads its stored choices, anything unreadable as the default", () => {
    expect(readMorphPrefs('{"n":5,"shape":"round","edge":true}')).toEqual({ n: 5, shape: "round", edge: true });
    expect(readMorphPrefs('{"n":65,"shape":"oval","edge":1}')).toEqual({ n: 1, shape: "square", edge: false });
    expect(readMorphPrefs("not json")).toEqual({ n: 1, shape: "square", edge: false });
  });

  it("grows to the whole koala cells the selection touches", async () => {
    const { tools, deps } = await floating("koala", koala());
    tools.setSel({ mask: rectMask(16, 16, [5, 9], [5, 9]) });
    await growToCells(deps);
    const mask = tools.get().sel.mask!;
    expect(ones(mask)).toBe(32);
    expect([mask[8 * 16 + 4], mask[15 * 16 + 7], mask[15 * 16 + 8]]).toEqual([1, 1, 0]);
  });
});

describe("the arrows", () => {
  it("Shift moves a koala selection by a 4 × 8 cell, and what leaves the picture is lost", async () => {
    const { tools, deps } = await floating("koala", koala());
    tools.setSel({ mask: rectMask(16, 16, [0, 0], [1, 1]) });
    expect(nudgeSelection(deps, 1, 1, true, false)).toBe(true);
    const mask = tools.get().sel.mask!;
    expect(ones(mask)).toBe(4);
    expect(mask[8 * 16 + 4]).toBe(1);
    nudgeSelection(deps, 0, 1, true, false);
    nudgeSelection(deps, 0, 1, true, false);
    expect(tools.get().sel.mask).toBe(null);
    expect(nudgeSelection(deps, 1, 0, false, false)).toBe(false);
  });

  it("move a floating piece by a pixel, or with Shift by a cell", async () => {
    const { tools, deps, pieces } = await floating("koala", koala());
    tools.setSel({ mask: rectMask(16, 16, [4, 0], [7, 7]) });
    pieces.liftSelection(true);
    nudgeSelection(deps, -1, 0, true, false);
    nudgeSelection(deps, 0, 1, false, false);
    expect([pieces.current()!.x, pieces.current()!.y]).toEqual([0, 1]);
  });
});

describe("transparent in the source", () => {
  it.each([
    [{ source: null }, "No source picture"],
    [{ source: null, imported: { name: "a.koa", path: null, read_as: "koala" } }, "An opened C64 file has no source picture"],
    [{ source: null, source_lost: { name: "cat.png", path: null, why: "" } }, "The source picture cat.png wasn't found (Replace source… finds it)"],
    [{ source: { name: "cat.png", path: null, w: 1, h: 1, alpha: false }, see_through: false }, "The source is opaque and covers the whole picture"],
    [{ source: { name: "cat.png", path: null, w: 1, h: 1, alpha: true }, see_through: true }, null],
  ])("with %j the reason is %j", (doc, why) => {
    expect(transparentWhy(stateReply(doc), true)).toBe(why);
  });

  it("combines the engine's mask by the click's mode, and says when nothing is transparent", async () => {
    const { flow, store, tools, deps } = await floating("koala", koala());
    let count = 2;
    flow.engine.on("transparent_mask", () => {
      const bytes = new Uint8Array(256);
      bytes[0] = bytes[17] = count > 0 ? 1 : 0;
      return { json: { w: 16, h: 16, count }, bytes };
    });
    tools.setSel({ mask: rectMask(16, 16, [15, 15], [15, 15]) });
    const send = { ...deps, send: flow.engine.send, inTurn: flow.inTurn };
    await selectTransparent(send, "add");
    expect(ones(tools.get().sel.mask)).toBe(3);
    await selectTransparent(send, "new");
    expect(ones(tools.get().sel.mask)).toBe(2);
    count = 0;
    await selectTransparent(send, "new");
    expect(store.get().message?.text).toBe("Nothing in this framing is transparent in the source.");
    expect(ones(tools.get().sel.mask)).toBe(2);
  });
});
