import { describe, expect, it } from "vitest";
import {
  combineMasks,
  combineModeOf,
  maskToSave,
  proposedSelectionName,
  type CombineMode,
} from "../../../src/paint/saved_selection_rules";

const sel = (name: string) => ({ name, w: 4, h: 1, px: [1, 1] as [number, number] });
const mask = (bits: string) => Uint8Array.from(bits, (b) => (b === "1" ? 1 : 0));
const bits = (m: Uint8Array | null) => (m ? Array.from(m).join("") : null);

describe("saved selections", () => {
  it.each([
    [[], "Selection 1"],
    [["Selection 1", "Selection 2", "Selection 4"], "Selection 5"],
    [["Selection 2", " selection 3"], "Selection 4"],
    [["x", "Selection 2", "SELECTION 3"], "Selection 4"],
  ])("with %j saved proposes %s", (names, proposed) => {
    expect(proposedSelectionName(names.map(sel))).toBe(proposed);
  });

  it("reads the mode from the click's keys", () => {
    const of = (shiftKey: boolean, altKey: boolean) => combineModeOf({ shiftKey, altKey });
    expect([of(false, false), of(true, false), of(false, true), of(true, true)]).toEqual(["new", "add", "sub", "and"]);
  });

  it.each<[CombineMode, string | null, string, string | null]>([
    ["new", "1100", "0110", "0110"],
    ["add", "1100", "0110", "1110"],
    ["sub", "1100", "0110", "1000"],
    ["and", "1100", "0110", "0100"],
    ["sub", "0110", "0110", null],
    // No current mask, or one of another size: take-away and keep-both give nothing.
    ["sub", null, "0110", null],
    ["and", "11", "0110", null],
    ["add", "11", "0110", "0110"],
  ])("%s of %s with %s gives %s", (mode, current, loaded, out) => {
    expect(bits(combineMasks(current === null ? null : mask(current), mask(loaded), mode))).toBe(out);
  });

  it("saves a fresh 0/1 mask of the picture's size, or nothing", () => {
    expect(bits(maskToSave(Uint8Array.from([0, 7, 255, 0]), 4, 1))).toBe("0110");
    expect(maskToSave(mask("0000"), 4, 1)).toBe(null);
    expect(maskToSave(mask("11"), 4, 1)).toBe(null);
    expect(maskToSave(null, 4, 1)).toBe(null);
    // A floating piece's pixels join what is selected, with or without a mask.
    expect(bits(maskToSave(mask("1000"), 4, 1, mask("0011")))).toBe("1011");
    expect(bits(maskToSave(null, 4, 1, mask("0100")))).toBe("0100");
  });
});
