import { afterEach, describe, expect, it, vi } from "vitest";
import { readPrefText, writePrefText } from "../../../src/client/prefs";
import { createSavedRamps, NOT_KEPT, RAMPS_KEY } from "../../../src/paint/ramps/saved_ramps";
import { saveRowView } from "../../../src/panels/save_row_rules";

const base = { what: "ramp", name: "Sky", loadedAs: null, refusal: null, exists: false, notKept: false };

describe("the save row", () => {
  it.each([
    ["a new name", {}, { canSave: true, refusal: null, note: null, notKept: null, title: "Keep this ramp (in this browser)" }],
    ["no name", { name: "" }, { canSave: false, refusal: null, note: null, notKept: null, title: "Keep this ramp (in this browser)" }],
    ["a refused name", { refusal: "Gray is a ready-made ramp: choose another name" }, {
      canSave: false, refusal: "Gray is a ready-made ramp: choose another name", note: null, notKept: null, title: "Gray is a ready-made ramp: choose another name",
    }],
    ["a saved name", { exists: true }, { canSave: true, refusal: null, note: "Replaces ★ Sky", notKept: null, title: "Replaces ★ Sky" }],
    ["the name it was loaded as", { exists: true, loadedAs: "Sky" }, { canSave: true, refusal: null, note: null, notKept: null, title: "Keep this ramp (in this browser)" }],
    ["after a refused write", { what: "pattern", notKept: true }, { canSave: true, refusal: null, note: null, notKept: NOT_KEPT, title: `Keep this pattern. ${NOT_KEPT}` }],
  ])("%s", (_, changes, view) => {
    expect(saveRowView({ ...base, ...changes })).toEqual(view);
  });
});

describe("a save the browser's storage refuses", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("is kept for the run and marks the store as not kept, until a write holds again", () => {
    let full = true;
    const values = new Map<string, string>();
    vi.stubGlobal("localStorage", {
      getItem: (k: string) => values.get(k) ?? null,
      setItem: (k: string, v: string) => {
        if (full) throw new DOMException("full", "QuotaExceededError");
        values.set(k, v);
      },
    });
    // As the page wires it.
    const ramps = createSavedRamps({ read: () => readPrefText(RAMPS_KEY), write: (text) => writePrefText(RAMPS_KEY, text) });
    expect(ramps.save("Sky", [6, 14, 3])).toEqual({ kept: true, written: false });
    expect(ramps.get()).toEqual({ saved: { Sky: [6, 14, 3] }, refused: true });
    expect(values.has(RAMPS_KEY)).toBe(false);
    full = false;
    ramps.save("Sea", [0, 6]);
    expect(ramps.get().refused).toBe(false);
    expect(JSON.parse(values.get(RAMPS_KEY)!)).toEqual({ Sky: [6, 14, 3], Sea: [0, 6] });
  });
});
