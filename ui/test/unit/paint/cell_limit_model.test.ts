import { describe, expect, it } from "vitest";
import type { Pic } from "../../../src/client/picture";
import type { FormatInfo } from "../../../src/engine/shell";
import type { Settings } from "../../../src/engine/settings";
import { CellLimitModel, modeInForce, type CellMode } from "../../../src/paint/cell_limit_model";
import { commitModel, SPRITES_NOT_YET } from "../../../src/paint/stroke_report";
import { stateReply } from "../../fixtures/records";
import { makeFlow, settle } from "../client/flow_harness";
import { KOALA, SPECIAL, picture, settingsFor, withReport } from "./pictures";

// A koala cell: background 0 and the colours 1, 2 and 3 in columns.
const koalaCell = () => picture(4, 8, (x) => [0, 1, 2, 3][x]!);

function model(pic: Pic, mode: CellMode, over: { settings?: Settings; info?: FormatInfo; mask?: Uint8Array } = {}) {
  return new CellLimitModel(
    { pic, settings: over.settings ?? settingsFor("koala"), info: over.info ?? KOALA },
    { mode, mask: over.mask ?? null },
  );
}

function cellColors(m: CellLimitModel, x0: number, y0: number, w: number, h: number): Set<number> {
  const out = new Set<number>();
  for (let y = y0; y < y0 + h; y++) for (let x = x0; x < x0 + w; x++) out.add(m.colorAt(y * m.pic.w + x));
  return out;
}

describe("the cell-limit model", () => {
  it("recolor: a fourth colour drops the colour that loses least, whose pixels take their nearest colour", () => {
    const m = model(koalaCell(), "recolor");
    expect(m.set(1, 0, 4)).toBe(true);
    expect(m.colorAt(1)).toBe(4);
    // Colour 1 has the fewest pixels left besides the painted one, so it is the cheapest to drop.
    const colors = cellColors(m, 0, 0, 4, 8);
    expect(colors.has(1)).toBe(false);
    expect([...colors].filter((c) => c !== 0)).toHaveLength(3);
    expect(m.recolored.size).toBe(7);
    expect(m.refusedAsk).toEqual([]);
  });

  it("recolor: a colour painted earlier in the stroke is dropped only when nothing else can be", () => {
    const m = model(koalaCell(), "recolor");
    m.set(1, 0, 4);
    m.set(2, 0, 5);
    expect(m.colorAt(1)).toBe(4);
    expect(m.colorAt(2)).toBe(5);
    expect([...cellColors(m, 0, 0, 4, 8)].filter((c) => c !== 0)).toHaveLength(3);
  });

  it("recolor: colours held outside the selection stay; when they fill the cell the pixel is refused", () => {
    const pic = koalaCell();
    // Columns 1 and 2 selected: colour 3 must stay.
    const mask = new Uint8Array(32).map((_, i) => (i % 4 === 1 || i % 4 === 2 ? 1 : 0));
    const m = model(pic, "recolor", { mask });
    expect(m.set(1, 0, 4)).toBe(true);
    for (let y = 0; y < 8; y++) expect(m.colorAt(y * 4 + 3)).toBe(3);
    expect([...m.recolored].every((i) => mask[i] === 1)).toBe(true);

    const only = new Uint8Array(32);
    only[1] = 1;
    const n = model(pic, "recolor", { mask: only });
    expect(n.set(1, 0, 4)).toBe(false);
    expect(n.refusedAsk).toEqual([[1, 4]]);
    expect(n.changes.size).toBe(0);
    // Outside the selection nothing goes in at all.
    expect(n.set(2, 0, 4)).toBe(false);
  });

  it("keep refuses what doesn't fit, allow paints anything, and a revert is never refused", () => {
    const keep = model(koalaCell(), "keep");
    expect(keep.set(1, 0, 4)).toBe(false);
    expect(keep.refusedAsk).toEqual([[1, 4]]);
    expect(keep.set(1, 0, 2)).toBe(true);

    const allow = model(koalaCell(), "allow");
    expect(allow.set(1, 0, 4)).toBe(true);
    expect(allow.guard).toBeNull();

    const edited = koalaCell();
    edited.layer[1] = 4;
    edited.layer[5] = 5;
    const revert = model(edited, "keep");
    expect(revert.set(1, 0, 255)).toBe(true);
    expect(revert.changes.get(1)).toBe(255);
    expect(revert.colorAt(1)).toBe(1);
  });

  it("koalaspr: a wide pixel is painted whole, or not at all", () => {
    const pic = withReport(
      picture(16, 24, (x, y) => (y >= 8 && y < 16 ? [0, 1, 2, 3][Math.floor(x / 2) % 4]! : 0)),
      { sprites: [{ x: 0, y: 0, kind: "mc", own: 7, pin: null, slot: 0 }], dropped: [], shared: [5, 6], window: [8, 16], columns: [0, 16] },
    );
    const options = { settings: settingsFor("koalaspr"), info: SPECIAL("koalaspr") };
    const m = model(pic, "keep", options);
    expect(m.set(2, 9, 5)).toBe(true);
    expect(m.changes.get(9 * 16 + 2)).toBe(5);
    expect(m.changes.get(9 * 16 + 3)).toBe(5);
    const refused = model(pic, "keep", options);
    expect(refused.set(2, 9, 9)).toBe(false);
    expect(refused.changes.size).toBe(0);
  });

  it("hires240: column 6 paints column 7 too, column 5 alone", () => {
    const pic = picture(8, 1, () => 0);
    const m = model(pic, "recolor", { settings: settingsFor("hires240"), info: SPECIAL("hires240") });
    m.set(6, 0, 3);
    m.set(5, 0, 2);
    expect([...m.changes].sort()).toEqual([[5, 2], [6, 3], [7, 3]]);
  });

  it("a whole-cells block goes in as one change", () => {
    const m = new CellLimitModel(
      { pic: koalaCell(), settings: settingsFor("koala"), info: KOALA },
      { mode: "keep", cells: { bw: 4, bh: 8 } },
    );
    expect(m.set(1, 3, 4)).toBe(true);
    expect(m.changes.size).toBe(32);
    expect(m.set(2, 5, 6)).toBe(false);
  });

  it("sprites counts as recolor outside the sprite formats", () => {
    expect(modeInForce("sprites", "koala")).toBe("recolor");
    expect(modeInForce("sprites", "koalaspr")).toBe("sprites");
    expect(model(koalaCell(), "sprites").mode).toBe("recolor");
  });
});

describe("committing a stroke", () => {
  async function flowWith(pic: Pic) {
    const flow = makeFlow();
    flow.engine.on("paint", () => ({ json: { ...stateReply(), step: 7 } }));
    await flow.store.boot();
    await settle();
    flow.engine.sent = [];
    const local = { ...pic, doc: flow.store.documentGeneration() };
    flow.store.set({ pic: local });
    return { flow, pic: local };
  }

  it("sends one paint with the label, size and 5-byte records, shows it at once, and reports a refusal", async () => {
    const { flow, pic } = await flowWith(koalaCell());
    const m = model(pic, "keep");
    m.set(1, 0, 2);
    m.set(1, 1, 4);
    const sent = commitModel(flow.store, m, "Pencil");
    expect(flow.store.get().pic!.shown[1]).toBe(2);
    expect(await sent).toBe(7);
    const paints = flow.engine.ofName("paint");
    expect(paints).toHaveLength(1);
    expect(paints[0]!.args).toEqual({ label: "Pencil", size: [4, 8], refined: false });
    expect([...paints[0]!.body!]).toEqual([1, 0, 0, 0, 2]);
    expect(flow.store.get().message?.text).toBe("1 pixel didn't fit its 4 × 8 cell.");
  });

  it("painting over a pixel tied to its line's background ends the tie", async () => {
    const base = koalaCell();
    const bgmark = new Uint8Array(32);
    bgmark[0] = 0x10;
    const tied = { ...base, layer: new Uint8Array(base.layer), bgmark };
    tied.layer[0] = 0;
    const { flow, pic } = await flowWith(tied);
    const m = model(pic, "recolor");
    m.set(0, 0, 0);
    await commitModel(flow.store, m, "Pencil");
    expect([...flow.engine.ofName("paint")[0]!.body!]).toEqual([0, 0, 0, 0, 0]);
  });

  it("a stroke on a picture replaced meanwhile is not sent", async () => {
    const { flow, pic } = await flowWith(koalaCell());
    const m = model({ ...pic, doc: pic.doc + 1 }, "recolor");
    m.set(1, 0, 2);
    expect(await commitModel(flow.store, m, "Pencil")).toBeUndefined();
    expect(flow.engine.ofName("paint")).toHaveLength(0);
  });

  it("the sprite formats' own commit says it isn't in this build and paints within the cells", async () => {
    const pic = withReport(picture(16, 8, (x) => (x < 4 ? 1 : 2)), {
      sprites: [], dropped: [], shared: [null, null],
    });
    const { flow, pic: local } = await flowWith(pic);
    const doc = flow.store.get().doc!;
    flow.store.set({ doc: { ...doc, settings: settingsFor("hiresspr") } });
    const m = new CellLimitModel({ pic: local, settings: settingsFor("hiresspr"), info: SPECIAL("hiresspr") }, { mode: "sprites" });
    m.set(0, 0, 2);
    await commitModel(flow.store, m, "Pencil");
    expect(flow.engine.ofName("paint")).toHaveLength(1);
    expect(flow.store.get().message?.text).toBe(SPRITES_NOT_YET);
  });
});

describe("the Cells control", () => {
  it("titles the rule's cell and the mode, and says why a mode can't be chosen", async () => {
    const { cellsTitle, cellModeWhy, SPRITES_ONLY } = await import("../../../src/paint/cell_limit_model");
    const { cellRule } = await import("../../../src/paint/cell_rules");
    const rule = cellRule(koalaCell(), settingsFor("koala"), KOALA);
    expect(cellsTitle(rule, "keep", "")).toBe(
      "A 4 × 8 cell (the background and 3 more).\nA pixel that would give its cell one color too many is left out",
    );
    expect(cellsTitle(null, "keep", "No cell limits are checked in x.")).toBe("No cell limits are checked in x.");
    expect(cellModeWhy("sprites", "koala", rule, "")).toBe(SPRITES_ONLY);
    expect(cellModeWhy("allow", "koala", rule, "")).toBeNull();
    expect(cellModeWhy("allow", "mixed", null, "note")).toBe("note");
  });
});
