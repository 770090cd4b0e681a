import { describe, expect, it } from "vitest";
import { createQuestions, saveChangesFirst, type Answer, type SaveRoad } from "../../../src/client/question";

describe("the question store", () => {
  it("holds one question; a new one answers the pending one with Cancel", async () => {
    const q = createQuestions();
    const first = q.confirm({ title: "A", text: "", ok: "Yes" });
    const second = q.askThree({ title: "B", text: "", ok: "Yes", alt: "Other" });
    expect(q.store.get().question?.title).toBe("B");
    expect(await first).toBe(false);
    q.store.get().question!.answer("alt");
    expect(await second).toBe("alt");
    expect(q.store.get().question).toBeNull();
  });

  it.each<[Answer, string, string | undefined]>([
    [true, "  Logo  ", "Logo"],
    [true, "   ", undefined],
    [false, "Logo", undefined],
  ])("askText answered %s with %j gives %j", async (answer, typed, expected) => {
    const q = createQuestions();
    const asked = q.askText({ title: "Name", text: "", ok: "Save", input: { value: "", label: "Name" } });
    q.store.get().question!.answer(answer, typed);
    expect(await asked).toBe(expected);
  });
});

function road(over: Partial<SaveRoad> & { dirtyAfterSave?: boolean } = {}) {
  let dirty = over.dirty?.() ?? true;
  const saved: number[] = [];
  const r: SaveRoad = {
    dirty: () => dirty,
    hasPendingPieces: over.hasPendingPieces ?? (() => false),
    hasProjectPath: over.hasProjectPath ?? (() => false),
    canSave: over.canSave ?? (() => true),
    saveProject:
      over.saveProject ??
      (async () => {
        saved.push(1);
        dirty = over.dirtyAfterSave ?? false;
      }),
  };
  return { r, saved };
}

/** A question store that answers every question with what `answer` gives for it. */
function answering(answer: (q: any) => Answer) {
  return { askThree: async (q: any) => answer(q), confirm: async (q: any) => answer(q) === true };
}

describe("saveChangesFirst", () => {
  it("goes on without a question for a clean document with nothing pending", async () => {
    const asked: unknown[] = [];
    const { r } = road({ dirty: () => false });
    expect(await saveChangesFirst(answering((q) => (asked.push(q), false)), r, "A new picture")).toBe(true);
    expect(asked).toEqual([]);
  });

  it("asks for a floating piece not yet placed even when nothing else changed", async () => {
    const asked: { title: string; alt: string }[] = [];
    const { r } = road({ dirty: () => false, hasPendingPieces: () => true, hasProjectPath: () => true });
    await saveChangesFirst(answering((q) => (asked.push(q), false)), r, "Opening a picture");
    expect(asked).toEqual([
      expect.objectContaining({
        title: "Save changes first?",
        text: "Opening a picture replaces the current picture. Its unsaved changes (settings and hand edits) will be lost unless you save them.",
        ok: "Don't save",
        danger: true,
        alt: "Save",
      }),
    ]);
  });

  it("uses the closing text and Save… without a project path", async () => {
    let asked: { text: string; alt: string } | null = null;
    await saveChangesFirst(answering((q) => ((asked = q), false)), road().r, "Closing Kelvorin", true);
    expect(asked).toMatchObject({
      text: "The picture has unsaved changes (settings and hand edits). They will be lost unless you save them.",
      alt: "Save…",
    });
  });

  it.each<[string, Answer, Partial<SaveRoad> & { dirtyAfterSave?: boolean }, boolean]>([
    ["Don't save goes on", true, {}, true],
    ["Cancel stops", false, {}, false],
    ["a save that works goes on", "alt", {}, true],
    ["a save left dirty (its dialog cancelled) stops", "alt", { dirtyAfterSave: true }, false],
    ["a failed save stops", "alt", { saveProject: async () => Promise.reject(new Error("disk full")) }, false],
  ])("%s", async (_, answer, over, expected) => {
    const { r } = road(over);
    expect(await saveChangesFirst(answering(() => answer), r, "A new picture")).toBe(expected);
  });

  it.each<[string, Answer, boolean]>([
    ["Don't save goes on", true, true],
    ["Cancel stops", false, false],
  ])("where nothing can be saved it offers no Save: %s", async (_, answer, expected) => {
    const asked: { alt?: string }[] = [];
    const { r, saved } = road({ canSave: () => false });
    expect(await saveChangesFirst(answering((q) => (asked.push(q), answer)), r, "A new picture")).toBe(expected);
    expect(asked).toHaveLength(1);
    expect(asked[0]!.alt).toBeUndefined();
    expect(saved).toEqual([]);
  });
});
