// The export dialog's stored choices: the screen PNG's scale and pixel shape, and the assembler.

import { readPrefText, writePrefText } from "../client/prefs";

export const PNG_SCREEN_KEY = "kelvorin.pngScreen";
export const ASM_KEY = "kelvorin.asm";

export type Aspect = "square" | "pal" | "ntsc";
export type Assembler = "kickass" | "acme" | "ca65";

export interface PngScreen {
  scale: number;
  aspect: Aspect;
}

function parse(key: string): unknown {
  try {
    return JSON.parse(readPrefText(key) ?? "null");
  } catch {
    return null;
  }
}

export function readPngScreen(): PngScreen {
  const v = parse(PNG_SCREEN_KEY) as Partial<PngScreen> | null;
  const scale = typeof v?.scale === "number" && Number.isInteger(v.scale) && v.scale >= 1 && v.scale <= 4 ? v.scale : 3;
  const aspect = v?.aspect === "square" || v?.aspect === "pal" || v?.aspect === "ntsc" ? v.aspect : "pal";
  return { scale, aspect };
}

export function writePngScreen(value: PngScreen): void {
  writePrefText(PNG_SCREEN_KEY, JSON.stringify(value));
}

export function readAssembler(): Assembler {
  const v = parse(ASM_KEY);
  return v === "acme" || v === "ca65" ? v : "kickass";
}

export function writeAssembler(value: Assembler): void {
  writePrefText(ASM_KEY, JSON.stringify(value));
}

/** The viewer source is checked with KickAssembler and ACME only: a stored ca65 counts as kickass. */
export function assemblerFor(target: string, stored: Assembler): Assembler {
  return target === "viewer-asm" && stored === "ca65" ? "kickass" : stored;
}

export function removePref(key: string): void {
  try {
    globalThis.localStorage?.removeItem(key);
  } catch {
    // A refused storage keeps the value.
  }
}
