import { describe, expect, it } from "vitest";
import { clearSelection, fillWithSecondary, revertSelection, SELECT_FIRST } from "../../../src/paint/edit_actions";
import { selectAll } from "../../../src/paint/selection";
import { createStrokeReports } from "../../../src/paint/stroke_report";
import { createToolState } from "../../../src/paint/tool_state";
import { stateReply } from "../../fixtures/records";
import { ManualTimers, makeFlow, settle } from "../client/flow_harness";
import { picture, settingsFor } from "./pictures";

async function editing(format = "koala") {
  const flow = makeFlow();
  flow.engine.on("paint", () => ({ json: { ...stateReply(), step: 1 } }));
  await flow.store.boot();
  await settle();
  flow.engine.sent = [];
  const doc = flow.store.get().doc!;
  flow.store.set({
    doc: { ...doc, settings: settingsFor(format) },
    pic: { ...picture(4, 8, (x) => [0, 1, 2, 3][x]!), doc: flow.store.documentGeneration() },
  });
  const timers = new ManualTimers();
  const tools = createToolState({ storage: null, setTimer: timers.setTimer, clearTimer: timers.clearTimer });
  const records = () =>
    flow.engine.ofName("paint").map((p) => {
      const body = p.body!;
      const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
      return new Map(Array.from({ length: body.length / 5 }, (_, k) => [view.getUint32(5 * k, true), body[5 * k + 4]!] as [number, number]));
    });
  const ctx = { store: flow.store, tools, reports: createStrokeReports(flow.store, { inTurn: flow.inTurn, send: flow.engine.send }) };
  return { flow, tools, records, ctx };
}

describe("the edit operations on the selection", () => {
  it("without a selection they say to select first", async () => {
    const { flow, ctx } = await editing();
    await fillWithSecondary(ctx);
    expect(flow.store.get().message).toMatchObject({ text: SELECT_FIRST, kind: "error" });
  });

  it("Fill with secondary over columns 1 and 2 is one paint of those pixels", async () => {
    const { flow, tools, records, ctx } = await editing();
    tools.setSel({ mask: new Uint8Array(32).map((_, i) => (i % 4 === 1 || i % 4 === 2 ? 1 : 0)) });
    flow.store.set({ secondary: 4 });
    await fillWithSecondary(ctx);
    expect(flow.engine.ofName("paint")).toHaveLength(1);
    expect(flow.engine.ofName("paint")[0]!.args.label).toBe("Fill with secondary");
    const sent = records()[0]!;
    expect(sent.size).toBe(16);
    expect([...sent.values()].every((v) => v === 4)).toBe(true);
  });

  it("a fill the colours outside the selection leave no room for takes the nearest colour they keep", async () => {
    const { flow, tools, records, ctx } = await editing();
    // Only the top half of columns 1 and 2: colours 1, 2 and 3 all stay below and beside.
    tools.setSel({ mask: new Uint8Array(32).map((_, i) => ((i % 4 === 1 || i % 4 === 2) && i < 16 ? 1 : 0)) });
    flow.store.set({ secondary: 9 });
    await fillWithSecondary(ctx);
    const sent = records()[0]!;
    for (const [i, v] of sent) {
      expect(i < 16 && (i % 4 === 1 || i % 4 === 2)).toBe(true);
      expect([0, 1, 2, 3]).toContain(v);
    }
    expect(flow.store.get().message?.text).toBe("8 of your pixels stayed as they were so their cells stay within the limit; nothing else changed.");
  });

  it("Clear in a hires picture writes each pixel tied to the picture's background", async () => {
    const { flow, tools, records, ctx } = await editing("hires");
    selectAll(tools, 4, 8);
    await clearSelection(ctx);
    const sent = records()[0]!;
    expect(sent.size).toBe(32);
    expect(new Set(sent.values())).toEqual(new Set([16]));
    expect(flow.engine.ofName("paint")[0]!.args.label).toBe("Clear");
  });

  it("Revert on pixels without hand edits says so and sends nothing", async () => {
    const { flow, tools, ctx } = await editing();
    selectAll(tools, 4, 8);
    await revertSelection(ctx);
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    expect(flow.store.get().message?.text).toBe("Nothing to revert: these pixels have no hand edits.");
  });
});
