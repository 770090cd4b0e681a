// Free rotation of pieces as they look on the screen: by nearest sampling, or in the manner of
// RotSprite (enlarge with Scale2x, turn, choose the sampling shift that keeps the shapes, thin the
// doubled steps out and put lost lone pixels back). Only colours the piece has come out.

import { CLEAR, colorCounts, flipPiece, lonePixelShare, scale2x, turnPiece, upscalePiece, type Piece } from "./piece_transforms";

export type RotMethod = "rotsprite" | "nearest";
export type RotChoice = RotMethod | "auto";

/** The piece enlarged for RotSprite: kx × ky of its pixels for each of the piece's. */
export interface Enlargement extends Piece {
  kx: number;
  ky: number;
}

export interface RotateOptions {
  px: readonly [number, number];
  aspect: number;
  /** The method; automatic when absent or "auto". */
  method?: RotChoice;
  /** A prepared enlargement of this piece (`rotspriteEnlargement`). */
  big?: Enlargement | null;
  search?: "drag" | "full";
  /** The shift chosen last time. */
  prev?: readonly [number, number] | null;
  thin?: boolean;
  restore?: boolean;
}

export interface Rotated extends Piece {
  method: RotMethod;
  shift: [number, number];
  /** The centre of the turned piece in its own pixels. */
  cx: number;
  cy: number;
}

const NOISY_SHARE = 0.06;
const MAX_BIG_PIXELS = 24_000_000;
const WIDE_AREA = 40_000;
const MID_AREA = 12_000;
const THIN_ROUNDS = 64;

/** The automatic choice: nearest for dithered or noisy pieces, RotSprite for line art. */
export function autoMethod(piece: Piece): RotMethod {
  return lonePixelShare(piece) > NOISY_SHARE ? "nearest" : "rotsprite";
}

/** The piece with square pixels, then Scale2x up to three times (fewer for big pieces). */
export function rotspriteEnlargement(piece: Piece, px: readonly [number, number]): Enlargement {
  let big = upscalePiece(piece, px[0], px[1]);
  let n = 3;
  while (n > 0 && big.w * big.h * 4 ** n > MAX_BIG_PIXELS) n--;
  for (let k = 0; k < n; k++) big = scale2x(big);
  return { ...big, kx: px[0] * 2 ** n, ky: px[1] * 2 ** n };
}

// Neighbourhood codes: bit k for the neighbour in direction k having the pixel's colour.

const DIRS: readonly [number, number][] = [[1, 0], [1, 1], [0, 1], [-1, 1], [-1, 0], [-1, -1], [0, -1], [1, -1]];
const [E, SE, S, SW, W, NW, N, NE] = [1, 2, 4, 8, 16, 32, 64, 128];

const STAIRCASE = new Set([E | S | SW, E | S | NE, E | N | NW, E | N | SE, W | S | SE, W | S | NW, W | N | NE, W | N | SW]);
const BUMP = new Set([E | SE | NE, S | SE | SW, W | SW | NW, N | NW | NE]);
const CORNER = new Set([E | S, E | N, W | S, W | N]);
const THICK_CORNER = new Set([
  E | SE | NE | S, E | SE | NE | N, W | SW | NW | S, W | SW | NW | N,
  S | SE | SW | E, S | SE | SW | W, N | NW | NE | E, N | NW | NE | W,
]);

function code(pix: Uint8Array, w: number, h: number, x: number, y: number): number {
  const c = pix[y * w + x]!;
  let bits = 0;
  for (let k = 0; k < 8; k++) {
    const nx = x + DIRS[k]![0];
    const ny = y + DIRS[k]![1];
    if (nx >= 0 && ny >= 0 && nx < w && ny < h && pix[ny * w + nx] === c) bits |= 1 << k;
  }
  return bits;
}

const popcount = (bits: number) => {
  let n = 0;
  for (let b = bits; b; b &= b - 1) n++;
  return n;
};

/** Each pixel's 8-connected region of one colour (transparent: −1), and how many regions. */
function regions(piece: Piece): { label: Int32Array; count: number } {
  const { w, h, pix } = piece;
  const label = new Int32Array(w * h).fill(-1);
  const stack = new Int32Array(w * h);
  let count = 0;
  for (let start = 0; start < pix.length; start++) {
    if (label[start] !== -1 || pix[start] === CLEAR) continue;
    const c = pix[start]!;
    let top = 0;
    stack[top++] = start;
    label[start] = count;
    while (top > 0) {
      const i = stack[--top]!;
      const x = i % w;
      const y = (i - x) / w;
      for (const [dx, dy] of DIRS) {
        const nx = x + dx;
        const ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const j = ny * w + nx;
        if (label[j] === -1 && pix[j] === c) {
          label[j] = count;
          stack[top++] = j;
        }
      }
    }
    count++;
  }
  return { label, count };
}

/** 2 × 2 squares of one colour with at most 6 of the 12 pixels around them in that colour. */
function blobs(piece: Piece): number {
  const { w, h, pix } = piece;
  const is = (x: number, y: number, c: number) => x >= 0 && y >= 0 && x < w && y < h && pix[y * w + x] === c;
  const ring: [number, number][] = [[0, -1], [1, -1], [2, 0], [2, 1], [0, 2], [1, 2], [-1, 0], [-1, 1], [-1, -1], [2, -1], [-1, 2], [2, 2]];
  let n = 0;
  for (let y = 0; y + 1 < h; y++) {
    for (let x = 0; x + 1 < w; x++) {
      const c = pix[y * w + x]!;
      if (c === CLEAR || !is(x + 1, y, c) || !is(x, y + 1, c) || !is(x + 1, y + 1, c)) continue;
      let around = 0;
      for (const [dx, dy] of ring) if (is(x + dx, y + dy, c)) around++;
      if (around <= 6) n++;
    }
  }
  return n;
}

function staircases(piece: Piece): number {
  let n = 0;
  for (let y = 0; y < piece.h; y++) {
    for (let x = 0; x < piece.w; x++) {
      if (piece.pix[y * piece.w + x] !== CLEAR && STAIRCASE.has(code(piece.pix, piece.w, piece.h, x, y))) n++;
    }
  }
  return n;
}

/** Where the output's pixels fall in the piece: the sampling grid of one shift. */
class Grid {
  readonly ow: number;
  readonly oh: number;
  readonly offx: number;
  readonly offy: number;
  private readonly cos: number;
  private readonly sin: number;

  constructor(
    readonly piece: Piece,
    readonly base: [number, number],
    angle: number,
    readonly sx: number,
    readonly sy: number,
    readonly S: number,
    readonly ph: number,
  ) {
    const a = (angle * Math.PI) / 180;
    this.cos = Math.cos(a);
    this.sin = Math.sin(a);
    this.ow = base[0] + (sx === 2 ? 1 : 0);
    this.oh = base[1] + (sy === 2 ? 1 : 0);
    this.offx = sx === 1 ? 0.25 : sx === -1 ? -0.25 : 0;
    this.offy = sy === 1 ? 0.25 : sy === -1 ? -0.25 : 0;
  }

  /** The piece coordinates of the output point (u, v). */
  map(u: number, v: number): [number, number] {
    const X = (u + this.offx - this.ow / 2) * this.S;
    const Y = (v + this.offy - this.oh / 2) * this.ph;
    const x = X * this.cos + Y * this.sin;
    const y = -X * this.sin + Y * this.cos;
    return [x / this.S + this.piece.w / 2, y / this.ph + this.piece.h / 2];
  }
}

function sampleNearest(grid: Grid): Piece {
  const { piece, ow, oh } = grid;
  const pix = new Uint8Array(ow * oh);
  for (let y = 0; y < oh; y++) {
    for (let x = 0; x < ow; x++) {
      const [sx, sy] = grid.map(x + 0.5, y + 0.5);
      const i = Math.floor(sx);
      const j = Math.floor(sy);
      pix[y * ow + x] = i >= 0 && j >= 0 && i < piece.w && j < piece.h ? piece.pix[j * piece.w + i]! : CLEAR;
    }
  }
  return { w: ow, h: oh, pix };
}

function sampleBig(grid: Grid, big: Enlargement, px: readonly [number, number], counts: Uint32Array): Piece {
  const { ow, oh } = grid;
  const [pw, ph] = px;
  const pix = new Uint8Array(ow * oh);
  const at = (u: number, v: number) => {
    const [sx, sy] = grid.map(u, v);
    const i = Math.floor(sx * big.kx);
    const j = Math.floor(sy * big.ky);
    return i >= 0 && j >= 0 && i < big.w && j < big.h ? big.pix[j * big.w + i]! : CLEAR;
  };
  const votes = new Uint32Array(256);
  const seen: number[] = [];
  for (let y = 0; y < oh; y++) {
    for (let x = 0; x < ow; x++) {
      if (pw === ph) {
        pix[y * ow + x] = at(x + 0.5, y + 0.5);
        continue;
      }
      seen.length = 0;
      for (let j = 0; j < ph; j++) {
        for (let i = 0; i < pw; i++) {
          const c = at(x + (i + 0.5) / pw, y + (j + 0.5) / ph);
          if (votes[c] === 0) seen.push(c);
          votes[c]!++;
        }
      }
      let best = seen[0]!;
      for (const c of seen) {
        const d = votes[c]! - votes[best]! || (c === CLEAR ? 0 : 1) - (best === CLEAR ? 0 : 1) || counts[best]! - counts[c]! || best - c;
        if (d > 0) best = c;
      }
      pix[y * ow + x] = best;
      for (const c of seen) votes[c] = 0;
    }
  }
  return { w: ow, h: oh, pix };
}

const rankOf = (s: number) => (s === 0 ? 0 : s === 2 ? 2 : 1);

interface Candidate {
  shift: [number, number];
  grid: Grid;
  out: Piece;
  score: number;
}

function mirroredBack(c: Candidate): Uint8Array {
  let p = c.out;
  if (c.shift[0] === -1) p = flipPiece(p, true);
  if (c.shift[1] === -1) p = flipPiece(p, false);
  return p.pix;
}

function bytesBefore(a: Uint8Array, b: Uint8Array): boolean {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return a[i]! < b[i]!;
  return a.length < b.length;
}

/** Turns a piece by an angle in degrees, clockwise as seen on the screen. */
export function rotatePiece(piece: Piece, angle: number, options: RotateOptions): Rotated {
  const [pw, ph] = options.px;
  const method: RotMethod = options.method === "rotsprite" || options.method === "nearest" ? options.method : autoMethod(piece);
  const quarters = angle / 90;
  if (Math.abs(angle - 90 * Math.round(quarters)) < 1e-9 && (pw === ph || Math.round(quarters) % 2 === 0)) {
    const turned = turnPiece(piece, Math.round(quarters));
    return { ...turned, method, shift: [0, 0], cx: turned.w / 2, cy: turned.h / 2 };
  }
  const S = pw * options.aspect;
  const a = (angle * Math.PI) / 180;
  const c = Math.abs(Math.cos(a));
  const s = Math.abs(Math.sin(a));
  const Wd = piece.w * S;
  const Hd = piece.h * ph;
  const base: [number, number] = [
    Math.max(1, Math.ceil((Wd * c + Hd * s) / S - 1e-6)),
    Math.max(1, Math.ceil((Wd * s + Hd * c) / ph - 1e-6)),
  ];
  const grid = (sx: number, sy: number) => new Grid(piece, base, angle, sx, sy, S, ph);
  const done = (g: Grid, out: Piece, shift: [number, number]): Rotated => ({ ...out, method, shift, cx: g.ow / 2 - g.offx, cy: g.oh / 2 - g.offy });
  if (method === "nearest") {
    const g = grid(0, 0);
    return done(g, sampleNearest(g), [0, 0]);
  }

  const big = options.big ?? rotspriteEnlargement(piece, options.px);
  const counts = colorCounts(piece);
  const pieceRegions = regions(piece).count;
  const make = (shift: [number, number]): Candidate => {
    const g = grid(shift[0], shift[1]);
    const out = sampleBig(g, big, options.px, counts);
    return { shift, grid: g, out, score: 4 * Math.abs(regions(out).count - pieceRegions) + blobs(out) + staircases(out) };
  };
  const area = base[0] * S * base[1] * ph;
  let chosen: Candidate;
  if (options.search === "drag") {
    const prev = options.prev ? ([options.prev[0], options.prev[1]] as [number, number]) : null;
    const shifts: [number, number][] = [];
    for (const s of [prev ?? [0, 0], [0, 0], [2, 2], [2, 0]] as [number, number][]) {
      if (!shifts.some((t) => t[0] === s[0] && t[1] === s[1])) shifts.push(s);
    }
    const most = area > WIDE_AREA ? 1 : area > MID_AREA ? 2 : 4;
    const tried = shifts.slice(0, most).map(make);
    // The first is kept unless another is clearly better: by more than 2 once a shift was chosen before.
    let best = tried[0]!;
    for (const t of tried.slice(1)) if (t.score < best.score) best = t;
    chosen = best.score < tried[0]!.score - (prev ? 2 : 0) ? best : tried[0]!;
  } else {
    const first = make([0, 0]);
    chosen = first;
    if (first.score !== 0) {
      const steps = area > WIDE_AREA ? [0, 2] : [0, 1, -1, 2];
      const all: Candidate[] = [first];
      for (const sy of steps) for (const sx of steps) if (sx !== 0 || sy !== 0) all.push(make([sx, sy]));
      const rank = (t: Candidate) => rankOf(t.shift[0]) + rankOf(t.shift[1]);
      for (const t of all) if (t.score < chosen.score || (t.score === chosen.score && rank(t) < rank(chosen))) chosen = t;
      // Shifts a quarter pixel either way that tie: the one whose mirrored-back pixels come first.
      const mirrorOf = (t: Candidate) => t.shift.every((v, k) => v === chosen.shift[k] || (Math.abs(v) === 1 && v === -chosen.shift[k]!));
      let bestBytes = mirroredBack(chosen);
      for (const t of all) {
        if (t === chosen || t.score !== chosen.score || !mirrorOf(t)) continue;
        const bytes = mirroredBack(t);
        if (bytesBefore(bytes, bestBytes)) {
          chosen = t;
          bestBytes = bytes;
        }
      }
    }
  }

  const out = chosen.out;
  const mapping = mappedPositions(chosen.grid);
  const shapes = pieceShapes(piece);
  if (options.thin !== false) thin(out, piece, mapping, shapes);
  if (options.restore !== false) restoreLonePixels(out, piece, mapping, shapes);
  return done(chosen.grid, out, chosen.shift);
}

/** Each output pixel's centre in the piece's own pixel coordinates. */
function mappedPositions(grid: Grid): { mx: Float64Array; my: Float64Array } {
  const n = grid.ow * grid.oh;
  const mx = new Float64Array(n);
  const my = new Float64Array(n);
  for (let y = 0; y < grid.oh; y++) {
    for (let x = 0; x < grid.ow; x++) {
      const [sx, sy] = grid.map(x + 0.5, y + 0.5);
      mx[y * grid.ow + x] = sx;
      my[y * grid.ow + x] = sy;
    }
  }
  return { mx, my };
}

interface PieceShapes {
  codes: Uint8Array;
  /** Staircase, thick-corner, bump or corner pixels: the piece's own drawn corners. */
  art: Uint8Array;
  run: Int32Array;
  shaped: Uint8Array;
}

/** Whether two set bits of a code lie next to each other in the ring of neighbours. */
function adjacentInRing(bits: number): boolean {
  return (bits & ((bits << 1) | (bits >> 7)) & 0xff) !== 0;
}

function pieceShapes(piece: Piece): PieceShapes {
  const { w, h, pix } = piece;
  const codes = new Uint8Array(w * h);
  const art = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      if (pix[i] === CLEAR) continue;
      const k = code(pix, w, h, x, y);
      codes[i] = k;
      if (STAIRCASE.has(k) || THICK_CORNER.has(k) || BUMP.has(k) || CORNER.has(k)) art[i] = 1;
    }
  }
  const { label: run, count } = regions(piece);
  const shaped = new Uint8Array(count);
  for (let i = 0; i < pix.length; i++) {
    const r = run[i]!;
    if (r < 0) continue;
    const k = codes[i]!;
    if (popcount(k) >= 3 || adjacentInRing(k)) shaped[r] = 1;
  }
  return { codes, art, run, shaped };
}

/** The most common colour among the pixel's neighbours that are not its colour; off the piece counts as transparent. */
function replacementOf(pix: Uint8Array, w: number, h: number, x: number, y: number): number {
  const c = pix[y * w + x]!;
  const votes = new Map<number, number>();
  for (const [dx, dy] of DIRS) {
    const nx = x + dx;
    const ny = y + dy;
    const v = nx >= 0 && ny >= 0 && nx < w && ny < h ? pix[ny * w + nx]! : CLEAR;
    if (v !== c) votes.set(v, (votes.get(v) ?? 0) + 1);
  }
  let best = CLEAR;
  let most = 0;
  for (const [v, n] of votes) {
    // Lower colours first, transparent last (it is 255).
    if (n > most || (n === most && v < best)) {
      best = v;
      most = n;
    }
  }
  return best;
}

function thin(out: Piece, piece: Piece, { mx, my }: { mx: Float64Array; my: Float64Array }, shapes: PieceShapes): void {
  const { w, h } = out;
  const pix = out.pix;
  const pieceAt = (i: number, j: number) => (i >= 0 && j >= 0 && i < piece.w && j < piece.h ? piece.pix[j * piece.w + i]! : -1);

  const artNear = (k: number, c: number) => {
    const fx = Math.floor(mx[k]!);
    const fy = Math.floor(my[k]!);
    for (let j = fy - 1; j <= fy + 1; j++) {
      for (let i = fx - 1; i <= fx + 1; i++) {
        if (pieceAt(i, j) !== c || !shapes.art[j * piece.w + i]) continue;
        if (Math.abs(i + 0.5 - mx[k]!) <= 1 && Math.abs(j + 0.5 - my[k]!) <= 1) return true;
      }
    }
    return false;
  };
  const fitOf = (k: number, c: number) => {
    const fx = Math.floor(mx[k]!);
    const fy = Math.floor(my[k]!);
    let own = 9;
    let other = 9;
    for (let j = fy - 1; j <= fy + 1; j++) {
      for (let i = fx - 1; i <= fx + 1; i++) {
        const v = pieceAt(i, j);
        if (v < 0) continue;
        const d = (i + 0.5 - mx[k]!) ** 2 + (j + 0.5 - my[k]!) ** 2;
        if (v === c) own = Math.min(own, d);
        else other = Math.min(other, d);
      }
    }
    return own - other;
  };
  const squaresNear = (x: number, y: number, c: number) => {
    let n = 0;
    for (let sy = y - 2; sy <= y + 1; sy++) {
      for (let sx = x - 2; sx <= x + 1; sx++) {
        if (sx < 0 || sy < 0 || sx + 1 >= w || sy + 1 >= h) continue;
        const o = sy * w + sx;
        if (pix[o] === c && pix[o + 1] === c && pix[o + w] === c && pix[o + w + 1] === c) n++;
      }
    }
    return n;
  };
  const sameNeighbours = (x: number, y: number, c: number) => {
    let n = 0;
    for (const [dx, dy] of DIRS) {
      const nx = x + dx;
      const ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < w && ny < h && pix[ny * w + nx] === c) n++;
    }
    return n;
  };
  /** The candidate's fit, or null when the pixel is no candidate. */
  const candidate = (k: number): number | null => {
    const c = pix[k]!;
    if (c === CLEAR) return null;
    const x = k % w;
    const y = (k - x) / w;
    const bits = code(pix, w, h, x, y);
    const thick = THICK_CORNER.has(bits);
    const corner = CORNER.has(bits);
    if (!thick && !corner && !STAIRCASE.has(bits) && !BUMP.has(bits)) return null;
    if (squaresNear(x, y, c) > (thick ? 1 : 0)) return null;
    if (corner) {
      // The two neighbours of the L: one of them must be a plain line pixel.
      const arms = [0, 2, 4, 6].filter((d) => bits & (1 << d)).map((d) => [x + DIRS[d]![0], y + DIRS[d]![1]] as const);
      if (!arms.some(([ax, ay]) => sameNeighbours(ax, ay, c) === 2)) return null;
    }
    if (artNear(k, c)) return null;
    return fitOf(k, c);
  };
  const isProtected = (k: number) => {
    const c = pix[k]!;
    const i = Math.floor(mx[k]!);
    const j = Math.floor(my[k]!);
    if (pieceAt(i, j) !== c) return false;
    const r = shapes.run[j * piece.w + i]!;
    const x = k % w;
    return r >= 0 && shapes.shaped[r] === 1 && STAIRCASE.has(code(pix, w, h, x, (k - x) / w));
  };

  let active: number[] = Array.from({ length: w * h }, (_, k) => k);
  for (let round = 0; round < THIN_ROUNDS && active.length > 0; round++) {
    const fits = new Map<number, number | null>();
    const fitAt = (k: number) => {
      if (!fits.has(k)) fits.set(k, candidate(k));
      return fits.get(k)!;
    };
    const changes: [number, number][] = [];
    for (const k of active) {
      const fit = fitAt(k);
      if (fit === null) continue;
      const c = pix[k]!;
      const x = k % w;
      const y = (k - x) / w;
      let beaten = false;
      let candidateNeighbour = false;
      for (const [dx, dy] of DIRS) {
        const nx = x + dx;
        const ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const n = ny * w + nx;
        if (pix[n] !== c) continue;
        const other = fitAt(n);
        if (other === null) continue;
        candidateNeighbour = true;
        if (other > fit || (other === fit && n < k)) beaten = true;
      }
      if (beaten || (!candidateNeighbour && isProtected(k))) continue;
      changes.push([k, replacementOf(pix, w, h, x, y)]);
    }
    if (changes.length === 0) break;
    for (const [k, v] of changes) pix[k] = v;
    const next = new Set<number>();
    for (const [k] of changes) {
      const x = k % w;
      const y = (k - x) / w;
      for (let ny = Math.max(0, y - 2); ny <= Math.min(h - 1, y + 2); ny++) {
        for (let nx = Math.max(0, x - 2); nx <= Math.min(w - 1, x + 2); nx++) next.add(ny * w + nx);
      }
    }
    active = [...next].sort((a, b) => a - b);
  }
}

function restoreLonePixels(out: Piece, piece: Piece, { mx, my }: { mx: Float64Array; my: Float64Array }, shapes: PieceShapes): void {
  const { w: pw, h: ph, pix: src } = piece;
  const wanted: { i: number; j: number; c: number; tip: boolean }[] = [];
  for (let j = 0; j < ph; j++) {
    for (let i = 0; i < pw; i++) {
      const k = j * pw + i;
      const c = src[k]!;
      if (c === CLEAR) continue;
      const bits = shapes.codes[k]!;
      if (bits === 0) wanted.push({ i, j, c, tip: false });
      else if ((popcount(bits) === 1 || BUMP.has(bits)) && shapes.shaped[shapes.run[k]!]) wanted.push({ i, j, c, tip: true });
    }
  }
  if (wanted.length === 0) return;
  const { w, h, pix } = out;
  // The output pixels whose centres fall in each piece pixel.
  const buckets = new Map<number, number[]>();
  for (let k = 0; k < w * h; k++) {
    const i = Math.floor(mx[k]!);
    const j = Math.floor(my[k]!);
    if (i < 0 || j < 0 || i >= pw || j >= ph) continue;
    const key = j * pw + i;
    const list = buckets.get(key);
    if (list) list.push(k);
    else buckets.set(key, [k]);
  }
  const around = (i: number, j: number) => {
    const list: number[] = [];
    for (let b = j - 1; b <= j + 1; b++) {
      for (let a = i - 1; a <= i + 1; a++) if (a >= 0 && b >= 0 && a < pw && b < ph) list.push(...(buckets.get(b * pw + a) ?? []));
    }
    return list;
  };
  const runAt = (k: number) => {
    const i = Math.floor(mx[k]!);
    const j = Math.floor(my[k]!);
    return i >= 0 && j >= 0 && i < pw && j < ph ? shapes.run[j * pw + i]! : -1;
  };
  for (const { i, j, c, tip } of wanted) {
    const cx = i + 0.5;
    const cy = j + 0.5;
    const reach = tip ? 0.6 : 1;
    const near = around(i, j);
    const dist = (k: number) => Math.hypot(mx[k]! - cx, my[k]! - cy);
    if (near.some((k) => pix[k] === c && dist(k) <= reach)) continue;
    let best = -1;
    let bestD = Infinity;
    let tie = false;
    for (const k of near) {
      if (pix[k] === c) continue;
      const d = dist(k);
      if (Math.abs(d - bestD) < 1e-9) tie = true;
      else if (d < bestD) {
        best = k;
        bestD = d;
        tie = false;
      }
    }
    if (best < 0 || tie) continue;
    const x = best % w;
    const y = (best - x) / w;
    const own = pix[best]!;
    let same = 0;
    for (const d of [0, 2, 4, 6]) {
      const nx = x + DIRS[d]![0];
      const ny = y + DIRS[d]![1];
      if (nx >= 0 && ny >= 0 && nx < w && ny < h && pix[ny * w + nx] === own) same++;
    }
    if (same < 3) continue;
    if (tip) {
      const run = shapes.run[j * pw + i]!;
      let ok = true;
      for (const [dx, dy] of DIRS) {
        const nx = x + dx;
        const ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const n = ny * w + nx;
        if (pix[n] === c && runAt(n) !== run) ok = false;
      }
      if (!ok) continue;
    }
    pix[best] = c;
  }
}
