import { describe, expect, it } from "vitest";
import { labDistance, linearToLab, nearestOf, paletteScience, toLinear, toSrgb } from "../../../../src/paint/piece_dither/colors";
import { ditherPiece, mixOf, pairOf, type Piece } from "../../../../src/paint/piece_dither/ditherer";
import { KERNELS, shapedKernel } from "../../../../src/paint/piece_dither/kernels";
import { ditherPopover, methodLabel, PIECE_METHODS } from "../../../../src/paint/piece_dither/methods";
import { START_GRID } from "../../../../src/patterns/pattern_grid";
import { thresholdAt } from "../../../../src/patterns/thresholds";
import { COLODORE } from "../../../fixtures/colodore";

const science = paletteScience(COLODORE);
const ALL = Array.from({ length: 16 }, (_, c) => c);

/** A piece of w × h pixels whose colour at (x, y) the function gives. */
function piece(w: number, h: number, rgb: (x: number, y: number) => [number, number, number], over: Partial<Piece> = {}): Piece {
  const data = new Float64Array(w * h * 3);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) data.set(rgb(x, y), 3 * (y * w + x));
  return { rgb: data, w, h, method: "nearest", pal: COLODORE, allowed: null, ...over };
}

const nearest = (rgb: [number, number, number], list = ALL) => nearestOf(linearToLab(rgb.map(toLinear)), list, science);

/** A small seeded generator. */
function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => (a = (Math.imul(a, 1664525) + 1013904223) >>> 0) / 4294967296;
}

describe("the grid reduction", () => {
  it("a wide pixel's unequal halves are their mean in linear light; equal halves keep the exact colour", () => {
    // Black and white mix in light to about 188: light grey (178), not grey (123) as the plain mean 127.5 would give.
    const mixed = ditherPiece(piece(4, 1, (x) => (x < 2 ? (x === 0 ? [0, 0, 0] : [255, 255, 255]) : [123, 123, 123]), { gx: 2, px: [2, 1] }));
    expect(toSrgb((toLinear(0) + toLinear(255)) / 2)).toBeCloseTo(187.5, 0);
    expect([...mixed]).toEqual([15, 15, 12, 12]);
    // The grid follows the picture: a piece starting on an odd column pairs it with the column before.
    const odd = ditherPiece(piece(3, 1, (x) => (x === 0 ? [255, 255, 255] : x === 1 ? [0, 0, 0] : [255, 255, 255]), { gx: 2, x0: 1, px: [2, 1] }));
    expect([...odd]).toEqual([1, 15, 15]);
  });

  it("pixels outside the piece are 255 and stay out of the mean", () => {
    const on = Uint8Array.from([1, 0, 1, 1]);
    const out = ditherPiece(piece(4, 1, (x) => (x === 1 ? [255, 255, 255] : [0, 0, 0]), { gx: 2, px: [2, 1], on }));
    expect([...out]).toEqual([0, 255, 0, 0]);
  });

  it("with no colour allowed all 16 are candidates; with some, only those", () => {
    const red: [number, number, number] = [0x81, 0x33, 0x38];
    expect([...ditherPiece(piece(1, 1, () => red, { allowed: new Array(16).fill(false) }))]).toEqual([2]);
    const allowed = ALL.map((c) => c === 0 || c === 1);
    expect([...ditherPiece(piece(1, 1, () => red, { allowed }))]).toEqual([0]);
  });
});

describe("error diffusion", () => {
  it("amount 0 gives the nearest colours on square pixels", () => {
    const next = random(7);
    const colours = Array.from({ length: 48 }, (): [number, number, number] => [next() * 255, next() * 255, next() * 255].map(Math.round) as [number, number, number]);
    const p = piece(8, 6, (x, y) => colours[y * 8 + x]!, { method: "floyd", amount: 0 });
    expect([...ditherPiece(p)]).toEqual(colours.map((c) => nearest(c)));
  });

  it("amount 0 on wide pixels still lays the blue-noise bias between the two nearest colours", () => {
    // A flat colour halfway in light between grey and light grey, allowed only those and black and white.
    const allowed = ALL.map((c) => [0, 1, 12, 15].includes(c));
    const mid = Math.round(toSrgb((toLinear(0x7b) + toLinear(0xb2)) / 2));
    const out = ditherPiece(piece(32, 16, () => [mid, mid, mid], { method: "floyd", amount: 0, px: [2, 1], allowed }));
    const twelve = [...out].filter((c) => c === 12).length;
    expect(new Set(out)).toEqual(new Set([12, 15]));
    expect(twelve).toBeGreaterThan(128);
    expect(twelve).toBeLessThan(384);
  });

  it("a flat area near a palette colour takes it alone; elsewhere the error spreads into a mix", () => {
    const near = ditherPiece(piece(16, 8, () => [0x7b + 1, 0x7b, 0x7b], { method: "floyd" }));
    expect(new Set(near)).toEqual(new Set([12]));
    // Mid grey between black and white only: about half the pixels white.
    const allowed = ALL.map((c) => c === 0 || c === 1);
    const mid = Math.round(toSrgb(0.5));
    const mix = ditherPiece(piece(16, 16, () => [mid, mid, mid], { method: "floyd", allowed }));
    const white = [...mix].filter((c) => c === 1).length;
    expect(white).toBeGreaterThan(100);
    expect(white).toBeLessThan(156);
  });

  it("the kernels are the published ones; on wide pixels they are reweighted, their totals kept", () => {
    const total = (name: string) => KERNELS[name]!.reduce((s, [, , w]) => s + w, 0);
    expect(["floyd", "sierra", "sierra2", "sierralite", "jjn", "stucki", "burkes"].map(total).map((t) => Math.round(t * 1e9) / 1e9)).toEqual([1, 1, 1, 1, 1, 1, 1]);
    expect(total("atkinson")).toBe(0.75);
    expect(KERNELS.jjn).toHaveLength(12);
    const wide = shapedKernel("floyd", [2, 1]);
    expect(wide.reduce((s, [, , w]) => s + w, 0)).toBeCloseTo(1, 12);
    // The tap straight down keeps more than the one to the right, which is twice as far on the screen.
    expect(wide.find(([dx, dy]) => dx === 0 && dy === 1)![2] / wide.find(([dx, dy]) => dx === 1 && dy === 0)![2]).toBeCloseTo((5 / 7) * 2, 9);
  });
});

describe("ordered methods", () => {
  it("a flat piece with bayer4 gives one 16-entry mix laid by the thresholds from the picture's top left", () => {
    const colour: [number, number, number] = [120, 90, 160];
    const mix = mixOf(colour, 16, 1, 0.15, ALL, science);
    expect(mix).toHaveLength(16);
    expect(new Set(mix).size).toBeGreaterThan(1);
    const at = (x0: number, y0: number) => ditherPiece(piece(8, 8, () => colour, { method: "bayer4", x0, y0 }));
    const a = at(3, 5);
    for (let y = 0; y < 8; y++) {
      for (let x = 0; x < 8; x++) expect(a[y * 8 + x]).toBe(mix[Math.floor(thresholdAt(START_GRID, "bayer4", 3 + x, 5 + y) * 16)]);
    }
    // Moved by 2 and 1, the piece shows the same colours at the same picture pixels.
    const b = at(5, 6);
    for (let y = 0; y < 7; y++) for (let x = 0; x < 6; x++) expect(b[y * 8 + x]).toBe(a[(y + 1) * 8 + x + 2]);
  });

  it("a mix is sorted by lightness; one candidate or amount 0 gives the nearest alone", () => {
    const mix = mixOf([200, 60, 60], 16, 1, 0, ALL, science);
    const light = mix.map((c) => science.lab[c]![0]);
    expect(light).toEqual([...light].sort((p, q) => p - q));
    expect(new Set(mixOf([200, 60, 60], 16, 0, 0, ALL, science))).toEqual(new Set([nearest([200, 60, 60])]));
    expect(mixOf([200, 60, 60], 4, 1, 0, [5], science)).toEqual([5, 5, 5, 5]);
  });

  it("the other ordered methods lay the pair that mixes closest", () => {
    const pair = pairOf([128, 128, 128], 16, 0, [0, 1], science);
    expect([pair.first, pair.second]).toEqual([0, 1]);
    expect(pair.t).toBeCloseTo((toLinear(128) - 0) / 1, 6);
    const exact = pairOf([0x7b, 0x7b, 0x7b], 16, 0.15, ALL, science);
    expect([exact.first, exact.second, exact.t]).toEqual([12, 12, 0]);
    const out = ditherPiece(piece(4, 4, () => [128, 128, 128], { method: "cluster4", allowed: ALL.map((c) => c < 2) }));
    for (let y = 0; y < 4; y++) for (let x = 0; x < 4; x++) expect(out[y * 4 + x]).toBe(thresholdAt(START_GRID, "cluster4", x, y) < pair.t ? 1 : 0);
  });

  it("the colour science round-trips", () => {
    for (const c of [0, 0.2, 0.5, 1]) expect(toLinear(toSrgb(c))).toBeCloseTo(c, 9);
    const lab = linearToLab([0.2, 0.4, 0.1]);
    expect(labDistance(lab, linearToLab([0.2, 0.4, 0.1]))).toBe(0);
  });
});

describe("the method list and its popover", () => {
  it("lists the groups in order; the ordered ones are the fills' dithers without checker and the hand-shaded", () => {
    expect([...new Set(PIECE_METHODS.map((m) => m.group))]).toEqual(["None", "Hand shading", "Error diffusion", "Ordered (lines up with fills)"]);
    expect(PIECE_METHODS.filter((m) => m.group === "Error diffusion").map((m) => m.value)).toEqual(["floyd", "atkinson", "sierra", "sierra2", "sierralite", "jjn", "stucki", "burkes"]);
    expect(PIECE_METHODS.filter((m) => m.group.startsWith("Ordered")).map((m) => m.value)).toEqual(["bayer2", "bayer4", "bayer8", "cluster4", "cluster8", "hlines", "vlines", "diag", "blue", "noise"]);
    expect(methodLabel("jjn")).toBe("Jarvis–Judice–Ninke");
    expect(methodLabel("mystery")).toBe("mystery");
  });

  it("shows the amount, simplify and hint the method has", () => {
    expect(ditherPopover("nearest", 1, 0.5)).toMatchObject({
      label: "Dither: none", title: "How its colors become the allowed ones", amount: null, simplify: null,
      hint: "Each pixel the nearest allowed color. The cell limits are then kept as by any paint (the Cells option).",
    });
    expect(ditherPopover("hand4", 1.5, 0.2, "Its own colors")).toMatchObject({
      label: "Dither: Hand-shaded, more tones", title: "Its own colors", amount: { max: 200, value: 150, step: 5 }, simplify: { value: 0.2 },
    });
    expect(ditherPopover("floyd", 0.5, 0.5).amount).toMatchObject({ max: 100, value: 50 });
    expect(ditherPopover("blue", 1, 0.5).hint.startsWith("Each pixel the two allowed colors that mix closest")).toBe(true);
  });
});
