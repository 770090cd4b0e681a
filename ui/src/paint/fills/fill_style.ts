// The fill style each painting tool keeps: what it paints (a colour, a pattern, a tile, a dither
// mix, a generated texture, a shade or one of five gradients) and the options of each kind, with
// the checks a stored style passes when it is loaded.

import type { TwoColorPattern } from "../../patterns/two_color_patterns";

export type GradientKind = "linear" | "radial" | "diamond" | "conical" | "edge";
export type FillKind = "solid" | "pattern" | "tile" | "dither" | "generated" | "shade" | GradientKind;
export type FillOwner = "fill" | "gradient" | "shapes" | "text" | "image" | "pencil";
export const FILL_OWNERS: readonly FillOwner[] = ["fill", "gradient", "shapes", "text", "image", "pencil"];

export interface FillPattern extends TwoColorPattern {
  /** Where it was picked up, in pattern coordinates, or null. */
  from: [number, number] | null;
  /** The grid signature of a pattern made from a selection. */
  grid?: string;
}

/** A pattern in its own colours. */
export interface PatternTile {
  name: string;
  /** 1..64; 0 for none. */
  w: number;
  h: number;
  /** w × h characters row by row: "0".."9", "a".."f" a colour index, "." clear. */
  pix: string;
  scale: number;
  /** Where its top left corner lands, in pattern columns and rows. */
  ox: number;
  oy: number;
  from: [number, number] | null;
  /** Picked up in wide, or in Hires 240-mapped, pixels. */
  wide: boolean;
  tied: boolean;
  grid: string;
}

export interface EdgeOptions {
  side: "inside" | "outside";
  from: "all" | "one";
  rings: "round" | "square" | "diamond";
  reach: "width" | "whole";
  width: number;
  dx: number;
  dy: number;
  fade: boolean;
}

export interface GeneratedSettings {
  id: string;
  seed: number;
  align: boolean;
  ramp: boolean;
  keep: boolean;
  clear: boolean;
  invert: boolean;
  sets: Record<string, unknown>;
}

export interface FillStyle {
  kind: FillKind;
  /** Gradient colours, 1..32 indices. */
  ramp: number[];
  /** The ramp is made from the paint colours and follows them. */
  rampColors?: boolean;
  dither: string;
  /** Whole degrees 0..359: 0 points right, 90 down. */
  angle: number;
  repeat: "clamp" | "repeat" | "mirror";
  cycles: number;
  bias: number;
  offset: number;
  pattern: FillPattern;
  /** The dither mix's share of the paint colour. */
  level: number;
  mixClear: boolean;
  gen: GeneratedSettings;
  tile: PatternTile;
  edge: EdgeOptions;
}

export const EMPTY_TILE: PatternTile = {
  name: "", w: 0, h: 0, pix: "", scale: 1, ox: 0, oy: 0, from: null, wide: false, tied: false, grid: "",
};

export const DEFAULT_EDGE: EdgeOptions = {
  side: "inside", from: "all", rings: "round", reach: "width", width: 6, dx: 0, dy: 0, fade: false,
};

const OWNER_KIND: Readonly<Record<FillOwner, FillKind>> = {
  fill: "solid", gradient: "linear", shapes: "solid", text: "solid", image: "solid", pencil: "pattern",
};

export function defaultFillStyle(owner: FillOwner | string = "fill"): FillStyle {
  return {
    kind: OWNER_KIND[owner as FillOwner] ?? "solid",
    ramp: [0, 6, 14, 3, 1],
    ...(owner === "gradient" ? { rampColors: true } : {}),
    dither: "bayer4",
    angle: 90,
    repeat: "clamp",
    cycles: 1,
    bias: 0,
    offset: 0,
    pattern: { rows: ["#.", ".#"], name: "Checkerboard", scale: 1, clear: false, invert: false, ox: 0, oy: 0, from: null },
    level: 0.5,
    mixClear: false,
    gen: { id: "maze", seed: 1982, align: true, ramp: false, keep: true, clear: false, invert: false, sets: {} },
    tile: { ...EMPTY_TILE },
    edge: { ...DEFAULT_EDGE },
  };
}

const GRADIENTS: ReadonlySet<string> = new Set(["linear", "radial", "diamond", "conical", "edge"]);
const NOT_GRADIENTS: ReadonlySet<string> = new Set(["solid", "pattern", "tile", "dither", "generated", "shade"]);

/** The gradient test: the five gradients and any kind outside the six others. */
export function isGradient(kind: string): boolean {
  return GRADIENTS.has(kind) || !NOT_GRADIENTS.has(kind);
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const whole = (v: unknown, lo: number, hi: number) => Number.isInteger(v) && (v as number) >= lo && (v as number) <= hi;
const point = (v: unknown) => v === null || (Array.isArray(v) && v.length === 2 && v.every(finite));

/** The tile check: a stored tile that fails it is the empty tile. */
export function checkedTile(value: unknown): PatternTile {
  if (!isRecord(value)) return { ...EMPTY_TILE };
  const t = { ...EMPTY_TILE, ...value } as Record<string, unknown>;
  const ok =
    typeof t.name === "string" &&
    whole(t.w, 1, 64) &&
    whole(t.h, 1, 64) &&
    typeof t.pix === "string" &&
    t.pix.length === (t.w as number) * (t.h as number) &&
    /^[0-9a-f.]*$/.test(t.pix) &&
    whole(t.scale, 1, 8) &&
    finite(t.ox) &&
    finite(t.oy) &&
    point(t.from) &&
    typeof t.wide === "boolean" &&
    typeof t.tied === "boolean" &&
    typeof t.grid === "string";
  return ok ? (t as unknown as PatternTile) : { ...EMPTY_TILE };
}

/** Keys of `over` whose type matches the default's (arrays and null told apart); the rest the default's. */
function sameTyped<T extends object>(defaults: T, over: Record<string, unknown>): T {
  const out = { ...defaults } as Record<string, unknown>;
  for (const [key, value] of Object.entries(over)) {
    const d = (defaults as unknown as Record<string, unknown>)[key];
    if (d === undefined) out[key] = value;
    else if (typeof d === typeof value && Array.isArray(d) === Array.isArray(value) && (d === null) === (value === null)) out[key] = value;
  }
  return out as T;
}

/**
 * A stored fill style laid over the owner's default: its pattern, generated settings and edge
 * merged one level deeper (the generated fill's `sets` taken from the stored style alone), its
 * tile only when it passes the tile check.
 */
export function readFillStyle(owner: string, stored: unknown): FillStyle {
  const d = defaultFillStyle(owner);
  if (!isRecord(stored)) return d;
  const style = sameTyped(d, stored);
  style.pattern = isRecord(stored.pattern) ? sameTyped(d.pattern, stored.pattern) : d.pattern;
  if (isRecord(stored.pattern) && point(stored.pattern.from)) style.pattern.from = stored.pattern.from as [number, number] | null;
  style.gen = isRecord(stored.gen) ? { ...sameTyped(d.gen, stored.gen), sets: isRecord(stored.gen.sets) ? stored.gen.sets : {} } : d.gen;
  style.edge = isRecord(stored.edge) ? sameTyped(d.edge, stored.edge) : d.edge;
  style.tile = checkedTile(stored.tile);
  const ramp = style.ramp.filter((c) => whole(c, 0, 15)).slice(0, 32);
  style.ramp = ramp.length > 0 ? ramp : d.ramp;
  if (owner === "gradient" && stored.rampColors === undefined) style.rampColors = true;
  return style;
}

export const NO_TILE_YET =
  "No pattern of its own colors yet: select some pixels, then Edit ▸ Brush ▸ Use selection as fill pattern (Ctrl+Shift+B).";

/** Why the style can't paint here, or null. */
export function fillRefusal(style: FillStyle): string | null {
  if (style.kind === "tile" && (style.tile.w === 0 || style.tile.h === 0)) return NO_TILE_YET;
  return null;
}
