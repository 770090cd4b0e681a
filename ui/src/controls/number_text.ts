// Numbers as the shared controls read and write them.

/** A number when, trimmed, the text is not empty and reads as a finite number. */
export function readNumber(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const n = Number(trimmed);
  return Number.isFinite(n) ? n : null;
}

/** At most `digits` decimals, rounded, trailing zeros left out. */
export function writeNumber(value: number, digits: number): string {
  const text = value.toFixed(Math.max(0, digits));
  const plain = text.includes(".") ? text.replace(/\.?0+$/, "") : text;
  return plain === "-0" ? "0" : plain;
}
