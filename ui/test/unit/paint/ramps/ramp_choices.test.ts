import { describe, expect, it } from "vitest";
import { ReadyRamps } from "../../../../src/paint/ramps/catalogue";
import { loadChoices, pickedRamp, rowTitle, shadeRampChoice, windowRows } from "../../../../src/paint/ramps/ramp_choices";
import { autoRamp } from "../../../../src/paint/ramps/ramps";
import { COLODORE } from "../../../fixtures/colodore";

const sources = { primary: 1, secondary: 0, palette: COLODORE, allowed: undefined };
const saved = { Sky: [6, 14, 3], Gray: [0, 1] };

describe("the ramp lists", () => {
  it("Ramps… offers the ready-made ramps, the automatic one between the paint colours, then the saved ones; a pick is a copy", () => {
    const choices = loadChoices(sources, saved);
    expect(choices.map((c) => c.label)).toEqual([...ReadyRamps.map((r) => r.name), "★ Sky", "★ Gray"]);
    expect(choices[0]).toEqual({
      value: "Primary → secondary (auto)", label: "Primary → secondary (auto)",
      title: "From the primary to the secondary color through the colors between them", colors: autoRamp(1, 0, COLODORE, undefined),
    });
    // A saved ramp named like a ready-made one is told apart by its value.
    expect(pickedRamp("saved:Gray", choices)).toEqual({ colors: [0, 1], name: "Gray", saved: true });
    expect(pickedRamp("Gray", choices)).toEqual({ colors: [0, 11, 12, 15, 1], name: "Gray", saved: false });
    const picked = pickedRamp("saved:Sky", choices)!;
    picked.colors.push(9);
    expect(saved.Sky).toEqual([6, 14, 3]);
  });

  it("the shade ramp's strips show each ramp as shading steps it: normalised and kept to the allowed colours", () => {
    const allowed = Array.from({ length: 16 }, (_, c) => c !== 14);
    const shade = shadeRampChoice("Sky", "each pixel's own color", COLODORE, allowed, { Sky: [3, 6, 6, 14], Gray: [0, 1] });
    expect(shade.value).toBe("Sky");
    expect(shade.title).toContain("Auto: the classic C64 ramp of each pixel's own color (grays");
    expect(shade.choices.find((c) => c.label === "★ Sky")!.colors).toEqual([6, 3]);
    expect(shade.choices.find((c) => c.label === "Blue")!.colors).toEqual([0, 6, 3, 1]);
    expect(shade.choices.some((c) => c.label === "★ Gray" || c.label === "All 16 by brightness")).toBe(false);
    expect(shadeRampChoice("Gone", "the color a stroke starts on", COLODORE, undefined, {}).value).toBe("");
  });

  it("the Ramps window's rows and their titles", () => {
    const rows = windowRows(sources, { Sky: [6, 14, 3] });
    expect(rows.map((r) => r.label)).toEqual(["Primary → secondary", ...ReadyRamps.slice(1).map((r) => r.name), "★ Sky"]);
    expect(rowTitle(rows[0]!)).toBe(
      "Primary → secondary: from the primary color to the secondary through the colors between them (it follows them)\nClick: edit a copy of it below",
    );
    expect(rowTitle(rows.at(-1)!)).toBe("★ Sky\nClick: edit it below");
  });
});
