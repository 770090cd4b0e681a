// VICE palette files (".vpl"): a line "RR GG BB" in hexadecimal for each of the 16 colours, with
// comments after "#". The page reads them itself, and remembers each loaded palette's file name.

import type { Rgb } from "../engine/settings";
import { readPrefText, writePrefText } from "../client/prefs";

export type VicePaletteResult = { ok: true; colors: Rgb[] } | { ok: false; error: string };

const TEXT_LOOK = 512;
const QUOTED = 30;

function looksBinary(text: string): boolean {
  if (text.startsWith("\uFFFDPNG")) return true;
  const head = text.slice(0, TEXT_LOOK);
  for (let i = 0; i < head.length; i++) {
    const code = head.charCodeAt(i);
    if (code <= 8 || (code >= 14 && code <= 31)) return true;
  }
  return false;
}

/** A field's leading hex digits as a number, or null when it starts with none. */
function hexField(field: string): number | null {
  const digits = /^[0-9a-fA-F]+/.exec(field);
  return digits ? parseInt(digits[0], 16) : null;
}

/** Reads a palette file's text; `file` is its name, for the messages. */
export function readVicePalette(file: string, text: string): VicePaletteResult {
  if (looksBinary(text)) {
    return {
      ok: false,
      error: `${file} isn't a VICE palette file (it isn't text: a .vpl has a line "RR GG BB" for each of the 16 colors).`,
    };
  }
  const colors: Rgb[] = [];
  for (const raw of text.split("\n")) {
    const hash = raw.indexOf("#");
    const line = (hash >= 0 ? raw.slice(0, hash) : raw).trim();
    if (line === "") continue;
    const fields = line.split(/\s+/).slice(0, 3).map(hexField);
    if (fields.length < 3 || fields.some((v) => v === null || v > 255)) {
      return { ok: false, error: `${file} isn't a VICE palette file (a line reads "${line.slice(0, QUOTED)}").` };
    }
    colors.push(fields as Rgb);
  }
  if (colors.length !== 16) return { ok: false, error: `${file} has ${colors.length} colors; a C64 palette has 16.` };
  return { ok: true, colors };
}

export const PALETTE_NAMES_KEY = "kelvorin.paletteNames";
const NAMES_KEPT = 30;

function readNames(): Record<string, string> {
  try {
    const value: unknown = JSON.parse(readPrefText(PALETTE_NAMES_KEY) ?? "{}");
    if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
    return Object.fromEntries(Object.entries(value).filter((e): e is [string, string] => typeof e[1] === "string"));
  } catch {
    return {};
  }
}

/** The file name a palette of these colours was loaded from, if it is remembered. */
export function paletteName(colors: readonly Rgb[]): string | null {
  return readNames()[JSON.stringify(colors)] ?? null;
}

/** Remembers the file name of these colours, keeping the newest 30 names. */
export function rememberPaletteName(colors: readonly Rgb[], name: string): void {
  const names = readNames();
  const key = JSON.stringify(colors);
  delete names[key];
  names[key] = name;
  const kept = Object.entries(names).slice(-NAMES_KEPT);
  writePrefText(PALETTE_NAMES_KEY, JSON.stringify(Object.fromEntries(kept)));
}
