import { afterEach, describe, expect, it, vi } from "vitest";
import { autoRefineOn, readPrefText, writePrefText } from "../../../src/client/prefs";

describe("autoRefineOn", () => {
  it.each([
    [null, true],
    ["1", true],
    ["0", false],
    ['"0"', false],
    ['"1"', true],
    ["not json", true],
    ["", true],
  ])("reads %j as %s", (text, on) => {
    expect(autoRefineOn(text)).toBe(on);
  });
});

describe("local storage", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("reads a failing storage as missing; a failing write keeps the old value and says it failed", () => {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    });
    expect(readPrefText("kelvorin.autoRefine")).toBeNull();
    expect(writePrefText("kelvorin.autoRefine", "0")).toBe(false);
    expect(autoRefineOn()).toBe(true);
  });

  it("reads what was written", () => {
    const values = new Map<string, string>();
    vi.stubGlobal("localStorage", { getItem: (k: string) => values.get(k) ?? null, setItem: (k: string, v: string) => values.set(k, v) });
    expect(writePrefText("kelvorin.autoRefine", "0")).toBe(true);
    expect(autoRefineOn()).toBe(false);
  });
});
