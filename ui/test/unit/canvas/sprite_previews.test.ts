import { describe, expect, it } from "vitest";
import { createSpritePreviews, hexBitmap, mergePreview, previewSentence, PREVIEW_WAIT_MS } from "../../../src/canvas/sprite_previews";
import type { Pic } from "../../../src/client/picture";
import type { ResolvePreviewReply } from "../../../src/engine/tools";

function pic(shown: number[], report: unknown = null): Pic {
  return { w: shown.length, h: 1, px: [2, 1], shown: Uint8Array.from(shown), report } as unknown as Pic;
}

/** A fake clock and engine: commands answer when the test says. */
function rig(answer: (name: string) => Promise<{ json: unknown; bytes: Uint8Array }>) {
  const timers: { at: number; run: () => void }[] = [];
  const sent: string[] = [];
  let redraws = 0;
  const previews = createSpritePreviews({
    send: ((name: string) => {
      sent.push(name);
      return answer(name);
    }) as never,
    inTurn: (job) => Promise.resolve().then(job),
    redraw: () => void redraws++,
    setTimeout: (run, ms) => {
      const t = { at: ms, run };
      timers.push(t);
      return t;
    },
    clearTimeout: (t) => void timers.splice(timers.indexOf(t as never), 1),
  });
  const tick = () => timers.splice(0).forEach((t) => t.run());
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { previews, timers, sent, tick, settle, redraws: () => redraws };
}

const info = (r: Partial<ResolvePreviewReply>): ResolvePreviewReply => ({ cells: 0, left: 0, recolored: 0, placed: [], sprites: [], ...r });

describe("the bitmap alone", () => {
  it("reads the report's hexadecimal digits, and nothing from text of another length", () => {
    expect([...hexBitmap("0aF1", 2, 2)!]).toEqual([0, 10, 15, 1]);
    expect(hexBitmap("0aF", 2, 2)).toBeNull();
  });

  it("uses the report's bitmap without a command, else asks bitmap_only once per picture", async () => {
    const r = rig(async () => ({ json: { w: 2, h: 1 }, bytes: Uint8Array.of(4, 5) }));
    expect([...r.previews.bitmapAlone(pic([1, 1], { bitmap: "9c" }))!]).toEqual([9, 12]);
    expect(r.sent).toEqual([]);
    const p = pic([1, 1], { sprites: [] });
    expect(r.previews.bitmapAlone(p)).toBeNull();
    r.previews.bitmapAlone(p);
    await r.settle();
    expect(r.sent).toEqual(["bitmap_only"]);
    expect([...r.previews.bitmapAlone(p)!]).toEqual([4, 5]);
  });

  it("leaves the sprites showing when bitmap_only fails", async () => {
    const r = rig(async () => Promise.reject(new Error("no")));
    const p = pic([1, 1], {});
    r.previews.bitmapAlone(p);
    await r.settle();
    expect(r.previews.bitmapAlone(p)).toBeNull();
    expect(r.sent).toEqual(["bitmap_only"]);
  });
});

describe("the resolved-clashes preview", () => {
  it("asks 120 ms after the picture, a burst of pictures costing one request", async () => {
    const r = rig(async () => ({ json: info({ cells: 1, recolored: 3 }), bytes: Uint8Array.of(7, 7) }));
    const a = pic([1, 2]);
    const b = pic([1, 2]);
    r.previews.ask(a);
    r.previews.ask(a);
    r.previews.ask(b);
    expect(r.timers.map((t) => t.at)).toEqual([PREVIEW_WAIT_MS]);
    r.tick();
    expect(r.previews.resolved.get().busy).toBe(true);
    await r.settle();
    expect(r.sent).toEqual(["resolve_preview"]);
    expect(r.previews.resolved.get().pic).toBe(b);
    expect([...r.previews.resolvedPixels(b, 0)!]).toEqual([7, 7]);
  });

  it("shows the reply's pixels with the ones painted since it was asked over them", async () => {
    let reply!: (v: { json: unknown; bytes: Uint8Array }) => void;
    const r = rig(() => new Promise((done) => (reply = done)));
    const p = pic([1, 2, 3]);
    r.previews.ask(p);
    r.tick();
    await r.settle();
    p.shown[1] = 9;
    reply({ json: info({ cells: 1, recolored: 2 }), bytes: Uint8Array.of(5, 5, 5) });
    await r.settle();
    expect([...r.previews.resolvedPixels(p, 1)!]).toEqual([5, 9, 5]);
    expect([...mergePreview(Uint8Array.of(5, 5), Uint8Array.of(1, 2), Uint8Array.of(1, 4))]).toEqual([5, 4]);
  });

  it("drops a reply for an older picture, and keeps a failure for the latest as its error", async () => {
    const replies: ((v: unknown) => void)[] = [];
    const fails: ((e: unknown) => void)[] = [];
    const r = rig(() => new Promise((done, fail) => (replies.push(done as never), fails.push(fail))));
    const a = pic([1]);
    r.previews.ask(a);
    r.tick();
    await r.settle();
    const b = pic([1]);
    r.previews.ask(b);
    r.tick();
    await r.settle();
    replies[0]!({ json: info({ cells: 4 }), bytes: Uint8Array.of(3) });
    await r.settle();
    expect(r.previews.resolved.get().info).toBeNull();
    fails[1]!(new Error("No picture"));
    await r.settle();
    expect(r.previews.resolved.get().error).toBe("No picture");
    r.previews.clear();
    expect(r.previews.resolved.get()).toMatchObject({ error: null, busy: false, px: null });
  });

  it.each([
    [{ error: "gone" }, "Can't preview: gone"],
    [{ busy: true }, "Working it out…"],
    [{ info: info({ cells: 0 }) }, "Nothing clashes"],
    [{ info: info({ cells: 3 }) }, "3 cells: recoloring can't fix them"],
    [{ info: info({ cells: 1200, recolored: 40, placed: [{ x: 0, y: 0, kind: "mc", own: 1 }] }) }, "1,200 cells: 1 sprite, 40 px recolored"],
    [{ info: info({ cells: 5, recolored: 7, left: 2 }) }, "5 cells: 7 px recolored (2 still clash)"],
  ])("%o reads %s", (p, text) => {
    expect(previewSentence({ info: null, busy: false, error: null, ...p }, "cell")).toBe(text);
  });

  it("counts sprites of the sprite sheet", () => {
    expect(previewSentence({ info: info({ cells: 1 }), busy: false, error: null }, "sprite")).toBe("1 sprite: recoloring can't fix them");
  });
});

describe("Resolve", () => {
  it.each([
    ["a new message, kept until the next content change", "Resolved.", ["answer keep", "place", 'resolve {"sprites":true}', "clear Resolved.", "preview false"]],
    ["no message of its own", null, ["answer keep", "place", 'resolve {"sprites":true}', "preview false"]],
  ] as [string, string | null, string[]][])("answers a waiting keep-question with Keep what fits, resolves with sprites, turns the preview off silently: %s", async (_, said, expected) => {
    const { resolveClashes } = await import("../../../src/canvas/sprite_previews");
    const calls: string[] = [];
    let resolved = true;
    let message: { text: string; kind: string; at: number } | null = { text: "Painted.", kind: "info", at: 1 };
    await resolveClashes(
      {
        tools: { get: () => ({}) as never, setOptions: () => undefined },
        views: { get: () => ({ resolved }) as never, set: (v) => void (resolved = !!(v as { resolved?: boolean }).resolved) },
        toasts: { toast: (t) => (calls.push(`toast ${t}`), {} as never) },
        ctx: { previews: { setOn: (on: boolean) => calls.push(`preview ${on}`) } as never },
        reports: { answerKeepQuestion: async (how) => void calls.push(`answer ${how}`) },
        store: {
          placePendingPieces: async () => void calls.push("place"),
          apply: (async (name: string, args: unknown) => {
            calls.push(`${name} ${JSON.stringify(args)}`);
            if (said) message = { text: said, kind: "info", at: 2 };
            return true;
          }) as never,
          get: () => ({ message }) as never,
          clearMessageAtNextChange: () => void calls.push(`clear ${message?.text}`),
        },
      },
      true,
    );
    expect(calls).toEqual(expected);
    expect(resolved).toBe(false);
  });
});
