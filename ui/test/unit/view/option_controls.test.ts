import { describe, expect, it } from "vitest";
import { movedPlace, placePopup } from "../../../src/view/popup_place";
import { rememberRows, rowMemory } from "../../../src/view/row_fitting";
import { stepperValue } from "../../../src/view/option_controls";
import { zoomEntries } from "../../../src/view/options_bar";

describe("the options bar's controls", () => {
  it.each([
    ["12", 1, 64, false, 12],
    ["abc", 1, 64, false, 1],
    ["", 1, 64, false, 1],
    [70, 1, 64, false, 64],
    [2.6, 1, 64, false, 3],
    [361, 0, 359, true, 1],
    [-1, 0, 359, true, 359],
  ] as const)("a stepper reads %s in %d..%d (cyclic %s) as %d", (typed, min, max, cyclic, want) => {
    expect(stepperValue(typed, min, max, cyclic)).toBe(want);
  });

  it("a pop-up opens below its button when it fits or below has the room, else above, 8 px inside the window", () => {
    expect(placePopup([100, 40, 180, 64], 320, 200, [1000, 800])).toEqual({ left: 100, width: 320, top: 68, bottom: null, maxHeight: 724 });
    expect(placePopup([900, 700, 980, 724], 320, 300, [1000, 800])).toEqual({ left: 672, width: 320, top: null, bottom: 104, maxHeight: 688 });
    expect(placePopup([0, 40, 30, 64], 320, 10, [300, 800]).width).toBe(284);
    expect(movedPlace(-50, 900, 200, [1000, 800])).toEqual({ left: 8, top: 752, maxHeight: 40 });
  });

  it("the remembered row count only grows at one width; a new width starts afresh", () => {
    let m = rememberRows(rowMemory(), 900, 3);
    m = rememberRows(m, 900, 1);
    expect(m).toEqual({ width: 900, rows: 3 });
    expect(rememberRows(m, 901, 1)).toEqual({ width: 901, rows: 1 });
  });

  it("the zoom chooser: Fit with the zoom while fitted, the current zoom when off the steps, Zoomed for a zoomed tube", () => {
    expect(zoomEntries(3, true, false, true, 1).entries[0]!.label).toBe("Fit (3×)");
    const off = zoomEntries(2.5, false, false, true, 1);
    expect(off.chosen).toBe("2.5");
    expect(off.entries.at(-1)).toEqual({ value: "2.5", label: "2.5×" });
    const tube = zoomEntries(3, true, true, false, 1);
    expect(tube.chosen).toBe("zoomed");
    expect(tube.entries.slice(0, 2)).toEqual([{ value: "fit", label: "Fit" }, { value: "zoomed", label: "Zoomed", hidden: true }]);
    expect(zoomEntries(3, true, true, true, 1).chosen).toBe("fit");
    expect(zoomEntries(0.8, false, false, true, 1.25).entries.map((e) => e.label).slice(1, 4)).toEqual(["80%", "1.6×", "2.4×"]);
  });
});
