import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  createViceSearch,
  readPreferences,
  savePreferences,
  ultimateAnswer,
  viceHint,
  type ViceFound,
} from "../../../src/dialogs/preferences";
import { ManualTimers, settle } from "../client/flow_harness";

class MemoryStorage {
  items = new Map<string, string>();
  getItem = (key: string) => this.items.get(key) ?? null;
  setItem = (key: string, value: string) => void this.items.set(key, value);
}

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  (globalThis as { localStorage?: unknown }).localStorage = storage;
});
afterEach(() => {
  delete (globalThis as { localStorage?: unknown }).localStorage;
});

describe("the stored preferences", () => {
  it("read as their defaults when missing or wrongly typed", () => {
    storage.setItem("kelvorin.run", '{"vice": 3, "ntsc": true}');
    storage.setItem("kelvorin.update", "not json");
    expect(readPreferences()).toEqual({ run: { vice: "", ntsc: true, host: "" }, daily: true, autoTone: true, clickKeys: false });
  });

  it("save the run preferences over what is stored, the update check and auto tone only when changed", () => {
    storage.setItem("kelvorin.run", '{"vice":"","ntsc":false,"host":"","other":1}');
    storage.setItem("kelvorin.update", '{"daily":true,"last":5}');
    const before = readPreferences();
    const events: string[] = [];
    savePreferences({ ...before, run: { vice: "/usr/bin/x64sc", ntsc: true, host: "c64u" }, daily: false, clickKeys: true }, before, (e) => events.push(e));
    expect(JSON.parse(storage.getItem("kelvorin.run")!)).toEqual({ vice: "/usr/bin/x64sc", ntsc: true, host: "c64u", other: 1 });
    expect(JSON.parse(storage.getItem("kelvorin.update")!)).toEqual({ daily: false, last: 5 });
    expect(storage.getItem("kelvorin.open")).toBeNull();
    expect(storage.getItem("kelvorin.clickKeys")).toBe('{"on":true}');
    expect(events).toEqual(["kelvorin-runprefs"]);
  });
});

describe("the VICE search", () => {
  it("sends one search 250 ms after the last key, null for an empty field", async () => {
    const timers = new ManualTimers();
    const asked: (string | null)[] = [];
    const shown: ViceFound[] = [];
    const changed = createViceSearch({
      find: async (vice) => (asked.push(vice), vice === null ? "/usr/bin/x64sc" : null),
      setTimer: timers.setTimer,
      clearTimer: timers.clearTimer,
      found: (f) => shown.push(f),
    });
    for (const text of ["/o", "/op", "/opt"]) {
      changed(text);
      timers.advance(200);
    }
    expect(asked).toEqual([]);
    timers.advance(50);
    expect(asked).toEqual(["/opt"]);
    await settle();
    expect(viceHint(shown.at(-1)!)).toBe("VICE wasn't found: install it (https://vice-emu.sourceforge.io/) or point to x64sc here.");
    changed("  ");
    expect(viceHint(shown.at(-1)!)).toBe("Looking for VICE…");
    timers.advance(250);
    await settle();
    expect(asked.at(-1)).toBeNull();
    expect(viceHint(shown.at(-1)!)).toBe("Using /usr/bin/x64sc");
  });
});

describe("the Ultimate's answer", () => {
  it.each([
    [{ product: "C64 Ultimate", firmware_version: "1.1.0", turbo_control: null }, "Found C64 Ultimate, firmware 1.1.0."],
    [{ turbo_control: "U64 Turbo Registers" }, "Found an Ultimate. Turbo Control is set for the Ultimate-only formats (64 and 48 MHz)."],
    [
      { product: "Ultimate 64", turbo_control: "Off" },
      'Found Ultimate 64. Turbo Control is "Off": the Ultimate-only formats need "C64U Turbo Registers" ("U64 Turbo Registers" on an Ultimate 64 Elite-II, in the machine\'s U64 Specific Settings). It powers up Off unless saved.',
    ],
  ])("%#", (reply, text) => expect(ultimateAnswer(reply)).toBe(text));
});
