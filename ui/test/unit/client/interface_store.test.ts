import { describe, expect, it } from "vitest";
import { showsWelcome, STALE_STROKE, initialInterfaceState } from "../../../src/client/interface_store";
import type { Settings } from "../../../src/engine/settings";
import { formatRow } from "../../fixtures/formats";
import { initReply, renderJson, renderPlanes, settings, stateReply } from "../../fixtures/records";
import { sendPaint } from "../../../src/paint/paint_edits";
import { makeFlow, settle } from "./flow_harness";

const withSource = () =>
  stateReply({ source: { name: "cat.png", path: "/p/cat.png", w: 4, h: 2, alpha: false }, edits: 0 });

async function booted(setup?: (flow: ReturnType<typeof makeFlow>) => void) {
  const flow = makeFlow();
  setup?.(flow);
  await flow.store.boot();
  await settle();
  flow.engine.sent = [];
  return flow;
}

describe("boot", () => {
  it("asks init and state, then renders; the shown plane has w × h entries", async () => {
    const flow = makeFlow();
    await flow.store.boot();
    await settle();
    expect(flow.engine.names()).toEqual(["init", "state", "render"]);
    const { init, doc, pic, busy } = flow.store.get();
    expect(init?.version).toBe("1.5.7");
    expect(doc?.settings.format).toBe("koala");
    expect(pic?.shown).toHaveLength(4 * 2);
    expect(busy).toBe(false);
    expect(flow.store.confirmedSettings()).toEqual(doc?.settings);
    expect(flow.changes()).toBe(1);
  });

  it("fails when init fails", async () => {
    const flow = makeFlow();
    flow.engine.on("init", () => ({ error: "the engine is gone" }));
    await expect(flow.store.boot()).rejects.toThrow("the engine is gone");
  });

  it("finds formats by id, not by their place in the catalogue", async () => {
    const flow = await booted();
    expect(flow.store.formatInfo("hires")?.name).toBe("Hires bitmap");
    expect(flow.store.formatInfo("koala")?.cells.kind).toBe("background");
    expect(flow.store.formatInfo("afli")).toBeUndefined();
  });
});

describe("settings edits", () => {
  const brighten = (value: number) => (s: Settings) => {
    s.tone.brightness = value;
  };

  it("shows the edit at once, before the reply", async () => {
    const flow = await booted();
    const release = flow.engine.hold("set_settings");
    flow.store.updateSettings(brighten(0.2), "Brightness");
    expect(flow.store.get().doc?.settings.tone.brightness).toBe(0.2);
    release();
    await settle();
    expect(flow.engine.names("set_settings")).toHaveLength(1);
  });

  it("sends two merged edits made during a slow reply as one: two requests, not three", async () => {
    const flow = await booted();
    const release = flow.engine.hold("set_settings");
    flow.store.updateSettings(brighten(0.1), "Brightness", true);
    await settle();
    flow.store.updateSettings(brighten(0.2), "Brightness", true);
    flow.store.updateSettings(brighten(0.3), "Brightness", true, true);
    release();
    await settle();
    const sent = flow.engine.ofName("set_settings");
    expect(sent.map((s) => (s.args.settings as Settings).tone.brightness)).toEqual([0.1, 0.3]);
    expect(sent.map((s) => [s.args.label, s.args.merge, s.args.settle])).toEqual([
      ["Brightness", true, false],
      ["Brightness", true, true],
    ]);
    expect(flow.store.get().doc?.settings.tone.brightness).toBe(0.3);
    expect(flow.engine.names("render")).toHaveLength(1);
  });

  it("sends an edit without merge after one with the same label", async () => {
    const flow = await booted();
    const release = flow.engine.hold("set_settings");
    flow.store.updateSettings(brighten(0.1), "Brightness", true);
    await settle();
    flow.store.updateSettings(brighten(0.2), "Brightness", true);
    flow.store.updateSettings(brighten(0.3), "Brightness");
    release();
    await settle();
    expect(flow.engine.ofName("set_settings").map((s) => (s.args.settings as Settings).tone.brightness)).toEqual([
      0.1, 0.2, 0.3,
    ]);
  });

  it("rebases a pending brightness edit over an undo that changed the format", async () => {
    const flow = await booted();
    flow.engine.on("undo", () => ({ json: stateReply({ settings: settings({ format: "hires", w: 320 }) }) }));
    const releaseUndo = flow.engine.hold("undo");
    const undone = flow.store.apply("undo");
    await settle();
    flow.store.updateSettings(brighten(0.4), "Brightness");
    expect(flow.store.get().doc?.settings.format).toBe("koala");
    releaseUndo();
    await undone;
    await settle();
    const sent = flow.engine.ofName("set_settings")[0]?.args.settings as Settings;
    expect([sent.format, sent.w, sent.tone.brightness]).toEqual(["hires", 320, 0.4]);
  });

  it("on a failure drops the pending edits, words the message and restores the real settings from state", async () => {
    const flow = await booted();
    flow.engine.on("set_settings", () => ({ error: "settings: w: invalid value: integer `-3`, expected u16" }));
    const release = flow.engine.hold("set_settings");
    flow.store.updateSettings((s) => (s.w = -3), "Scale", true);
    await settle();
    flow.store.updateSettings((s) => (s.w = -4), "Width");
    release();
    await settle();
    expect(flow.engine.names()).toEqual(["set_settings", "state", "render"]);
    expect(flow.store.get().message).toMatchObject({
      kind: "error",
      text: "Scale: -3 isn't a value it can take (a whole number, 0 or more). The settings went back to the last ones that worked.",
    });
    expect(flow.store.get().doc?.settings.w).toBe(160);
  });

  it("keeps the chain going after a failure: the state it sends inside its own turn does not wait on the chain", async () => {
    const flow = await booted();
    flow.engine.on("set_settings", () => ({ error: "nope" }));
    flow.store.updateSettings(brighten(0.5), "Brightness");
    const undo = flow.store.apply("undo");
    await settle();
    await expect(undo).resolves.toBe(true);
    // The render asked for after the failure was still waiting when undo's reply asked again: one more.
    expect(flow.engine.names()).toEqual(["set_settings", "state", "undo", "render", "render"]);
  });

  it("sends an edit made while the failed edit's state is on its way, and keeps showing it", async () => {
    const flow = await booted();
    flow.engine.on("set_settings", () => ({ error: "nope" }));
    const releaseState = flow.engine.hold("state");
    flow.store.updateSettings(brighten(0.5), "Brightness");
    await settle();
    flow.engine.on("set_settings", (args) => ({ json: stateReply({ settings: args.settings as never }) }));
    flow.store.updateSettings(brighten(0.2), "Brightness");
    releaseState();
    await settle();
    expect(flow.engine.names().slice(0, 3)).toEqual(["set_settings", "state", "set_settings"]);
    expect(flow.store.get().doc?.settings.tone.brightness).toBe(0.2);
  });

  it("reports a reply it cannot read and takes edits again afterwards", async () => {
    const flow = await booted();
    flow.engine.on("set_settings", () => ({ json: null }));
    flow.store.updateSettings(brighten(0.5), "Brightness");
    await settle();
    expect(flow.store.get().message?.kind).toBe("error");
    flow.engine.on("set_settings", (args) => ({ json: stateReply({ settings: args.settings as never }) }));
    flow.store.updateSettings(brighten(0.2), "Brightness");
    await settle();
    expect(flow.engine.names("set_settings")).toHaveLength(2);
  });

  it("clears the failure's message after the next edit that works, but not a newer message", async () => {
    const flow = await booted();
    flow.engine.on("set_settings", () => ({ error: "nope" }));
    flow.store.updateSettings(brighten(0.5), "Brightness");
    await settle();
    expect(flow.store.get().message?.text).toBe("Brightness: nope. The settings went back to the last ones that worked.");
    flow.engine.on("set_settings", (args) => ({ json: stateReply({ settings: args.settings as never }) }));
    flow.store.updateSettings(brighten(0.1), "Brightness");
    await settle();
    expect(flow.store.get().message).toBeNull();

    flow.engine.on("set_settings", () => ({ error: "nope" }));
    flow.store.updateSettings(brighten(0.5), "Brightness");
    await settle();
    flow.store.say("Something else.");
    flow.engine.on("set_settings", (args) => ({ json: stateReply({ settings: args.settings as never }) }));
    flow.store.updateSettings(brighten(0.1), "Brightness");
    await settle();
    expect(flow.store.get().message?.text).toBe("Something else.");
  });

  it("does nothing without a document", async () => {
    const flow = makeFlow();
    flow.store.updateSettings(brighten(1), "Brightness");
    await settle();
    expect(flow.engine.sent).toEqual([]);
  });
});

describe("renders", () => {
  it("runs at most one and, for any number asked meanwhile, exactly one more", async () => {
    const flow = await booted();
    const release = flow.engine.hold("render");
    flow.store.render();
    flow.store.render();
    flow.store.render();
    flow.store.render();
    expect(flow.store.get().busy).toBe(true);
    await settle();
    release();
    await settle();
    expect(flow.engine.names("render")).toHaveLength(2);
    expect(flow.store.get().busy).toBe(false);
  });

  it("keeps the last picture on failure and shows the error until a render works", async () => {
    const flow = await booted();
    const pic = flow.store.get().pic;
    flow.engine.on("render", () => ({ error: "Couldn't convert." }));
    flow.store.render();
    await settle();
    expect(flow.store.get()).toMatchObject({ pic, renderError: "Couldn't convert.", busy: false });
    flow.engine.on("render", () => ({ json: renderJson(4, 2), bytes: renderPlanes(4, 2) }));
    flow.store.render();
    await settle();
    expect(flow.store.get().renderError).toBeNull();
  });

  it("fails a render whose bytes are too short for its planes", async () => {
    const flow = await booted();
    flow.engine.on("render", () => ({ json: renderJson(4, 2), bytes: new Uint8Array(5) }));
    flow.store.render();
    await settle();
    expect(flow.store.get().renderError).toMatch(/needs 24/);
  });

  it("shows a note repeated by every render once, and again after a render without one", async () => {
    const flow = await booted();
    const note = { note: "The picture was cut to fit." };
    flow.engine.on("render", () => ({ json: renderJson(4, 2, note), bytes: renderPlanes(4, 2) }));
    flow.store.render();
    await settle();
    expect(flow.store.get().message?.text).toBe(note.note);
    flow.store.say("Other.");
    flow.store.render();
    await settle();
    expect(flow.store.get().message?.text).toBe("Other.");
    flow.engine.on("render", () => ({ json: renderJson(4, 2), bytes: renderPlanes(4, 2) }));
    flow.store.render();
    await settle();
    flow.engine.on("render", () => ({ json: renderJson(4, 2, note), bytes: renderPlanes(4, 2) }));
    flow.store.render();
    await settle();
    expect(flow.store.get().message?.text).toBe(note.note);
  });

  it("tells how many more cells the new settings leave clashing with the hand edits", async () => {
    const flow = await booted((f) => f.engine.on("state", () => ({ json: stateReply({ edits: 5 }) })));
    flow.engine.on("set_settings", (args) => ({ json: stateReply({ settings: args.settings as never, edits: 5 }) }));
    flow.engine.on("render", () => ({
      json: renderJson(4, 2, { clash: [{ cx: 0, cy: 0 }] }),
      bytes: renderPlanes(4, 2),
    }));
    flow.store.updateSettings((s) => (s.palette = "pepto"), "Palette");
    await settle();
    expect(flow.store.get().message?.text).toBe(
      "The new settings leave 1 more cell clashing with your hand edits (outlined red); Undo goes back.",
    );
  });
});

describe("the clash message of a gesture of settings edits", () => {
  // Each step of the gesture is rendered before the next: [label, merge, clashes after it].
  it.each<[string, [string, boolean, number][], string | null]>([
    ["a drag counts from before its first step, not from its middle", [["Move", false, 27], ["Move", true, 19]], "14 more cells"],
    ["a drag that ends with no more takes its middle step's note away", [["Move", false, 27], ["Move", true, 5]], null],
    ["a new gesture counts from where the one before left it", [["Move", false, 9], ["Scale", false, 12]], "3 more cells"],
    ["an edit of the same label without merge starts a gesture of its own", [["Move", false, 9], ["Move", false, 10]], "1 more cell "],
  ])("%s", async (_, steps, said) => {
    const flow = await booted((f) => f.engine.on("state", () => ({ json: stateReply({ edits: 5 }) })));
    let clashes = 5;
    flow.engine.on("set_settings", (args) => ({ json: stateReply({ settings: args.settings as never, edits: 5 }) }));
    flow.engine.on("render", () => ({
      json: renderJson(4, 2, { clash: Array.from({ length: clashes }, (_, i) => ({ cx: i, cy: 0 })) }),
      bytes: renderPlanes(4, 2),
    }));
    flow.store.render();
    await settle();
    for (const [label, merge, after] of steps) {
      clashes = after;
      flow.store.updateSettings((s) => (s.tone.brightness += 0.1), label, merge);
      await settle();
    }
    const text = flow.store.get().message?.text ?? null;
    if (said === null) expect(text).toBeNull();
    else expect(text).toContain(`leave ${said}`);
  });
});

describe("the clash message after new settings", () => {
  it.each([
    ["an imported file", { edits: 0, imported: { name: "pic.koa", path: null, read_as: "koala" } }, 3,
      "Applied dither: Soft The new settings leave 3 more cells of pic.koa clashing (outlined red); Undo goes back."],
    ["hand edits, one cell", { edits: 4 }, 1,
      "Applied dither: Soft The new settings leave 1 more cell clashing with your hand edits (outlined red); Undo goes back."],
    ["no edits", { edits: 0 }, 2, "Applied dither: Soft"],
  ])("after a preset, with %s", async (_, extra, n, text) => {
    const flow = await booted();
    flow.engine.on("apply_preset", () => ({ json: stateReply({ ...extra, note: "Applied dither: Soft" }) }));
    flow.engine.on("render", () => ({
      json: renderJson(4, 2, { clash: Array.from({ length: n }, (_, i) => ({ cx: i, cy: 0 })) }),
      bytes: renderPlanes(4, 2),
    }));
    await flow.store.apply("apply_preset", { name: "Soft" });
    await settle();
    expect(flow.store.get().message?.text).toBe(text);
  });
});

describe("automatic refine", () => {
  async function refinable() {
    const flow = await booted((f) => f.engine.on("state", () => ({ json: withSource() })));
    return flow;
  }

  it("refines 700 ms after a fast render of a refinable format, then renders", async () => {
    const flow = await refinable();
    flow.timers.advance(699);
    await settle();
    expect(flow.engine.names()).toEqual([]);
    flow.timers.advance(1);
    await settle();
    expect(flow.engine.names()).toEqual(["refine", "render"]);
  });

  it("waits for a held pointer to come up, then 700 ms more", async () => {
    const flow = await refinable();
    flow.store.setPointerDown(true);
    flow.timers.advance(700);
    await settle();
    expect(flow.engine.names()).toEqual([]);
    flow.timers.advance(5000);
    expect(flow.engine.names()).toEqual([]);
    flow.store.setPointerDown(false);
    flow.timers.advance(699);
    await settle();
    expect(flow.engine.names()).toEqual([]);
    flow.timers.advance(1);
    await settle();
    expect(flow.engine.names()).toEqual(["refine", "render"]);
  });

  it.each([
    ["the preference is off", { auto: false }],
    ["the quality is best", { quality: "best" as const }],
    ["there is no source", { noSource: true }],
    ["the format is not refinable", { format: "hires16" as const }],
  ])("is not scheduled when %s", async (_, how) => {
    const flow = makeFlow();
    if ("auto" in how) flow.setAutoRefine(false);
    const doc = withSource();
    if ("quality" in how) doc.settings.quality = how.quality;
    if ("format" in how) {
      doc.settings.format = how.format;
      flow.engine.on("init", () => ({ json: { ...initReply(), formats: [...initReply().formats, formatRow(how.format)] } }));
    }
    if ("noSource" in how) doc.source = null;
    flow.engine.on("state", () => ({ json: doc }));
    await flow.store.boot();
    await settle();
    expect(flow.timers.pending).toBe(0);
  });

  it("a catalogue row that doesn't say whether the format is refinable leaves it to the engine's refine", async () => {
    const flow = makeFlow();
    const row = formatRow("hires16");
    delete (row as Partial<typeof row>).refinable;
    flow.engine.on("init", () => ({ json: { ...initReply(), formats: [row] } }));
    const doc = withSource();
    doc.settings.format = "hires16";
    flow.engine.on("state", () => ({ json: doc }));
    flow.engine.on("refine", () => ({ json: { refined: false, held: false } }));
    await flow.store.boot();
    await settle();
    flow.engine.sent = [];
    flow.timers.advance(700);
    await settle();
    // The engine declines: the fast picture stays, and nothing more is asked.
    expect(flow.engine.names()).toEqual(["refine"]);
  });

  it("says what refining left clashing, unless a paint went out between the refine and its render", async () => {
    const clashes = (n: number) => Array.from({ length: n }, (_, i) => ({ cx: i, cy: 0 }));
    for (const paintBetween of [false, true]) {
      const flow = await booted((f) => f.engine.on("state", () => ({ json: { ...withSource(), edits: 3 } })));
      flow.engine.on("paint", () => ({ json: { ...withSource(), edits: 3, step: 1 } }));
      flow.engine.on("render", () => ({ json: renderJson(4, 2, { clash: clashes(2), refined: true }), bytes: renderPlanes(4, 2) }));
      const release = flow.engine.hold("render");
      flow.timers.advance(700);
      await settle();
      if (paintBetween) void flow.store.paint([[0, 1]], "Pencil", [4, 2], false);
      release();
      await settle();
      const text = flow.store.get().message?.text ?? "";
      expect(text.startsWith("Refining to Best leaves 2 more cells clashing")).toBe(!paintBetween);
    }
  });

  it("is cancelled by a settings edit", async () => {
    const flow = await refinable();
    flow.store.updateSettings((s) => (s.tone.gamma = 2), "Gamma");
    expect(flow.timers.pending).toBe(0);
  });
});

describe("document commands", () => {
  it("installs the reply, counts a new document and runs the reset hooks", async () => {
    const flow = await booted();
    let resets = 0;
    flow.store.onDocumentReplaced(() => resets++);
    flow.engine.on("open_file", () => ({ json: withSource() }));
    expect(await flow.store.apply("open_file", { path: "/p/cat.png" })).toBe(true);
    expect([resets, flow.store.documentGeneration()]).toEqual([1, 1]);
    expect(await flow.store.apply("open_file", { path: "/p/dog.png", keep: true })).toBe(true);
    expect([resets, flow.store.documentGeneration()]).toEqual([1, 1]);
    expect(flow.store.get().welcomed).toBe(true);
  });

  it("shows a failure as an error and changes nothing else", async () => {
    const flow = await booted();
    const before = flow.store.get().doc;
    flow.engine.on("open_file", () => ({ error: "/p/cat.png isn't there any more." }));
    expect(await flow.store.apply("open_file", { path: "/p/cat.png" })).toBe(false);
    expect(flow.store.get().message).toMatchObject({ kind: "error", text: "/p/cat.png isn't there any more." });
    expect(flow.store.get().doc).toBe(before);
    expect(flow.store.documentGeneration()).toBe(0);
  });

  it.each([
    [{ missing_source: "cat.png", note: "Two parts were left out." }, "error", "The source picture cat.png wasn't found. Two parts were left out."],
    [{ note: "Opened.", history_note: "The history starts here." }, "info", "Opened. The history starts here."],
    [{ history_note: "The history starts here." }, "info", "The history starts here."],
  ])("words the notes of %j", async (extra, kind, text) => {
    const flow = await booted();
    flow.engine.on("open_project", () => ({ json: stateReply(extra) }));
    await flow.store.apply("open_project", { path: "/p/a.kelvorin" });
    expect(flow.store.get().message).toMatchObject({ kind, text });
  });

  describe("a message cleared at the next content change", () => {
    const resolved = stateReply({ note: "Resolved 4 cells.", made: 3, history: [{ label: "Resolve clashes", done: true }] });
    const undone = stateReply({ made: 3, history: [{ label: "Resolve clashes", done: false }] });

    async function resolvedFlow() {
      const flow = await booted();
      flow.engine.on("resolve", () => ({ json: resolved }));
      flow.engine.on("undo", () => ({ json: undone }));
      await flow.store.apply("resolve", { sprites: true });
      flow.store.clearMessageAtNextChange();
      await settle();
      return flow;
    }

    it("stays through renders and settings replies that change no step, and goes at an undo", async () => {
      const flow = await resolvedFlow();
      flow.store.render();
      flow.store.appliedReply("state", {}, { ...structuredClone(resolved), note: null });
      await settle();
      expect(flow.store.get().message?.text).toBe("Resolved 4 cells.");
      await flow.store.apply("undo");
      expect(flow.store.get().message).toBeNull();
    });

    it("goes at the next step", async () => {
      const flow = await resolvedFlow();
      const history = [{ label: "Resolve clashes", done: true }, { label: "Move sprite", done: true }];
      flow.store.appliedReply("set_settings", {}, stateReply({ made: 4, history }));
      expect(flow.store.get().message).toBeNull();
    });

    it("leaves a newer message alone", async () => {
      const flow = await resolvedFlow();
      flow.store.say("Saved.");
      await flow.store.apply("undo");
      expect(flow.store.get().message?.text).toBe("Saved.");
    });
  });

  it("sends a paint as 5-byte records and gives the step", async () => {
    const flow = await booted();
    flow.engine.on("paint", () => ({ json: { ...stateReply({ edits: 2 }), step: 4 } }));
    expect(await flow.store.paint([[1, 3], [0x0102, 0x13]], "Pencil", [4, 2], false)).toBe(4);
    const sent = flow.engine.ofName("paint")[0]!;
    expect(sent.args).toEqual({ label: "Pencil", size: [4, 2], refined: false });
    expect([...(sent.body ?? [])]).toEqual([1, 0, 0, 0, 3, 2, 1, 0, 0, 0x13]);
    expect(flow.store.get().doc?.edits).toBe(2);
    expect(await flow.store.paint([], "Pencil", [4, 2], false)).toBeUndefined();
    expect(flow.engine.names("paint")).toHaveLength(1);
  });

  it("keeps a paint on the page when a render asked before it answers first", async () => {
    const flow = await booted();
    flow.engine.on("paint", () => ({ json: { ...stateReply({ edits: 1 }), step: 1 } }));
    const release = flow.engine.hold("render");
    const releasePaint = flow.engine.hold("paint");
    flow.store.render();
    await settle();
    const painted = sendPaint(flow.store, flow.store.get().pic!, new Map([[0, 9]]), "Pencil", new Map());
    expect(flow.store.get().pic!.shown[0]).toBe(9);
    release();
    await settle();
    // The render from before the paint landed; the paint still shows while it waits its turn.
    expect(flow.store.get().pic!.shown[0]).toBe(9);
    expect(flow.engine.names()).toEqual(["render", "paint"]);
    releasePaint();
    await painted;
    expect(flow.engine.names()).toEqual(["render", "paint", "render"]);
  });

  it("renders again after a failed paint, so the canvas drops the stroke", async () => {
    const flow = await booted();
    flow.engine.on("paint", () => ({ error: "The picture changed size before this stroke landed." }));
    expect(await flow.store.paint([[0, 1]], "Pencil", [4, 2], false)).toBeUndefined();
    await settle();
    expect(flow.engine.names()).toEqual(["paint", "render"]);
    expect(flow.store.get().message?.kind).toBe("error");
  });

  it("lets a job in the chain paint, render and paint again in its own turn, as the sprite commit does", async () => {
    const flow = await booted();
    flow.engine.on("paint", () => ({ json: { ...stateReply(), step: 1 } }));
    // A settings edit queues its drain first; the commit runs after it, on the same chain.
    flow.store.updateSettings((s) => (s.tone.hue = 10), "Hue");
    const commit = flow.inTurn(async () => {
      const first = await flow.store.paintIn([[0, 1]], "Pencil", [4, 2], false, { pins: [] });
      const pic = await flow.store.renderInTurn();
      const second = await flow.store.paintIn([[1, 2]], "Pencil", [4, 2], false, { amend: true, step: 1 });
      return [first, pic?.w, second];
    });
    const hung = new Promise((resolve) => setTimeout(() => resolve("hung"), 2000));
    expect(await Promise.race([commit, hung])).toEqual([{ ...stateReply(), step: 1 }, 4, { ...stateReply(), step: 1 }]);
    expect(flow.engine.ofName("paint")[1]?.args).toMatchObject({ amend: true, step: 1, label: "Pencil" });
    await settle();
    // The render the drain asked for waited for the commit to end.
    expect(flow.engine.names()).toEqual(["set_settings", "paint", "render", "paint", "render"]);
  });

  it("would hang a job that waited on the chain: the chain runs it only after that job", async () => {
    const flow = await booted();
    const job = flow.inTurn(async () => {
      const waiting = flow.inTurn(() => "inner");
      return Promise.race([waiting, new Promise((resolve) => setTimeout(() => resolve("still waiting"), 50))]);
    });
    expect(await job).toBe("still waiting");
  });

  it("finds a stroke stale when the document was replaced or the picture changed size", async () => {
    const flow = await booted();
    expect(flow.store.strokeIsStale({ doc: 0, w: 4, h: 2 })).toBe(false);
    expect(flow.store.strokeIsStale({ doc: 0, w: 8, h: 2 })).toBe(true);
    expect(flow.store.get().message).toMatchObject({ kind: "error", text: STALE_STROKE });
    await flow.store.newPicture("hires");
    expect(flow.store.strokeIsStale({ doc: 0, w: 4, h: 2 })).toBe(true);
    expect(flow.store.get()).toMatchObject({ fit: true, pan: [0, 0] });
  });

  it("places pending pieces in up to three passes", async () => {
    const flow = await booted();
    let a = 1;
    let b = 0;
    flow.store.registerPendingPieces({ holds: () => a > 0, place: () => { a--; b = 1; } });
    flow.store.registerPendingPieces({ holds: () => b > 0, place: () => { b--; } });
    expect(flow.store.hasPendingPieces()).toBe(true);
    await flow.store.placePendingPieces();
    expect(flow.store.hasPendingPieces()).toBe(false);
  });
});

describe("source preview", () => {
  it("loads the framed source once and redraws turns and flips locally", async () => {
    const flow = await booted((f) => {
      f.engine.on("state", () => ({ json: withSource() }));
      f.engine.on("source_preview", () => ({ json: { w: 4, h: 2, full: [4, 2] }, bytes: new Uint8Array(32) }));
      f.engine.on("set_settings", (args) => ({ json: { ...withSource(), settings: args.settings as Settings } }));
    });
    const before = flow.store.get().sourceImage;
    expect(before).toMatchObject({ from: "engine", width: 4, height: 2 });
    expect(flow.store.get().sourceSize).toEqual([4, 2]);
    flow.setAutoRefine(false);
    flow.store.updateSettings((s) => (s.frame.rotate = 90), "Rotate");
    await settle();
    expect(flow.engine.names("source_preview")).toEqual([]);
    expect(flow.store.get().sourceImage).toMatchObject({ from: "redraw", width: 2, height: 4 });
    expect(flow.store.get().sourceSize).toEqual([2, 4]);
    flow.store.updateSettings((s) => (s.frame.matte = "#ffffff"), "Matte");
    await settle();
    expect(flow.engine.names("source_preview")).toEqual(["source_preview"]);
  });

  it("clears the preview without a source", async () => {
    const flow = await booted((f) => f.engine.on("state", () => ({ json: withSource() })));
    flow.engine.on("remove_source", () => ({ json: stateReply() }));
    await flow.store.apply("remove_source", { freeze: false });
    expect(flow.store.get()).toMatchObject({ sourceImage: null, sourceSize: null });
  });
});

describe("showsWelcome", () => {
  it.each([
    ["a blank document", {}, true],
    ["once welcomed", { welcomed: true }, false],
    ["in the television view", { view: "crt" as const }, false],
  ])("%s", (_, extra, shows) => {
    expect(showsWelcome({ ...initialInterfaceState(), doc: stateReply(), ...extra })).toBe(shows);
  });

  it("not with a source, edits or history, nor without a document", () => {
    const base = initialInterfaceState();
    expect(showsWelcome(base)).toBe(false);
    expect(showsWelcome({ ...base, doc: withSource() })).toBe(false);
    expect(showsWelcome({ ...base, doc: stateReply({ edits: 1 }) })).toBe(false);
    expect(showsWelcome({ ...base, doc: stateReply({ history: [{ label: "Paint", done: true }] }) })).toBe(false);
  });
});
