import { describe, expect, it } from "vitest";
import { createCanvasState } from "../../../src/canvas/canvas_state";
import { bandColorLabel, chosenBand, fitFli, fliBands, ownRefusal, setFliColors, sharedRefusal, slotState } from "../../../src/tools/fli_band";
import { spritesTool } from "../../../src/tools/sprites";
import { pointerAt } from "../../../src/tools/tool";
import { bandInfo } from "../../../src/view/fli_band_options";
import { formatRow } from "../../fixtures/formats";
import { initReply, stateReply } from "../../fixtures/records";
import { createToasts } from "../../../src/client/toast";
import { ManualTimers, settle } from "../client/flow_harness";
import { hiresfli, settingsFor } from "../paint/pictures";
import { painting } from "./painting";

const state = () => stateReply({ settings: settingsFor("hiresfli") });

/** The hiresfli picture of two bands (sprite 0's and sprite 1's, lines 0-1) with the Sprites tool chosen. */
async function banding() {
  const p = await painting(hiresfli());
  const init = initReply();
  p.flow.store.set({ init: { ...init, formats: [...init.formats, formatRow("hiresfli")] } });
  p.flow.store.set({ doc: { ...p.flow.store.get().doc!, settings: settingsFor("hiresfli") } });
  p.tools.setOptions({ tool: "sprites" });
  const ctx = { ...p.ctx, canvas: createCanvasState() };
  const click = (x: number, y: number, button = 0) => spritesTool.down!(pointerAt(x + 0.5, y + 0.5, 320, 2, button), ctx);
  return { ...p, ctx, click };
}

describe("the FLI band tool", () => {
  it("a click chooses the band under it; the right button or a press off the picture clears it; Escape only with a band", async () => {
    const { ctx, click } = await banding();
    expect(spritesTool.why?.(ctx) ?? null).toBeNull();
    click(30, 1);
    expect(chosenBand(ctx)).toMatchObject({ n: 1, sprite: 1, y0: 0, y1: 2, x0: 24, x1: 72 });
    expect(bandInfo(chosenBand(ctx), 2)).toEqual({
      text: "sprite 1 · lines 0–1",
      title: "Band 2 of 2: sprite 1’s lines 0–1 (picture x 24–71)",
    });
    expect(spritesTool.cursor!(pointerAt(330.5, 0.5, 320, 2, 0), ctx)).toBe("default");
    expect(spritesTool.cursor!(pointerAt(10.5, 0.5, 320, 2, 0), ctx)).toBe("pointer");
    click(10, 0, 2);
    expect(fliBands(ctx).get().band).toBeNull();
    expect(spritesTool.keys!("Esc", ctx)).toBe(false);
    click(10, 0);
    expect(fliBands(ctx).get().band).toBe(0);
    spritesTool.down!(pointerAt(10.5, -3, 320, 2, 0), ctx);
    expect(fliBands(ctx).get().band).toBeNull();
    click(10, 0);
    expect(spritesTool.keys!("Esc", ctx)).toBe(true);
    expect(fliBands(ctx).get().band).toBeNull();
  });

  it("a band's own colour can't be a shared one, nor a sprite colour the other; colours outside the allowed ones neither", () => {
    const none = new Array(16).fill(false);
    const own = ownRefusal([5, 6], none);
    expect([4, 5, 6, 7].map(own)).toEqual([null, "already Sprite color 1 or 2: as a band’s own color it adds nothing", "already Sprite color 1 or 2: as a band’s own color it adds nothing", null]);
    expect([5, 6].map(sharedRefusal(1, [5, 6], none))).toEqual([null, "already Sprite color 2: as both it adds nothing"]);
    expect([5, 6].map(sharedRefusal(2, [5, 6], none))).toEqual(["already Sprite color 1: as both it adds nothing", null]);
    const some = none.map((_, c) => c < 8);
    expect([7, 8].map(ownRefusal([5, 6], some))).toEqual([null, "not an allowed color"]);
    expect(sharedRefusal(1, [5, 6], some)(9)).toBe("not an allowed color");
  });

  it("a colour is set by the user, picked, or automatic", () => {
    const fli = { owns: [null, 4], d025: 3, d026: null, picked: [7, null, ...new Array(34).fill(null), null, 2] };
    expect([0, 1, 2, 36, 37].map((k) => slotState(fli, k))).toEqual(["picked", "set", "auto", "set", "picked"]);
  });

  it("the band's colour goes to fli_colors as Follow says, Automatic as null; a note with moved pixels shows them", async () => {
    const { ctx, click, flow } = await banding();
    const toasts: { text: string; kind: string; actions: string[] }[] = [];
    ctx.reports.connect({ toast: (text, o) => toasts.push({ text, kind: o.kind, actions: o.actions.map((a) => a.label) }), dismiss: () => undefined });
    let moved = [5, 6];
    flow.engine.on("fli_colors", () => ({ json: { ...state(), step: 3, moved, colors: "", note: "Band 2 is now 7 yellow." } }));
    click(30, 1);
    const band = chosenBand(ctx)!;
    expect(bandColorLabel(band)).toBe("Band color: sprite 1, lines 0–1");
    await setFliColors(ctx, { owns: [[band.n, null]] }, bandColorLabel(band));
    expect(toasts).toEqual([{ text: "Band 2 is now 7 yellow.", kind: "info", actions: ["Show"] }]);
    fliBands(ctx).set({ follow: false });
    moved = [];
    await setFliColors(ctx, { d026: 7 }, "Sprite color 2");
    await settle();
    // A note alone goes to the status bar.
    expect(toasts).toHaveLength(1);
    expect(flow.store.get().message?.text).toBe("Band 2 is now 7 yellow.");
    // ... until the picture's content next changes.
    const doc = flow.store.get().doc!;
    flow.store.set({ doc: { ...doc, settings: { ...doc.settings } } });
    expect(flow.store.get().message?.text).toBe("Band 2 is now 7 yellow.");
    flow.store.set({ doc: { ...doc, made: doc.made + 1 } });
    expect(flow.store.get().message).toBeNull();
    expect(flow.engine.ofName("fli_colors").map((s) => s.args)).toEqual([
      { owns: [[1, null]], follow: true, label: "Band color: sprite 1, lines 0–1", size: [320, 2] },
      { owns: [], d026: 7, follow: false, label: "Sprite color 2", size: [320, 2] },
    ]);
  });

  it("the toast of the pixels that followed stays through a render that adds no step and goes when the content changes; a newer toast stays", async () => {
    const { ctx, flow } = await banding();
    const timers = new ManualTimers();
    const toasts = createToasts({ now: () => timers.now, setTimer: timers.setTimer, clearTimer: timers.clearTimer, adaptKeys: (t) => t, settingsText: () => null });
    ctx.reports.connect({ toast: (text, o) => toasts.toast(text, o).id, dismiss: (id) => toasts.dismissToast(id) });
    flow.engine.on("fli_colors", () => ({ json: { ...state(), step: 3, moved: [5], note: "Band 1 is now 7 yellow." } }));
    const shown = () => toasts.currentToast()?.text;
    const nextStep = () => {
      const doc = flow.store.get().doc!;
      flow.store.set({ doc: { ...doc, made: doc.made + 1 } });
    };
    await setFliColors(ctx, { owns: [[0, 7]] }, "Band color: sprite 0, lines 0–1");
    expect(shown()).toBe("Band 1 is now 7 yellow.");
    flow.store.render();
    await settle();
    const doc = flow.store.get().doc!;
    flow.store.set({ doc: { ...doc, settings: { ...doc.settings } } });
    expect(shown()).toBe("Band 1 is now 7 yellow.");
    nextStep();
    expect(shown()).toBeUndefined();
    await setFliColors(ctx, { owns: [[0, 7]] }, "Band color: sprite 0, lines 0–1");
    ctx.reports.notice("Saved.");
    nextStep();
    expect(shown()).toBe("Saved.");
  });

  it("Fit sends the selection's mask as its body when the selection has the picture's size, and is not busy after a failure", async () => {
    const { ctx, flow, tools } = await banding();
    flow.engine.on("fli_fit", () => ({ json: { ...state(), note: "No other sprite colors show more of the painting as painted." } }));
    await fitFli(ctx);
    const mask = new Uint8Array(640);
    mask[30] = 1;
    tools.setOptions({ sel: { mask, float: null } });
    await fitFli(ctx);
    tools.setOptions({ sel: { mask: new Uint8Array(10), float: null } });
    await fitFli(ctx);
    const sent = flow.engine.ofName("fli_fit");
    expect(sent.map((s) => s.body?.length ?? 0)).toEqual([0, 640, 0]);
    expect(sent[1]!.body![30]).toBe(1);
    expect(flow.store.get().message?.text).toBe("No other sprite colors show more of the painting as painted.");
    flow.engine.on("fli_fit", () => ({ error: "the mask is 3 pixels, the picture 320 × 2" }));
    await fitFli(ctx);
    expect(fliBands(ctx).get().fitting).toBe(false);
    expect(flow.store.get().message).toMatchObject({ text: "the mask is 3 pixels, the picture 320 × 2", kind: "error" });
  });
});
