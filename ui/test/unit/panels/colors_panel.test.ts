import { describe, expect, it } from "vitest";
import { formatRow } from "../../fixtures/formats";
import { allowedColors, chooseQuality, flipAllowed, hasWidePixels, shownQuality, stepDitherMethod } from "../../../src/panels/colors_panel";
import { initReply, renderJson, settings, stateReply } from "../../fixtures/records";
import { makeFlow, settle } from "../client/flow_harness";

describe("allowed colours", () => {
  it("no flag set allows every colour; the last allowed colour stays allowed", () => {
    expect(allowedColors(new Array(16).fill(false))).toEqual(new Array(16).fill(true));
    const onlyBlack = Array.from({ length: 16 }, (_, i) => i === 0);
    expect(flipAllowed(onlyBlack, 0)).toEqual(onlyBlack);
    expect(flipAllowed(new Array(16).fill(false), 3)[3]).toBe(false);
    expect(flipAllowed(onlyBlack, 5).filter(Boolean)).toHaveLength(2);
  });
});

describe("dither methods", () => {
  it("wide pixels: wider than high, the multicolour sprite bitmaps, or mixed in 2×1 blocks", () => {
    const [koala, hires] = initReply().formats as [never, never];
    expect(hasWidePixels(koala, settings())).toBe(true);
    expect(hasWidePixels(hires, settings())).toBe(false);
    expect(hasWidePixels(formatRow("koalabdr-ntsc"), settings())).toBe(true);
    const mixed = formatRow("mixed");
    expect(hasWidePixels(mixed, settings({ mixed: { y0: 0, y1: 8, chunky: "2x1" } }))).toBe(true);
    expect(hasWidePixels(mixed, settings())).toBe(false);
  });

  it("Shift+D under the majority filter changes nothing; otherwise it is a labelled edit", async () => {
    const flow = makeFlow();
    const majority = settings({ frame: { ...settings().frame, filter: "majority" } });
    flow.engine.on("state", () => ({ json: stateReply({ settings: majority }) }));
    await flow.store.boot();
    await settle();
    expect(stepDitherMethod(flow.store, 1)).toBeNull();
    flow.store.set({ doc: stateReply() });
    expect(stepDitherMethod(flow.store, 1)).toBe("Dither: Two-color mix, more tones");
    await settle();
    expect(flow.engine.ofName("set_settings").map((s) => s.args.label)).toEqual(["Dither: Two-color mix, more tones"]);
  });
});

describe("the quality choice", () => {
  const deps = (flow: ReturnType<typeof makeFlow>) => ({ store: flow.store, send: flow.engine.send, inTurn: flow.inTurn, adaptKeys: (t: string) => t, openSource: () => undefined });

  it("shows Best, else Auto while refining automatically, else Fast", () => {
    expect(shownQuality(settings({ quality: "best" }), false)).toBe("best");
    expect(shownQuality(settings(), true)).toBe("auto");
    expect(shownQuality(settings(), false)).toBe("fast");
  });

  it("Fast over a refined picture already fast sends unrefine and renders; Auto only renders", async () => {
    const storage = new Map<string, string>();
    (globalThis as { localStorage?: unknown }).localStorage = {
      getItem: (k: string) => storage.get(k) ?? null,
      setItem: (k: string, v: string) => void storage.set(k, v),
    };
    const flow = makeFlow();
    flow.engine.on("render", () => ({ json: renderJson(4, 2, { refined: true }), bytes: new Uint8Array(24) }));
    flow.engine.on("unrefine", () => ({ json: { refined: false } }));
    await flow.store.boot();
    await settle();
    flow.engine.sent = [];
    chooseQuality(deps(flow), "fast");
    await settle();
    expect(flow.engine.names()).toEqual(["unrefine", "render"]);
    expect(storage.get("kelvorin.autoRefine")).toBe("0");
    flow.engine.sent = [];
    chooseQuality(deps(flow), "auto");
    await settle();
    expect(flow.engine.names()).toEqual(["render"]);
    expect(storage.get("kelvorin.autoRefine")).toBe("1");
    flow.engine.sent = [];
    chooseQuality(deps(flow), "best");
    await settle();
    expect(flow.engine.ofName("set_settings").map((s) => [s.args.label, (s.args.settings as { quality: string }).quality])).toEqual([
      ["Quality: best", "best"],
    ]);
  });
});
