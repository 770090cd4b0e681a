import { describe, expect, it } from "vitest";
import { createFileRoads, type FileRoadDeps } from "../../../src/files/roads";
import { withRecent } from "../../../src/files/recent";
import { stateReply } from "../../fixtures/records";
import { makeFlow, settle } from "../client/flow_harness";

function roads(over: Partial<FileRoadDeps> & { doc?: Parameters<typeof stateReply>[0] } = {}) {
  const flow = makeFlow();
  const log: string[] = [];
  let recent: string[] = [];
  const after: [boolean, boolean][] = [];
  const downloads: string[] = [];
  flow.engine.on("state", () => ({ json: stateReply(over.doc ?? {}) }));
  const deps: FileRoadDeps = {
    store: flow.store,
    send: flow.engine.send,
    inTurn: flow.inTurn,
    inShell: true,
    saveFirst: async () => true,
    confirm: async (q) => (log.push(`confirm ${q.title}: ${q.text}`), false),
    pickFile: async (title, filters, at) => (log.push(`pick ${title} [${filters.map((f) => f.name)}] ${at ?? ""}`), "/pics/cat.png"),
    saveFile: async (title, filters, at) => (log.push(`save ${title} [${filters.map((f) => `${f.name}:${f.extensions}`)}] ${at ?? ""}`), null),
    chooseFile: async () => null,
    download: (name) => void downloads.push(name),
    autoTone: () => false,
    recentFiles: () => recent,
    addRecent: (path, add = true) => void (recent = withRecent(recent, path, add)),
    afterOpening: (toFrame, replaced) => void after.push([toFrame, replaced]),
    now: () => new Date(2026, 2, 1, 12),
    spritesOverBitmap: () => false,
    ...over,
  };
  return { flow, r: createFileRoads(deps), log, recent: () => recent, after, downloads };
}

describe("opening", () => {
  it("replacing the source keeps fit, pan and the recent list, and starts in the source's folder", async () => {
    const source = { name: "old.png", path: "/pics/old.png", w: 4, h: 2, alpha: false };
    const t = roads({ doc: { source } });
    await t.flow.store.boot();
    t.flow.engine.on("open_file", () => ({ json: stateReply({ source, to_frame: true }) }));
    t.flow.store.set({ fit: false, pan: [3, 4] });
    await t.r.openPicture(true);
    expect(t.log).toEqual(["pick Replace the source picture [Pictures] /pics"]);
    expect(t.flow.engine.ofName("open_file")[0]!.args).toEqual({ path: "/pics/cat.png", keep: true, auto_tone: false });
    expect(t.flow.store.get()).toMatchObject({ fit: false, pan: [3, 4] });
    expect(t.recent()).toEqual([]);
    expect(t.after).toEqual([[true, true]]);
  });

  it("a pasted bitmap opens as pasted-{date}.png, unsaved; a copied file opens by its path", async () => {
    const t = roads();
    await t.flow.store.boot();
    t.flow.engine.on("read_clipboard", () => ({ json: {}, bytes: new Uint8Array([1, 2, 3]) }));
    t.flow.engine.on("open_file_bytes", () => ({ json: stateReply({ dirty: true }) }));
    await t.r.newFromClipboard();
    const sent = t.flow.engine.ofName("open_file_bytes")[0]!;
    expect(sent.args).toEqual({ name: "pasted-2026-03-01.png", keep: false, auto_tone: false, unsaved: true });
    expect([...sent.body!]).toEqual([1, 2, 3]);

    t.flow.engine.on("read_clipboard", () => ({ json: { path: "/home/u/logo.kelvorin" } }));
    t.flow.engine.on("open_project", () => ({ json: stateReply({ path: "/home/u/logo.kelvorin" }) }));
    await t.r.newFromClipboard();
    expect(t.flow.engine.ofName("open_project")[0]!.args).toEqual({ path: "/home/u/logo.kelvorin", auto_tone: false });
    expect(t.recent()).toEqual(["/home/u/logo.kelvorin"]);
  });

  it("in a browser a project neither opens nor saves", async () => {
    const t = roads({ inShell: false });
    await t.flow.store.boot();
    await t.r.openProject();
    expect(t.flow.store.get().message?.text).toBe("Opening projects needs the app (the browser preview can open pictures only).");
    await t.r.openDropped({ name: "a.KELVORIN", arrayBuffer: async () => new ArrayBuffer(0) });
    expect(t.flow.engine.names("open_file_bytes")).toEqual([]);
    expect(await t.r.saveProject(false)).toBe(false);
    expect(t.flow.store.get().message?.text).toBe("Saving projects needs the app.");
  });
});

describe("saving", () => {
  it("a first save is proposed beside the source, named after it", async () => {
    const source = { name: "cat.jpg", path: "C:\\pics\\cat.jpg", w: 4, h: 2, alpha: false };
    const t = roads({ doc: { source } });
    await t.flow.store.boot();
    expect(await t.r.saveProject(false)).toBe(false);
    expect(t.log).toEqual(["save Save the project [Kelvorin project:kelvorin] C:\\pics\\cat.kelvorin"]);
    expect(t.flow.engine.names("save_project")).toEqual([]);
  });
});

describe("exporting", () => {
  const target = { id: "png-screen", name: "Screen", ext: "png", kind: "png" as const, description: "" };

  it("inside the shell asks the name, keeps the source from being overwritten and says what it wrote", async () => {
    const source = { name: "cat.png", path: "/pics/cat.png", w: 4, h: 2, alpha: false };
    let at = "";
    const t = roads({ doc: { source }, saveFile: async (_t, f, p) => ((at = `${p} ${f.map((x) => x.name)}`), "/out/cat.c64.png") });
    await t.flow.store.boot();
    t.flow.engine.on("export", (args) => ({ json: { name: "cat.png", clash: args.path ? 3 : null } }));
    expect(await t.r.saveExport(target, { scale: 3 }, "cat.png")).toBe(true);
    expect(at).toBe("/pics/cat.c64.png PNG");
    expect(t.flow.engine.ofName("export").map((s) => s.args)).toEqual([
      { target: "png-screen", opts: { scale: 3 }, stem: "cat", name_only: true },
      { target: "png-screen", opts: { scale: 3 }, path: "/out/cat.c64.png", stem: "cat" },
    ]);
    expect(t.flow.store.get().message?.text).toBe("Exported /out/cat.c64.png (3 cells over their limit were recolored)");
  });

  it("in a browser offers the bytes as a download", async () => {
    const t = roads({ inShell: false, doc: { source: { name: "cat.png", path: null, w: 4, h: 2, alpha: false } } });
    await t.flow.store.boot();
    t.flow.engine.on("export", () => ({ json: { name: "cat.png", clash: null }, bytes: new Uint8Array([9]) }));
    expect(await t.r.saveExport(target, {}, "cat.png")).toBe(true);
    await settle();
    expect(t.downloads).toEqual(["cat.c64.png"]);
    expect(t.flow.store.get().message?.text).toBe("Exported cat.c64.png");
  });
});
