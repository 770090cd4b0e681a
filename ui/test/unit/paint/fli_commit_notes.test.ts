import { describe, expect, it } from "vitest";
import { blockedNote, clashChange, giveLabels, giveOf, keptNote, newColorsNote, noSpriteColor } from "../../../src/paint/fli_commit_notes";
import { initReply } from "../../fixtures/records";
import { formatRow } from "../../fixtures/formats";
import { CellLimitModel } from "../../../src/paint/cell_limit_model";
import { bandsBecame } from "../../../src/paint/stroke_report";
import { picture, settingsFor, withReport } from "./pictures";

const names = initReply().color_names;
// Sprite 0's band on lines 0-41 (own 3), sprite 2's on lines 0-41 (own 4) and on lines 42-83 (own 8).
const pic = withReport(picture(320, 84, () => 1), { kind: "hires", bands: [[0, 0], [2, 0], [2, 42]], owns: [3, 4, 8], shared: [5, 6], bg: 0, bgs: [] });

describe("what the FLI + sprites commit says", () => {
  it("names the colours a proposal sets, bands first, capitalised with a full stop", () => {
    expect(newColorsNote({ owns: [[1, 7], [2, 10]], d026: 0 }, pic, names)).toBe(
      "Sprite 2’s band, lines 0–41: 7 yellow; Sprite 2’s band, lines 42–83: 10 light red; Sprite color 2: 0 black.",
    );
    expect(newColorsNote({ owns: [], d025: 14 }, pic, names)).toBe("Sprite color 1: 14 light blue.");
    expect(newColorsNote({ owns: [] }, pic, names)).toBe("");
  });

  it("says which bands the user's colours kept, one by name, more by count; shared slots don't count", () => {
    expect(blockedNote([1, 36], pic)).toBe("Sprite 2’s band on lines 0–41 has its own color set by you, so it stayed.");
    expect(blockedNote([0, 2], pic)).toBe("2 bands whose own colors you set stayed as they are.");
    expect(blockedNote([37], pic)).toBe("");
  });

  it("names the band most other pixels keep, with how many more bands did, and offers to give them their colours", () => {
    const one = [[2, 1, 7]] as [number, number, number][];
    expect(keptNote(one, pic, names)).toBe("Sprite 2’s band on lines 42–83 keeps 8 orange, not 7 yellow: 1 other pixel shows it.");
    const three = [[1, 40, 7], [2, 1200, 7], [0, 40, 7]] as [number, number, number][];
    expect(giveOf(three).map((g) => g.band)).toEqual([2, 0, 1]);
    expect(keptNote(three, pic, names)).toBe("Sprite 2’s band on lines 42–83 keeps 8 orange, not 7 yellow: 1,200 other pixels show it (and 2 more bands).");
    expect(keptNote(three.slice(0, 2), pic, names)).toMatch(/ \(and 1 more band\)\.$/);
    expect(giveLabels(giveOf(one), pic, names)).toEqual({ action: "Give band 42–83: 7 yellow", step: "Band color: sprite 2, lines 42–83" });
    expect(giveLabels(giveOf(three), pic, names)).toEqual({ action: "Give 3 bands: 7 yellow", step: "Band color" });
    expect(giveLabels([{ band: 0, color: 7 }, { band: 1, color: 9 }], pic, names)).toEqual({ action: "Give 2 bands their colors", step: "Band colors" });
    expect(giveLabels([], pic, names)).toBeNull();
  });

  it("compares the cells that can't show as painted with before, and says what no sprite colour can do", () => {
    expect(clashChange(3, 0)).toEqual({ text: "Every cell shows as painted now (3 before).", rose: false });
    expect(clashChange(1, 2)).toEqual({ text: "2 cells can’t show as painted now (1 before).", rose: true });
    expect(noSpriteColor(true)).toMatch(/\(2 × 2 in the left 24 pixels, 4 × 2 elsewhere\)/);
    expect(noSpriteColor(false)).toMatch(/\(1 × 2 in the left 24 pixels, 2 × 2 elsewhere\)/);
  });

  it("says what the pixels painted in a kept band's wanted colour became, the most frequent colour once per band", () => {
    const m = new CellLimitModel({ pic, settings: settingsFor("hiresfli"), info: formatRow("hiresfli") }, { mode: "allow" });
    // Sprite 2's top band (n 1) wanted 7: two of its pixels ended 2, one 9; a pixel of sprite 0's band isn't counted.
    for (const [i, got] of [[80, 2], [81, 2], [82, 9], [5, 4]] as const) {
      m.asked.add(i, 7);
      m.askedAt.set(i, 7);
      m.changes.set(i, got);
      m.recolored.add(i);
    }
    m.give = [{ band: 1, color: 7 }];
    expect(bandsBecame(m, names)).toBe("The 7 yellow there stays 2 red.");
    m.give = [{ band: 1, color: 7 }, { band: 0, color: 10 }];
    expect(bandsBecame(m, names)).toBe("What you painted there stays 2 red.");
    m.asked.add(200, 7);
    m.askedAt.set(200, 7);
    m.changes.set(200, 7);
    expect(bandsBecame(m, names)).toBe("What you painted there was recolored to 2 red.");
    m.give = [];
    expect(bandsBecame(m, names)).toBe("");
  });
});
