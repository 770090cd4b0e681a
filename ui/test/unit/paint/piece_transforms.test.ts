import { describe, expect, it } from "vitest";
import { rotatePiece } from "../../../src/paint/piece_rotation";
import {
  blockDownscale,
  flipPiece,
  lonePixelShare,
  reshapePiece,
  resamplePiece,
  scale2x,
  scalePiece,
  turnPiece,
  type Piece,
} from "../../../src/paint/piece_transforms";

const T = 255;

/** A piece from rows of hex digits, "." transparent. */
function rows(lines: string[]): Piece {
  const w = lines[0]!.length;
  const pix = Uint8Array.from(lines.join(""), (ch) => (ch === "." ? T : parseInt(ch, 16)));
  return { w, h: lines.length, pix };
}

function text(p: Piece): string[] {
  return Array.from({ length: p.h }, (_, y) => Array.from(p.pix.subarray(y * p.w, (y + 1) * p.w), (v) => (v === T ? "." : v.toString(16))).join(""));
}

const colours = (p: Piece) => new Set(p.pix);

/** A piece of one colour, with a lone pixel of another in its middle. */
function loneInside(n: number, around: number, lone: number): Piece {
  const pix = new Uint8Array(n * n).fill(around);
  pix[Math.floor(n / 2) * n + Math.floor(n / 2)] = lone;
  return { w: n, h: n, pix };
}

describe("flips, turns and scaling", () => {
  it("turning 3 × 2 by a quarter gives 2 × 3 with (0, 0) at (1, 0); four quarters give it back", () => {
    const p = rows(["123", "456"]);
    const turned = turnPiece(p, 1);
    expect([turned.w, turned.h]).toEqual([2, 3]);
    expect(text(turned)).toEqual(["41", "52", "63"]);
    expect(turned.pix[1]).toBe(1);
    expect(text(turnPiece(p, 4))).toEqual(text(p));
    expect(text(turnPiece(p, -1))).toEqual(text(turnPiece(p, 3)));
  });

  it("two quarter turns are both flips", () => {
    const p = rows(["12.", "4a6"]);
    expect(text(turnPiece(p, 2))).toEqual(text(flipPiece(flipPiece(p, true), false)));
  });

  it("scale2x makes a lone pixel a 2 × 2 block, and keeps a diagonal's steps sharp", () => {
    expect(text(scale2x(rows(["...", ".5.", "..."])))).toEqual(["......", "......", "..55..", "..55..", "......", "......"]);
    expect(text(scale2x(rows(["1.", ".1"])))).toEqual(["11..", "111.", ".111", "..11"]);
  });

  it("scaling 7 × 7 to 4 × 4 takes 2 × 2 blocks when given them, and else samples the nearest pixels", () => {
    const p: Piece = { w: 7, h: 7, pix: Uint8Array.from({ length: 49 }, (_, i) => i % 3) };
    expect(scalePiece(p, 4, 4, "majority", [2, 2])).toEqual(blockDownscale(p, 2, 2, "majority"));
    expect(scalePiece(p, 4, 4, "majority")).toEqual(resamplePiece(p, 4, 4));
    expect(scalePiece(p, 14, 21, "majority")).toEqual({ w: 14, h: 21, pix: expect.any(Uint8Array) });
    expect(scalePiece(p, 7, 7, "majority")).toEqual(p);
  });

  it("a lone bright pixel of a block is kept by detail and lost by majority", () => {
    const p = rows(["0010", "1000", "0000", "0000"]);
    expect(text(blockDownscale(p, 2, 2, "majority"))).toEqual(["00", "00"]);
    expect(text(blockDownscale(p, 2, 2, "detail"))).toEqual(["11", "00"]);
    // Ties: a colour over transparent, then the colour rarer in the piece.
    expect(text(blockDownscale(rows(["3.", "3.", "37", "37"]), 2, 2, "majority"))).toEqual(["3", "7"]);
    expect(text(blockDownscale(rows(["3.", ".3", "37"]), 2, 2, "majority"))).toEqual(["3", "7"]);
  });

  it("a piece copied in wide pixels doubles its width in hires, and halves it back", () => {
    const wide = rows(["12", "34"]);
    const hires = reshapePiece(wide, [2, 1], [1, 1]);
    expect(text(hires)).toEqual(["1122", "3344"]);
    expect(text(reshapePiece(hires, [1, 1], [2, 1]))).toEqual(["12", "34"]);
  });

  it("counts the pixels of a checkerboard's inside as lone, and none of a solid block", () => {
    // The edge pixels have one or two diagonal neighbours of their colour, the inner two four.
    expect(lonePixelShare(rows(["1212", "2121", "1212"]))).toBeCloseTo(2 / 12, 12);
    expect(lonePixelShare(rows(["11", "11"]))).toBe(0);
    expect(lonePixelShare(rows(["1..", "...", "..2"]))).toBe(1);
  });
});

describe("rotation", () => {
  const wide = { px: [2, 1] as const, aspect: 1 };
  const square = { px: [1, 1] as const, aspect: 1 };
  const art = rows(["..11..", ".1221.", "122221", ".1221.", "..11.."]);

  it("turns by 180° on wide pixels exactly, and by 90° by sampling as the screen shows it", () => {
    const half = rotatePiece(art, 180, { ...wide, method: "rotsprite" });
    expect(text(half)).toEqual(text(turnPiece(art, 2)));
    expect(half.shift).toEqual([0, 0]);
    const quarter = rotatePiece(art, 90, { ...wide, method: "nearest" });
    // 6 wide pixels are 12 screen pixels: they become 12 lines; 5 lines become 2.5 wide pixels.
    expect([quarter.w, quarter.h]).toEqual([3, 12]);
  });

  it("turns a dithered checkerboard by nearest when left to choose", () => {
    const board: Piece = { w: 8, h: 8, pix: Uint8Array.from({ length: 64 }, (_, i) => ((i % 8) + Math.floor(i / 8)) % 2) };
    expect(rotatePiece(board, 30, square).method).toBe("nearest");
    expect(rotatePiece(art, 30, square).method).toBe("rotsprite");
  });

  it.each([17, 30, 45, -60, 135])("makes no colour the piece lacks at %d°", (angle) => {
    const seeded: Piece = { w: 12, h: 9, pix: Uint8Array.from({ length: 108 }, (_, i) => [T, 3, 3, 7, 9][(i * 7 + (i >> 3)) % 5]!) };
    for (const method of ["rotsprite", "nearest"] as const) {
      for (const px of [[1, 1], [2, 1]] as const) {
        const out = rotatePiece(seeded, angle, { px, aspect: 0.9365, method });
        for (const c of colours(out)) expect(colours(seeded).has(c) || c === T).toBe(true);
      }
    }
  });

  it("keeps a lone pixel inside one colour through 30°, on square and on wide pixels", () => {
    for (const px of [[1, 1], [2, 1]] as const) {
      const out = rotatePiece(loneInside(9, 1, 2), 30, { px, aspect: 1, method: "rotsprite" });
      expect(out.pix.filter((v) => v === 2).length).toBeGreaterThanOrEqual(1);
    }
  });

  it("puts back the lone pixels a turn loses, each kept by exactly one pixel", () => {
    // Six dots in three colours on a plain ground, placed by a small generator: at 30° one is lost
    // without the restoring step.
    const n = 16;
    const pix = new Uint8Array(n * n).fill(1);
    let s = 18;
    for (let k = 0; k < 6; k++) {
      s = (s * 1103515245 + 12345) & 0x7fffffff;
      pix[s % (n * n)] = 2 + (k % 3);
    }
    const count = (p: Uint8Array) => [2, 3, 4].map((c) => p.filter((v) => v === c).length);
    const options = { ...square, method: "rotsprite" as const };
    expect(count(rotatePiece({ w: n, h: n, pix }, 30, { ...options, restore: false }).pix)).not.toEqual(count(pix));
    expect(count(rotatePiece({ w: n, h: n, pix }, 30, options).pix)).toEqual(count(pix));
  });

  it("keeps the turned piece's centre and chooses a shift of the allowed ones", () => {
    const out = rotatePiece(art, 20, { ...square, method: "rotsprite", search: "full" });
    expect([-1, 0, 1, 2]).toContain(out.shift[0]);
    expect([-1, 0, 1, 2]).toContain(out.shift[1]);
    expect(Math.abs(out.cx - out.w / 2)).toBeLessThanOrEqual(0.25);
    const dragged = rotatePiece(art, 20, { ...square, method: "rotsprite", search: "drag", prev: out.shift });
    expect([[0, 0], [2, 2], [2, 0], out.shift]).toContainEqual(dragged.shift);
  });
});
