import { describe, expect, it } from "vitest";
import { familyRamp, ReadyRamps } from "../../../../src/paint/ramps/catalogue";
import { autoRamp, keepAllowed, lightness, lightnessOrder, normaliseRamp, oneStep, rampSteps, shadeRampOf } from "../../../../src/paint/ramps/ramps";
import { createSavedRamps, rampName, rampNameRefusal, readSavedRamps } from "../../../../src/paint/ramps/saved_ramps";
import { COLODORE } from "../../../fixtures/colodore";

const L = lightness(COLODORE);
const BLUE = [0, 6, 14, 3, 1];

/** CIELAB L written out again from the constants as given: 0.008856, 7.787 and 16/116. */
function independentL([r, g, b]: [number, number, number]): number {
  const lin = (v: number) => (v / 255 <= 0.04045 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
  const y = 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  const f = y > 0.008856 ? Math.cbrt(y) : 7.787 * y + 16 / 116;
  return 116 * f - 16;
}

describe("ramps", () => {
  it("the lightness order equals an independent CIELAB computation", () => {
    const expected = Array.from({ length: 16 }, (_, c) => c).sort((a, b) => independentL(COLODORE[a]!) - independentL(COLODORE[b]!) || a - b);
    expect(lightnessOrder(L)).toEqual(expected);
    for (let c = 0; c < 16; c++) expect(L[c]).toBeCloseTo(independentL(COLODORE[c]!), 3);
    expect(lightnessOrder(L)[0]).toBe(0);
    expect(lightnessOrder(L)[15]).toBe(1);
  });

  it.each([
    ["6 lighter on the blues", 6, BLUE, 1, [14, 3, 1]],
    ["6 darker on the blues", 6, BLUE, -1, [0]],
    ["white lighter: at the end", 1, BLUE, 1, []],
    ["black darker: at the end", 0, BLUE, -1, []],
    // Off the ramp: from the entry nearest in lightness that way onwards.
    ["grey (12, L 51.6) lighter on the blues: joins at light blue (14, L 52.3)", 12, BLUE, 1, [14, 3, 1]],
    ["grey (12) darker on the blues: joins at blue (6, L 26.0)", 12, BLUE, -1, [6, 0]],
    ["light grey (15, L 72.6) lighter on the blues: joins at cyan (3, L 77.3)", 15, BLUE, 1, [3, 1]],
    ["light grey (15) darker on the blues", 15, BLUE, -1, [14, 6, 0]],
    // Lighter than every entry: the ramp's lighter end alone.
    ["white lighter on Night", 1, [0, 6, 11, 4, 14], 1, [14]],
    ["black darker on Cyan", 0, [6, 14, 3, 1], -1, [6]],
    ["anything on no ramp", 5, [], 1, []],
  ] as const)("%s", (_name, color, ramp, dir, steps) => {
    expect(rampSteps(color, ramp, dir, L)).toEqual(steps);
  });

  it("one step takes the first step its cell passes, else the first; nothing at the end or onto itself", () => {
    expect(oneStep(6, BLUE, 1, L)).toBe(14);
    expect(oneStep(6, BLUE, 1, L, (c) => c !== 14)).toBe(3);
    expect(oneStep(6, BLUE, 1, L, () => false)).toBe(14);
    expect(oneStep(1, BLUE, 1, L)).toBeNull();
    expect(oneStep(14, [0, 6, 11, 4, 14], 1, L)).toBeNull();
    expect(oneStep(1, [0, 6, 11, 4, 14], 1, L)).toBe(14);
  });

  it("normalising keeps first occurrences, darkest first; allowed colours are kept unless fewer than 2 would be left", () => {
    expect(normaliseRamp([1, 3, 3, 14, 16, -1, 6, 1, 0], L)).toEqual([0, 6, 14, 3, 1]);
    expect(normaliseRamp([7], L)).toEqual([7]);
    const allowed = new Array(16).fill(false);
    allowed[0] = allowed[14] = allowed[1] = true;
    expect(keepAllowed(BLUE, allowed)).toEqual([0, 14, 1]);
    expect(keepAllowed(BLUE, allowed.map((_, c) => c === 14))).toEqual(BLUE);
    expect(keepAllowed(BLUE, new Array(16).fill(false))).toEqual(BLUE);
  });

  it("the automatic ramp runs from the primary to the secondary through the colours between them", () => {
    expect(autoRamp(5, 5, COLODORE, undefined)).toEqual([5, 5]);
    const grays = autoRamp(0, 1, COLODORE, undefined);
    expect(grays[0]).toBe(0);
    expect(grays.at(-1)).toBe(1);
    expect(grays).toEqual(expect.arrayContaining([11, 12, 15]));
    // Ordered along the line, so from black to white by lightness here.
    const inner = grays.slice(1, -1);
    expect(inner).toEqual([...inner].sort((a, b) => L[a]! - L[b]!));
    const allowed = new Array(16).fill(false);
    allowed[12] = true;
    expect(autoRamp(0, 1, COLODORE, allowed)).toEqual([0, 12, 1]);
  });

  it("a shade ramp follows the choice: the family, the lightness order, a ready-made or saved ramp", () => {
    const sources = { light: L, saved: { Mine: [1, 7, 0], constructor: [2, 3] }, allowed: undefined };
    expect(shadeRampOf(6, "", sources)).toEqual(familyRamp(6));
    expect(shadeRampOf(2, "", sources)).toEqual([0, 9, 2, 10, 15, 1]);
    expect(shadeRampOf(2, ":lightness", sources)).toEqual(lightnessOrder(L));
    expect(shadeRampOf(2, "Night", sources)).toEqual([0, 6, 11, 4, 14]);
    expect(shadeRampOf(2, "Mine", sources)).toEqual([0, 7, 1]);
    expect(shadeRampOf(5, "No such ramp", sources)).toEqual([0, 11, 5, 13, 1]);
    expect(shadeRampOf(5, "toString", sources)).toEqual([0, 11, 5, 13, 1]);
    expect(shadeRampOf(5, ReadyRamps[0]!.name, sources)).toEqual([0, 11, 5, 13, 1]);
  });
});

describe("saved ramps", () => {
  function storage(ok = true, text: string | null = null) {
    const held = { text, writes: 0 };
    return {
      held,
      read: () => held.text,
      write: (t: string) => {
        held.writes++;
        if (ok) held.text = t;
        return ok;
      },
    };
  }

  it("names are trimmed and cut to 40; a ready-made name is refused whatever its case", () => {
    expect(rampName("  Sky  ")).toBe("Sky");
    expect(rampName("x".repeat(50))).toBe("x".repeat(40));
    expect(rampNameRefusal(rampName(" gray "))).toBe("Gray is a ready-made ramp: choose another name");
    expect(rampNameRefusal("Sky")).toBeNull();
    const s = storage();
    const ramps = createSavedRamps(s);
    expect(ramps.save(" gray ", [1, 2])).toEqual({ kept: false, written: false });
    expect(ramps.save("", [1, 2]).kept).toBe(false);
    expect(ramps.save("Empty", []).kept).toBe(false);
    expect(s.held.writes).toBe(0);
  });

  it("saving writes the map; the same name replaces; forgetting removes; another window's change reloads", () => {
    const s = storage();
    const ramps = createSavedRamps(s);
    expect(ramps.save("Sky", [6, 14, 3])).toEqual({ kept: true, written: true });
    ramps.save("Sky", [0, 1]);
    ramps.save("y".repeat(45), [2]);
    expect(JSON.parse(s.held.text!)).toEqual({ Sky: [0, 1], ["y".repeat(40)]: [2] });
    ramps.forget("Sky");
    expect(Object.keys(ramps.saved())).toEqual(["y".repeat(40)]);
    s.held.text = JSON.stringify({ Other: [5, 13] });
    ramps.reload();
    expect(ramps.saved()).toEqual({ Other: [5, 13] });
  });

  it("a refused storage write is reported, not lost silently", () => {
    const ramps = createSavedRamps(storage(false));
    const outcome = ramps.save("Sky", [6, 14]);
    expect(outcome.kept).toBe(true);
    expect(outcome.written).toBe(false);
    expect(ramps.saved()).toEqual({ Sky: [6, 14] });
    expect(ramps.get().refused).toBe(true);
  });

  it("unreadable or wrongly typed storage reads as none; bad entries are left out", () => {
    expect(readSavedRamps(null)).toEqual({});
    expect(readSavedRamps("{oops")).toEqual({});
    expect(readSavedRamps("[1,2]")).toEqual({});
    expect(readSavedRamps(JSON.stringify({ A: [1, 2, 99, 1.5], B: "no", C: [], D: Array(40).fill(3) }))).toEqual({ A: [1, 2], D: Array(32).fill(3) });
  });
});
