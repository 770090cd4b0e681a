// The two-colour patterns: rows of "#" (the first colour) and "." (the second), sampled at pattern
// coordinates, and the built-in ones every fill offers.

export interface TwoColorPattern {
  /** Equal-length texts of "#" set and "." clear. */
  rows: string[];
  name: string;
  /** Pattern pixels a row character, at least 1. */
  scale: number;
  /** The offset in pattern columns and rows. */
  ox: number;
  oy: number;
  invert: boolean;
  /** The second colour leaves the pixel unpainted. */
  clear: boolean;
}

const empty = (n: number) => Array.from({ length: n }, () => "........");
const times = (text: string, n: number) => Array.from({ length: n }, () => text);

export const BuiltInPatterns: readonly { name: string; rows: readonly string[] }[] = [
  { name: "Checkerboard", rows: ["#.", ".#"] },
  { name: "Checkerboard, wide pixels", rows: ["##..", "..##"] },
  { name: "Checkerboard 2 × 2", rows: ["##..", "##..", "..##", "..##"] },
  { name: "Checkerboard 4 × 4", rows: [...times("####....", 4), ...times("....####", 4)] },
  { name: "75%", rows: ["###.", "#.##"] },
  { name: "25%", rows: ["#...", "..#."] },
  { name: "12%", rows: ["#...", "....", "..#.", "...."] },
  { name: "6%", rows: ["#.......", ...empty(3), "....#...", ...empty(3)] },
  { name: "Horizontal lines (PAL blend)", rows: ["#", "."] },
  { name: "Horizontal lines, thin", rows: ["#", ".", ".", "."] },
  { name: "Vertical lines", rows: ["#."] },
  { name: "Vertical lines, thin", rows: ["#..."] },
  { name: "Diagonal /", rows: ["...#", "..#.", ".#..", "#..."] },
  { name: "Diagonal \\", rows: ["#...", ".#..", "..#.", "...#"] },
  { name: "Diagonal / wide", rows: ["......##", ".....##.", "....##..", "...##...", "..##....", ".##.....", "##......", "#......#"] },
  { name: "Grid", rows: ["########", ...times("#.......", 7)] },
  { name: "Grid, small", rows: ["####", "#...", "#...", "#..."] },
  { name: "Crosshatch", rows: ["#...#...", ".#.#....", "..#.....", ".#.#....", "#...#...", ".....#.#", "......#.", ".....#.#"] },
  { name: "Dots", rows: ["........", ".##.....", ".##.....", "........", "........", ".....##.", ".....##.", "........"] },
  { name: "Bricks", rows: ["########", "...#....", "...#....", "...#....", "########", ".......#", ".......#", ".......#"] },
  { name: "Diamonds", rows: ["...#....", "..#.#...", ".#...#..", "#.....#.", ".#...#..", "..#.#...", "...#....", "........"] },
  { name: "Zigzag", rows: ["#.......", ".#.....#", "..#...#.", "...#.#..", "....#..."] },
  { name: "Waves", rows: ["..####..", ".#....#.", "#......#", ...empty(5)] },
  { name: "Scales", rows: ["...##...", "..#..#..", ".#....#.", "#......#", "#......#", ...empty(3)] },
  { name: "Weave", rows: ["####....", "...#....", "...#....", "...#....", "....####", "....#...", "....#...", "....#..."] },
  { name: "Stars", rows: ["........", "...#....", "..###...", "...#....", "........", "......#.", ".......#", "......#."] },
];

function mod(v: number, n: number): number {
  return ((v % n) + n) % n;
}

/** Whether the pattern is set at pattern coordinates (column, row); an empty pattern is clear. */
export function patternBit(pattern: Pick<TwoColorPattern, "rows" | "scale" | "ox" | "oy" | "invert">, column: number, row: number): boolean {
  const rows = pattern.rows;
  const scale = Math.max(1, Math.floor(pattern.scale) || 1);
  let set = false;
  if (rows.length > 0) {
    const text = rows[mod(Math.floor((row - (pattern.oy || 0)) / scale), rows.length)]!;
    if (text.length > 0) set = text[mod(Math.floor((column - (pattern.ox || 0)) / scale), text.length)] === "#";
  }
  return pattern.invert ? !set : set;
}

/** The first colour where the bit is set, else −1 (nothing) when clear, else the second colour. */
export function patternColor(pattern: Omit<TwoColorPattern, "name">, column: number, row: number, first: number, second: number): number {
  if (patternBit(pattern, column, row)) return first;
  return pattern.clear ? -1 : second;
}
