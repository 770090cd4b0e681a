// What every generator is: its record (texts, scale, two parameters, period, whether it shades
// through a ramp) and its `make`, which draws one tile; the context it draws in; and the tile's
// size, the one rule every generator sizes its tile by.

/** One of a generator's two parameters: a number in a range, or a choice among `options`. */
export interface GeneratedParam {
  label: string;
  title: string;
  min: number;
  max: number;
  def: number;
  /** Shown after the value. */
  unit?: " px" | "%" | "×";
  /** Labels of the values 0, 1, 2… for a choice. */
  options?: readonly string[];
}

export interface GeneratedScale {
  min: number;
  max: number;
  def: number;
  /** The default on wide pixels. */
  wide?: number;
  /** The default in ramp mode, in square-pixel units. */
  ramp?: number;
  title: string;
}

/** What a generator is asked to draw: the scale, the two parameters and the seed. */
export interface GeneratedInput {
  s: number;
  a: number;
  b: number;
  seed: number;
}

/**
 * Where a tile is drawn: a pattern pixel's width in pixel heights, the picture in pattern pixels,
 * the cell the tile must repeat on, and the levels (the ramp's length in ramp mode, else 2).
 */
export interface GeneratedContext {
  ax: number;
  pw: number;
  ph: number;
  cell: readonly [number, number] | null;
  n: number;
}

/** One tile, row by row: bits (1 the first colour) or values 0..1. */
export type GeneratedTile =
  | { w: number; h: number; bits: Uint8Array; vals?: undefined }
  | { w: number; h: number; vals: Float64Array; bits?: undefined };

/** A period across and down in pattern pixels; null where it has none that way. */
export type Pitch = readonly [number | null, number | null];

export interface GeneratedPattern {
  id: string;
  name: string;
  title: string;
  scale: GeneratedScale;
  a?: GeneratedParam;
  b?: GeneratedParam;
  /** It can shade through a ramp: it makes values in ramp mode. */
  ramp: boolean;
  pitch?: (s: number, a: number, b: number, ax: number) => Pitch;
  /** The point a pattern made round a point of the picture centres on. */
  focus?: (pw: number, ph: number, a: number, b: number) => readonly [number, number];
  /** How it repeats, as the options say it. */
  tiles: string;
  make: (input: GeneratedInput, ctx: GeneratedContext, ramp: boolean) => GeneratedTile;
}

/** The shared "Line" parameter, with the generator's own default where it has one. */
export function lineParam(def = 1): GeneratedParam {
  return { label: "Line", title: "The lines this many pixels wide", min: 1, max: 4, def, unit: " px" };
}

/** A choice among labels, the values 0, 1, 2…. */
export function choiceParam(label: string, title: string, options: readonly string[], def: number): GeneratedParam {
  return { label, title, min: 0, max: options.length - 1, def, options };
}

/** A distance in pixel heights (Math.hypot is slow in the per-pixel loops). */
export function distance(dx: number, dy: number): number {
  return Math.sqrt(dx * dx + dy * dy);
}

export function mod(v: number, n: number): number {
  return ((v % n) + n) % n;
}

export function gcd(a: number, b: number): number {
  while (b) [a, b] = [b, a % b];
  return a;
}

export function lcm(a: number, b: number): number {
  return (a / gcd(a, b)) * b;
}

/**
 * The tile of a period: each side a common multiple of the period and the tile cell's side; one
 * period for a repeating pattern, as many as cover the picture for one made for the picture.
 */
export function tileSize(pw: number, ph: number, picture: boolean, ctx: GeneratedContext): [number, number] {
  let w = Math.max(1, Math.round(pw));
  let h = Math.max(1, Math.round(ph));
  if (ctx.cell) {
    w = lcm(w, ctx.cell[0]);
    h = lcm(h, ctx.cell[1]);
  }
  if (picture) {
    w *= Math.max(1, Math.ceil(ctx.pw / w));
    h *= Math.max(1, Math.ceil(ctx.ph / h));
  }
  return [w, h];
}

/** A tile of bits or of values, drawn pixel by pixel. */
export function bitsTile(w: number, h: number, at: (x: number, y: number) => boolean | number): GeneratedTile {
  const bits = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) bits[y * w + x] = at(x, y) ? 1 : 0;
  return { w, h, bits };
}

/** A tile of bits drawn cell by cell: `at` gets the cell (m, k) of cw × ch pixels and the pixel's column and row in it. */
export function cellBits(w: number, h: number, cw: number, ch: number, at: (m: number, k: number, column: number, row: number) => boolean): GeneratedTile {
  return bitsTile(w, h, (x, y) => {
    const m = Math.floor(x / cw);
    const k = Math.floor(y / ch);
    return at(m, k, x - m * cw, y - k * ch);
  });
}

export function valsTile(w: number, h: number, at: (x: number, y: number) => number): GeneratedTile {
  const vals = new Float64Array(w * h);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) vals[y * w + x] = at(x, y);
  return { w, h, vals };
}
