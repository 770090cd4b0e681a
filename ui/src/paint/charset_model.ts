// Which characters the picture on the canvas needs, worked out here from its shown pixels without
// asking the engine: the character of every cell, the near-duplicates, what an edit or a merge of
// characters repaints, and the small store of the selected and hovered character.

import { NO_EDIT } from "../engine/document";
import type { Rgb } from "../engine/settings";
import { createStore, type Store } from "../client/store";

export type CharMode = "hires" | "multi" | "ecm";

/** The colours of a character format's cells, from the render's character report. */
export interface CharColorModel {
  mode: CharMode;
  /** The shared registers: the background (hires), %00-%10 (multicolour) or the four backgrounds (ECM). */
  shared: (number | null)[];
  perChar: boolean;
  rgb: Rgb[];
  fallback: number;
}

/** How one cell is stored: its glyph, the colour of its colour code, the background bank of its 0 bits. */
export interface CellCode {
  bytes: number[];
  color: number | null;
  bank: number;
  /** The cell could not show its pixels: this is the nearest it can show. */
  clash: boolean;
}

export type Fixed = "blank" | "full";

export interface CharsetChar {
  key: string;
  bytes: number[];
  /** The cells using it, as indices in row order, ascending. */
  cells: number[];
  fixed: Fixed | null;
  color?: number | null;
  bank?: number;
  /** ECM with colours per character: its colour on each of the four backgrounds. */
  colors?: (number | null)[];
}

export interface CharsetModel {
  cols: number;
  rows: number;
  /** Cell width in pixels: 4 in multicolour, else 8. */
  cw: number;
  chars: CharsetChar[];
  byCell: number[];
  byKey: Map<string, number>;
  model: CharColorModel | null;
  codes: CellCode[] | null;
}

/** The pixels a model is derived from. */
export interface ShownPicture {
  w: number;
  h: number;
  shown: ArrayLike<number>;
}

export const BLANK_KEY = "0".repeat(16);
export const FULL_KEY = "f".repeat(16);
const BLANK: readonly number[] = [0, 0, 0, 0, 0, 0, 0, 0];
const FULL: readonly number[] = [255, 255, 255, 255, 255, 255, 255, 255];

/** A glyph's key: its row bytes from the last row to the first, two lower-case hexadecimal digits each. */
export function glyphKey(bytes: readonly number[]): string {
  let out = "";
  for (let r = 7; r >= 0; r--) out += (bytes[r] ?? 0).toString(16).padStart(2, "0");
  return out;
}

/** The glyph part of a character key (before its ":" colour or "#" place). */
export function glyphOfKey(key: string): string {
  return key.slice(0, 16);
}

/** The colour model of a render's report, when it is a character report; null for the charset logo. */
export function charColorModel(report: unknown, rgb: Rgb[]): CharColorModel | null {
  const r = report as { kind?: unknown; mode?: unknown; shared?: unknown; per_char?: unknown; fallback?: unknown } | null;
  if (!r || typeof r !== "object" || r.kind !== "chars") return null;
  const mode: CharMode = r.mode === "hires" ? "hires" : r.mode === "multi" ? "multi" : "ecm";
  const shared = Array.isArray(r.shared) ? r.shared.map((c) => (typeof c === "number" ? c : null)) : [];
  return { mode, shared, perChar: r.per_char === true, rgb, fallback: typeof r.fallback === "number" ? r.fallback : 1 };
}

const cellWidth = (model: CharColorModel | null): number => (model?.mode === "multi" ? 4 : 8);

function distance2(rgb: Rgb[], a: number, b: number): number {
  const p = rgb[a] ?? [0, 0, 0];
  const q = rgb[b] ?? [0, 0, 0];
  return (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 + (p[2] - q[2]) ** 2;
}

/** The nearest of `choices` (the first on a tie). */
function nearest(rgb: Rgb[], color: number, choices: number[]): number {
  let best = choices[0]!;
  for (const c of choices) if (distance2(rgb, color, c) < distance2(rgb, color, best)) best = c;
  return best;
}

/** The colours of a cell with their counts, most frequent first (the lower colour on a tie). */
function colorCounts(px: number[]): [number, number][] {
  const counts = new Map<number, number>();
  for (const v of px) counts.set(v, (counts.get(v) ?? 0) + 1);
  return [...counts].sort((a, b) => b[1] - a[1] || a[0] - b[0]);
}

/** Packs a cell's per-pixel codes (bits per pixel: 1, or 2 in multicolour) into 8 row bytes. */
function packRows(codes: number[], cw: number): number[] {
  const bits = 8 / cw;
  const out: number[] = [];
  for (let r = 0; r < 8; r++) {
    let byte = 0;
    for (let x = 0; x < cw; x++) byte = (byte << bits) | codes[r * cw + x]!;
    out.push(byte);
  }
  return out;
}

/** A glyph's code at a pixel of the cell (0-3 in multicolour, else 0-1). */
export function codeAt(bytes: readonly number[], cw: number, x: number, y: number): number {
  const byte = bytes[y] ?? 0;
  return cw === 4 ? (byte >> (6 - 2 * x)) & 3 : (byte >> (7 - x)) & 1;
}

/** Encodes a cell's pixels exactly, or null when the cell cannot show them. */
function encodeExact(px: number[], m: CharColorModel): Omit<CellCode, "clash"> | null {
  const cw = cellWidth(m);
  const colors = colorCounts(px);
  if (m.mode === "hires") {
    const others = colors.filter(([c]) => c !== m.shared[0]);
    if (others.length > 1) return null;
    const ink = others[0]?.[0] ?? null;
    return { bytes: packRows(px.map((v) => (v === ink ? 1 : 0)), cw), color: ink, bank: 0 };
  }
  if (m.mode === "multi") {
    const own = colors.map(([c]) => c).filter((c) => !m.shared.slice(0, 3).includes(c));
    if (own.length > 1 || (own.length === 1 && own[0]! > 7)) return null;
    const ink = own[0] ?? null;
    return { bytes: packRows(px.map((v) => (v === ink ? 3 : m.shared.indexOf(v))), cw), color: ink, bank: 0 };
  }
  const bankOf = (c: number) => m.shared.slice(0, 4).indexOf(c);
  if (colors.length === 1) {
    const only = colors[0]![0];
    return bankOf(only) >= 0 ? { bytes: [...BLANK], color: null, bank: bankOf(only) } : { bytes: [...FULL], color: only, bank: 0 };
  }
  if (colors.length !== 2) return null;
  const [[a], [b]] = colors as [[number, number], [number, number]];
  let back: number;
  if (bankOf(a) >= 0 && bankOf(b) >= 0) {
    // The more frequent is the background; on a tie the lower background number.
    back = colors[0]![1] === colors[1]![1] ? (bankOf(a) < bankOf(b) ? a : b) : a;
  } else if (bankOf(a) >= 0) back = a;
  else if (bankOf(b) >= 0) back = b;
  else return null;
  const ink = back === a ? b : a;
  return { bytes: packRows(px.map((v) => (v === back ? 0 : 1)), cw), color: ink, bank: bankOf(back) };
}

/** The nearest content the cell can show. */
function repair(px: number[], m: CharColorModel): number[] {
  const counts = colorCounts(px);
  const present = (c: number | null): c is number => c !== null;
  if (m.mode === "hires") {
    const back = m.shared[0] ?? 0;
    const other = counts.find(([c]) => c !== back)?.[0] ?? back;
    return px.map((v) => nearest(m.rgb, v, [back, other]));
  }
  if (m.mode === "multi") {
    const shared = m.shared.slice(0, 3).filter(present);
    let other = counts.find(([c]) => !shared.includes(c))?.[0];
    if (other !== undefined && other > 7) other = nearest(m.rgb, other, [0, 1, 2, 3, 4, 5, 6, 7]);
    return px.map((v) => nearest(m.rgb, v, other === undefined ? shared : [...shared, other]));
  }
  let best = { cost: Infinity, back: 0, ink: 0 };
  for (let f = 0; f < 4; f++) {
    const back = m.shared[f] ?? null;
    if (!present(back)) continue;
    for (let d = 0; d < 16; d++) {
      let cost = 0;
      for (const [c, n] of counts) cost += n * Math.min(distance2(m.rgb, c, back), distance2(m.rgb, c, d));
      if (cost < best.cost) best = { cost, back, ink: d };
    }
  }
  return px.map((v) => (distance2(m.rgb, v, best.back) <= distance2(m.rgb, v, best.ink) ? best.back : best.ink));
}

/** A cell's encoding, repaired to the nearest it can show when its pixels can't be encoded. */
export function encodeCell(px: number[], m: CharColorModel): CellCode {
  const exact = encodeExact(px, m);
  if (exact) return { ...exact, clash: false };
  const fixed = encodeExact(repair(px, m), m);
  return fixed ? { ...fixed, clash: true } : { bytes: [...BLANK], color: null, bank: 0, clash: true };
}

/** Whether a glyph shows its colour code (multicolour: a %11 pixel; else a set bit). */
function showsColor(bytes: readonly number[], cw: number): boolean {
  if (cw === 8) return bytes.some((b) => b !== 0);
  return bytes.some((b) => [6, 4, 2, 0].some((s) => ((b >> s) & 3) === 3));
}

/** The ECM cell stored inverted, when it can be. */
function inverted(code: CellCode, m: CharColorModel): CellCode | null {
  if (code.color === null) return null;
  const inkBank = m.shared.slice(0, 4).indexOf(code.color);
  const key = glyphKey(code.bytes);
  if (inkBank < 0 || code.color === m.shared[code.bank] || key === BLANK_KEY || key === FULL_KEY) return null;
  return { bytes: code.bytes.map((b) => ~b & 255), color: m.shared[code.bank] ?? null, bank: inkBank, clash: code.clash };
}

/** Joins ECM cells that differ only by inversion: a cell takes the form that more of the other cells have. */
function joinInversions(codes: CellCode[], m: CharColorModel): CellCode[] {
  const flips = codes.map((c) => inverted(c, m));
  const fixedUses = new Map<string, number>();
  const allUses = new Map<string, number>();
  codes.forEach((c, i) => {
    const key = glyphKey(c.bytes);
    allUses.set(key, (allUses.get(key) ?? 0) + 1);
    if (!flips[i]) fixedUses.set(key, (fixedUses.get(key) ?? 0) + 1);
  });
  return codes.map((c, i) => {
    const flip = flips[i];
    if (!flip) return c;
    const own = glyphKey(c.bytes);
    const other = glyphKey(flip.bytes);
    const a = fixedUses.get(other) ?? 0;
    const b = fixedUses.get(own) ?? 0;
    const better = a > b || (a === b && (allUses.get(other) ?? 0) > (allUses.get(own) ?? 0));
    return better ? flip : c;
  });
}

function cellPixels(pic: ShownPicture, overrides: ReadonlyMap<number, number> | undefined, cx: number, cy: number, cw: number): number[] {
  const px: number[] = [];
  for (let y = 0; y < 8; y++) {
    for (let x = 0; x < cw; x++) {
      const i = (cy * 8 + y) * pic.w + cx * cw + x;
      px.push(overrides?.get(i) ?? pic.shown[i] ?? 0);
    }
  }
  return px;
}

/** Derives the model from a picture's shown pixels, with `overrides` (pixel index → value) laid over them. */
export function deriveCharset(pic: ShownPicture, model: CharColorModel | null, overrides?: ReadonlyMap<number, number>): CharsetModel {
  const cw = cellWidth(model);
  const cols = Math.floor(pic.w / cw);
  const rows = Math.floor(pic.h / 8);
  const out: CharsetModel = { cols, rows, cw, chars: [], byCell: [], byKey: new Map(), model, codes: null };
  const add = (c: CharsetChar): number => {
    out.byKey.set(c.key, out.chars.length);
    out.chars.push(c);
    return out.chars.length - 1;
  };
  if (!model) {
    const keys: string[] = [];
    const bytesOf = new Map<string, number[]>();
    for (let cy = 0; cy < rows; cy++) {
      for (let cx = 0; cx < cols; cx++) {
        const bytes = packRows(cellPixels(pic, overrides, cx, cy, 8).map((v) => (v === 0 ? 1 : 0)), 8);
        const key = glyphKey(bytes);
        keys.push(key);
        bytesOf.set(key, bytes);
      }
    }
    add({ key: BLANK_KEY, bytes: [...BLANK], cells: [], fixed: "blank" });
    add({ key: FULL_KEY, bytes: [...FULL], cells: [], fixed: "full" });
    const others = [...new Set(keys)].filter((k) => k !== BLANK_KEY && k !== FULL_KEY).sort();
    for (const k of others) add({ key: k, bytes: bytesOf.get(k)!, cells: [], fixed: null });
    keys.forEach((k, i) => {
      const index = out.byKey.get(k)!;
      out.byCell.push(index);
      out.chars[index]!.cells.push(i);
    });
    return out;
  }
  let codes: CellCode[] = [];
  for (let cy = 0; cy < rows; cy++)
    for (let cx = 0; cx < cols; cx++) codes.push(encodeCell(cellPixels(pic, overrides, cx, cy, cw), model));
  if (model.mode === "ecm") codes = joinInversions(codes, model);
  out.codes = codes;
  const ecmPerChar = model.perChar && model.mode === "ecm";
  // ECM with colours per character: one colour list per glyph and bank, a character one place in them.
  const places = new Map<string, (number | null)[][]>();
  const keyOf = (c: CellCode): string => {
    const glyph = glyphKey(c.bytes);
    if (!model.perChar || c.color === null || !showsColor(c.bytes, cw)) return glyph;
    if (!ecmPerChar) return `${glyph}:${c.color}`;
    const lists = places.get(glyph) ?? [[], [], [], []];
    places.set(glyph, lists);
    const list = lists[c.bank]!;
    if (!list.includes(c.color)) list.push(c.color);
    return `${glyph}#${list.indexOf(c.color)}`;
  };
  const keys = codes.map(keyOf);
  const blankCell = keys.indexOf(BLANK_KEY);
  add({ key: BLANK_KEY, bytes: [...BLANK], cells: [], fixed: "blank", color: null, bank: blankCell >= 0 ? codes[blankCell]!.bank : 0 });
  keys.forEach((key, i) => {
    let index = out.byKey.get(key);
    if (index === undefined) {
      const c = codes[i]!;
      const char: CharsetChar = { key, bytes: c.bytes, cells: [], fixed: null, color: c.color, bank: c.bank };
      if (ecmPerChar && key.includes("#")) {
        const place = Number(key.slice(17));
        char.colors = places.get(glyphOfKey(key))!.map((list) => list[place] ?? null);
      }
      index = add(char);
    }
    out.byCell.push(index);
    out.chars[index]!.cells.push(i);
  });
  return out;
}

/** Whether a character's pixel shows the colour code. */
function showsCodeAt(m: CharsetModel, bytes: readonly number[], x: number, y: number): boolean {
  const code = codeAt(bytes, m.cw, x, y);
  return m.cw === 4 ? code === 3 : code === 1;
}

/** Whether two characters' own colours disagree (only with colours per character). */
function colorsDiffer(a: CharsetChar, b: CharsetChar): boolean {
  if (a.colors && b.colors) return a.colors.some((c, k) => c !== null && b.colors![k] !== null && c !== b.colors![k]);
  return a.color != null && b.color != null && a.color !== b.color;
}

/** The pixels by which two characters differ; with colours per character a colour conflict counts. */
export function charDistance(m: CharsetModel, a: CharsetChar, b: CharsetChar): number {
  if (!m.model) {
    let d = 0;
    for (let r = 0; r < 8; r++) {
      let x = (a.bytes[r]! ^ b.bytes[r]!) & 255;
      for (; x; x &= x - 1) d++;
    }
    return d;
  }
  const conflict = m.model.perChar && colorsDiffer(a, b);
  let d = 0;
  for (let y = 0; y < 8; y++) {
    for (let x = 0; x < m.cw; x++) {
      if (codeAt(a.bytes, m.cw, x, y) !== codeAt(b.bytes, m.cw, x, y)) d++;
      else if (conflict && showsCodeAt(m, a.bytes, x, y) && showsCodeAt(m, b.bytes, x, y)) d++;
    }
  }
  return d;
}

export interface Near {
  index: number;
  d: number;
}

const NEAR = 2;

/** For each character, the others at most 2 pixels from it: by distance, then fewer cells, then index. */
export function nearDuplicates(m: CharsetModel): Near[][] {
  const out: Near[][] = m.chars.map(() => []);
  for (let a = 0; a < m.chars.length; a++) {
    for (let b = a + 1; b < m.chars.length; b++) {
      const d = charDistance(m, m.chars[a]!, m.chars[b]!);
      if (d > NEAR) continue;
      out[a]!.push({ index: b, d });
      out[b]!.push({ index: a, d });
    }
  }
  for (const list of out)
    list.sort((p, q) => p.d - q.d || m.chars[p.index]!.cells.length - m.chars[q.index]!.cells.length || p.index - q.index);
  return out;
}

/** The connected sets of near-duplicates, each in index order; the largest first, then by first index. */
export function nearGroups(near: Near[][]): number[][] {
  const seen = new Set<number>();
  const groups: number[][] = [];
  near.forEach((list, start) => {
    if (list.length === 0 || seen.has(start)) return;
    const group: number[] = [];
    const todo = [start];
    seen.add(start);
    while (todo.length) {
      const k = todo.pop()!;
      group.push(k);
      for (const { index } of near[k]!) {
        if (!seen.has(index)) {
          seen.add(index);
          todo.push(index);
        }
      }
    }
    groups.push(group.sort((a, b) => a - b));
  });
  return groups.sort((a, b) => b.length - a.length || a[0]! - b[0]!);
}

/** The characters merging every group would save: a group keeps one, or each of its fixed ones. */
export function mergeSaving(m: CharsetModel, groups: number[][]): number {
  return groups.reduce((sum, g) => sum + g.length - Math.max(1, g.filter((k) => m.chars[k]!.fixed).length), 0);
}

const NEAR_CELLS = 96;

/** The cells of a character's non-fixed near-duplicates, for the canvas outline: at most 96. */
export function nearCells(m: CharsetModel, near: Near[][], index: number): number[] {
  const out: number[] = [];
  for (const { index: k } of near[index] ?? []) {
    const c = m.chars[k]!;
    if (c.fixed) continue;
    if (out.length === 0 && c.cells.length > NEAR_CELLS) return c.cells.slice(0, NEAR_CELLS);
    if (out.length + c.cells.length > NEAR_CELLS) break;
    out.push(...c.cells);
  }
  return out;
}

/** The selected character: a key and one cell that uses it. */
export interface CharSel {
  key: string;
  cell: number;
}

/** The character a selection stands for, or null. */
export function resolveSelection(m: CharsetModel, sel: CharSel | null): number | null {
  if (!sel) return null;
  const valid = Number.isInteger(sel.cell) && sel.cell >= 0 && sel.cell < m.byCell.length;
  const ofCell = valid ? m.byCell[sel.cell]! : null;
  const hash = sel.key.indexOf("#");
  if (ofCell !== null && (hash < 0 || m.chars[ofCell]!.key.startsWith(sel.key.slice(0, hash + 1)))) return ofCell;
  return m.byKey.get(sel.key) ?? ofCell;
}

/** A new glyph for a character; `colors` (by bank; one entry without ECM) with colours per character. */
export interface Replacement {
  index: number;
  bytes: number[];
  colors?: (number | null)[];
}

/** The pixel values of a cell drawn from a glyph with its bank and colour. */
function drawCell(m: CharsetModel, bytes: readonly number[], bank: number, color: number | null): number[] {
  const cm = m.model!;
  const out: number[] = [];
  for (let y = 0; y < 8; y++) {
    for (let x = 0; x < m.cw; x++) {
      const code = codeAt(bytes, m.cw, x, y);
      const ink = color ?? cm.fallback;
      if (m.cw === 4) out.push(code === 3 ? ink & 7 : cm.shared[code] ?? 0);
      else out.push(code === 1 ? ink : cm.shared[bank] ?? 0);
    }
  }
  return out;
}

const pixelOf = (m: CharsetModel, w: number, cell: number, j: number): number =>
  (Math.floor(cell / m.cols) * 8 + Math.floor(j / m.cw)) * w + (cell % m.cols) * m.cw + (j % m.cw);

/** The picture pixels of cells (given in row order), cell by cell, row by row. */
export function cellsPixels(m: CharsetModel, w: number, cells: readonly number[]): number[] {
  return cells.flatMap((cell) => Array.from({ length: 8 * m.cw }, (_, j) => pixelOf(m, w, cell, j)));
}

/** The shown values a set of replacements gives: pixel index → new value, only where it changes. */
export function replacementPixels(m: CharsetModel, pic: ShownPicture, replacements: Replacement[]): Map<number, number> {
  const out = new Map<number, number>();
  for (const { index, bytes, colors } of replacements) {
    const char = m.chars[index];
    if (!char) continue;
    for (const cell of char.cells) {
      if (!m.model) {
        for (let j = 0; j < 64; j++) {
          const was = codeAt(char.bytes, 8, j % 8, j >> 3);
          const now = codeAt(bytes, 8, j % 8, j >> 3);
          if (was !== now) out.set(pixelOf(m, pic.w, cell, j), now ? 0 : 1);
        }
        continue;
      }
      const code = m.codes![cell]!;
      const given = colors?.[m.model.perChar && m.model.mode === "ecm" ? code.bank : 0] ?? null;
      const color = (m.model.perChar ? given : null) ?? code.color;
      drawCell(m, bytes, code.bank, color).forEach((v, j) => {
        const i = pixelOf(m, pic.w, cell, j);
        if (v !== pic.shown[i]) out.set(i, v);
      });
    }
  }
  return out;
}

/** Shown values as edit-layer values against the conversion: a pixel back to the conversion's loses its edit. */
export function asEdits(m: CharsetModel, base: ArrayLike<number>, pixels: ReadonlyMap<number, number>): Map<number, number> {
  const out = new Map<number, number>();
  for (const [i, v] of pixels) {
    const b = base[i] ?? 0;
    const same = m.model ? (b & 15) === v : (b === 0) === (v === 0);
    out.set(i, same ? NO_EDIT : v);
  }
  return out;
}

/** The other character an edited glyph now equals, or null. */
export function sameAs(m: CharsetModel, index: number, bytes: readonly number[]): number | null {
  const edited = m.chars[index];
  if (!edited) return null;
  const key = glyphKey(bytes);
  const colorMatters = !!m.model?.perChar && showsColor(bytes, m.cw);
  const banks = new Set(edited.cells.map((c) => m.codes?.[c]?.bank ?? 0));
  for (let k = 0; k < m.chars.length; k++) {
    const c = m.chars[k]!;
    if (k === index || glyphOfKey(c.key) !== key) continue;
    if (!colorMatters) return k;
    if (edited.colors && c.colors) {
      if ([...banks].every((b) => edited.colors![b] == null || c.colors![b] == null || edited.colors![b] === c.colors![b])) return k;
    } else if (c.color === edited.color) return k;
  }
  return null;
}

/** The character nearest a lone cell's own (ties: the one more cells use), or null when the cell isn't lone. */
export function nearestChar(m: CharsetModel, cell: number, established = false): number | null {
  const own = m.byCell[cell];
  if (own === undefined) return null;
  const char = m.chars[own]!;
  if (char.fixed === "blank" || char.cells.length !== 1) return null;
  let best: { index: number; d: number; uses: number } | null = null;
  m.chars.forEach((c, k) => {
    if (k === own) return;
    if (c.fixed !== "blank" && c.cells.length < (established ? 2 : 1)) return;
    const d = charDistance(m, char, c);
    if (!best || d < best.d || (d === best.d && c.cells.length > best.uses)) best = { index: k, d, uses: c.cells.length };
  });
  return (best as { index: number } | null)?.index ?? null;
}

/** A character's name by its place in the charset. */
export function glyphLabel(index: number, reserved: number, size: number): string {
  const n = reserved + index;
  return n < size ? `Glyph ${n}` : "Over the charset";
}

export interface CharSelectionState {
  sel: CharSel | null;
  hover: string | null;
  /** Raised to ask the panel to scroll its editor into view. */
  reveal: number;
}

export type CharSelectionStore = Store<CharSelectionState>;

export function createCharSelection(): CharSelectionStore {
  return createStore<CharSelectionState>({ sel: null, hover: null, reveal: 0 });
}
