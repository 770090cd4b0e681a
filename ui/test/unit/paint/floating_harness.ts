// A picture, its stores and a floating piece over a scripted command layer that answers paints.

import type { Pic } from "../../../src/client/picture";
import { createFloatingPieces } from "../../../src/paint/floating_piece";
import { createStrokeReports } from "../../../src/paint/stroke_report";
import { createToolState } from "../../../src/paint/tool_state";
import { renderJson, renderPlanes, stateReply } from "../../fixtures/records";
import { ManualTimers, makeFlow, settle } from "../client/flow_harness";
import { settingsFor } from "./pictures";

export async function floating(format: string, pic: Pic) {
  const flow = makeFlow();
  let made = 0;
  flow.engine.on("paint", () => ({ json: { ...stateReply({ made: ++made }), step: made } }));
  // Renders keep the picture's size, so that a selection of it stays.
  flow.engine.on("render", () => ({ json: renderJson(pic.w, pic.h), bytes: renderPlanes(pic.w, pic.h) }));
  await flow.store.boot();
  await settle();
  flow.engine.sent = [];
  const doc = flow.store.get().doc!;
  flow.store.set({ doc: { ...doc, settings: settingsFor(format) }, pic: { ...pic, doc: flow.store.documentGeneration() } });
  const timers = new ManualTimers();
  const tools = createToolState({ storage: null, setTimer: timers.setTimer, clearTimer: timers.clearTimer });
  const reports = createStrokeReports(flow.store, { inTurn: flow.inTurn, send: flow.engine.send });
  const warnings: string[] = [];
  const pieces = createFloatingPieces({ store: flow.store, tools, reports, warn: (text) => void warnings.push(text) });
  /** Each paint request sent: its label and its pixel values by index. */
  const paints = () =>
    flow.engine.ofName("paint").map((p) => {
      const body = p.body!;
      const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
      const pixels = new Map(Array.from({ length: body.length / 5 }, (_, k) => [view.getUint32(5 * k, true), body[5 * k + 4]!] as [number, number]));
      return { label: p.args.label as string, pixels };
    });
  return { flow, store: flow.store, tools, reports, pieces, warnings, paints, deps: { store: flow.store, tools, pieces } };
}
