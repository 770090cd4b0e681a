// The fill patterns picked up from the picture: tiles made of the selected pixels in pattern
// coordinates, the list of the user's ("My patterns", newest first), the saved two-colour patterns,
// and lining a pattern up with where it was picked up.

import { createStore } from "../../client/store";
import { patternColumn, type PatternGrid } from "../../patterns/pattern_grid";
import { checkedTile, type FillPattern, type PatternTile } from "./fill_style";

export const MY_PATTERNS_KEY = "kelvorin.mypatterns";
export const PATTERNS_KEY = "kelvorin.patterns";
export const MY_PATTERNS_MAX = 48;
export const TILE_MAX = 64;
const NAME_LENGTH = 40;

export interface MyPattern {
  id: string;
  tile: PatternTile;
}

type GridSide = Pick<PatternGrid, "gx" | "tie" | "band" | "wide">;

/** "wide" or "narrow", " tied" on a tied grid, " band {y0}-{y1}" with a band. */
export function gridSignature(grid: Pick<PatternGrid, "wide" | "tie" | "band">): string {
  return `${grid.wide ? "wide" : "narrow"}${grid.tie ? " tied" : ""}${grid.band ? ` band ${grid.band[0]}-${grid.band[1]}` : ""}`;
}

/** The selected pixels: a block placed in the picture, 255 where nothing is taken. */
export interface PickedPixels {
  x: number;
  y: number;
  w: number;
  h: number;
  pix: Uint8Array;
}

export type PickUp = { tile: PatternTile } | { refusal: string };

export const NOTHING_SELECTED = "Nothing is selected.";

/** The picked pixels as a tile in pattern coordinates: the first picture pixel on a position gives its colour. */
export function tileFromPixels(picked: PickedPixels, grid: GridSide): PickUp {
  const at = new Map<string, number>();
  let c0 = Infinity, r0 = Infinity, c1 = -Infinity, r1 = -Infinity;
  let meetsBand = false;
  for (let j = 0; j < picked.h; j++) {
    const y = picked.y + j;
    for (let i = 0; i < picked.w; i++) {
      const v = picked.pix[j * picked.w + i]!;
      if (v === 255) continue;
      const c = patternColumn(grid, picked.x + i, y);
      const key = `${c},${y}`;
      if (at.has(key)) continue;
      at.set(key, v & 15);
      c0 = Math.min(c0, c), c1 = Math.max(c1, c), r0 = Math.min(r0, y), r1 = Math.max(r1, y);
      if (grid.band && y >= grid.band[0] && y < grid.band[1]) meetsBand = true;
    }
  }
  if (at.size === 0) return { refusal: NOTHING_SELECTED };
  const w = c1 - c0 + 1;
  const h = r1 - r0 + 1;
  if (w > TILE_MAX || h > TILE_MAX) {
    return { refusal: `A fill pattern is up to ${TILE_MAX} × ${TILE_MAX} of the format's pixels; the selection is ${w} × ${h}.` };
  }
  let pix = "";
  for (let r = r0; r <= r1; r++) {
    for (let c = c0; c <= c1; c++) {
      const v = at.get(`${c},${r}`);
      pix += v === undefined ? "." : v.toString(16);
    }
  }
  return {
    tile: {
      name: "", w, h, pix, scale: 1, ox: c0, oy: r0, from: [c0, r0], wide: grid.wide, tied: grid.tie || meetsBand, grid: gridSignature(grid),
    },
  };
}

/** Two tiles are equal when their size, pixels and pixel kind are. */
export function sameTile(a: PatternTile, b: PatternTile): boolean {
  return a.w === b.w && a.h === b.h && a.pix === b.pix && a.wide === b.wide && a.tied === b.tied;
}

/** The colour indices the tile paints, in the order they first appear. */
export function tileColors(tile: Pick<PatternTile, "pix">): number[] {
  const out: number[] = [];
  for (const ch of tile.pix) {
    if (ch === ".") continue;
    const v = parseInt(ch, 16);
    if (!out.includes(v)) out.push(v);
  }
  return out;
}

/** "{n} color{s}" of the tile. */
export function colorCount(tile: Pick<PatternTile, "pix">): string {
  const n = tileColors(tile).length;
  return `${n} color${n === 1 ? "" : "s"}`;
}

export interface TwoColors {
  ink: number;
  /** The other colour, or null for a tile of one colour with clear pixels. */
  paper: number | null;
  pattern: FillPattern;
}

/**
 * The two-colour test: exactly two colours and no clear pixel, or one colour and clear pixels. The
 * ink is the primary if present, else the one that isn't the secondary, else the rarer (the first
 * on a tie); the pattern has "#" where the ink is.
 */
export function twoColorTest(tile: PatternTile, primary: number, secondary: number): TwoColors | null {
  if (tile.w <= 0 || tile.h <= 0) return null;
  const colors = tileColors(tile);
  const clear = tile.pix.includes(".");
  if (!(colors.length === 2 && !clear) && !(colors.length === 1 && clear)) return null;
  let ink = colors[0]!;
  if (colors.length === 2) {
    const [a, b] = colors as [number, number];
    const count = (c: number) => [...tile.pix].filter((ch) => ch === c.toString(16)).length;
    if (colors.includes(primary)) ink = primary;
    else if (a === secondary || b === secondary) ink = a === secondary ? b : a;
    else ink = count(b) < count(a) ? b : a;
  }
  const paper = colors.find((c) => c !== ink) ?? null;
  const inkChar = ink.toString(16);
  const rows: string[] = [];
  for (let r = 0; r < tile.h; r++) rows.push([...tile.pix.slice(r * tile.w, (r + 1) * tile.w)].map((ch) => (ch === inkChar ? "#" : ".")).join(""));
  return {
    ink,
    paper,
    pattern: { rows, name: tile.name, scale: tile.scale, ox: tile.ox, oy: tile.oy, from: tile.from, grid: tile.grid, clear, invert: false },
  };
}

interface Repeating {
  scale: number;
  ox: number;
  oy: number;
  from: [number, number] | null;
  grid?: string;
}

function sizeOf(p: Repeating & ({ w: number; h: number } | { rows: string[] })): [number, number] {
  const [w, h] = "rows" in p ? [p.rows[0]?.length ?? 0, p.rows.length] : [p.w, p.h];
  const scale = Math.max(1, Math.floor(p.scale) || 1);
  return [w * scale, h * scale];
}

const mod = (v: number, n: number) => ((v % n) + n) % n;

/** Picked up on a grid with this grid's signature. */
export function pickedHere(p: Repeating, grid: Pick<PatternGrid, "wide" | "tie" | "band">): boolean {
  return p.from !== null && p.grid === gridSignature(grid);
}

/** Picked up here, and its offset is where it was picked up (modulo its size). */
export function isLinedUp(p: Repeating & ({ w: number; h: number } | { rows: string[] }), grid: Pick<PatternGrid, "wide" | "tie" | "band">): boolean {
  if (!pickedHere(p, grid) || !p.from) return false;
  const [w, h] = sizeOf(p);
  return w > 0 && h > 0 && mod(p.ox, w) === mod(p.from[0], w) && mod(p.oy, h) === mod(p.from[1], h);
}

/** Put to use: lined up with where it was picked up when it was picked up here, else from 0, 0. */
export function linedUp<T extends Repeating>(p: T, grid: Pick<PatternGrid, "wide" | "tie" | "band">): T {
  const [ox, oy] = pickedHere(p, grid) && p.from ? p.from : [0, 0];
  return { ...p, ox, oy };
}

/** The typed name as kept: trimmed, at most 40 characters. */
export function patternName(text: string): string {
  return [...text.trim()].slice(0, NAME_LENGTH).join("");
}

/** Stored JSON text as a value; missing or unreadable text is null. */
function parsed(text: string | null): unknown {
  try {
    return text === null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

/** The stored list; entries whose id isn't text or whose tile fails the tile check are dropped. */
export function readMyPatterns(text: string | null): MyPattern[] {
  const stored = parsed(text);
  if (!Array.isArray(stored)) return [];
  const out: MyPattern[] = [];
  for (const entry of stored) {
    if (typeof entry !== "object" || entry === null || typeof (entry as MyPattern).id !== "string") continue;
    const tile = checkedTile((entry as MyPattern).tile);
    if (tile.w > 0) out.push({ id: (entry as MyPattern).id, tile });
  }
  return out.slice(0, MY_PATTERNS_MAX);
}

/** The current time in base 36, "-", five random base-36 characters. */
export function newPatternId(now: number, random: () => number): string {
  let tail = "";
  for (let i = 0; i < 5; i++) tail += Math.floor(random() * 36).toString(36);
  return `${now.toString(36)}-${tail}`;
}

const GIVEN_NAME = /^Pattern \d+$/;

/**
 * The list with the tile added: an equal tile moves to the front with its name (taking the new
 * tile's other fields), else a new "Pattern {n}" goes in front; past 48 the oldest still named
 * "Pattern {n}" goes (the last when the user named every one).
 */
export function addMyPattern(list: readonly MyPattern[], tile: PatternTile, id: string): { list: MyPattern[]; entry: MyPattern } {
  const same = list.find((e) => sameTile(e.tile, tile));
  if (same) {
    const entry = { id: same.id, tile: { ...tile, name: same.tile.name } };
    return { list: [entry, ...list.filter((e) => e !== same)], entry };
  }
  let n = list.length + 1;
  while (list.some((e) => e.tile.name === `Pattern ${n}`)) n++;
  const entry = { id, tile: { ...tile, name: `Pattern ${n}` } };
  const out = [entry, ...list];
  if (out.length > MY_PATTERNS_MAX) {
    let drop = out.length - 1;
    for (let k = out.length - 1; k > 0; k--) {
      if (GIVEN_NAME.test(out[k]!.tile.name)) {
        drop = k;
        break;
      }
    }
    out.splice(drop, 1);
  }
  return { list: out, entry };
}

export interface PatternStorage {
  read(key: string): string | null;
  /** Gives whether the write held. */
  write(key: string, text: string): boolean;
}

/** The saved two-colour patterns: name → rows; missing or unreadable storage reads as none. */
export function readSavedPatterns(text: string | null): Record<string, string[]> {
  const stored = parsed(text);
  const out: Record<string, string[]> = {};
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return out;
  for (const [name, rows] of Object.entries(stored)) {
    if (!Array.isArray(rows) || rows.length === 0 || rows.length > TILE_MAX) continue;
    const w = typeof rows[0] === "string" ? rows[0].length : 0;
    if (w > 0 && w <= TILE_MAX && rows.every((r) => typeof r === "string" && r.length === w && /^[#.]+$/.test(r))) out[name] = rows as string[];
  }
  return out;
}

export type PatternStores = ReturnType<typeof createPatternStores>;

/** Both stores; a write the storage refuses keeps the stores working in memory for the run. */
export function createPatternStores(storage: PatternStorage, ids: () => string = () => newPatternId(Date.now(), Math.random)) {
  const store = createStore({
    mine: readMyPatterns(storage.read(MY_PATTERNS_KEY)),
    saved: readSavedPatterns(storage.read(PATTERNS_KEY)) as Readonly<Record<string, string[]>>,
    refused: false,
  });
  const keepMine = (mine: MyPattern[]) => {
    storage.write(MY_PATTERNS_KEY, JSON.stringify(mine));
    store.set({ mine });
  };
  const keepSaved = (saved: Record<string, string[]>) => {
    const written = storage.write(PATTERNS_KEY, JSON.stringify(saved));
    store.set({ saved, refused: !written });
  };

  return {
    get: store.get,
    subscribe: store.subscribe,
    mine: () => store.get().mine,
    /** Adds a picked-up tile; gives its entry (the name it is kept as). */
    add(tile: PatternTile): MyPattern {
      const { list, entry } = addMyPattern(store.get().mine, tile, ids());
      keepMine(list);
      return entry;
    },
    /** The entry's new name, or null when the typed one is empty (the old name stays). */
    rename(id: string, typed: string): string | null {
      const name = patternName(typed);
      if (!name) return null;
      keepMine(store.get().mine.map((e) => (e.id === id ? { ...e, tile: { ...e.tile, name } } : e)));
      return name;
    },
    forget(id: string): void {
      keepMine(store.get().mine.filter((e) => e.id !== id));
    },
    savePattern(typed: string, rows: readonly string[]): string | null {
      const name = patternName(typed);
      if (!name) return null;
      keepSaved({ ...store.get().saved, [name]: [...rows] });
      return name;
    },
    forgetPattern(name: string): void {
      const rest = { ...store.get().saved };
      delete rest[name];
      keepSaved(rest);
    },
    /** Another window changed the stored lists. */
    reload(): void {
      store.set({ mine: readMyPatterns(storage.read(MY_PATTERNS_KEY)), saved: readSavedPatterns(storage.read(PATTERNS_KEY)) });
    },
  };
}
