import { describe, expect, it } from "vitest";
import type { FormatInfo } from "../../../src/engine/shell";
import {
  bandLine,
  charLimits,
  chooserEntry,
  chooserGroups,
  fixSize,
  resolveChoice,
  setBandEnd,
  setBandStart,
  setClock,
  setColumnColor,
  sheetColumns,
  sheetRoleEdit,
  shownClock,
} from "../../../src/panels/format_rules";
import { initReply, settings } from "../../fixtures/records";

const base = initReply().formats[0]!;
const fmt = (f: Partial<FormatInfo>): FormatInfo => ({ ...base, ...f });
const koalabdr = fmt({ id: "koalabdr", name: "Multicolor, open borders", group: "borders", video: "pal", twin: "koalabdr-ntsc" });
const koalabdrNtsc = fmt({ id: "koalabdr-ntsc", name: "Multicolor, open borders (NTSC)", group: "borders", video: "ntsc", twin: "koalabdr" });
const koala = fmt({ id: "koala", name: "Multicolor bitmap" });
const mixed = fmt({ id: "mixed", name: "Mixed", group: "ultimate", clocks: [64, 48] });

describe("the format chooser", () => {
  it("lists the groups in order with their headings, leaving out NTSC twins and empty groups", () => {
    const groups = chooserGroups([mixed, koalabdrNtsc, koalabdr, koala]);
    expect(groups.map((g) => [g.heading, g.formats.map((f) => f.id)])).toEqual([
      ["Standard (any C64)", ["koala"]],
      ["Open borders", ["koalabdr"]],
      ["C64 Ultimate / U64 Elite-II (turbo: 64 or 48 MHz)", ["mixed"]],
    ]);
    expect(chooserEntry(koalabdrNtsc)).toBe("koalabdr");
    expect(chooserEntry(koala)).toBe("koala");
  });

  it("carries the video standard over, else takes it from the run preferences", () => {
    const cases: [FormatInfo, FormatInfo, boolean, string][] = [
      [koalabdr, koalabdrNtsc, false, "koalabdr-ntsc"],
      [koalabdr, koalabdr, true, "koalabdr"],
      [koalabdr, koala, true, "koalabdr-ntsc"],
      [koalabdr, koala, false, "koalabdr"],
      [koala, koalabdrNtsc, true, "koala"],
    ];
    for (const [chosen, current, ntsc, want] of cases) expect(resolveChoice(chosen, current, ntsc)).toBe(want);
  });
});

describe("turbo clock and size", () => {
  it("shows clock_choice, else clock, else 64, kept only when the format lists it", () => {
    const cases: [Partial<ReturnType<typeof settings>>, number[], number][] = [
      [{ clock: "64", clock_choice: "48" }, [64, 48], 48],
      [{ clock: "48" }, [64, 48], 48],
      [{ clock: "48", clock_choice: "48" }, [64], 64],
      [{ clock: "48" }, [], 64],
      [{ clock: "64" }, [48], 48],
    ];
    for (const [s, clocks, want] of cases) expect(shownClock(settings(s), fmt({ clocks }))).toBe(want);
    const s = settings({ clock_choice: "48" });
    setClock(s, 64);
    expect(s.clock).toBe("64");
    expect("clock_choice" in s).toBe(false);
  });

  it("holds a typed size to one step at least and the most at most", () => {
    expect(fixSize(1, 8, 320)).toBe(8);
    expect(fixSize(999, 8, 320)).toBe(320);
    expect(fixSize(100.4, 8, 320)).toBe(100);
  });
});

describe("the mixed band", () => {
  it("rounds lines to multiples of 8 within the picture", () => {
    expect([bandLine(13, 200), bandLine(11, 200), bandLine(-5, 200), bandLine(500, 200)]).toEqual([16, 8, 0, 200]);
  });

  it("never becomes empty", () => {
    expect(setBandStart({ y0: 64, y1: 128 }, 200, 200)).toEqual({ y0: 192, y1: 200 });
    expect(setBandStart({ y0: 64, y1: 128 }, 96, 200)).toEqual({ y0: 96, y1: 128 });
    expect(setBandEnd({ y0: 64, y1: 128 }, 0, 200)).toEqual({ y0: 0, y1: 8 });
    expect(setBandEnd({ y0: 64, y1: 128 }, 32, 200)).toEqual({ y0: 24, y1: 32 });
  });
});

describe("characters and the sprite sheet", () => {
  it("gives the limit field L..C, C at both ends when too much is kept free", () => {
    expect(charLimits("mcchars", 0)).toEqual({ c: 256, least: 1 });
    expect(charLimits("ecmchars", 10)).toEqual({ c: 64, least: 11 });
    expect(charLimits("ecmchars", 80)).toEqual({ c: 64, least: 64 });
  });

  it("shows one own-colour picker even for a sheet 8 pixels wide", () => {
    expect([sheetColumns(8), sheetColumns(24), sheetColumns(96)]).toEqual([1, 2, 8]);
  });

  it("a first hand choice keeps the converter's colours; later ones go out as role changes", () => {
    const s = settings();
    const report = { colors: [6, 0, 14, 1] as [number, number, number, number], owns: [14, 3], matches: ["#000000", null, null, null] };
    const first = sheetRoleEdit(s, report, (c) => void (c.sprites.colors[1] = 2));
    expect(first.asRoles).toBe(false);
    expect(first.settings.sprites).toMatchObject({ auto: false, colors: [6, 2, 14, 1], owns: [14, 3], matches: ["#000000", null, null, null] });
    expect(s.sprites.auto).toBe(true);
    const later = sheetRoleEdit(first.settings, report, (c) => setColumnColor(c, 4, 7));
    expect(later.asRoles).toBe(true);
    expect(later.settings.sprites.owns).toEqual([14, 3, 14, 14, 7]);
  });
});
