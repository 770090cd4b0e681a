import { describe, expect, it } from "vitest";
import { mergeSettings, settingsFailureMessage, settingsFailureReason } from "../../../src/client/settings_merge";

describe("mergeSettings", () => {
  it.each([
    ["an untouched edit takes theirs", { a: 1 }, { a: 1 }, { a: 2, b: 3 }, { a: 2, b: 3 }],
    ["a changed key stays mine, an unchanged one takes theirs", { a: 5, b: 1 }, { a: 1, b: 1 }, { a: 1, b: 9 }, { a: 5, b: 9 }],
    ["keys only theirs has are not added", { a: 5 }, { a: 1 }, { a: 1, c: 7 }, { a: 5 }],
    ["keys only mine has stay", { a: 5, m: 1 }, { a: 1 }, { a: 2 }, { a: 5, m: 1 }],
    ["arrays are values, not objects", { l: [1, 2] }, { l: [1] }, { l: [3] }, { l: [1, 2] }],
    ["nested objects merge key by key", { t: { x: 1, y: 2 } }, { t: { x: 0, y: 2 } }, { t: { x: 0, y: 5 } }, { t: { x: 1, y: 5 } }],
    ["a value against an object stays mine", { a: 1 }, { a: { b: 1 } }, { a: { b: 2 } }, { a: 1 }],
  ])("%s", (_, mine, base, theirs, merged) => {
    expect(mergeSettings(mine, base, theirs)).toEqual(merged);
  });

  it("rebases a brightness edit over an undo that changed the format", () => {
    const base = { format: "koala", w: 160, tone: { brightness: 0, contrast: 1 } };
    const mine = { format: "koala", w: 160, tone: { brightness: 0.3, contrast: 1 } };
    const theirs = { format: "hires", w: 320, tone: { brightness: 0, contrast: 1 } };
    expect(mergeSettings(mine, base, theirs)).toEqual({ format: "hires", w: 320, tone: { brightness: 0.3, contrast: 1 } });
  });

  it("leaves its inputs as they were", () => {
    const theirs = { t: { x: 1 } };
    const merged = mergeSettings({ t: { x: 0 } }, { t: { x: 0 } }, theirs) as typeof theirs;
    merged.t.x = 9;
    expect(theirs.t.x).toBe(1);
  });
});

describe("settingsFailureReason", () => {
  it.each([
    ["settings: w: invalid value: integer `-3`, expected u16", "-3 isn't a value it can take (a whole number, 0 or more)"],
    ["invalid type: floating point `1.5`, expected usize", "1.5 isn't a value it can take (a whole number, 0 or more)"],
    ["invalid type: string `big`, expected f32", "big isn't a value it can take"],
    ["invalid value: integer `300`, expected u8 at line 1 column 9", "300 isn't a value it can take (a whole number, 0 or more)"],
    ["invalid value: integer `-1`, expected usize8bits", "-1 isn't a value it can take"],
    ["settings: unknown variant `koalax`, expected one of …", "unknown variant `koalax`, expected one of …"],
    ["the picture is too big", "the picture is too big"],
  ])("words %j as %j", (message, reason) => {
    expect(settingsFailureReason(message)).toBe(reason);
  });

  it("builds the whole message around the label", () => {
    expect(settingsFailureMessage("Scale", "invalid value: integer `-2`, expected u32")).toBe(
      "Scale: -2 isn't a value it can take (a whole number, 0 or more). The settings went back to the last ones that worked.",
    );
  });
});
