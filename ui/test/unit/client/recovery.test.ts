import { describe, expect, it } from "vitest";
import type { RecoveryCopy } from "../../../src/engine/shell";
import { offerRecovery, recoveryText, recoveryTitle } from "../../../src/client/recovery";
import type { Answer, Question } from "../../../src/client/question";

const note = { edits: 0, imported: null, path: null, source: null };

describe("the recovery text", () => {
  it.each<[string, RecoveryCopy, string]>([
    ["a project by its file name", { id: "a", minutes_ago: null, meta: { ...note, path: "/home/u/art/logo.kelvorin" } }, "the project logo.kelvorin with unsaved changes,"],
    ["a project path with backslashes", { id: "a", minutes_ago: null, meta: { ...note, path: "C:\\art\\x.kelvorin" } }, "the project x.kelvorin with"],
    ["a picture by its source", { id: "a", minutes_ago: null, meta: { ...note, source: "cat.png", imported: "cat.koa" } }, "a picture (cat.png) with"],
    ["a picture by its imported file", { id: "a", minutes_ago: null, meta: { ...note, imported: "cat.koa" } }, "a picture (cat.koa) with"],
    ["an unreadable note", { id: "a", minutes_ago: null, meta: null }, "found a picture with unsaved changes, kept"],
    ["1 minute old", { id: "a", minutes_ago: 1, meta: null }, "changes from a moment ago, kept"],
    ["2 minutes old", { id: "a", minutes_ago: 2, meta: null }, "changes from 2 minutes ago, kept"],
    ["one edited pixel", { id: "a", minutes_ago: 5, meta: { ...note, edits: 1 } }, "from 5 minutes ago · 1 pixel edited, kept"],
    ["many edited pixels", { id: "a", minutes_ago: null, meta: { ...note, edits: 1234 } }, "changes · 1,234 pixels edited, kept"],
  ])("names %s", (_, copy, part) => {
    const text = recoveryText(copy);
    expect(text).toContain(part);
    expect(text).toMatch(/^Kelvorin found .*, kept when it last closed unexpectedly\. Cancel keeps it for next time\.$/);
  });

  it("numbers the titles only when there are several copies", () => {
    expect(recoveryTitle(1, 1)).toBe("Restore unsaved work?");
    expect([recoveryTitle(1, 2), recoveryTitle(2, 2)]).toEqual(["Restore unsaved work? (1 of 2)", "Restore unsaved work? (2 of 2)"]);
  });
});

function offer(answers: Answer[], copies: RecoveryCopy[] = [
  { id: "one", minutes_ago: 1, meta: null },
  { id: "two", minutes_ago: 3, meta: null },
]) {
  const asked: Question[] = [];
  const done: string[] = [];
  let dirty = false;
  const run = offerRecovery({
    list: async () => copies,
    dirty: () => dirty,
    askThree: async (q) => {
      asked.push(q);
      return answers.shift() ?? false;
    },
    restore: async (id) => done.push(`recover ${id}`),
    discard: async (id) => {
      done.push(`discard ${id}`);
      throw new Error("ignored");
    },
  });
  return { run, asked, done, makeDirty: () => (dirty = true) };
}

describe("the recovery offer", () => {
  it("asks with Restore as the third answer and Discard it as the dangerous yes", async () => {
    const o = offer(["alt"]);
    await o.run;
    expect(o.asked[0]).toMatchObject({ title: "Restore unsaved work? (1 of 2)", ok: "Discard it", danger: true, alt: "Restore" });
  });

  it("restoring the first copy ends the offer without asking about the second", async () => {
    const o = offer(["alt"]);
    await o.run;
    expect(o.asked).toHaveLength(1);
    expect(o.done).toEqual(["recover one"]);
  });

  it("cancelling the first keeps it and asks about the second", async () => {
    const o = offer([false, "alt"]);
    await o.run;
    expect(o.asked.map((q) => q.title)).toEqual(["Restore unsaved work? (1 of 2)", "Restore unsaved work? (2 of 2)"]);
    expect(o.done).toEqual(["recover two"]);
  });

  it("discarding goes on to the next copy even when the discard fails", async () => {
    const o = offer([true, false]);
    await o.run;
    expect(o.done).toEqual(["discard one"]);
    expect(o.asked).toHaveLength(2);
  });

  it("stops once the document has become dirty", async () => {
    const asked: string[] = [];
    let dirty = false;
    await offerRecovery({
      list: async () => [{ id: "one", minutes_ago: null, meta: null }, { id: "two", minutes_ago: null, meta: null }],
      dirty: () => dirty,
      askThree: async (q) => {
        asked.push(q.title);
        dirty = true;
        return false;
      },
      restore: async () => undefined,
      discard: async () => undefined,
    });
    expect(asked).toEqual(["Restore unsaved work? (1 of 2)"]);
  });

  it("asks nothing when the list is absent", async () => {
    const asked: string[] = [];
    await offerRecovery({
      list: async () => undefined,
      dirty: () => false,
      askThree: async (q) => (asked.push(q.title), false),
      restore: async () => undefined,
      discard: async () => undefined,
    });
    expect(asked).toEqual([]);
  });
});
