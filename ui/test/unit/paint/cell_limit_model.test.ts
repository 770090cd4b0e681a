import { describe, expect, it } from "vitest";
import { formatRow } from "../../fixtures/formats";
import type { Pic } from "../../../src/client/picture";
import type { FormatInfo } from "../../../src/engine/shell";
import type { Settings } from "../../../src/engine/settings";
import { CellLimitModel, modeInForce, type CellMode } from "../../../src/paint/cell_limit_model";
import { createStrokeReports, NO_SPRITE_HELPS, NOT_LAST_FOR_BANDS, type StrokeReports } from "../../../src/paint/stroke_report";
import { AS_THEY_ARE } from "../../../src/paint/fli_commit_notes";
import { CellGuard } from "../../../src/paint/cell_guard";
import { cellRule } from "../../../src/paint/cell_rules";
import { initReply, renderJson, renderPlanes, stateReply } from "../../fixtures/records";
import { makeFlow, settle } from "../client/flow_harness";
import { KOALA, SPECIAL, hiresfli, picture, settingsFor, withReport } from "./pictures";

// Each test's flow has its page's one set of stroke reports.
const reportsOf = new WeakMap<object, StrokeReports>();
type Flow = ReturnType<typeof makeFlow>;
function reports(flow: Flow): StrokeReports {
  let r = reportsOf.get(flow);
  if (!r) reportsOf.set(flow, (r = createStrokeReports(flow.store, { inTurn: flow.inTurn, send: flow.engine.send })));
  return r;
}
const commitModel = (flow: Flow, m: CellLimitModel, label: string, bulk = false) => reports(flow).commit(m, label, bulk);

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
    expect(modeInForce("sprites", formatRow("koala"))).toBe("recolor");
    expect(modeInForce("sprites", formatRow("koalaspr"))).toBe("sprites");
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
    const sent = commitModel(flow, m, "Pencil");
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
    await commitModel(flow, m, "Pencil");
    expect([...flow.engine.ofName("paint")[0]!.body!]).toEqual([0, 0, 0, 0, 0]);
  });

  it("a stroke on a picture replaced meanwhile is not sent", async () => {
    const { flow, pic } = await flowWith(koalaCell());
    const m = model({ ...pic, doc: pic.doc + 1 }, "recolor");
    m.set(1, 0, 2);
    expect(await commitModel(flow, m, "Pencil")).toBeUndefined();
    expect(flow.engine.ofName("paint")).toHaveLength(0);
  });

  /** A hiresspr picture of 16 x 8 whose renders keep its size, its stroke of one pixel in mode "sprites". */
  async function spriteStroke(format = "hiresspr") {
    const report = { sprites: [], dropped: [], shared: [null, null] };
    const { flow, pic: local } = await flowWith(withReport(picture(16, 8, (x) => (x < 4 ? 1 : 2)), report));
    flow.engine.on("render", () => ({ json: renderJson(16, 8, { report: report as never }), bytes: renderPlanes(16, 8) }));
    const doc = flow.store.get().doc!;
    flow.store.set({ doc: { ...doc, settings: settingsFor(format) } });
    const m = new CellLimitModel({ pic: local, settings: settingsFor(format), info: SPECIAL(format) }, { mode: "sprites" });
    m.set(0, 0, 5);
    return { flow, m };
  }
  const PROPOSED = { chose: [true, false], shared: [14, 2], sprites: [{ kind: "mc", own: 7, x: 0, y: 0 }] };

  it("the bitmap-with-sprites commit paints the stroke with the proposed sprites, then amends it within the cells", async () => {
    const { flow, m } = await spriteStroke();
    flow.engine.on("sprites_for", () => ({ json: PROPOSED }));
    expect(await commitModel(flow, m, "Pencil")).toBe(7);
    expect(flow.engine.names().slice(0, 5)).toEqual(["render", "sprites_for", "paint", "render", "paint"]);
    const [proposal] = flow.engine.ofName("sprites_for");
    expect([...proposal!.body!]).toEqual([0, 0, 0, 0, 5]);
    const [pinned, amended] = flow.engine.ofName("paint");
    expect(pinned!.args).toEqual({
      label: "Pencil", size: [16, 8], refined: false, pins: PROPOSED.sprites, shared: PROPOSED.shared, chose: PROPOSED.chose,
    });
    expect(amended!.args).toMatchObject({ label: "Pencil", size: [16, 8], amend: true, step: 7 });
  });

  it("a stroke no sprite helps is recoloured within its cells in one paint; a failed proposal is none", async () => {
    for (const answer of [{ json: { chose: [false, false], shared: [1, 2], sprites: [] } }, { error: "no" }]) {
      const { flow, m } = await spriteStroke();
      flow.engine.on("sprites_for", () => answer);
      m.fromAction = true;
      await commitModel(flow, m, "Pencil");
      expect(flow.engine.names().slice(0, 3)).toEqual(["render", "sprites_for", "paint"]);
      expect(flow.engine.ofName("paint")).toHaveLength(1);
      expect(flow.engine.ofName("paint")[0]!.args).not.toHaveProperty("pins");
      expect(flow.store.get().message?.text).toBe(NO_SPRITE_HELPS);
    }
  });

  it("a sprite commit whose picture changed size sends nothing more", async () => {
    const { flow, m } = await spriteStroke();
    flow.engine.on("render", () => ({ json: renderJson(4, 2), bytes: renderPlanes(4, 2) }));
    expect(await commitModel(flow, m, "Pencil")).toBeUndefined();
    expect(flow.engine.names()).toEqual(["render"]);
  });

  it("a failed amendment says the stroke went in as painted", async () => {
    const { flow, m } = await spriteStroke();
    flow.engine.on("sprites_for", () => ({ json: PROPOSED }));
    flow.engine.on("paint", (args) => (args.amend ? { error: "disk full" } : { json: { ...stateReply(), step: 7, note: "1 sprite placed and pinned for it." } }));
    expect(await commitModel(flow, m, "Pencil")).toBe(7);
    expect(flow.store.get().message?.text).toBe(
      "1 sprite placed and pinned for it. The stroke went in as you painted it, but painting it again within the cells failed (disk full): Undo takes it back.",
    );
  });

});

describe("the FLI + sprites commit", () => {
  // hiresfli, 320 × 2: sprite 0's band (own 3) and sprite 1's (own 4) on lines 0-1, shared colours 5
  // and 6; the left 24 pixels show 3, the bitmap beyond holds 1 and 2 in turn, so each cell is full.
  const REPORT = { kind: "hires", bands: [[0, 0], [1, 0]], owns: [3, 4], shared: [5, 6], bg: 0, bgs: [] };
  const fliPic = () => withReport(picture(320, 2, (x) => (x < 24 ? 3 : 1 + (x % 2))), REPORT);

  /** The picture in the page, its renders answering with `clash`, and a stroke in mode "sprites". */
  async function fliStroke(options: { snap?: boolean; clash?: { cx: number; cy: number }[] } = {}) {
    const flow = makeFlow();
    flow.engine.on("paint", (args) => ({ json: { ...stateReply({ settings: settingsFor("hiresfli") }), step: args.amend ? 9 : 7 } }));
    const init = initReply();
    flow.engine.on("init", () => ({ json: { ...init, formats: [...init.formats, formatRow("hiresfli")] } }));
    flow.engine.on("state", () => ({ json: stateReply({ settings: settingsFor("hiresfli") }) }));
    await flow.store.boot();
    await settle();
    const pic = { ...fliPic(), doc: flow.store.documentGeneration() };
    const planes = new Uint8Array(3 * 640);
    planes.set(pic.shown, 0);
    planes.set(pic.base, 640);
    planes.fill(255, 1280);
    let clash = options.clash ?? [];
    flow.engine.on("render", () => ({ json: renderJson(320, 2, { px: [1, 1], report: REPORT as never, clash: clash as never }), bytes: planes }));
    flow.engine.sent = [];
    flow.store.set({ pic });
    const m = new CellLimitModel({ pic, settings: settingsFor("hiresfli"), info: formatRow("hiresfli") }, { mode: "sprites", snap: options.snap });
    const toasts: { text: string; kind: string; actions: { label: string; run(): void }[] }[] = [];
    reports(flow).connect({ toast: (text, o) => toasts.push({ text, kind: o.kind, actions: o.actions }), dismiss: () => undefined });
    return { flow, m, toasts, setClash: (c: typeof clash) => (clash = c) };
  }
  const labels = (toast: { actions: { label: string }[] } | undefined) => toast?.actions.map((a) => a.label);
  const PROPOSAL = { fits: false, owns: [[1, 7]], blocked: [], kept: [] };
  // Cell (12, 0), 8 × 2: the pixels "Show" flashes for it.
  const CELL_12 = [0, 1].flatMap((y) => Array.from({ length: 8 }, (_, k) => 320 * y + 96 + k));

  it("a stroke that shows with the band colours as they are is painted as asked, without fli_colors", async () => {
    const { flow, m } = await fliStroke();
    m.set(100, 0, 7);
    m.fromAction = true;
    flow.engine.on("fli_for", () => ({ json: { ...PROPOSAL, fits: true, owns: [] } }));
    expect(await commitModel(flow, m, "Pencil")).toBe(7);
    expect(flow.engine.names().slice(0, 3)).toEqual(["render", "fli_for", "paint"]);
    expect(flow.engine.names("fli_colors")).toEqual([]);
    const [asked] = flow.engine.ofName("fli_for");
    expect(asked!.args).toEqual({ n: 1, size: [320, 2], refined: false });
    expect([...asked!.body!]).toEqual([100, 0, 0, 0, 7]);
    expect([...flow.engine.ofName("paint")[0]!.body!]).toEqual([100, 0, 0, 0, 7]);
    expect(flow.store.get().message?.text).toBe(AS_THEY_ARE);
  });

  it("a proposal sets the colours with the stroke, and what still clashes is an amendment of that step", async () => {
    const { flow, m, toasts, setClash } = await fliStroke();
    m.set(100, 0, 7);
    flow.engine.on("fli_for", () => ({ json: PROPOSAL }));
    flow.engine.on("fli_colors", () => {
      setClash([{ cx: 12, cy: 0 }]);
      return { json: { ...stateReply({ settings: settingsFor("hiresfli") }), step: 8, colors: "", moved: [] } };
    });
    expect(await commitModel(flow, m, "Pencil")).toBe(8);
    expect(flow.engine.names().slice(0, 5)).toEqual(["render", "fli_for", "fli_colors", "render", "paint"]);
    const [colors] = flow.engine.ofName("fli_colors");
    expect(colors!.args).toEqual({ owns: [[1, 7]], pick: true, quiet: true, follow: false, label: "Pencil (sprite colors)", size: [320, 2] });
    expect([...colors!.body!]).toEqual([100, 0, 0, 0, 7]);
    expect(flow.engine.ofName("paint")[0]!.args).toMatchObject({ label: "Pencil", amend: true, step: 8 });
    // The clash count rose: a warning after what was recoloured, with the clashing cell to show.
    expect(toasts.map((t) => [t.text, t.kind])).toEqual([
      ["Sprite 1’s band, lines 0–1: 7 yellow. 7 pixels recolored so their cells stay within the limit. 1 cell can’t show as painted now (0 before).", "warn"],
    ]);
    expect(labels(toasts[0])).toEqual(["Show", "Show clashes", "Undo"]);
    toasts[0]!.actions.find((a) => a.label === "Show clashes")!.run();
    expect(reports(flow).flash.get().pixels).toEqual(CELL_12);
  });

  it("once nothing the stroke touched clashes, nothing more is painted, and the clash count says so with Show", async () => {
    const { flow, m, toasts, setClash } = await fliStroke({ clash: [{ cx: 12, cy: 0 }] });
    m.set(100, 0, 7);
    flow.engine.on("fli_for", () => ({ json: { ...PROPOSAL, owns: [], d025: 7 } }));
    flow.engine.on("fli_colors", () => {
      setClash([]);
      return { json: { ...stateReply({ settings: settingsFor("hiresfli") }), step: 8, colors: "" } };
    });
    expect(await commitModel(flow, m, "Pencil")).toBe(8);
    expect(flow.engine.ofName("fli_colors")[0]!.args).toMatchObject({ owns: [], d025: 7 });
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    expect(toasts.map((t) => [t.text, t.kind, labels(t)])).toEqual([["Sprite color 1: 7 yellow. Every cell shows as painted now (1 before).", "info", ["Show"]]]);
    // Nothing is left clashing: Show flashes the cell that did.
    toasts[0]!.actions[0]!.run();
    expect(reports(flow).flash.get().pixels).toEqual(CELL_12);
  });

  it("a refused change, a failed fli_colors or a failed fli_for recolour the stroke within its cells, in one paint", async () => {
    const cases = [
      { forReply: { json: PROPOSAL }, colors: { json: { ...stateReply(), refused: "Sprite 1’s band stays 4 purple: the new color would stop 3 pixels you painted outside the stroke from showing as painted.", colors: "", step: null } }, note: /^Sprite 1’s band stays 4 purple/ },
      { forReply: { json: PROPOSAL }, colors: { error: "disk full" }, note: /^The sprite colors couldn't be changed \(disk full\)\./ },
      { forReply: { error: "no" }, colors: null, note: null },
    ];
    for (const { forReply, colors, note } of cases) {
      const { flow, m } = await fliStroke();
      m.set(100, 0, 7);
      flow.engine.on("fli_for", () => forReply);
      if (colors) flow.engine.on("fli_colors", () => colors);
      expect(await commitModel(flow, m, "Pencil")).toBe(7);
      expect(flow.engine.names("fli_colors")).toHaveLength(colors ? 1 : 0);
      const paints = flow.engine.ofName("paint");
      expect(paints).toHaveLength(1);
      expect(paints[0]!.args).toEqual({ label: "Pencil", size: [320, 2], refined: false });
      // Within the cells: pixel 100's cell holds 1 and 2, so 7 took one of their places.
      expect(paints[0]!.body!.length).toBeGreaterThan(0);
      if (note) expect(flow.store.get().message?.text).toMatch(note);
    }
  });

  it("Give band sets the kept band's colour with the stroke's pixels of it while the stroke is the last step", async () => {
    const { flow, m, toasts } = await fliStroke();
    // Sprite 1's band lies over hires pixels 24-71: colour 7 on every other pixel of line 0 there can't join the full cells.
    for (let x = 32; x < 64; x += 2) m.set(x, 0, 7);
    m.set(100, 0, 7);
    flow.engine.on("fli_for", () => ({ json: { ...PROPOSAL, owns: [], kept: [[1, 12, 7]] } }));
    await commitModel(flow, m, "Pencil");
    const [toast] = toasts;
    expect(toast!.text).toMatch(/^Sprite 1’s band on lines 0–1 keeps 4 purple, not 7 yellow: 12 other pixels show it\. /);
    const give = toast!.actions.find((a) => a.label === "Give band 0–1: 7 yellow")!;
    // The stroke is no longer the last step.
    give.run();
    expect(flow.store.get().message?.text).toBe(NOT_LAST_FOR_BANDS);
    expect(flow.engine.names("fli_colors")).toEqual([]);
    flow.store.set({ doc: { ...flow.store.get().doc!, history: [{ label: "Pencil", done: true }], made: 7 } });
    give.run();
    await settle();
    const [sent] = flow.engine.ofName("fli_colors");
    expect(sent!.args).toEqual({ owns: [[1, 7]], pick: true, follow: false, strict: false, label: "Band color: sprite 1, lines 0–1", size: [320, 2] });
    // The stroke's pixels of that colour in the band, not pixel 100 of sprite 2's columns.
    const body = sent!.body!;
    expect(Array.from({ length: body.length / 5 }, (_, k) => [body[5 * k]!, body[5 * k + 4]!])).toEqual(
      Array.from({ length: 16 }, (_, k) => [32 + 2 * k, 7]),
    );
  });

  it("a sprite pixel snapped for its band's colour collapses to the pixel hit when the stroke fits as it is", async () => {
    const { flow, m } = await fliStroke({ snap: true });
    // Colour 9 can't join the full cell, but sprite 1's band could take it: the whole 4 × 2 sprite pixel asks for it.
    m.set(25, 0, 9);
    expect(m.bandGroups).toEqual([{ start: 0, end: 8, i: 25, v: 9 }]);
    expect(m.replay).toEqual([[25, 9]]);
    flow.engine.on("fli_for", () => ({ json: { ...PROPOSAL, fits: true, owns: [] } }));
    await commitModel(flow, m, "Pencil");
    expect(flow.engine.ofName("fli_for").map((s) => s.args.n)).toEqual([8, 1]);
    expect([...flow.engine.ofName("paint")[0]!.body!]).toEqual([25, 0, 0, 0, 9]);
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
    expect(cellModeWhy("sprites", formatRow("koala"), rule, "")).toBe(SPRITES_ONLY);
    expect(cellModeWhy("allow", formatRow("koala"), rule, "")).toBeNull();
    expect(cellModeWhy("allow", formatRow("mixed"), null, "note")).toBe("note");
  });
});

describe("the sprite formats and the other geometries in the model", () => {
  const fliModel = (pic: Pic, mode: CellMode, snap = false) =>
    new CellLimitModel({ pic, settings: settingsFor("hiresfli"), info: SPECIAL("hiresfli") }, { mode, snap });

  it("hiresfli, Recolor cells: one pixel of a sprite-0 pixel in a sprite colour recolours the whole sprite pixel", () => {
    const m = fliModel(hiresfli(), "recolor");
    expect(m.set(2, 0, 5)).toBe(true);
    expect([m.colorAt(2), m.colorAt(3), m.colorAt(322), m.colorAt(323)]).toEqual([5, 5, 5, 5]);
    expect([...m.recolored].sort((a, b) => a - b)).toEqual([3, 322, 323]);
    // A colour sprite 0 can't show there takes the nearest one it can.
    const n = fliModel(hiresfli(), "recolor");
    expect(n.set(0, 0, 9)).toBe(true);
    expect([3, 5, 6]).toContain(n.colorAt(0));
    expect(n.recolored.has(0)).toBe(true);
  });

  it("hiresfli, Keep cell colors: half a sprite-0 pixel is refused; with Sprite pixels the whole one goes in", () => {
    const keep = fliModel(hiresfli(), "keep");
    expect(keep.set(2, 0, 5)).toBe(false);
    const snapped = fliModel(hiresfli(), "keep", true);
    expect(snapped.set(2, 0, 5)).toBe(true);
    expect(snapped.changes.size).toBe(4);
    // Beyond sprite 0 a band colour fills its 4 × 2 sprite pixel.
    expect(snapped.set(26, 1, 4)).toBe(true);
    expect([24, 25, 26, 27, 344, 345, 346, 347].every((i) => snapped.changes.get(i) === 4)).toBe(true);
  });

  it("a bulk operation on hiresfli is planned unit by unit into showable colourings", () => {
    const m = fliModel(hiresfli(), "recolor");
    // Colour 9 can't show at the left; the plan gives those pixels sprite 0's nearest colour.
    m.paintBlock([[0, 0], [1, 0], [0, 1], [1, 1]], [9, 9, 9, 9]);
    const plan = m.planned()!;
    expect(plan.mode).toBe("allow");
    const got = [0, 1, 320, 321].map((i) => plan.changes.get(i));
    expect(new Set(got).size).toBe(1);
    expect([3, 5, 6]).toContain(got[0]);
  });

  it("mixed: outside the hires band a pixel paints its whole chunky block once", () => {
    const settings = settingsFor("mixed", { mixed: { y0: 8, y1: 16, chunky: "2x2" } } as Partial<Settings>);
    const m = new CellLimitModel({ pic: picture(8, 24, () => 0), settings, info: SPECIAL("mixed") }, { mode: "recolor" });
    m.set(3, 1, 5);
    expect([...m.changes.keys()].sort((a, b) => a - b)).toEqual([2, 3, 10, 11]);
    // Inside the band pixel by pixel; below it the blocks count from the band's end.
    m.set(3, 9, 6);
    m.set(1, 17, 7);
    expect(m.changes.get(9 * 8 + 2)).toBeUndefined();
    expect([16 * 8, 16 * 8 + 1, 17 * 8, 17 * 8 + 1].every((i) => m.changes.get(i) === 7)).toBe(true);
  });

  it("fork and fits: a fork starts from the changes; fits books nothing", () => {
    const m = model(koalaCell(), "keep");
    expect(m.fits(1, 0, 4)).toBe(false);
    expect(m.fits(1, 0, 2)).toBe(true);
    expect(m.changes.size).toBe(0);
    m.set(1, 0, 2);
    const f = m.fork();
    expect(f.colorAt(1)).toBe(2);
    expect(f.changes.size).toBe(0);
  });
});

describe("reports and the keep-question", () => {
  /** A koala picture of 100 × 80: every cell holds the background and 1, 2 and 3 in columns 1-3. */
  const wide = () => picture(100, 80, (x) => [0, 1, 2, 3][x % 4]!);

  async function withSink(pic: Pic) {
    const flow = makeFlow();
    flow.engine.on("paint", () => ({ json: { ...stateReply({ history: [{ done: true, label: "Fill" }], made: 3 }), step: 3 } }));
    await flow.store.boot();
    await settle();
    flow.engine.sent = [];
    const local = { ...pic, doc: flow.store.documentGeneration() };
    flow.store.set({ pic: local });
    const toasts: { text: string; kind: string; actions: { label: string; run(): void }[]; ask?: () => void }[] = [];
    const stop = reports(flow).connect({ toast: (text, o) => toasts.push({ text, ...o }), dismiss: () => undefined });
    return { flow, pic: local, toasts, stop };
  }

  /** Keep mode: `refused` colour-4 requests on column 0 of the cells (full cells refuse them), the rest colour 1 where it already is. */
  function fill(pic: Pic, refused: number) {
    const m = model(pic, "keep");
    let n = 0;
    for (let y = 0; y < 80 && n < refused; y++) for (let x = 0; x < 100 && n < refused; x += 4, n++) m.set(x, y, 4);
    let k = 0;
    for (let y = 0; y < 80 && k < 1000 - refused; y++) for (let x = 1; x < 100 && k < 1000 - refused; x += 4, k++) m.set(x, y, 1);
    return m;
  }

  it("asks when 150 of 1,000 pixels don't fit; Keep what fits sends them as they are", async () => {
    const { flow, pic, toasts, stop } = await withSink(wide());
    const done = commitModel(flow, fill(pic, 150), "Fill", true);
    await settle();
    expect(toasts.map((t) => t.text)).toEqual(["150 pixels of 1,000 don't fit their cells."]);
    expect(toasts[0]!.actions.map((a) => a.label)).toEqual(["Recolor cells", "Keep what fits", "Allow clashes"]);
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    toasts[0]!.actions[1]!.run();
    await done;
    expect(flow.engine.ofName("paint")).toHaveLength(1);
    stop();
  });

  it("doesn't ask for 15 refused pixels, nor when they are no more than a tenth", async () => {
    for (const refused of [15, 100]) {
      const { flow, pic, toasts, stop } = await withSink(wide());
      await commitModel(flow, fill(pic, refused), "Fill", true);
      expect(flow.engine.ofName("paint")).toHaveLength(1);
      expect(toasts[0]!.text).toBe(`${refused} pixels didn't fit their 4 × 8 cells.`);
      expect(toasts[0]!.actions.map((a) => a.label)).toEqual(["Show", "Recolor cells", "Allow clashes"]);
      stop();
    }
  });

  it("Allow clashes on the question replays every request in that mode as one bulk paint", async () => {
    const { flow, pic, toasts, stop } = await withSink(wide());
    const done = commitModel(flow, fill(pic, 150), "Fill", true);
    await settle();
    toasts[0]!.actions[2]!.run();
    await done;
    const paints = flow.engine.ofName("paint");
    expect(paints).toHaveLength(1);
    expect(paints[0]!.args.label).toBe("Fill (clashes allowed)");
    expect([...paints[0]!.body!].filter((_, k) => k % 5 === 4 ).filter((v) => v === 4)).toHaveLength(150);
    stop();
  });

  it("15 recoloured pixels, none of them the user's, are only flashed; two strokes report once", async () => {
    const { flow, pic, toasts, stop } = await withSink(koalaCell());
    const m = model(pic, "recolor");
    // Colour 1's seven other pixels move to their nearest colour: fewer than 16, none of them the user's.
    m.set(1, 0, 4);
    await commitModel(flow, m, "Pencil");
    expect(toasts).toHaveLength(0);
    expect(reports(flow).flash.get().pixels).toHaveLength(7);

    const first = model(pic, "keep");
    first.set(1, 0, 4);
    const second = model(pic, "keep");
    second.set(1, 1, 5);
    const a = commitModel(flow, first, "Pencil");
    const b = commitModel(flow, second, "Pencil");
    await Promise.all([a, b]);
    expect(toasts.map((t) => t.text)).toEqual(["1 pixel didn't fit its 4 × 8 cell."]);
    stop();
  });

  it("Undo in a report takes the stroke back only while it is the last step", async () => {
    const { flow, pic, toasts, stop } = await withSink(koalaCell());
    flow.engine.on("paint", () => ({ json: { ...stateReply({ history: [{ done: true, label: "Pencil" }], made: 5 }), step: 5 } }));
    flow.engine.on("undo", () => ({ json: stateReply() }));
    const edited = { ...pic, layer: new Uint8Array(pic.layer) };
    edited.layer[9] = 1;
    const m = model(edited, "recolor");
    m.set(1, 0, 4);
    await commitModel(flow, m, "Pencil");
    const undo = toasts[0]!.actions.find((a) => a.label === "Undo")!;
    expect(toasts[0]!.text).toBe("7 pixels, 1 of them yours, recolored so their cells stay within the limit.");
    flow.store.set({ doc: { ...flow.store.get().doc!, made: 6 } });
    undo.run();
    expect(flow.store.get().message?.text).toBe("That stroke isn’t the last step any more: Edit ▸ Undo or the History panel takes it back.");
    flow.store.set({ doc: { ...flow.store.get().doc!, made: 5 } });
    undo.run();
    await settle();
    expect(flow.engine.ofName("undo")).toHaveLength(1);
    stop();
  });
});

describe("planning bulk operations in the bitmap-with-sprites formats", () => {
  // koalaspr: 16 × 24, bitmap lines 8-15 (cells 8 × 8 of wide pixels 0, 1, 2 and 3), a multicolour sprite (5, 6, own 7) over it all.
  const koalaspr = () =>
    withReport(picture(16, 24, (x, y) => (y >= 8 && y < 16 ? [0, 1, 2, 3][Math.floor(x / 2) % 4]! : 0)), {
      sprites: [{ x: 0, y: 0, kind: "mc", own: 7, pin: null, slot: 0 }], dropped: [], shared: [5, 6], window: [8, 16], columns: [0, 16],
    });
  const options = { settings: settingsFor("koalaspr"), info: SPECIAL("koalaspr") };

  it("a wide pixel half inside the selection is inside", () => {
    const mask = new Uint8Array(16 * 24);
    mask[9 * 16 + 2] = 1;
    const m = model(koalaspr(), "recolor", { ...options, mask });
    expect(m.outside(9 * 16 + 3)).toBe(false);
    expect(m.outside(9 * 16 + 4)).toBe(true);
    expect(m.set(3, 9, 1)).toBe(true);
    expect(m.changes.get(9 * 16 + 2)).toBe(1);
  });

  it("each cell keeps a colour set its guard accepts, nearest to what was asked; border requests go in only where the border shows them", () => {
    const m = model(koalaspr(), "recolor", options);
    const block: [number, number][] = [];
    // A fourth colour over half of the first cell's colour-1 and colour-2 columns, and into the border above.
    for (let y = 6; y < 12; y++) for (const x of [2, 3, 4, 5]) block.push([x, y]);
    m.paintBlock(block, block.map(() => 9));
    const plan = m.planned()!;
    expect(plan).not.toBeNull();
    const guard = new CellGuard(koalaspr(), cellRule(koalaspr(), options.settings, options.info)!);
    for (const [i, v] of plan.changes) guard.force(i % 16, Math.floor(i / 16), koalaspr().base[i]!, v);
    expect(guard.overLimit(1, 0)).toBe(false);
    expect(guard.overLimit(1, 1)).toBe(false);
    // Colour 9 can't show in the border (the background or the sprite's colours only).
    for (const [x, y] of block.filter(([, y]) => y < 8)) expect(plan.changes.get(y * 16 + x)).toBeUndefined();
    expect(plan.refusedAsk.length).toBe(8);
    // Inside the window the asked pixels show 9, both halves of each wide pixel alike.
    for (const [x, y] of block.filter(([, y]) => y >= 8)) expect(plan.changes.get(y * 16 + x)).toBe(9);
  });
});

describe("the refusal report's actions", () => {
  it("Recolor cells replays the refused requests in that mode under its own label", async () => {
    const flow = makeFlow();
    flow.engine.on("paint", () => ({ json: { ...stateReply(), step: 2 } }));
    await flow.store.boot();
    await settle();
    flow.engine.sent = [];
    const pic = { ...koalaCell(), doc: flow.store.documentGeneration() };
    flow.store.set({ pic });
    const toasts: { text: string; actions: { label: string; run(): void }[] }[] = [];
    const stop = reports(flow).connect({ toast: (text, o) => toasts.push({ text, actions: o.actions }), dismiss: () => undefined });
    const m = model(pic, "keep");
    m.set(1, 0, 4);
    m.set(1, 1, 4);
    await commitModel(flow, m, "Pencil");
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    expect(toasts[0]!.text).toBe("2 pixels didn't fit their 4 × 8 cells.");
    toasts[0]!.actions.find((a) => a.label === "Recolor cells")!.run();
    await settle();
    const paints = flow.engine.ofName("paint");
    expect(paints).toHaveLength(1);
    expect(paints[0]!.args.label).toBe("Pencil: recolor cells");
    const body = paints[0]!.body!;
    const values = new Map(Array.from({ length: body.length / 5 }, (_, k) => [body[5 * k]!, body[5 * k + 4]!]));
    expect([values.get(1), values.get(5)]).toEqual([4, 4]);
    stop();
  });
});
