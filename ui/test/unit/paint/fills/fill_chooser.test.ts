import { describe, expect, it } from "vitest";
import { chooseFillKind, fillChooser, FILL_GROUP_TITLE, PRIMARY_CHIP_TITLE, SKETCH_SHADE, type FillChooserEnv } from "../../../../src/paint/fills/fill_chooser";
import { defaultFillStyle, type FillStyle } from "../../../../src/paint/fills/fill_style";
import { createToolState } from "../../../../src/paint/tool_state";
import { COLODORE } from "../../../fixtures/colodore";

const WAITS = "Not in this build yet.";
const env = (over: Partial<FillChooserEnv> = {}): FillChooserEnv => ({
  sketch: false,
  colors: { paint: 6, other: 1, palette: COLODORE },
  ...over,
});
const style = (owner: string, over: Partial<FillStyle> = {}): FillStyle => ({ ...defaultFillStyle(owner), ...over });
const labels = (owner: string, e = env()) => fillChooser(owner, style(owner), e).choices.map((c) => c.label);

describe("the fill-style chooser", () => {
  it("lists every kind for the Fill and Shapes tools, Shade only there; the Fill tool's gradients go to the Gradient tool", () => {
    const common = ["Primary color", "Pattern", "Pattern in its own colors", "Dither mix"];
    expect(labels("shapes")).toEqual([
      ...common,
      "Linear gradient", "Radial gradient", "Diamond gradient", "Conical gradient", "Edge gradient (glow, shadow)",
      "Generated (maze, bricks…)", "Shade",
    ]);
    expect(labels("fill")).toEqual([
      ...common,
      "Linear gradient (Gradient tool)", "Radial gradient (Gradient tool)", "Diamond gradient (Gradient tool)",
      "Conical gradient (Gradient tool)", "Edge gradient (glow, shadow) (Gradient tool)",
      "Generated (maze, bricks…)", "Shade",
    ]);
    expect(labels("text")).not.toContain("Shade");
    expect(labels("gradient")).toEqual(["Linear", "Radial", "Diamond", "Conical", "Edge (glow, shadow)"]);
    const chooser = fillChooser("fill", style("fill"), env({ sketch: true, group: "What the Fill tool paints" }));
    expect(chooser).toMatchObject({ label: "Fill style", title: "What it paints: the fill style (each tool has its own)", group: "What the Fill tool paints" });
    expect(fillChooser("fill", style("fill"), env()).group).toBe(FILL_GROUP_TITLE);
    expect(chooser.choices.find((c) => c.value === "shade")!.disabled).toBe(SKETCH_SHADE);
    expect(chooser.choices.filter((c) => c.disabled).map((c) => c.value)).toEqual(["shade"]);
  });

  it("beside it: the primary's chip, the kind's editor, or the ramp strip as it paints; an unlisted kind shows the first", () => {
    expect(fillChooser("fill", style("fill"), env()).beside).toEqual({ kind: "chip", color: 6, title: PRIMARY_CHIP_TITLE });
    expect(fillChooser("fill", style("fill", { kind: "dither" }), env()).beside).toEqual({ kind: "editor", of: "dither" });
    expect(fillChooser("fill", style("fill", { kind: "shade" }), env()).beside).toBeNull();
    const ramp = fillChooser("shapes", style("shapes", { kind: "radial", ramp: [0, 11, 1] }), env()).beside;
    expect(ramp).toEqual({ kind: "strip", ramp: [0, 11, 1], w: 96, h: 14, title: "Edit the gradient" });
    // The gradient tool's ramp follows the paint colours: from the primary to the secondary, reversed on request.
    const following = fillChooser("gradient", style("gradient"), env({ colors: { paint: 6, other: 1, palette: COLODORE, reverse: true } }));
    expect(following.beside).toMatchObject({ kind: "strip" });
    const strip = (following.beside as { ramp: number[] }).ramp;
    expect([strip[0], strip.at(-1)]).toEqual([1, 6]);
    const shadeOnGradient = fillChooser("gradient", style("gradient", { kind: "shade" }), env());
    expect(shadeOnGradient.value).toBe("linear");
    expect(shadeOnGradient.beside).toMatchObject({ kind: "strip" });
  });

  it("choosing sets the owner's kind; in the Fill tool a gradient takes the Gradient tool with the Fill tool's region", () => {
    const tools = createToolState({ storage: null, setTimer: () => 0, clearTimer: () => undefined });
    tools.setOptions({ fillRegion: "global" });
    const fill = fillChooser("fill", tools.get().fills.fill!, env());
    expect(chooseFillKind(tools, "fill", fill, "pattern")).toBe(true);
    expect(tools.get().fills.fill!.kind).toBe("pattern");
    expect(chooseFillKind(tools, "fill", fill, "generated")).toBe(true);
    expect(tools.get().fills.fill!.kind).toBe("generated");
    expect(chooseFillKind(tools, "fill", fill, "pattern")).toBe(true);
    expect(chooseFillKind(tools, "fill", fill, "nonsense")).toBe(false);
    expect(tools.get().fills.fill!.kind).toBe("pattern");

    expect(chooseFillKind(tools, "fill", fill, "conical")).toBe(true);
    expect(tools.get()).toMatchObject({ tool: "gradient", gradRegion: "global" });
    expect(tools.get().fills.gradient!.kind).toBe("conical");
    expect(tools.get().fills.fill!.kind).toBe("pattern");

    // A Gradient tool that can't be taken leaves everything as it was.
    tools.setTool("pencil");
    tools.setHooks({ refusal: (id) => (id === "gradient" ? WAITS : null) });
    tools.setOptions({ fillRegion: "contig" });
    expect(chooseFillKind(tools, "fill", fill, "radial")).toBe(false);
    expect(tools.get()).toMatchObject({ tool: "pencil", gradRegion: "global" });
    expect(tools.get().fills.gradient!.kind).toBe("conical");
  });
});
