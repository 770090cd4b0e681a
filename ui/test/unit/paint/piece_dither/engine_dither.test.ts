import { describe, expect, it, vi } from "vitest";
import type { CellRule } from "../../../../src/paint/cell_rules";
import {
  CELL_RULE_WAIT_MS, createDitherQueue, ditherRequest, pieceCellRule, type DitherRequest, type EngineDitherScene,
} from "../../../../src/paint/piece_dither/engine_dither";
import { START_GRID } from "../../../../src/patterns/pattern_grid";
import { thresholdAt } from "../../../../src/patterns/thresholds";
import { COLODORE } from "../../../fixtures/colodore";

const KOALA: CellRule = { cw: 4, ch: 8, limit: 3, free: 1 << 6, shared: 0, nShared: 1, badline: false, what: "a Koala 4 × 8 cell" };

function scene(over: Partial<EngineDitherScene> = {}): EngineDitherScene {
  const w = 16;
  const h = 16;
  return {
    pic: { w, h, px: [2, 1], shown: new Uint8Array(w * h).fill(5) },
    rule: KOALA, mode: "recolor", grid: START_GRID, palette: COLODORE, allowed: null, strength: 0.8, spread: null, ...over,
  };
}

/** A w × h piece, opaque but where `hole` says, of one grey. */
function piece(x: number, y: number, w: number, h: number, hole: (i: number, j: number) => boolean = () => false) {
  const rgba = new Uint8Array(4 * w * h);
  for (let j = 0; j < h; j++) for (let i = 0; i < w; i++) rgba.set([100, 100, 100, hole(i, j) ? 0 : 255], 4 * (j * w + i));
  return { rgba, w, h, x, y };
}

const states = (r: DitherRequest) => [...r.body.subarray(12 * r.args.w * r.args.h, 13 * r.args.w * r.args.h)];

describe("the cell rule for a piece", () => {
  it.each([
    { name: "plain cells", over: {}, applies: true },
    { name: "Allow over", over: { mode: "allow" as const }, applies: false },
    { name: "sprites mode", over: { mode: "sprites" as const }, applies: false },
    { name: "shared colours", over: { rule: { ...KOALA, shared: 8 } }, applies: false },
    { name: "a legal test", over: { rule: { ...KOALA, legal: () => true } }, applies: false },
    { name: "no rule", over: { rule: null }, applies: false },
    { name: "grid columns of two pixels", over: { grid: { ...START_GRID, gx: 2 } }, applies: false },
    { name: "a band over the piece", over: { grid: { ...START_GRID, band: [2, 4] as [number, number] } }, applies: false },
    { name: "a band elsewhere", over: { grid: { ...START_GRID, band: [12, 14] as [number, number] } }, applies: true },
  ])("$name", ({ over, applies }) => expect(pieceCellRule(scene(over), { y: 1, h: 6 }) !== null).toBe(applies));
});

describe("the dither_piece request", () => {
  it("under the cell rule covers the piece's box widened to cells: piece 1, picture around 2, outside 0", () => {
    // A 3 × 2 piece at (2, 7) with its middle top pixel transparent, in a 16 × 16 picture.
    const r = ditherRequest(scene(), piece(2, 7, 3, 2, (i, j) => i === 1 && j === 0), { method: "floyd", amount: 0.5, simplify: 0.5 });
    expect([r.args.w, r.args.h, r.cells]).toEqual([8, 16, true]);
    expect(r.args.cells).toEqual({ cw: 4, ch: 8, n: 3, free: 1 << 6 });
    expect(r.args).toMatchObject({ method: "floyd", amount: 0.5, px: [2, 1], allowed: 0, spread: 0.15 });
    const s = states(r);
    const at = (x: number, y: number) => s[y * 8 + x];
    expect([at(2, 7), at(3, 7), at(4, 7), at(2, 8), at(3, 8), at(4, 8)]).toEqual([1, 2, 1, 1, 1, 1]);
    expect([at(0, 0), at(7, 15), at(5, 7)]).toEqual([2, 2, 2]);
    expect(r.body.length).toBe(13 * 8 * 16);
    // The picture around shows its colours; the piece its own.
    const rgb = new Float32Array(r.body.buffer, 0, 3 * 8 * 16);
    expect([...rgb.subarray(0, 3)]).toEqual(COLODORE[5]);
    expect([...rgb.subarray(3 * (7 * 8 + 2), 3 * (7 * 8 + 2) + 3)]).toEqual([100, 100, 100]);
    // The answer's bytes back over the piece: 255 where it has no pixel.
    const reply = Uint8Array.from({ length: 8 * 16 }, (_, k) => k & 15);
    expect([...r.expand(reply)]).toEqual([(7 * 8 + 2) & 15, 255, (7 * 8 + 4) & 15, (8 * 8 + 2) & 15, (8 * 8 + 3) & 15, (8 * 8 + 4) & 15]);
  });

  it("marks the widened box's pixels past the picture's edge as nothing", () => {
    const r = ditherRequest(scene(), piece(-2, 14, 4, 4), { method: "nearest", amount: 1, simplify: 0.5 });
    expect([r.args.w, r.args.h]).toEqual([8, 16]);
    const s = states(r);
    // Region x -4..3, y 8..23: columns -4..-1 of rows outside the piece and rows 16.. are off the picture.
    expect(s[0]).toBe(0);
    expect(s[6 * 8 + 4]).toBe(1); // (0, 14)
    expect(s[5 * 8 + 4]).toBe(2); // (0, 13)
    expect(s[10 * 8 + 6]).toBe(0); // (2, 18): past the bottom
    expect(r.args.method).toBe("nearest");
  });

  it("without the cell rule covers the piece's grid box, wide grid columns averaged, and carries the method's arguments", () => {
    const wide = scene({ grid: { ...START_GRID, gx: 2, wide: true }, pic: { w: 16, h: 16, px: [1, 1], shown: new Uint8Array(256) } });
    const p = piece(3, 1, 4, 1);
    p.rgba.set([0, 0, 0, 255], 0);
    p.rgba.set([255, 255, 255, 255], 4);
    p.rgba.set([0, 0, 0, 255], 8);
    const r = ditherRequest(wide, p, { method: "bayer8", amount: 0.3, simplify: 0.2 });
    // Columns 3..6 are grid columns 1..3.
    expect([r.args.w, r.args.h, r.cells, r.args.cells]).toEqual([3, 1, false, undefined]);
    expect(r.args).toMatchObject({ method: "ordered", amount: 0.8, levels: 64, map: "bayer8", px: [2, 1] });
    const rgb = new Float32Array(r.body.buffer, 0, 9);
    expect(rgb[0]).toBe(0); // column 3 alone in grid column 1
    expect(rgb[3]).toBeCloseTo(187.5, 0); // columns 4 and 5, white and black, mixed in light
    const view = new DataView(r.body.buffer);
    const thresholds = [0, 1, 2].map((k) => view.getFloat32(13 * 3 + 4 * k, true));
    expect(r.body.length).toBe(17 * 3);
    expect(thresholds).toEqual([1, 2, 3].map((c) => Math.fround(thresholdAt(wide.grid, "bayer8", c, 1))));
    expect([...r.expand(Uint8Array.from([7, 8, 9]))]).toEqual([7, 8, 8, 9]);
  });

  it("sends the hand dithers as hand2 and hand4 with their amount up to 2, simplify and the region's origin", () => {
    const r = ditherRequest(scene({ rule: null }), piece(6, 3, 2, 2), { method: "hand", amount: 3, simplify: 0.25 });
    expect(r.args).toMatchObject({ method: "hand2", amount: 2, simplify: 0.25, origin: [2, 3] });
    const four = ditherRequest(scene({ rule: null, allowed: [true, true, ...new Array(14).fill(false)] }), piece(-1, -2, 2, 2), {
      method: "hand4", amount: 1, simplify: 0.5,
    });
    expect(four.args).toMatchObject({ method: "hand4", origin: [3, 2], allowed: 3 });
  });

  it("gives each region line its background when the rule has line backgrounds", () => {
    const lineBg = Array.from({ length: 16 }, (_, y) => y % 16);
    const r = ditherRequest(scene({ rule: { ...KOALA, free: 0, lineBg } }), piece(1, 9, 2, 2), { method: "floyd", amount: 1, simplify: 0.5 });
    expect(r.args.cells).toEqual({ cw: 4, ch: 8, n: 3, free: 0, lines: [8, 9, 10, 11, 12, 13, 14, 15] });
  });
});

describe("the dither_piece queue", () => {
  const request = (cells: boolean, tag: number): DitherRequest => ({
    args: { w: 1, h: 1, px: [1, 1], method: "floyd", amount: 1, palette: [], allowed: 0, spread: 0.15 },
    body: Uint8Array.of(tag),
    cells,
    expand: (bytes) => bytes,
  });

  function harness() {
    vi.useFakeTimers();
    const sent: { tag: number; answer: (v: number) => void; fail: () => void }[] = [];
    const queue = createDitherQueue(
      (r) => new Promise((resolve, reject) => sent.push({ tag: r.body[0]!, answer: (v) => resolve(Uint8Array.of(v)), fail: () => reject(new Error("no")) })),
      { setTimeout: (run, ms) => setTimeout(run, ms), clearTimeout: (t) => clearTimeout(t as ReturnType<typeof setTimeout>) },
    );
    return { sent, queue };
  }

  it("keeps one request in flight; a newer one replaces the waiting one, and only the newest answer counts", async () => {
    const { sent, queue } = harness();
    const used: number[] = [];
    queue.ask(request(false, 1), (p) => used.push(p[0]!));
    queue.ask(request(false, 2), (p) => used.push(p[0]!));
    queue.ask(request(false, 3), (p) => used.push(p[0]!));
    expect(sent.map((s) => s.tag)).toEqual([1]);
    sent[0]!.answer(10);
    await vi.runAllTimersAsync();
    // The first answer is not the newest: dropped; the second never went.
    expect(used).toEqual([]);
    expect(sent.map((s) => s.tag)).toEqual([1, 3]);
    sent[1]!.answer(30);
    await vi.runAllTimersAsync();
    expect(used).toEqual([30]);
    vi.useRealTimers();
  });

  it("under the cell rule waits 40 ms, restarted by a newer request; a failure counts as no answer", async () => {
    const { sent, queue } = harness();
    const used: number[] = [];
    queue.ask(request(true, 1), (p) => used.push(p[0]!));
    await vi.advanceTimersByTimeAsync(CELL_RULE_WAIT_MS - 1);
    queue.ask(request(true, 2), (p) => used.push(p[0]!));
    await vi.advanceTimersByTimeAsync(CELL_RULE_WAIT_MS - 1);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent.map((s) => s.tag)).toEqual([2]);
    sent[0]!.fail();
    await vi.runAllTimersAsync();
    expect(used).toEqual([]);
    queue.ask(request(false, 3), (p) => used.push(p[0]!));
    sent[1]!.answer(3);
    await vi.runAllTimersAsync();
    expect(used).toEqual([3]);
    // Dropped: what flies is answered to no one.
    queue.ask(request(false, 4), (p) => used.push(p[0]!));
    queue.drop();
    sent[2]!.answer(4);
    await vi.runAllTimersAsync();
    expect(used).toEqual([3]);
    vi.useRealTimers();
  });
});
