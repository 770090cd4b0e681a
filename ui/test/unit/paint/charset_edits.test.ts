import { describe, expect, it } from "vitest";
import { mergeReplacements } from "../../../src/paint/charset_edits";
import { createCharsetData } from "../../../src/paint/charset_data";
import { deriveCharset, type CharColorModel } from "../../../src/paint/charset_model";
import { makeFlow, settle } from "../client/flow_harness";
import { settings, stateReply } from "../../fixtures/records";

const ecm = (perChar: boolean): CharColorModel => ({ mode: "ecm", shared: [0, 2, 4, 6], perChar, rgb: [], fallback: 1 });

/** 8 × 8 ECM cells side by side: each a background and an ink in a pattern of set pixels. */
function cells(list: [number, number, (x: number, y: number) => boolean][]) {
  const w = 8 * list.length;
  const shown = new Uint8Array(w * 8);
  list.forEach(([back, ink, set], c) => {
    for (let y = 0; y < 8; y++) for (let x = 0; x < 8; x++) shown[y * w + c * 8 + x] = set(x, y) ? ink : back;
  });
  return { w, h: 8, shown };
}

const dot = (x: number, y: number) => x === 0 && y === 0;
const dot2 = (x: number, y: number) => y === 0 && x < 2;

describe("merging characters", () => {
  it("with ECM colours per character each source takes the target's colour where it has one, else keeps its own", () => {
    // Target: ink 9 on background 2 (bank 1). Source: ink 10 on bank 1 and ink 11 on background 4 (bank 2).
    const m = deriveCharset(cells([[2, 9, dot], [2, 10, dot2], [4, 11, dot2]]), ecm(true));
    const target = m.byCell[0]!;
    const source = m.byCell[1]!;
    expect(m.byCell[2]).toBe(source);
    expect(mergeReplacements(m, target, [source])).toEqual([{ index: source, bytes: m.chars[target]!.bytes, colors: [null, 9, 11, null] }]);
  });

  it("without colours per character every cell keeps its own", () => {
    const m = deriveCharset(cells([[2, 9, dot], [2, 10, dot2]]), ecm(false));
    expect(mergeReplacements(m, m.byCell[0]!, [m.byCell[1]!])).toEqual([{ index: m.byCell[1]!, bytes: m.chars[m.byCell[0]!]!.bytes }]);
  });
});

describe("the page's charset data", () => {
  it("clears the selected and hovered character when the format or the size changes, not otherwise", async () => {
    const flow = makeFlow();
    flow.engine.on("state", () => ({ json: stateReply({ settings: settings({ format: "hireschars" as never }) }) }));
    await flow.store.boot();
    await settle();
    const data = createCharsetData(flow.store);
    const pick = () => data.selection.set({ sel: { key: "k", cell: 0 }, hover: "k" });
    pick();
    const doc = flow.store.get().doc!;
    flow.store.set({ doc: { ...doc, settings: { ...doc.settings, dither: { ...doc.settings.dither } } } });
    expect(data.selection.get().sel).not.toBeNull();
    flow.store.set({ doc: { ...doc, settings: { ...doc.settings, w: 80 } } });
    expect(data.selection.get()).toMatchObject({ sel: null, hover: null });
    pick();
    flow.store.set({ doc: { ...doc, settings: { ...doc.settings, format: "mcchars" as never } } });
    expect(data.selection.get().sel).toBeNull();
  });
});
