import { describe, expect, it } from "vitest";
import { createUpdatePrefs, isNewer, withoutStop } from "../../../src/client/update";

describe("version order", () => {
  it.each([
    ["1.5.10", "1.5.7", true],
    ["1.5.7", "1.5.10", false],
    ["2.0.0", "1.99.99", true],
    ["1.5.7", "1.5.7", false],
    ["1.5.7", "", true],
    ["1.5.7", "1.5", true],
    ["1.5", "1.5.7", false],
    ["1.5.7-beta", "", false],
    ["", "", false],
  ])("%s newer than %s: %s", (a, b, newer) => expect(isNewer(a, b)).toBe(newer));
});

it("a message's own full stop is dropped once", () => {
  expect(withoutStop("No answer.")).toBe("No answer");
  expect(withoutStop("v1.5")).toBe("v1.5");
});

function fakeStorage() {
  const items = new Map<string, string>();
  let refuse = false;
  return {
    items,
    refuse: (on: boolean) => (refuse = on),
    getItem: (key: string) => {
      if (refuse) throw new Error("refused");
      return items.get(key) ?? null;
    },
    setItem: (key: string, value: string) => {
      if (refuse) throw new Error("refused");
      items.set(key, value);
    },
  };
}

describe("update preferences", () => {
  it("validate each key, keep other keys, and keep in memory what storage refused", () => {
    const storage = fakeStorage();
    storage.items.set("kelvorin.update", JSON.stringify({ daily: "yes", last: "soon", announced: 3, other: 1 }));
    const prefs = createUpdatePrefs(() => storage);
    expect(prefs.read()).toEqual({ daily: true, last: 0, announced: "" });
    prefs.write({ last: 5 });
    expect(JSON.parse(storage.items.get("kelvorin.update")!)).toMatchObject({ other: 1, last: 5 });

    storage.refuse(true);
    prefs.write({ announced: "1.2.3", last: 9 });
    expect(prefs.read()).toEqual({ daily: true, last: 9, announced: "1.2.3" });
    // Storage readable again but still refusing writes in the past: memory lies over it, except a
    // newer announced version stored by another window.
    storage.refuse(false);
    storage.items.set("kelvorin.update", JSON.stringify({ daily: false, last: 1, announced: "1.3.0" }));
    expect(prefs.read()).toEqual({ daily: false, last: 9, announced: "1.3.0" });
  });

  it("live on in memory without any storage", () => {
    const prefs = createUpdatePrefs(() => {
      throw new Error("no storage here");
    });
    prefs.write({ announced: "2.0.0" });
    expect(prefs.read()).toEqual({ daily: true, last: 0, announced: "2.0.0" });
  });
});
