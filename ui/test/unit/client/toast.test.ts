import { describe, expect, it } from "vitest";
import { createToasts, toastDuration } from "../../../src/client/toast";
import { ManualTimers } from "./flow_harness";

const words = (n: number) => Array.from({ length: n }, (_, i) => `w${i}`).join(" ");

function toasts() {
  const timers = new ManualTimers();
  let settings = '{"a":1}';
  const t = createToasts({
    now: () => timers.now,
    setTimer: timers.setTimer,
    clearTimer: timers.clearTimer,
    adaptKeys: (text) => text.replace("Ctrl+", "⌘"),
    settingsText: () => settings,
  });
  return { t, timers, setSettings: (s: string) => (settings = s) };
}

describe("toast durations", () => {
  it.each([
    [words(15), 0, 5_000],
    [words(25), 0, 7_500],
    [words(25), 1, 11_500],
    [`  ${words(16)}  `, 0, 5_250],
    [words(200), 2, 30_000],
  ])("%#: %i actions", (text, actions, ms) => {
    expect(toastDuration(text, actions)).toBe(ms);
  });

  it("a toast of 25 words stays 7.5 seconds", () => {
    const { t, timers } = toasts();
    t.toast(words(25));
    timers.advance(7_499);
    expect(t.currentToast()).not.toBeNull();
    timers.advance(1);
    expect(t.currentToast()).toBeNull();
  });

  it("hovering at 7 seconds stops the time; leaving resumes with at least 4 seconds", () => {
    const { t, timers } = toasts();
    t.toast(words(25));
    timers.advance(7_000);
    t.hold(true);
    timers.advance(60_000);
    expect(t.currentToast()).not.toBeNull();
    t.hold(false);
    timers.advance(3_999);
    expect(t.currentToast()).not.toBeNull();
    timers.advance(1);
    expect(t.currentToast()).toBeNull();
  });

  it("a toast that asks stays until answered, and dismissing runs its question", () => {
    const { t, timers } = toasts();
    let asked = 0;
    t.toast("Keep the sprites?", { ask: () => asked++ });
    timers.advance(60_000);
    expect(t.currentToast()).not.toBeNull();
    t.dismissToast();
    expect([t.currentToast(), asked]).toEqual([null, 1]);
  });
});

describe("the toast store", () => {
  it("counts ids up from 1, adapts key texts and replaces the current toast", () => {
    const { t } = toasts();
    expect(t.toast("Press Ctrl+Z.").id).toBe(1);
    const second = t.toast("Again.", { kind: "warn" });
    expect([second.id, t.currentToast()?.kind]).toEqual([2, "warn"]);
    expect(t.store.get().toast).toBe(second);
    expect(t.toast("Press Ctrl+Z.").text).toBe("Press ⌘Z.");
  });

  it("an action removes the toast, then runs", () => {
    const { t } = toasts();
    const seen: unknown[] = [];
    const action = { label: "Undo", run: () => seen.push(t.currentToast()) };
    t.toast("Painted.", { actions: [action] });
    t.choose(action);
    expect(seen).toEqual([null]);
  });

  it("changed settings remove a tool's toast but not one that asks", () => {
    const { t, setSettings } = toasts();
    t.toast("Painted.");
    t.settingsChanged();
    expect(t.currentToast()).not.toBeNull();
    setSettings('{"a":2}');
    t.settingsChanged();
    expect(t.currentToast()).toBeNull();
    t.toast("Keep it?", { ask: () => undefined });
    setSettings('{"a":3}');
    t.settingsChanged();
    expect(t.currentToast()).not.toBeNull();
  });
});
