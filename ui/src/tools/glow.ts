// Edit ▸ Effects: the glows and shadows, each an edge gradient of the primary colour placed live
// with the Gradient tool over the selection; the Gradient tool's own style comes back when it ends.

import { SELECT_FIRST } from "../paint/edit_actions";
import { DEFAULT_EDGE, defaultFillStyle } from "../paint/fills/fill_style";
import { liveGradient } from "./live_gradient";
import { pointerAt, type ToolContext } from "./tool";

export type GlowId = "innerGlow" | "outerGlow" | "innerShadow" | "outerShadow";

export const GLOWS: Readonly<Record<GlowId, { name: string; side: "inside" | "outside"; shift: number; width: number }>> = {
  innerGlow: { name: "Inner glow", side: "inside", shift: 0, width: 6 },
  outerGlow: { name: "Outer glow", side: "outside", shift: 0, width: 6 },
  innerShadow: { name: "Inner shadow", side: "inside", shift: 2, width: 4 },
  outerShadow: { name: "Outer shadow", side: "outside", shift: 2, width: 4 },
};

export const GLOW_WHY = "An edge gradient in the primary color, fading into the picture, placed live with the Gradient tool: adjust it, then Enter";

/** Starts the effect as a live edge gradient; gives whether it started. */
export async function startGlow(ctx: ToolContext, id: GlowId): Promise<boolean> {
  const { store, tools } = ctx;
  const live = liveGradient(ctx);
  if (live.live()) await live.apply();
  await ctx.pieces.placePiece();
  const { pic, primary } = store.get();
  const mask = tools.get().sel.mask;
  const first = mask && pic && mask.length === pic.w * pic.h ? mask.indexOf(1) : -1;
  if (!pic || first < 0) {
    store.say(SELECT_FIRST, "error");
    return false;
  }
  const glow = GLOWS[id];
  const before = { style: tools.get().fills.gradient ?? defaultFillStyle("gradient"), region: tools.get().gradRegion };
  const restore = () => tools.setOptions({ fills: { ...tools.get().fills, gradient: before.style }, gradRegion: before.region });
  tools.setOptions({
    fills: {
      ...tools.get().fills,
      gradient: {
        ...before.style, kind: "edge", ramp: [primary & 15], rampColors: false, angle: 0,
        edge: { ...DEFAULT_EDGE, side: glow.side, dx: glow.shift, dy: glow.shift, width: glow.width, from: "all", reach: "width", fade: true },
      },
    },
    gradRegion: "all",
  });
  const x = first % pic.w;
  const started = tools.setTool("gradient") === null && live.start("gradient", pointerAt(x + 0.5, (first - x) / pic.w + 0.5, pic.w, pic.h, 0), glow.name);
  if (!started) {
    restore();
    return false;
  }
  live.afterEnd(restore);
  store.say(`${glow.name}, live: drag the line's end to change its width; Enter applies it, Esc drops it.`);
  return true;
}
