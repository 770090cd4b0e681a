// The Text tool's drawings: what it asks the engine to draw (the size sent, the request key), the
// debounced requests with their counter so a late reply of an older request is dropped, the font
// list, and the sizes Alt+wheel steps through.

import type { FontInfo, TextArgs, TextReply } from "../../engine/tools";

export const BUILTIN_FONTS: readonly FontInfo[] = [
  { id: "builtin:8x8", name: "8 × 8 C64 style (built in)" },
  { id: "builtin:3x5", name: "3 × 5 pixels (built in)" },
];
const BUILTIN_HEIGHT: Readonly<Record<string, number>> = { "builtin:8x8": 8, "builtin:3x5": 5 };
export const TEXT_DELAY_MS = 120;
export const STILL_DRAWING = "The text is still being drawn: a moment.";

export interface TextOptions {
  text: string;
  font: string;
  size: number;
  scales: Record<string, number>;
  spacing: number;
  bold: boolean;
  edges: string;
  outline: boolean;
  shadow: boolean;
  selects: boolean;
}

export const isBuiltin = (font: string) => font.startsWith("builtin:");
export const builtinHeight = (font: string): number | null => BUILTIN_HEIGHT[font] ?? null;

/** The whole-number scale of a built-in font, 1..4 (1 when absent). */
export function fontScale(o: Pick<TextOptions, "font" | "scales">): number {
  const s = o.scales?.[o.font];
  return Number.isInteger(s) && (s as number) >= 1 && (s as number) <= 4 ? (s as number) : 1;
}

/** The size sent: a built-in font's height times its scale; another font's size. */
export function sizeSent(o: Pick<TextOptions, "font" | "scales" | "size">): number {
  const h = builtinHeight(o.font);
  return h !== null ? h * fontScale(o) : o.size;
}

/** Both a line break and backslash-n stand for a new line. */
export const textLines = (text: string) => text.replace(/\\n/g, "\n");

/** The request key: [text, font, size sent, spacing, bold, pixel shape] as JSON text. */
export function requestKey(o: TextOptions, px: readonly [number, number]): string {
  return JSON.stringify([o.text, o.font, sizeSent(o), o.spacing, o.bold, [px[0], px[1]]]);
}

export function textArgs(o: TextOptions, px: readonly [number, number]): TextArgs {
  return { text: textLines(o.text), font: o.font, size: sizeSent(o), spacing: o.spacing, bold: o.bold, px: [px[0], px[1]], shape: true };
}

/** The sizes of an installed font Alt+wheel steps through: 1..8, by 2 to 16, by 4 to 32, then by 8 to 200. */
const SIZE_STEPS: readonly number[] = (() => {
  const out: number[] = [];
  for (let s = 1; s <= 8; s++) out.push(s);
  for (let s = 10; s <= 16; s += 2) out.push(s);
  for (let s = 20; s <= 32; s += 4) out.push(s);
  for (let s = 40; s <= 200; s += 8) out.push(s);
  return out;
})();

/** The next larger (step > 0) or smaller size, at least 4 and at most 200. */
export function nextSize(size: number, step: number): number {
  const next = step > 0 ? SIZE_STEPS.find((s) => s > size) ?? 200 : [...SIZE_STEPS].reverse().find((s) => s < size) ?? 4;
  return Math.min(200, Math.max(4, next));
}

/** Alt+wheel's change of the options: a built-in font's scale by one within 1..4, else the size by a step. */
export function wheelSize(o: TextOptions, step: number): Partial<TextOptions> | null {
  if (isBuiltin(o.font)) {
    const scale = Math.min(4, Math.max(1, fontScale(o) + Math.sign(step)));
    return scale === fontScale(o) ? null : { scales: { ...o.scales, [o.font]: scale } };
  }
  const size = nextSize(o.size, step);
  return size === o.size ? null : { size };
}

export interface TextDrawing {
  key: string;
  w: number;
  h: number;
  coverage: Uint8Array;
  contours: number[][] | null;
  /** The pixels of coverage 128 or more, or the outlines filled, made when first needed. */
  mask?: Uint8Array;
}

export interface TextDrawingDeps {
  draw(args: TextArgs): Promise<{ json: TextReply; bytes: Uint8Array }>;
  fonts(): Promise<FontInfo[]>;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  /** A new drawing is kept. */
  drawn(d: TextDrawing): void;
  warn(text: string): void;
}

export type TextDrawings = ReturnType<typeof createTextDrawings>;

export function createTextDrawings(deps: TextDrawingDeps) {
  let kept: TextDrawing | null = null;
  let pending: { key: string; timer: unknown } | null = null;
  let counter = 0;
  let newestUsed = 0;
  let fontList: Promise<FontInfo[]> | null = null;

  function send(key: string, args: TextArgs): void {
    const n = ++counter;
    deps
      .draw(args)
      .then(({ json, bytes }) => {
        if (pending?.key === key) pending = null;
        if (n < newestUsed) return;
        newestUsed = n;
        kept = { key, w: json.w, h: json.h, coverage: bytes, contours: json.contours ?? null };
        deps.drawn(kept);
      })
      .catch((error: unknown) => {
        if (pending?.key === key) pending = null;
        deps.warn(error instanceof Error ? error.message : String(error));
      });
  }

  return {
    kept: () => kept,
    /** The kept drawing when it is of these options. */
    current: (o: TextOptions, px: readonly [number, number]) => (kept?.key === requestKey(o, px) ? kept : null),
    /** Asks for the drawing of the options, after the delay. */
    ask(o: TextOptions, px: readonly [number, number], delay = TEXT_DELAY_MS): void {
      const key = requestKey(o, px);
      if (kept?.key === key || pending?.key === key) return;
      if (pending) deps.clearTimer(pending.timer);
      const args = textArgs(o, px);
      const p: { key: string; timer: unknown } = { key, timer: null };
      pending = p;
      p.timer = deps.setTimer(() => send(key, args), delay);
    },
    /** The fonts, asked once a run; a failure leaves the built-in two. */
    fonts(): Promise<FontInfo[]> {
      fontList ??= deps.fonts().then(
        (list) => (list.length > 0 ? list : [...BUILTIN_FONTS]),
        () => [...BUILTIN_FONTS],
      );
      return fontList;
    },
  };
}
