import { describe, expect, it } from "vitest";
import { createMainWindow, droppedNote } from "../../../src/client/main_window";
import { createQuestions } from "../../../src/client/question";
import { browserShellOps, type ShellOps } from "../../../src/platform/shell_ops";
import { stateReply } from "../../fixtures/records";
import { makeFlow, settle } from "./flow_harness";

function windowUnderTest(opts: { dirty?: boolean; modal?: boolean; openMessage?: string } = {}) {
  const flow = makeFlow();
  flow.engine.on("state", () => ({ json: stateReply({ dirty: opts.dirty ?? false }) }));
  flow.engine.on("recovery", () => ({ json: {} }));
  flow.engine.on("autosave", () => ({ error: "disk full" }));
  const questions = createQuestions();
  const shellLog: string[] = [];
  let closeHandler: (() => Promise<boolean>) | null = null;
  let dragHandler: ((kind: "enter" | "over" | "leave" | "drop", paths: string[]) => void) | null = null;
  const shell: ShellOps = {
    ...browserShellOps,
    inShell: true,
    setTitle: async (t) => void shellLog.push(`title ${t}`),
    destroy: async () => void shellLog.push("destroy"),
    closePreview: async () => {
      shellLog.push("closePreview");
      throw new Error("no preview");
    },
    onCloseRequested: (h) => ((closeHandler = h), () => (closeHandler = null)),
    onFileDrag: (h) => ((dragHandler = h), () => (dragHandler = null)),
  };
  const intervals: { run: () => void; ms: number }[] = [];
  const titles: string[] = [];
  const opened: string[] = [];
  const win = createMainWindow({
    store: flow.store,
    questions,
    send: flow.engine.send,
    shell,
    setInterval: (run, ms) => intervals.push({ run, ms }),
    clearInterval: () => intervals.splice(0),
    setPageTitle: (t) => titles.push(t),
    openPath: async (path) => {
      opened.push(path);
      if (opts.openMessage) flow.store.say(opts.openMessage, "error");
    },
    saveProject: async () => undefined,
    modalOpen: () => opts.modal ?? false,
  });
  const stop = win.start();
  return { flow, win, questions, shellLog, intervals, titles, opened, stop, close: () => closeHandler!(), drag: (k: "enter" | "over" | "leave" | "drop", p: string[] = []) => dragHandler!(k, p) };
}

describe("the main window", () => {
  it("boots, looks for recovery copies, and keeps the title on the page and the window", async () => {
    const w = windowUnderTest({ dirty: true });
    await settle();
    expect(w.flow.engine.names().slice(0, 2)).toEqual(["init", "state"]);
    expect(w.flow.engine.names()).toContain("recovery");
    expect(w.titles).toEqual(["Kelvorin", "Untitled • — Kelvorin"]);
    expect(w.shellLog).toContain("title Untitled • — Kelvorin");
  });

  it("autosaves every 30 seconds only while dirty, its failures ignored", async () => {
    const w = windowUnderTest();
    await settle();
    expect(w.intervals.map((i) => i.ms)).toEqual([30_000]);
    w.intervals[0]!.run();
    expect(w.flow.engine.names("autosave")).toEqual([]);
    w.flow.store.set({ doc: { ...w.flow.store.get().doc!, dirty: true } });
    w.intervals[0]!.run();
    await settle();
    expect(w.flow.engine.names("autosave")).toEqual(["autosave"]);
    w.stop();
    expect(w.intervals).toEqual([]);
  });

  it("lets a clean document close without a question, closing the preview despite its failure", async () => {
    const w = windowUnderTest();
    await settle();
    expect(await w.close()).toBe(true);
    expect(w.questions.store.get().question).toBeNull();
    expect(w.shellLog).toContain("closePreview");
  });

  it("holds the close of a dirty document and asks; Don't save discards its recovery copy and destroys", async () => {
    const w = windowUnderTest({ dirty: true });
    await settle();
    const closing = w.close();
    await settle();
    const q = w.questions.store.get().question!;
    expect(q.title).toBe("Save changes first?");
    q.answer(true);
    expect(await closing).toBe(false);
    expect(w.flow.engine.ofName("discard_recovery").map((s) => s.args)).toEqual([{}]);
    expect(w.shellLog.filter((l) => !l.startsWith("title"))).toEqual(["closePreview", "destroy"]);
  });

  it("a cancelled close question keeps the window", async () => {
    const w = windowUnderTest({ dirty: true });
    await settle();
    const closing = w.close();
    await settle();
    w.questions.store.get().question!.answer(false);
    expect(await closing).toBe(false);
    expect(w.shellLog).not.toContain("destroy");
  });

  it("dropping three files opens the first and adds the note to the opening's message", async () => {
    const w = windowUnderTest({ openMessage: "That file isn't a picture." });
    await settle();
    w.drag("enter");
    expect(w.flow.store.get().dropping).toBe(true);
    w.drag("drop", ["/a.png", "/b.png", "/c.png"]);
    expect(w.flow.store.get().dropping).toBe(false);
    await settle();
    expect(w.opened).toEqual(["/a.png"]);
    expect(w.flow.store.get().message).toMatchObject({
      text: droppedNote("That file isn't a picture.", 3),
      kind: "error",
    });
    expect(droppedNote("X.", 3)).toBe("X. (The first of the 3 files dropped: one opens at a time.)");
  });

  it("while a dialog is open a drag shows no drop zone and a drop opens nothing", async () => {
    const w = windowUnderTest({ modal: true });
    await settle();
    w.drag("over");
    w.drag("drop", ["/a.png"]);
    await settle();
    expect([w.flow.store.get().dropping, w.opened]).toEqual([false, []]);
  });

  it("shows the start failure when boot fails", async () => {
    const flow = makeFlow();
    flow.engine.on("init", () => ({ error: "The engine is not ready." }));
    const win = createMainWindow({
      store: flow.store,
      questions: createQuestions(),
      send: flow.engine.send,
      shell: browserShellOps,
      setInterval: () => 0,
      clearInterval: () => undefined,
      setPageTitle: () => undefined,
      openPath: async () => undefined,
      saveProject: async () => undefined,
      modalOpen: () => false,
    });
    win.start();
    await settle();
    expect(win.state.get().failure).toBe("The engine is not ready.");
    expect(flow.engine.names()).toEqual(["init"]);
  });
});
