import { describe, expect, it } from "vitest";
import { heightField, lightSteps, lightValues, stepsOf } from "../../../src/paint/light";
import { grabAt, handlePoint, leastLength, lineAngle, placeEnd, screenLength, sunHeightOf, sunLine } from "../../../src/tools/gradient_line";
import { createLiveGradient, LIGHT_IN_ECM, liveGradient, SIZE_DROPPED } from "../../../src/tools/live_gradient";
import { pointerAt, type Pointer } from "../../../src/tools/tool";
import { COLODORE } from "../../fixtures/colodore";
import { stateReply } from "../../fixtures/records";
import { settle } from "../client/flow_harness";
import { info, picture, settingsFor } from "../paint/pictures";
import { painting } from "./painting";

/** The line with its ends rounded to 1e-9. */
const rounded = (line: { a: number[]; b: number[] } | null) =>
  line && { a: line.a.map((v) => Math.round(v * 1e9) / 1e9 + 0), b: line.b.map((v) => Math.round(v * 1e9) / 1e9 + 0) };

/** A pointer at picture point (x, y) on a canvas of 8 screen pixels a picture pixel. */
const pt = (x: number, y: number, button = 0, mods: { shift?: boolean; ctrl?: boolean } = {}): Pointer => ({
  ...pointerAt(x, y, 16, 16, button, mods),
  scale: [8, 8],
});

async function gradientOn(color: (x: number, y: number) => number = () => 0) {
  const parts = await painting(picture(16, 16, color, { palette: COLODORE }));
  parts.tools.setOptions({ cellMode: "allow", tool: "gradient" });
  parts.flow.store.set({ primary: 0, secondary: 1 });
  const live = liveGradient(parts.ctx);
  const click = async (p: Pointer) => {
    parts.router.press(p);
    await parts.router.release(p);
    live.paintPending();
    await settle();
  };
  return { ...parts, live, click };
}

describe("the live gradient's line", () => {
  it("keeps an end at least half the pixel's longer side away and turns it to whole 15° with Shift", () => {
    expect(leastLength([2, 1])).toBe(1);
    const end = placeEnd([4, 4], [4.1, 4], [8, 4], [1, 1], false);
    expect(screenLength({ a: [4, 4], b: end }, [1, 1])).toBeCloseTo(0.5);
    // On the end itself: along the line's own way.
    expect(placeEnd([4, 4], [4, 4], [4, 9], [1, 1], false)).toEqual([4, 4.5]);
    const snapped = placeEnd([0, 0], [10, 2.8], [1, 0], [1, 1], true);
    expect(lineAngle({ a: [0, 0], b: snapped }, [1, 1])).toBe(15);
    expect(screenLength({ a: [0, 0], b: snapped }, [1, 1])).toBeCloseTo(Math.hypot(10, 2.8));
  });

  it("a handle off the canvas is held 8 screen pixels inside it, and grabbed there", () => {
    const line = { a: [2, 5] as [number, number], b: [20, 5] as [number, number] };
    expect(handlePoint(line.b, [8, 8], [0, 0, 10, 10])).toEqual({ at: [9, 5], outside: true });
    expect(grabAt(line, [9.2, 5], [8, 8], [0, 0, 10, 10])).toMatchObject({ what: "b" });
    expect(grabAt(line, [9.2, 5], [8, 8])).toEqual({ what: "move" });
    expect(grabAt(line, [2.5, 5.5], [8, 8])).toMatchObject({ what: "a" });
  });

  it("a sun line of 32 screen units is a 45° sun; Shift takes whole 5°; the height places a again", () => {
    expect(sunHeightOf(32, false)).toBe(45);
    expect(sunHeightOf(30, false)).toBe(47);
    expect(sunHeightOf(30, true)).toBe(45);
    expect(sunHeightOf(1, false)).toBe(80);
    expect(sunHeightOf(1000, false)).toBe(10);
    // Wide pixels: 16 pixels across are 32 screen units.
    const line = sunLine({ a: [0, 5], b: [20, 5] }, 45, [2, 1]);
    expect(line.a[0]).toBeCloseTo(4);
    expect(sunHeightOf(screenLength(line, [2, 1]), false)).toBe(45);
  });
});

describe("the Gradient tool", () => {
  it("a click places it at its angle across the region's box; a click outside applies one paint", async () => {
    const { flow, live, click, records, tools } = await gradientOn();
    tools.setFill("gradient", { dither: "none" });
    await click(pt(5, 5));
    expect(rounded(live.line())).toEqual({ a: [8, 0], b: [8, 16] });
    expect(live.readout()).toMatchObject({ angle: 90, length: 16 });
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    // Black to white down the picture: the top rows black, the bottom ones white.
    expect(flow.store.get().pic!.shown[0]).toBe(0);
    expect(flow.store.get().pic!.shown[15 * 16]).toBe(1);
    await click(pt(-3, 5));
    expect(live.live()).toBe(false);
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual(["Gradient"]);
    expect(records()[0]!.length).toBeGreaterThan(100);
  });

  it("Escape during an end's drag puts the end back; Escape when idle drops it; Enter applies", async () => {
    const { flow, live, click, router, ctx, tools } = await gradientOn();
    await click(pt(5, 5));
    router.press(pt(8, 16));
    router.move(pt(12, 12));
    expect(live.line()!.b).toEqual([12, 12]);
    live.noteCallOff();
    router.cancel();
    expect(rounded(live.line())).toEqual({ a: [8, 0], b: [8, 16] });
    expect(live.live()).toBe(true);
    expect(router.current().keys!("Esc", ctx)).toBe(true);
    expect(live.live()).toBe(false);
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    // A drag of the line moves it; its angle goes into the style on release.
    await click(pt(5, 5));
    router.press(pt(8, 16));
    router.move(pt(0, 8, 0, { shift: true }));
    await router.release(pt(0, 8, 0, { shift: true }));
    expect(tools.get().fills.gradient!.angle).toBe(lineAngle(live.line()!, [1, 1]));
    expect(router.current().keys!("Enter", ctx)).toBe(true);
    await settle();
    expect(flow.engine.ofName("paint").map((p) => p.args.label)).toEqual(["Gradient"]);
  });

  it("in the charset logo any ramp paints only the colours 0 and 1", async () => {
    const { flow, live, click, tools } = await gradientOn();
    const doc = flow.store.get().doc!;
    const init = flow.store.get().init!;
    flow.store.set({ init: { ...init, formats: [...init.formats, info("ecm", { kind: "special" })] } });
    flow.store.set({ doc: { ...doc, settings: settingsFor("ecm") } });
    tools.setFill("gradient", { rampColors: false, ramp: [6, 14, 3, 7] });
    await click(pt(5, 5));
    const shown = new Set(flow.store.get().pic!.shown);
    expect(shown).toEqual(new Set([0, 1]));
    expect(live.live()).toBe(true);
  });

  it("is dropped with a message when the picture changes size, silently when another picture opens", async () => {
    const { flow, live, click } = await gradientOn();
    await click(pt(5, 5));
    const pic = flow.store.get().pic!;
    flow.store.set({ pic: { ...picture(20, 16, () => 0), doc: pic.doc } });
    live.paintPending();
    expect(live.live()).toBe(false);
    expect(flow.store.get().message?.text).toBe(SIZE_DROPPED("gradient"));
    flow.store.set({ pic, message: null });
    await click(pt(5, 5));
    expect(live.live()).toBe(true);
    flow.store.appliedReply("new", {}, stateReply());
    expect(live.live()).toBe(false);
    expect(flow.store.get().message).toBeNull();
  });

  it("a full painting that takes over 60 ms marks the format slow; the next drag paints quickly", async () => {
    const parts = await painting(picture(16, 16, () => 0, { palette: COLODORE }));
    // A clock that runs 70 ms a reading, frames that come at once.
    let t = 0;
    const live = parts.ctx.session("live-gradient", () => createLiveGradient(parts.ctx, () => (t += 70), (run) => run()));
    parts.tools.setOptions({ tool: "gradient" });
    parts.router.press(pt(5, 5));
    await parts.router.release(pt(5, 5));
    expect([live.live(), live.quick(), live.slowFormat("gradient")]).toEqual([true, false, true]);
    parts.router.press(pt(8, 16));
    parts.router.move(pt(12, 12));
    expect(live.quick()).toBe(true);
    await parts.router.release(pt(12, 12));
    expect(live.quick()).toBe(false);
  });

  it("a format marked slow previews a drag without the cell limits and paints fully on release", async () => {
    const { live, click, router, tools } = await gradientOn((x) => [0, 1, 2, 3][x % 4]!);
    tools.setOptions({ cellMode: "recolor" });
    live.markSlow("koala");
    await click(pt(5, 5));
    router.press(pt(8, 16));
    router.move(pt(12, 12));
    live.paintPending();
    expect(live.slowFormat("gradient")).toBe(true);
    expect(live.quick()).toBe(true);
    await router.release(pt(12, 12));
    live.paintPending();
    expect(live.quick()).toBe(false);
    expect(live.live()).toBe(true);
  });
});

describe("the light", () => {
  it("with strength 1 and no dither a value of 0.5 makes no step and 0.6 one", () => {
    const none = () => 0.5;
    expect([0.5, 0.6, -0.5, -0.6, 1].map((v) => stepsOf(v, 1, "none", none))).toEqual([0, 1, -0, -1, 1]);
    // A dither adds a step where the fraction passes its threshold.
    expect(stepsOf(0.5, 1, "bayer4", () => 0.4)).toBe(1);
    expect(stepsOf(0.5, 1, "bayer4", () => 0.6)).toBe(0);
  });

  it("two separate parts of a region each rise to their own middle", () => {
    // A 3-wide and a 7-wide band, 5 rows high, apart.
    const w = 14;
    const h = 5;
    const region = Uint8Array.from({ length: w * h }, (_, i) => ((i % w) < 3 || ((i % w) >= 6 && (i % w) < 13) ? 1 : 0));
    const heights = heightField({ region, w, h, shape: [1, 1], surface: "bevel", width: 8, whole: true });
    const row = Array.from({ length: w }, (_, x) => heights[2 * w + x]!);
    expect(row.indexOf(Math.max(...row.slice(0, 3)))).toBe(1);
    expect(Math.max(...row.slice(6, 13))).toBe(row[9]);
    expect(row[9]).toBeGreaterThan(row[1]!);
    // Each at its own edge starts low, the same way.
    expect(row[0]).toBeCloseTo(row[6]!);
    expect(row[2]).toBeCloseTo(row[12]!);
  });

  it("a sun lights the side facing it and darkens the other; darkness turns the steps round", () => {
    const w = 9;
    const region = new Uint8Array(w * w).fill(1);
    const heights = heightField({ region, w, h: w, shape: [1, 1], surface: "round", width: 8, whole: true });
    // The sun in the west, shining east.
    const values = lightValues({
      region, heights, w, h: w, shape: [1, 1], a: [-20, 4.5], b: [4.5, 4.5],
      options: { source: "sun", sunHeight: 30, lampHeight: 30, shadows: true },
    });
    expect(values[4 * w + 1]!).toBeGreaterThan(0);
    expect(values[4 * w + 7]!).toBeLessThan(0);
    const grid = { gx: 1, tie: false, band: null, wide: false, pattern: "classic" } as const;
    const light = lightSteps({ values, w, strength: 2, dither: "none", grid, sign: 1, pairs: false });
    const dark = lightSteps({ values, w, strength: 2, dither: "none", grid, sign: -1, pairs: false });
    expect(dark).toEqual(light.map(([i, n]) => [i, -n]));
  });
});

describe("the Light tool", () => {
  async function lightOn() {
    const parts = await gradientOn(() => 12);
    parts.tools.setOptions({ tool: "light", light: { surface: "round", dither: "none", strength: 2 } });
    return parts;
  }

  it("the right button gives darkness, and with Darkness on the right button gives light", async () => {
    const lighter = new Set([15, 1]);
    const darker = new Set([11, 0]);
    for (const [reverse, button, expected] of [[false, 0, lighter], [false, 2, darker], [true, 2, lighter]] as const) {
      const { tools, click, live, records } = await lightOn();
      tools.setOptions({ light: { ...tools.get().light, reverse } });
      await click(pt(5, 5, button));
      expect(live.owner()).toBe("light");
      await live.apply();
      await settle();
      const sent = records()[0]!;
      expect(sent.length).toBeGreaterThan(0);
      // The side toward the sun (the top left: by default it shines down and right at 45°) steps one way.
      const near = sent.filter(([i]) => i! % 16 < 4 && Math.floor(i! / 16) < 4).map(([, v]) => v!);
      expect(near.length).toBeGreaterThan(0);
      for (const v of near) expect(expected.has(v)).toBe(true);
    }
  });

  it("is refused in the charset logo, and a live light is dropped when the format becomes it", async () => {
    const { tools, click, live, flow, ctx, router } = await lightOn();
    await click(pt(5, 5));
    expect(live.owner()).toBe("light");
    const init = flow.store.get().init!;
    flow.store.set({ init: { ...init, formats: [...init.formats, info("ecm", { kind: "special" })] } });
    const doc = flow.store.get().doc!;
    flow.store.set({ doc: { ...doc, settings: settingsFor("ecm") } });
    expect(live.live()).toBe(false);
    expect(flow.store.get().message?.text).toBe(`The light was dropped. ${LIGHT_IN_ECM}.`);
    expect(router.current().why!(ctx)).toBe(LIGHT_IN_ECM);
    tools.setOptions({ tool: "pencil" });
    expect(tools.setTool("light")).toBe(LIGHT_IN_ECM);
  });

  it("a sun on a flat surface applies nothing and says why", async () => {
    const { tools, click, live, flow } = await lightOn();
    tools.setOptions({ light: { ...tools.get().light, surface: "flat" } });
    await click(pt(5, 5));
    expect(live.readout()!.reason).toBe("flat");
    await live.apply();
    await settle();
    expect(flow.engine.ofName("paint")).toHaveLength(0);
    expect(flow.store.get().message?.text).toBe(
      "A flat surface in a sun changes nothing: choose Round or Bevel for its Surface, or a Lamp.",
    );
  });
});
