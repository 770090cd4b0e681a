// The Characters panel's counts, texts and editor strokes, apart from its view.

import { counted } from "../client/words";
import { codeAt, glyphLabel, type CharsetChar, type CharsetModel, type Fixed } from "../paint/charset_model";

export type CountState = "error" | "warn" | null;

/** The report's charset budget the panel counts against. */
export interface Budget {
  reserved: number;
  limit: number;
  max: number;
  /** The charset is an ECM one. */
  ecm: boolean;
  /** The charset logo (format ecm), not a character format. */
  logo: boolean;
}

export function budgetOf(report: { reserved: number; limit: number; max: number; mode: string }, logo: boolean): Budget {
  return { reserved: report.reserved, limit: report.limit, max: report.max, ecm: report.mode === "ecm", logo };
}

export function countState(b: Budget, total: number): CountState {
  return total > b.max ? "error" : total > b.limit ? "warn" : null;
}

/** Whether taking n characters away brings a total over the limit within it. */
export function fits(b: Budget, total: number, n: number): boolean {
  return total > b.limit && total - n <= b.limit;
}

const holder = (b: Budget): string => (b.ecm ? "an ECM charset" : "a charset");

export function headerText(b: Budget, total: number): string {
  return `${total} / ${b.limit < b.max ? b.limit : b.max}`;
}

export function headerTitle(b: Budget): string {
  return b.limit < b.max ? `Characters / your limit (${holder(b)} holds ${b.max})` : "Characters / what the charset holds";
}

export function countLine(b: Budget, total: number): string {
  const overs: string[] = [];
  if (b.limit < b.max && total > b.limit) overs.push(`${total - b.limit} over your limit of ${b.limit}`);
  if (total > b.max) overs.push(`${total - b.max} over the ${b.max} ${holder(b)} holds`);
  if (overs.length) return `${total} characters: ${overs.join("; ")}`;
  return b.limit < b.max ? `${total} of your limit of ${b.limit} characters (${holder(b)} holds ${b.max})` : `${total} of ${b.max} characters`;
}

export function countTitle(b: Budget): string {
  const reserved = b.reserved > 0 ? `${b.reserved} reserved for the program, ` : "";
  const fixed = b.logo ? "the blank and full ones" : "the blank one";
  return `The characters the ${b.logo ? "logo" : "picture"} needs (${reserved}${fixed} included) and what ${holder(b)} holds`;
}

const chars = (n: number) => counted(n, "character", "characters");
const cells = (n: number) => counted(n, "cell", "cells");
const pixels = (n: number) => counted(n, "pixel", "pixels");

export function misfitText(n: number): string {
  return `${chars(n)} don't fit the charset (red here, their cells outlined red on the picture). Merge near-duplicates, or edit them to match others.`;
}

export function clashText(n: number): string {
  return `${cells(n)} can't show as painted (outlined red on the picture): Edit ▸ Clashes ▸ Recolor clashing cells gives each the nearest it can show.`;
}

export function nearHint(b: Budget, total: number, withNear: number, saving: number): string {
  if (withNear === 0) return "No two characters are within 2 pixels of each other.";
  return `${chars(withNear)} have near-duplicates (1–2 pixels apart, marked ≈): merging them could save up to ${saving}${fits(b, total, saving) ? ", enough to fit" : ""}.`;
}

export function orderTitle(logo: boolean): string {
  return `In charset order: ${logo ? "blank and full" : "blank"} first, then the glyphs as the .bin has them`;
}

/** A character's name: its glyph number, or "Over the charset". */
export function charLabel(b: Budget, index: number): string {
  return glyphLabel(index, b.reserved, b.max);
}

export function charTooltip(b: Budget, c: CharsetChar, index: number, nears: number, misfit: boolean): string {
  let out = charLabel(b, index);
  if (c.fixed) out += ` (${c.fixed}: always in the charset)`;
  out += ` · ${cells(c.cells.length)}`;
  if (nears) out += ` · ${counted(nears, "near-duplicate", "near-duplicates")} (≈)`;
  if (misfit) out += " · doesn't fit";
  return out;
}

export function editorHint(m: CharsetModel, c: CharsetChar, logo: boolean): string {
  if (c.fixed) return `${logo ? "Blank and full are always in the charset" : "The blank character is always in the charset"}: it isn't edited here.`;
  const n = c.cells.length;
  let out = `A stroke here changes ${n === 1 ? "the 1 cell that uses" : `all ${n} cells that use`} it`;
  if (m.model && !m.model.perChar && n > 1) out += ", each in its own colors";
  out += " (one undo step).";
  if (m.cw === 4) out += " Starting on a pixel already the chosen code paints %00.";
  return out;
}

export function fixedRefusal(fixed: Fixed, logo: boolean): string {
  return `The ${fixed} character is always in the charset${logo ? " and fills most of a logo" : ""}: paint a cell with the Pencil to make a new character.`;
}

/** The notice after an edit that made the character equal another (`other`), or null. */
export function sameNotice(b: Budget, m: CharsetModel, edited: number, other: number | null): string | null {
  if (other === null) return null;
  const c = m.chars[other]!;
  let x: string;
  if (c.fixed) x = `the ${c.fixed} character`;
  else {
    const n = b.reserved + other - (edited < other ? 1 : 0);
    x = n < b.max ? `glyph ${n}` : "another character";
  }
  return `It is now the same as ${x}: one character fewer.`;
}

export function mergeLabel(n: number): string {
  return n === 1 ? "Merge characters" : `Merge ${n} characters`;
}

export function mergeNotice(b: Budget, m: CharsetModel, target: number, sources: number[], cellCount: number, pixelCount: number, total: number): string {
  const t = m.chars[target]!;
  let y: string;
  if (t.fixed) y = `the ${t.fixed} character`;
  else {
    const g = b.reserved + target - sources.filter((s) => s < target).length;
    y = g < b.max ? `glyph ${g}` : "its near-duplicate";
  }
  const after = total - sources.length;
  const fitsNow = total > b.limit && after <= b.limit ? ": it fits now" : "";
  return `${chars(sources.length)} merged into ${y}: ${cells(cellCount)} repainted (${pixels(pixelCount)}). ${after} / ${b.limit} characters${fitsNow}.`;
}

/** The code a stroke in the editor paints, chosen where it starts. */
export function strokeCode(m: CharsetModel, bytes: readonly number[], x: number, y: number, paintCode: number): number {
  const at = codeAt(bytes, m.cw, x, y);
  if (m.cw === 4) return at === paintCode ? 0 : paintCode;
  return at ? 0 : 1;
}

/** A glyph with one pixel set to a code. */
export function withCode(bytes: readonly number[], cw: number, x: number, y: number, code: number): number[] {
  const out = [...bytes];
  if (x < 0 || y < 0 || x >= cw || y >= 8) return out;
  if (cw === 4) {
    const shift = 6 - 2 * x;
    out[y] = (out[y]! & ~(3 << shift)) | (code << shift);
  } else {
    const bit = 1 << (7 - x);
    out[y] = code ? out[y]! | bit : out[y]! & ~bit;
  }
  return out;
}

/** The glyph with every pixel on the straight line from one pixel to another set to a code. */
export function strokeLine(bytes: readonly number[], cw: number, from: [number, number], to: [number, number], code: number): number[] {
  const steps = Math.max(Math.abs(to[0] - from[0]), Math.abs(to[1] - from[1]));
  let out = [...bytes];
  for (let s = 0; s <= steps; s++) {
    const t = steps === 0 ? 0 : s / steps;
    out = withCode(out, cw, Math.round(from[0] + (to[0] - from[0]) * t), Math.round(from[1] + (to[1] - from[1]) * t), code);
  }
  return out;
}

/** The colour each code of a character shows, for its thumbnail and the editor. */
export function codeColors(m: CharsetModel, c: CharsetChar): number[] {
  const cm = m.model;
  if (!cm) return [1, 0];
  const own = c.color ?? (c.colors?.[c.bank ?? 0] ?? null) ?? cm.fallback;
  if (m.cw === 4) return [cm.shared[0] ?? 0, cm.shared[1] ?? 0, cm.shared[2] ?? 0, own & 7];
  return [cm.shared[c.bank ?? 0] ?? 0, own];
}
