// The status bar's facts about the picture, and which of them give way on a narrow bar.

import { familyOf } from "../engine/format_family";
import type { FormatFamily, FormatInfo, InitReply, StateReply, Usage } from "../engine/shell";
import type { Pic } from "./picture";
import { counted, thousands } from "./words";

export type StatusKey = "ms" | "bg" | "colors" | "frame" | "sprites" | "packed" | "edits" | "format" | "clash";

/** The order in which the items give way, lowest first. */
export const STATUS_RANKS: Readonly<Record<StatusKey, number>> = {
  ms: 1, bg: 2, colors: 3, frame: 4, sprites: 5, packed: 6, edits: 7, format: 8, clash: 9,
};

/** The order in which the items stand in the bar, left to right. */
const BAR_ORDER: readonly StatusKey[] = ["format", "colors", "bg", "sprites", "frame", "packed", "edits", "clash", "ms"];

export interface StatusItem {
  key: StatusKey;
  text: string;
  title?: string;
  warn?: boolean;
  /** Text before the swatch. */
  lead?: string;
  /** A colour index shown as a swatch before the text. */
  swatch?: number;
}

/** The families whose clashes are cells that can't show as painted. */
const SHOWN_AS_PAINTED: ReadonlySet<FormatFamily> = new Set(["bitmap_sprites", "fli_sprites", "scpu"]);

function plural(n: number): string {
  return n === 1 ? "" : "s";
}

export function clashText(format: FormatInfo | undefined, n: number): string {
  const count = thousands(n);
  const s = plural(n);
  const family = familyOf(format);
  if (family === "charset_logo") return `${count} cell${s} don't fit the charset`;
  if (family === "chars") return `${count} cell${s} can't show as painted or don't fit the charset`;
  if (family === "sprite_sheet") return `${count} sprite${s} with colors their roles can't show`;
  if (family && SHOWN_AS_PAINTED.has(family)) return `${count} cell${s} can't show as painted`;
  return `${count} color clash${n === 1 ? "" : "es"}`;
}

export const CLASH_TITLE =
  "Cells with more colors than the format allows, outlined red on the picture: exports recolor them to colors the cell can have. Click to show the cell grid too (View ▸ Format guides) and to recolor them now (Edit ▸ Clashes ▸ Recolor clashing cells).";

function percent(part: number, whole: number): string {
  return `${whole > 0 ? ((100 * part) / whole).toFixed(1) : "0.0"}%`;
}

const BANDS_SHOWN = 12;

type SpriteUsage = NonNullable<Usage["sprites"]>;

function spritesItem(sprites: SpriteUsage, fliBands: boolean): StatusItem {
  const { hardware: h, placed: p, most } = sprites;
  const multiplexed = p > h;
  const text = `${counted(h, "sprite", "sprites")}${multiplexed ? (fliBands ? ` in ${thousands(p)} bands` : ` · ${thousands(p)} placed`) : ""}`;
  const roles = Array.isArray(sprites.roles) ? sprites.roles.filter((r): r is string => typeof r === "string") : [];
  const lines = [
    `${h} of the 8 hardware sprites${multiplexed ? `, placed ${thousands(p)} times: multiplexed (used again down the screen)` : ""}`,
    ...roles.map((role) => `· ${role}`),
    `Most on one line: ${most}`,
  ];
  if (multiplexed) {
    lines.push("Sprites on each line (the picture’s lines):");
    for (const [first, last, count] of sprites.bands.slice(0, BANDS_SHOWN)) {
      lines.push(`  ${first === last ? first : `${first}–${last}`}: ${count}`);
    }
    if (sprites.bands.length > BANDS_SHOWN) lines.push(`  … ${sprites.bands.length - BANDS_SHOWN} more bands`);
  }
  return { key: "sprites", text, title: lines.join("\n") };
}

type FrameUsage = NonNullable<Usage["frame"]>;
type Standard = "PAL" | "NTSC";

/** Which standards the raster time is shown for, and why. */
function rasterStandards(
  info: FormatInfo | undefined,
  aspect: string,
  viceNtsc: boolean,
): { shown: Standard[]; reason: string } {
  if (info?.video) {
    const std: Standard = info.video === "ntsc" ? "NTSC" : "PAL";
    return { shown: [std], reason: `the format runs on ${std === "NTSC" ? "an NTSC" : "a PAL"} C64 only` };
  }
  if (aspect === "pal" || aspect === "ntsc") {
    const std: Standard = aspect === "ntsc" ? "NTSC" : "PAL";
    return { shown: [std], reason: `the picture’s ${std} pixel shape` };
  }
  if (info?.raced) return { shown: ["PAL", "NTSC"], reason: "the Ultimate runs either" };
  const std: Standard = viceNtsc ? "NTSC" : "PAL";
  return { shown: [std], reason: `VICE runs ${std} (Preferences)` };
}

/** The viewer's raster time, for the standards in question. */
export function rasterItem(usage: FrameUsage, info: FormatInfo | undefined, aspect: string, viceNtsc: boolean): StatusItem {
  const { shown, reason } = rasterStandards(info, aspect, viceNtsc);
  const measure = (std: Standard) => (std === "PAL" ? usage.pal : usage.ntsc);
  const share = (std: Standard) => (usage.whole ? "100%" : percent(measure(std).kernel, measure(std).frame));
  const text = `Raster ${shown.map((std) => `${share(std)} ${std}`).join(" · ")}`;
  const unit = usage.per_phi2 === 1 ? "cycles" : usage.per_phi2 === 20 ? "SuperCPU cycles" : "turbo cycles";
  const several = usage.per_phi2 > 1 && usage.per_phi2 !== 20;
  const lines = [`The viewer’s raster time (its display code, the kernel) at ${usage.clock}${several ? `, ${usage.per_phi2} ${unit} a phi2 cycle:` : ":"}`];
  for (const std of shown) {
    const m = measure(std);
    lines.push(
      `${std}: ${thousands(m.kernel)} of ${thousands(m.frame)} ${unit} a frame (${percent(m.kernel, m.frame)}); ${thousands(m.left)} left for other code (${percent(m.left, m.frame)})`,
    );
  }
  if (info?.video) {
    const vic = measure(shown[0]!).vic;
    if (vic > 0) lines.push(`The VIC takes ${thousands(vic)} cycles a frame (badlines, sprite fetches).`);
  } else if (usage.pal.vic > 0 || usage.ntsc.vic > 0) {
    lines.push(`The VIC takes ${thousands(usage.pal.vic)} cycles a frame on PAL, ${thousands(usage.ntsc.vic)} on NTSC (badlines, sprite fetches).`);
  }
  if (usage.whole) lines.push("The kernel holds the whole frame by construction.");
  if (usage.how) lines.push(usage.how);
  lines.push(`Shown for ${shown.length > 1 ? `PAL and NTSC: ${reason}` : reason}.`);
  return { key: "frame", text, title: lines.join("\n") };
}

export function statusItems(pic: Pic | null, doc: StateReply | null, init: InitReply | null, viceNtsc = false): StatusItem[] {
  if (!pic || !doc) return [];
  const format = doc.settings.format;
  const info = init?.formats.find((f) => f.id === format);
  const items: Partial<Record<StatusKey, StatusItem>> = {};
  const name = info?.name;
  if (name) items.format = { key: "format", text: name };
  // `used` holds a pixel count for every colour: the colours shown are those counted at all.
  items.colors = { key: "colors", text: counted(pic.used.filter((n) => n > 0).length, "color", "colors") };
  if (pic.bg !== null) {
    const colorName = init?.color_names[pic.bg] ?? "";
    items.bg = { key: "bg", lead: "BG ", swatch: pic.bg, text: `${colorName} (${pic.bg})` };
  }
  const sprites = pic.usage?.sprites;
  if (sprites && sprites.placed > 0) {
    const fliBands = pic.report !== null && "bands" in pic.report && "owns" in pic.report;
    items.sprites = spritesItem(sprites, fliBands);
  }
  const frameUse = pic.usage?.frame;
  if (frameUse) {
    items.frame = rasterItem(frameUse, info, doc.settings.frame.aspect, viceNtsc);
  }
  if (pic.packed) {
    const { fits, bytes, room } = pic.packed;
    const note = pic.note ? `\n${pic.note}` : "";
    items.packed = fits
      ? {
          key: "packed",
          text: `Packed ${percent(bytes, room)}`,
          title: `The picture packed: ${thousands(bytes)} bytes of the ${thousands(room)} its C64 program has room for (${percent(bytes, room)}). The program unpacks it at 64 MHz before showing it.${note}`,
        }
      : {
          key: "packed",
          text: "Too busy to pack",
          warn: true,
          title:
            `Too busy for its C64 program: ${pic.packed.why || `the picture packs to ${thousands(bytes)} bytes`}.\n` +
            "The C64 program and Run on the Ultimate can’t be made until it fits. The converter keeps its own pictures small enough; hand edits made this one too busy. Undo some, or paint flatter areas." +
            note,
        };
  }
  if (doc.edits > 0) items.edits = { key: "edits", text: `${counted(doc.edits, "pixel", "pixels")} edited` };
  if (pic.clash.length > 0) items.clash = { key: "clash", text: `⚠ ${clashText(info, pic.clash.length)}`, title: CLASH_TITLE, warn: true };
  items.ms = { key: "ms", text: `${pic.ms < 1 ? "<1" : Math.round(pic.ms)} ms` };
  return BAR_ORDER.flatMap((key) => (items[key] ? [items[key]] : []));
}

/**
 * The items to hide so that the rest fit the room: the lowest ranks first. The room is the bar's
 * inner width less its fixed items and a margin of 120 pixels.
 */
export function itemsToHide(room: number, widths: readonly { key: StatusKey; width: number }[], gap: number): Set<StatusKey> {
  const hidden = new Set<StatusKey>();
  const need = (list: typeof widths) => list.reduce((sum, item, i) => sum + item.width + (i > 0 ? gap : 0), 0);
  let shown = [...widths];
  const byRank = [...widths].sort((a, b) => STATUS_RANKS[a.key] - STATUS_RANKS[b.key]);
  for (const item of byRank) {
    if (need(shown) <= room) break;
    hidden.add(item.key);
    shown = shown.filter((s) => s.key !== item.key);
  }
  return hidden;
}

export const STATUS_MARGIN = 120;
