import { describe, expect, it } from "vitest";
import { defaultOptions } from "../../../src/paint/tool_state";
import { fillOptionRows, gradientOptionRows, lightHint, lightOptionRows, type FillRowsEnv } from "../../../src/tools/fill_options";
import type { Readout } from "../../../src/tools/live_gradient";
import type { OptionRow } from "../../../src/tools/pencil_options";
import { COLODORE } from "../../fixtures/colodore";

const env = (readout: Readout | null = null): FillRowsEnv => ({ sketch: false, primary: 1, secondary: 0, palette: COLODORE, readout });
const find = (rows: OptionRow[], id: string) => rows.find((r) => ("id" in r && r.id === id) || ("key" in r && r.key === id));
const sun: Readout = { owner: "light", angle: 45, length: 40, edge: null, lamp: false, sunHeight: 38, reason: null };

describe("the option rows of the fill tools", () => {
  it("the Fill tool: its chooser, Fills and the cells; a Shade style its title and ramp; a gradient style the live controls", () => {
    const o = defaultOptions();
    const rows = fillOptionRows(o, env());
    expect(rows.map((r) => r.kind)).toEqual(["fill", "choice", "shared", "shared"]);
    expect(find(rows, "fillRegion")).toMatchObject({ label: "Fills", value: "contig", title: expect.stringMatching(/^What a click fills: the area clicked/) });
    o.fills = { ...o.fills, fill: { ...o.fills.fill!, kind: "shade" } };
    const shade = fillOptionRows(o, env());
    expect(shade[0]).toMatchObject({ chooser: { title: "What it paints: Shade steps the colors there, the left button lighter, the right darker" } });
    expect(find(shade, "shadeRamp")).toBeDefined();
    o.fills = { ...o.fills, fill: { ...o.fills.fill!, kind: "radial" } };
    expect(find(fillOptionRows(o, env()), "applyLive")).toBeDefined();
  });

  it("Apply and Cancel wait for a live gradient; the hint gives its readout", () => {
    const idle = gradientOptionRows(defaultOptions(), env());
    expect(find(idle, "applyLive")).toMatchObject({ disabled: "Draw a gradient first: drag where it goes" });
    expect(idle.at(-1)).toMatchObject({ kind: "text", label: "Drag where the gradient goes" });
    const live = gradientOptionRows(defaultOptions(), env({ ...sun, owner: "gradient", angle: 90, length: 24 }));
    expect(find(live, "applyLive")).toMatchObject({ disabled: null });
    expect(live.at(-1)).toMatchObject({ kind: "text", label: "90° · 24 px · Enter applies" });
  });

  it("the light's hint says why it changes nothing, and its title names the ends it has", () => {
    expect(lightHint(sun, true).label).toBe("45° · 38° high");
    expect(lightHint({ ...sun, reason: "flat" }, true).label).toBe("Flat in a sun: no change (choose Round or Bevel)");
    expect(lightHint({ ...sun, reason: "empty" }, true).label).toBe("Nothing to light: end the line in the selection");
    expect(lightHint({ ...sun, reason: "weak" }, true).label).toBe("45° · 38° high · changes nothing");
    expect(lightHint({ ...sun, lamp: true }, false).label).toBe("reach 40 px · Enter applies");
    expect(lightHint(sun, true).title).toMatch(/^Drag either end to turn the light, .* \(Shift: whole 15° angles and 5° heights;/);
    expect(lightHint({ ...sun, lamp: true }, false).title).toMatch(/^Drag the lamp to move it, the other end to set its reach \(Shift: whole 15° angles;/);
    // Width only when the surface doesn't rise over the whole area.
    const o = defaultOptions();
    expect(find(lightOptionRows(o, env()), "light.width")).toBeUndefined();
    o.light = { whole: false };
    expect(find(lightOptionRows(o, env()), "light.width")).toMatchObject({ min: 1, max: 64, value: 8 });
  });
});
