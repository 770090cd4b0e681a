import { beforeEach, describe, expect, it } from "vitest";
import { paletteName, readVicePalette, rememberPaletteName } from "../../../src/panels/vice_palette";

const lines16 = Array.from({ length: 16 }, (_, i) => `${(i * 16).toString(16).padStart(2, "0")} ${(255 - i).toString(16)} 0${i.toString(16)}`);
const colors16 = Array.from({ length: 16 }, (_, i): [number, number, number] => [i * 16, 255 - i, i]);

describe("reading a VICE palette file", () => {
  const cases: { name: string; text: string; want: ReturnType<typeof readVicePalette> }[] = [
    {
      name: "16 lines with comments, blank lines and CR LF",
      text: ["# VICE Palette file", "#", "# Syntax: Red Green Blue Dither", "", ...lines16.map((l, i) => `${l} 0 # colour ${i}\r`), "", "   "].join("\n"),
      want: { ok: true, colors: colors16 },
    },
    {
      name: "17 colours",
      text: [...lines16, "ff ff ff"].join("\n"),
      want: { ok: false, error: "my.vpl has 17 colors; a C64 palette has 16." },
    },
    {
      name: "15 colours",
      text: lines16.slice(1).join("\n"),
      want: { ok: false, error: "my.vpl has 15 colors; a C64 palette has 16." },
    },
    {
      name: "a PNG read as text",
      text: "\uFFFDPNG\r\n\u001a\n\u0000\u0000\u0000\rIHDR",
      want: {
        ok: false,
        error: 'my.vpl isn\'t a VICE palette file (it isn\'t text: a .vpl has a line "RR GG BB" for each of the 16 colors).',
      },
    },
    {
      name: "a control character in the first 512",
      text: `${lines16.join("\n")}\u0007`,
      want: {
        ok: false,
        error: 'my.vpl isn\'t a VICE palette file (it isn\'t text: a .vpl has a line "RR GG BB" for each of the 16 colors).',
      },
    },
    {
      name: "a bad line, quoted to 30 characters",
      text: [...lines16.slice(0, 3), "  this line is not a colour line at all, really  # no", ...lines16.slice(3)].join("\n"),
      want: { ok: false, error: 'my.vpl isn\'t a VICE palette file (a line reads "this line is not a colour line").' },
    },
    {
      name: "two fields",
      text: ["00 00", ...lines16].join("\n"),
      want: { ok: false, error: 'my.vpl isn\'t a VICE palette file (a line reads "00 00").' },
    },
    {
      name: "a value above 255",
      text: ["100 00 00", ...lines16.slice(1)].join("\n"),
      want: { ok: false, error: 'my.vpl isn\'t a VICE palette file (a line reads "100 00 00").' },
    },
    {
      name: "a field's leading hex digits count",
      text: ["0Fz 1g 2 9 9", ...lines16.slice(1)].join("\n"),
      want: { ok: true, colors: [[15, 1, 2], ...colors16.slice(1)] },
    },
  ];
  for (const c of cases) it(c.name, () => expect(readVicePalette("my.vpl", c.text)).toEqual(c.want));
});

describe("remembered palette names", () => {
  const store = new Map<string, string>();
  beforeEach(() => {
    store.clear();
    (globalThis as { localStorage?: unknown }).localStorage = {
      getItem: (k: string) => store.get(k) ?? null,
      setItem: (k: string, v: string) => void store.set(k, v),
    };
  });

  it("keeps the newest 30, a renamed palette moving to the end", () => {
    const palette = (n: number) => Array.from({ length: 16 }, (): [number, number, number] => [n, n, n]);
    for (let n = 0; n < 31; n++) rememberPaletteName(palette(n), `p${n}.vpl`);
    expect(paletteName(palette(0))).toBeNull();
    expect(paletteName(palette(1))).toBe("p1.vpl");
    rememberPaletteName(palette(1), "again.vpl");
    rememberPaletteName(palette(40), "p40.vpl");
    expect(paletteName(palette(1))).toBe("again.vpl");
    expect(paletteName(palette(2))).toBeNull();
  });

  it("reads unreadable storage as empty", () => {
    store.set("kelvorin.paletteNames", "{not json");
    expect(paletteName([[0, 0, 0]])).toBeNull();
    rememberPaletteName([[0, 0, 0]], "a.vpl");
    expect(paletteName([[0, 0, 0]])).toBe("a.vpl");
  });
});
