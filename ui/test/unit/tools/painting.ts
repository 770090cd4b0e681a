// A page's painting parts over a scripted engine: the stores, a tool router, and a picture to
// paint on, with the pointer records and the sent paint records read back.

import type { Pic } from "../../../src/client/picture";
import { createBrushState } from "../../../src/paint/brush";
import { createToolState } from "../../../src/paint/tool_state";
import { createToolRouter } from "../../../src/tools/registry";
import { pointerAt } from "../../../src/tools/tool";
import { renderJson, stateReply } from "../../fixtures/records";
import { ManualTimers, makeFlow, settle } from "../client/flow_harness";
import { picture } from "../paint/pictures";
import { toolContext } from "./tool_context";

/**
 * By default an 8 × 8 koala picture: background 0 and the colours 1, 2 and 3 in each cell's
 * columns. The engine keeps the paints it hears, and renders the picture with them.
 */
export async function painting(pic: Pic = picture(8, 8, (x) => [0, 1, 2, 3][x % 4]!)) {
  const flow = makeFlow();
  const n = pic.w * pic.h;
  const planes = new Uint8Array(3 * n);
  planes.set(pic.shown, 0);
  planes.set(pic.base, n);
  planes.set(pic.layer, 2 * n);
  flow.engine.on("paint", (_args, body) => {
    for (let k = 0; k + 5 <= (body?.length ?? 0); k += 5) {
      const i = body![k]! | (body![k + 1]! << 8) | (body![k + 2]! << 16) | (body![k + 3]! << 24);
      const v = body![k + 4]!;
      planes[2 * n + i] = v;
      planes[i] = v === 255 ? planes[n + i]! : v & 15;
    }
    return { json: { ...stateReply(), step: 1 } };
  });
  flow.engine.on("render", () => ({ json: renderJson(pic.w, pic.h, { palette: pic.palette, px: pic.px }), bytes: new Uint8Array(planes) }));
  await flow.store.boot();
  await settle();
  flow.engine.sent = [];
  flow.store.set({ pic: { ...pic, doc: flow.store.documentGeneration() } });
  const timers = new ManualTimers();
  const tools = createToolState({ storage: null, setTimer: timers.setTimer, clearTimer: timers.clearTimer });
  const brush = createBrushState();
  const ctx = toolContext(flow.store, tools, brush);
  const router = createToolRouter(ctx);
  const at = (x: number, y: number, button = 0, mods = {}) => pointerAt(x + 0.5, y + 0.5, pic.w, pic.h, button, mods);
  const records = () =>
    flow.engine.ofName("paint").map((p) => {
      const body = p.body!;
      const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
      return Array.from({ length: body.length / 5 }, (_, k) => [view.getUint32(5 * k, true), body[5 * k + 4]!]);
    });
  return { flow, tools, brush, ctx, router, at, records, timers };
}
