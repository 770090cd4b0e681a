import { describe, expect, it } from "vitest";
import { createMessages, RECENT_NOTES } from "../../../src/client/messages";
import type { Message } from "../../../src/client/interface_store";
import { ManualTimers } from "./flow_harness";

const msg = (text: string, kind: Message["kind"] = "info", at = 0): Message => ({ text, kind, at });

describe("the status bar's message", () => {
  it.each([
    ["an error", msg("Broken.", "error"), 12_000],
    ["a note", msg("Done."), 5_000],
  ])("%s hides after its time", (_, message, ms) => {
    const timers = new ManualTimers();
    const m = createMessages(timers);
    m.arrived(message);
    timers.advance(ms - 1);
    expect(m.store.get().shown).toBe(message);
    timers.advance(1);
    expect(m.store.get().shown).toBeNull();
  });

  it("a second message replaces the first and restarts the time", () => {
    const timers = new ManualTimers();
    const m = createMessages(timers);
    m.arrived(msg("First.", "error"));
    timers.advance(10_000);
    const second = msg("Second.");
    m.arrived(second);
    timers.advance(4_999);
    expect(m.store.get().shown).toBe(second);
    timers.advance(1);
    expect(m.store.get().shown).toBeNull();
    expect(timers.pending).toBe(0);
  });

  it("keeps the last notes newest first, one entry for a repeated message", () => {
    const m = createMessages(new ManualTimers());
    m.arrived(msg("Same.", "error", 1));
    m.arrived(msg("Other.", "info", 2));
    m.arrived(msg("Same.", "error", 3));
    m.arrived(msg("Same.", "info", 4));
    expect(m.store.get().notes.map((n) => [n.text, n.kind, n.at])).toEqual([
      ["Same.", "info", 4],
      ["Same.", "error", 3],
      ["Other.", "info", 2],
    ]);
    for (let i = 0; i < 20; i++) m.arrived(msg(`Note ${i}.`));
    expect(m.store.get().notes).toHaveLength(RECENT_NOTES);
    expect(m.store.get().notes[0]!.text).toBe("Note 19.");
  });
});
