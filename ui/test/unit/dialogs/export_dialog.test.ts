import { describe, expect, it } from "vitest";
import { exportWarnings, groupTargets } from "../../../src/dialogs/export_dialog";
import type { ExportTarget } from "../../../src/engine/export";
import type { CharsReport } from "../../../src/engine/shell";
import { assemblerFor } from "../../../src/files/export_prefs";

const t = (id: string, kind: string): ExportTarget => ({ id, name: id, ext: "x", kind: kind as never, description: "" });

function chars(over: number, perChar: boolean): CharsReport {
  return {
    kind: "chars", mode: "multi", shared: [], per_char: perChar, fallback: 1, reserved: 0, limit: 256, max: 256, glyphs: 10,
    over, cells: [40, 25], lone: [], changed: [], clashes: 0, overflow: 0, warnings: [],
  };
}

describe("the export dialog", () => {
  it("groups the targets in the order their kinds first come, unknown kinds by their own name", () => {
    const groups = groupTargets([t("a", "png"), t("b", "prg"), t("c", "png"), t("d", "tape")]);
    expect(groups.map((g) => [g.title, g.targets.map((x) => x.id)])).toEqual([
      ["Picture", ["a", "c"]],
      ["C64 program", ["b"]],
      ["tape", ["d"]],
    ]);
  });

  it("warns of clashing cells, charset overflow and a missing CharPad project", () => {
    expect(exportWarnings(1, "Multicolor bitmap", null, [])).toEqual([
      "1 cell uses more colors than Multicolor bitmap allows. Exported files recolor them to the nearest colors the cell can have.",
    ]);
    expect(exportWarnings(3, undefined, null, [])[0]).toBe(
      "3 cells use more colors than the format allows. Exported files recolor them to the nearest colors the cell can have.",
    );
    expect(exportWarnings(0, "Charset logo", chars(2, false), [t("bin", "bin")])).toEqual([
      "The picture needs 2 more characters than its charset holds: its data, program and CharPad file can't be exported until it fits (the Characters panel, the Snap tool).",
    ]);
    expect(exportWarnings(0, "Charset logo", chars(0, false), [t("bin", "bin")])).toEqual([
      "No CharPad project: a character shows in more than one color, and CharPad colors each character once. With Format ▸ Colors ▸ Per character, every character has one color.",
    ]);
    expect(exportWarnings(0, "Charset logo", chars(0, true), [t("bin", "bin")])).toEqual([]);
    expect(exportWarnings(0, "Charset logo", chars(0, false), [t("charpad", "standardfile")])).toEqual([]);
  });

  it("sends a stored 64tass / ca65 as KickAssembler for the viewer source only", () => {
    expect(assemblerFor("viewer-asm", "ca65")).toBe("kickass");
    expect(assemblerFor("koala-asm", "ca65")).toBe("ca65");
    expect(assemblerFor("viewer-asm", "acme")).toBe("acme");
  });
});
