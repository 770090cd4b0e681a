// The conversion settings as the engine sends them in every state reply and takes them back in
// `set_settings`: always the whole record, which the engine fits to its format itself.

/** A C64 colour index, 0-15. */
export type ColorIndex = number;
/** A colour the converter chooses when null. */
export type OptionalColor = ColorIndex | null;

export const FORMAT_IDS = [
  "hires", "koala", "hiresspr", "koalaspr", "hiresbdr", "koalabdr", "hiresfull", "koalafull",
  "hiresbdr-ntsc", "koalabdr-ntsc", "hiresfull-ntsc", "koalafull-ntsc", "hiresfli", "koalafli", "afli", "fli",
  "ecm", "hireschars", "mcchars", "ecmchars", "sprites", "hires16", "hires16full", "hires16pal", "mixed",
  "chunky160", "chunky80", "hires240", "koalascpu",
] as const;
/**
 * A format's id. The list above only names the ids: a format's facts come from the catalogue of
 * `init`, looked up by id, never by position.
 */
export type FormatId = (typeof FORMAT_IDS)[number];

export const DITHER_METHODS = [
  "none", "bayer2", "bayer4", "bayer8", "blue", "pair2", "pair4", "floyd", "atkinson", "sierra", "jjn",
  "stucki", "burkes", "sierra3", "sierra2", "hand2", "hand4",
] as const;
export type DitherMethod = (typeof DITHER_METHODS)[number];

export type Aspect = "square" | "pal" | "ntsc";
/** The width of a pixel for each aspect, its height being 1. */
export const PIXEL_SHAPES: Readonly<Record<Aspect, number>> = { square: 1, pal: 0.9365, ntsc: 0.75 };

export type FrameFilter = "lanczos" | "lanczosclean" | "bilinear" | "box" | "nearest" | "majority";

export interface FrameSettings {
  mode: "fill" | "fit";
  zoom: number;
  /** Centre of the picture over the source, 0..1 each; 0.5, 0.5 centres it. */
  pan: [number, number];
  /** Free placement as fractions of the screen rectangle, [x0, y0, x1, y1]; the engine leaves the key out when there is none. */
  place?: [number, number, number, number] | null;
  /** Degrees, clockwise on the screen. */
  rotate: number;
  flip_h: boolean;
  flip_v: boolean;
  aspect: Aspect;
  filter: FrameFilter;
  /** "#rrggbb". */
  matte: string;
}

export type CurvePoint = [number, number];

export interface Tone {
  brightness: number;
  contrast: number;
  gamma: number;
  saturation: number;
  hue: number;
  black: number;
  sharpen: number;
  /** Points in 0..1 sorted by x; empty means no curve. */
  curve: CurvePoint[];
}

export interface Dither {
  method: DitherMethod;
  pattern: "off" | "bayer2" | "bayer4" | "bayer8" | "blue";
  wide: "diagonal" | "classic" | "rows";
  strength: number;
  simplify: number;
  spread: number;
  serpentine: boolean;
}

export interface Edges {
  protect: number;
  grow: number;
}

export interface Cells {
  /** The picture's background. */
  bg: OptionalColor;
  /** A colour shared by every cell. */
  reserve: OptionalColor;
}

export interface Scpu {
  vic: "c64" | "c64c";
}

export interface Mixed {
  /** First line of the hires band, a multiple of 8. */
  y0: number;
  /** The line after the hires band, a multiple of 8, above y0. */
  y1: number;
  chunky: "2x1" | "2x2" | "4x4";
}

export interface Chars {
  /** The shared registers $D021-$D024. */
  colors: [OptionalColor, OptionalColor, OptionalColor, OptionalColor];
  per_char: boolean;
  reduce: boolean;
  limit: number;
  reserved: number;
}

export interface Ecm {
  mode: "ecm" | "charset";
  shape: "auto" | "alpha" | "dark" | "light";
  cut: number;
  clean: boolean;
  reduce: boolean;
  limit: number;
  reserved: number;
}

export type SpriteKind = "auto" | "hires" | "mc";

/** A sprite pinned by the user, in hires columns (even) and lines. */
export interface Pin {
  x: number;
  y: number;
  kind: SpriteKind;
  own: OptionalColor;
  /** Positive and unique among the pins. */
  id: number;
}

/** A sprite-free zone in hires pixels and lines; a missing size is a sprite's box. */
export interface Zone {
  x: number;
  y: number;
  w?: number;
  h?: number;
}

export const SPRITE_W = 24;
export const SPRITE_H = 21;

export interface KoalaSprites {
  auto: number;
  kinds: "both" | "hires" | "mc";
  blend: number;
  d025: OptionalColor;
  d026: OptionalColor;
  pins: Pin[];
  zones?: Zone[];
  /** The older name of `zones`, read only when `zones` is absent; every zone edit deletes it. */
  avoid?: Zone[];
  /** Absent means true: a zone also keeps out a sprite starting on the line below it. */
  zone_dma?: boolean;
}

/** A zone with its size filled in. */
export type SizedZone = Required<Zone>;

/** The sprite-free zones the engine reads: `zones`, else the older `avoid`, each with its size. */
export function spriteZones(ks: KoalaSprites): SizedZone[] {
  const zones = ks.zones ?? ks.avoid ?? [];
  return zones.map((z) => ({ x: z.x, y: z.y, w: z.w ?? SPRITE_W, h: z.h ?? SPRITE_H }));
}

export interface Fli {
  /** One own colour per band; null lets the converter choose. */
  owns: OptionalColor[];
  d025: OptionalColor;
  d026: OptionalColor;
  bg: OptionalColor;
  /** Per index 0-35 the bands, 36 = $D025, 37 = $D026: the colour picked by Fit or painting. */
  picked: OptionalColor[];
}

export interface SpriteSheet {
  auto: boolean;
  /** The four role colours: transparent, $D025, own, $D026. */
  colors: [ColorIndex, ColorIndex, ColorIndex, ColorIndex];
  owns: ColorIndex[];
  /** The source colour ("#rrggbb") of each role. */
  matches: (string | null)[];
  /** The role that the source's transparent parts become, 0-3. */
  clear: number;
}

export interface LineColors {
  /** One optional colour per picture line; [] when none is set. */
  bg: OptionalColor[];
  border: OptionalColor[];
}

export type Rgb = [number, number, number];

export interface CustomPalette {
  rgb: Rgb[];
}

export type Quality = "fast" | "best";
export type Clock = "64" | "48";

export interface Settings {
  format: FormatId;
  /** In the format's own pixels; 0 takes the format's default size. */
  w: number;
  h: number;
  frame: FrameSettings;
  tone: Tone;
  /** A palette id of the catalogue, or "custom". */
  palette: string;
  custom_palette: CustomPalette | null;
  /** 16 flags; none set allows every colour. */
  allowed: boolean[];
  dither: Dither;
  edges: Edges;
  cells: Cells;
  mixed: Mixed;
  ecm: Ecm;
  chars: Chars;
  sprites: SpriteSheet;
  ks: KoalaSprites;
  fli: Fli;
  scpu: Scpu;
  lines: LineColors;
  /** null keeps the format's own border. */
  border: OptionalColor;
  quality: Quality;
  clock: Clock;
  /** Removed by the interface when the user picks a clock. */
  clock_choice?: Clock | null;
}
