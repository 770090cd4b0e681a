// The command layer's records as the interface receives them: the start-up catalogue, the document
// state after every change, the rendered picture, and the replies of the document and file commands.

import type { ColorIndex, FormatId, OptionalColor, Rgb, Settings } from "./settings";
import type { Guide, PresetGroup } from "./document";

export type FormatGroup = "standard" | "enhanced" | "borders" | "elements" | "ultimate" | "supercpu";
export type CellKind = "none" | "free" | "background" | "special";

/**
 * The family a format belongs to, which decides its cell rule, its options and its tools: plain
 * bitmap, bitmap with sprites, FLI with sprites, FLI, characters, charset logo, sprite sheet,
 * 16 colours per pixel, mixed, Hires 240 and SuperCPU.
 */
export type FormatFamily =
  | "bitmap"
  | "bitmap_sprites"
  | "fli_sprites"
  | "fli"
  | "chars"
  | "charset_logo"
  | "sprite_sheet"
  | "color16"
  | "mixed"
  | "hires240"
  | "scpu";

/** A free size carries its steps and limits; a fixed one only its kind. */
export type FormatSize =
  | { kind: "fixed" }
  | { kind: "free"; step_w: number; max_w: number; step_h: number; max_h: number };

/** Cells with a colour limit carry their size and how many colours one may hold. */
export type FormatCells =
  | { kind: "none" | "special" }
  | { kind: "free" | "background"; cw: number; ch: number; colors: number };

/** One format of the catalogue, which is not in the formats' own order: look it up by `id`. */
export interface FormatInfo {
  id: FormatId;
  name: string;
  group: FormatGroup;
  summary: string;
  video: "pal" | "ntsc" | null;
  twin: FormatId | null;
  /** The default canvas size in picture pixels. */
  w: number;
  h: number;
  size: FormatSize;
  /** The shape of one picture pixel in hires pixels, [width, height]. */
  px: [number, number];
  raced: boolean;
  /** Turbo clocks of the viewer; empty for the C64's own. */
  clocks: number[];
  border: boolean;
  line_bg: boolean;
  line_border: boolean;
  /** The FLI band's width in pixels, 0 when none. */
  band: number;
  cells: FormatCells;
  family: FormatFamily;
  /** The bitmap a bitmap format (plain or with sprites) draws on; "none" for the other families. */
  bitmap: "none" | "hires" | "multicolor";
  /** A fast conversion that an automatic refine to Best improves. */
  refinable: boolean;
}

export interface PaletteInfo {
  id: string;
  name: string;
  rgb: Rgb[];
}

export interface InitReply {
  formats: FormatInfo[];
  palettes: PaletteInfo[];
  color_names: string[];
  dithers: string[];
  /** The default settings (without `clock_choice`). */
  defaults: Settings;
  version: string;
}

export interface SourceInfo {
  name: string;
  path: string | null;
  w: number;
  h: number;
  alpha: boolean;
}

export interface ImportedInfo {
  name: string;
  path: string | null;
  read_as: string;
}

export interface LostSource {
  name: string;
  path: string | null;
  why: string;
}

export interface HistoryEntry {
  label: string;
  done: boolean;
}

export interface SelectionInfo {
  name: string;
  /** The size of its mask. */
  w: number;
  h: number;
  /** The pixel shape of the format it was drawn on, [x, y]. */
  px: [number, number];
}

export interface PresetInfo {
  name: string;
  groups: PresetGroup[];
  /** The groups this document can take: without a source only "colors" and "format". */
  usable: PresetGroup[];
  /** Applying it would change nothing now. */
  in_use: boolean;
}

export interface PresetsState {
  list: PresetInfo[];
  for_new: string | null;
  /**
   * Present only when the presets file can't be read (then `list` is empty and `for_new` null);
   * the interface offers `presets_set_aside`, after which the reply has no `error` and no presets.
   */
  error?: string;
}

/** The document after every change; the interface installs it whole. */
export interface StateReply {
  settings: Settings;
  source: SourceInfo | null;
  /** null without a source. */
  see_through: boolean | null;
  imported: ImportedInfo | null;
  source_lost: LostSource | null;
  missing_source?: string | null;
  to_frame?: boolean;
  note?: string | null;
  history_note?: string | null;
  history: HistoryEntry[];
  can_undo: boolean;
  can_redo: boolean;
  made: number;
  path: string | null;
  dirty: boolean;
  edits: number;
  sketch: number;
  selections: SelectionInfo[];
  guides: Guide[];
  presets: PresetsState;
  refine_held: boolean;
}

/** Fractions of the screen, [x0, y0, x1, y1]. */
export type ScreenRect = [number, number, number, number];

export interface FrameLayout {
  screen: [number, number];
  band: number;
  place: ScreenRect | null;
  fill: ScreenRect;
  fit: ScreenRect;
}

export interface ScreenInfo {
  video: string;
  top: number;
  left: number;
  top_pal: number;
  frame_lines?: number;
}

export interface ClashCell {
  cx: number;
  cy: number;
}

export interface ClockMeasure {
  kernel: number;
  frame: number;
  left: number;
  vic: number;
}

export interface Usage {
  sprites?: {
    hardware: number;
    placed: number;
    roles: unknown;
    bands: [number, number, number][];
    most: number;
  };
  frame?: {
    /** The viewer's clock as text: "1 MHz", "20 MHz (SuperCPU)", "64 MHz". */
    clock: string;
    per_phi2: number;
    pal: ClockMeasure;
    ntsc: ClockMeasure;
    whole: boolean;
    how: string;
  };
}

export interface Packed {
  fits: boolean;
  bytes: number;
  room: number;
  why?: string | null;
}

export interface ReportSprite {
  x: number;
  y: number;
  kind: "hires" | "mc";
  own: ColorIndex;
  pin: number | null;
  pin_id?: number | null;
  slot: number | null;
}

/** Report of the bitmap-with-sprites formats. */
export interface SpriteBitmapReport {
  sprites: ReportSprite[];
  dropped: unknown[][];
  shared: [OptionalColor, OptionalColor];
  raster_pct: number;
  most: number;
  timed: boolean;
  why?: string;
  video: string;
  window: [number, number];
  columns: [number, number];
  /** w × h hexadecimal digits: the bitmap without its sprites. */
  bitmap?: string;
}

/** Report of the FLI-with-sprites formats. */
export interface FliSpriteReport {
  kind: string;
  bands: [number, number][];
  owns: OptionalColor[];
  shared: [OptionalColor, OptionalColor];
  bg: OptionalColor;
  bgs: OptionalColor[];
  ownsPainted: unknown;
  bitmap: unknown;
}

/** The budget of a charset: what the picture needs, the user's limit and what the charset holds. */
interface CharsetBudget {
  mode: string;
  reserved: number;
  limit: number;
  max: number;
  glyphs: number;
  over: number;
  /** [across, down]. */
  cells: [number, number];
  /** Cells [cx, cy] whose character no other cell has. */
  lone: [number, number][];
  /** Cells [cx, cy] the conversion changed to fit. */
  changed: [number, number][];
  warnings: string[];
}

/** Report of the character formats. */
export interface CharsReport extends CharsetBudget {
  kind: "chars";
  shared: OptionalColor[];
  per_char: boolean;
  /** The colour a cell without one of its own shows. */
  fallback: ColorIndex;
  /** Cells that can't show as painted. */
  clashes: number;
  overflow: number;
}

/** Report of the charset logo (format ecm): its mode is "ecm" when the charset is an ECM one. */
export interface EcmLogoReport extends CharsetBudget {
  patterns: number;
  letter_cells: number;
  shape: string;
}

/** Either charset report: it has a number `glyphs` and a list `lone`. */
export type CharsetReport = CharsReport | EcmLogoReport;

export function isCharsetReport(report: unknown): report is CharsetReport {
  const r = report as { glyphs?: unknown; lone?: unknown } | null;
  return typeof r === "object" && r !== null && typeof r.glyphs === "number" && Array.isArray(r.lone);
}

export interface SheetReport {
  colors: [ColorIndex, ColorIndex, ColorIndex, ColorIndex];
  owns: ColorIndex[];
  matches: (string | null)[];
}

export interface ScpuReport {
  badlines: OptionalColor[];
}

export type FormatReport = SpriteBitmapReport | FliSpriteReport | CharsReport | EcmLogoReport | SheetReport | ScpuReport;

/** The JSON of a render; the planes travel as its bytes (see `decodeRender`). */
export interface RenderReply {
  w: number;
  h: number;
  /** [width, height] of a pixel in screen pixels. */
  px: [number, number];
  palette: Rgb[];
  bg: OptionalColor;
  /** null when the format has no border of its own. */
  border: ColorIndex | null;
  lines: { border: OptionalColor[] | null; strip: number[] | null };
  frame: FrameLayout;
  screen: ScreenInfo;
  /** In source pixels; a value that is not finite is null. */
  crop: [number | null, number | null, number | null, number | null];
  /** Pixels the conversion's edge mask marks as hard edges, or null. */
  edges: number | null;
  src_size: [number, number];
  clash: ClashCell[];
  used: number[];
  /** Null while the engine has no viewer program to measure for the format. */
  usage: Usage | null;
  packed: Packed | null;
  report: FormatReport | null;
  note?: string | null;
  refined: boolean;
  has_sketch: boolean;
  ms: number;
}

export interface RenderArgs {
  /** false leaves the sketch plane out. */
  sketch?: boolean;
}

export interface RefineReply {
  refined: boolean;
  held: boolean;
}

/**
 * `unrefine` tells whether the picture it leaves is still a refined one (a refined result held
 * under hand edits stays), not the empty object the interface might expect.
 */
export interface UnrefineReply {
  refined: boolean;
}

export interface SetSettingsArgs {
  settings: Settings;
  label?: string;
  merge?: boolean;
  settle?: boolean;
}

export interface NewArgs {
  format?: FormatId;
}

export interface OpenFileArgs {
  path: string;
  keep?: boolean;
  auto_tone?: boolean;
}

export interface OpenFileBytesArgs {
  name: string;
  keep?: boolean;
  unsaved?: boolean;
  auto_tone?: boolean;
}

export interface PathArgs {
  path: string;
}

/** Replies that carry a note about what opening did beside the state. */
export type OpenedReply = StateReply;

export interface SourcePreviewArgs {
  max?: number;
}

/** Beside it: w × h RGBA bytes of the framed source. */
export interface SourcePreviewReply {
  w: number;
  h: number;
  full: [number, number];
}

/** Either a copied file's path, or a picture's bytes beside the reply. */
export interface ClipboardReply {
  path?: string;
  /** With the picture's bytes: its name, or null for a bitmap (sent as PNG). */
  name?: string | null;
}

export interface RecoveryNote {
  edits: number;
  imported: string | null;
  path: string | null;
  source: string | null;
}

export interface RecoveryCopy {
  id: string;
  minutes_ago: number | null;
  /** null when the copy's note can't be read. */
  meta: RecoveryNote | null;
}

export interface RecoveryReply {
  copies?: RecoveryCopy[];
}

export interface IdArgs {
  id: string;
}

export interface DiscardRecoveryArgs {
  id?: string;
}

export interface AutosaveReply {
  saved: boolean;
}

/** "newer" carries the manifest's facts, "latest" the version, "failed" why and whether the site answered. */
export type UpdateReply =
  | { status: "newer"; current: string; version: string; date: string | null; download: string | null; whats_new: string | null }
  | { status: "latest"; current: string; version: string }
  | { status: "failed"; current: string; reached: boolean; why: string };
