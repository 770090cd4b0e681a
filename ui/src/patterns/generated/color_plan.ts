// The colour plan a generated fill keeps each cell to in ramp mode: the cell, how many colours it
// may hold and which colours are free, from the format's cell rule, or from the format's cell
// where the rule is missing.

import { familyOf, isMulticolor } from "../../engine/format_family";
import type { FormatInfo } from "../../engine/shell";
import type { CellRule } from "../../paint/cell_rules";

export interface ColorPlan {
  /** In pattern columns and rows, or null. */
  cell: readonly [number, number] | null;
  limit: number;
  /** A bit per colour that does not count against the limit. */
  free: number;
  /** The cells are characters of a charset: scales fit the character. */
  charset: boolean;
}

/** The formats whose cell stands without a rule: sprites over a bitmap and the characters. */
const CELL_FAMILIES: ReadonlySet<string | undefined> = new Set(["bitmap_sprites", "chars", "charset_logo"]);

/**
 * The plan from the rule, its width mapped to pattern columns by `columns`; without a rule the
 * grid's cell, with a limit of 3 for the multicolour sprite formats and on wide pixels, else 2.
 */
export function colorPlan(
  rule: CellRule | null,
  info: FormatInfo | undefined,
  cell: readonly [number, number] | null,
  wide: boolean,
  columns: (width: number) => number,
): ColorPlan {
  if (rule) {
    const shares = rule.shared > 0;
    return {
      cell: [columns(rule.cw), shares ? rule.ch * rule.shared : rule.ch],
      limit: shares ? rule.nShared : rule.limit,
      free: rule.free,
      charset: false,
    };
  }
  const family = familyOf(info);
  if (cell && info && CELL_FAMILIES.has(family)) {
    const sprites = family === "bitmap_sprites";
    return { cell, limit: sprites && isMulticolor(info) ? 3 : 2, free: 0, charset: family === "charset_logo" };
  }
  return { cell, limit: wide ? 3 : 2, free: 0, charset: false };
}

export function samePlan(a: ColorPlan | null, b: ColorPlan | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  const cells = a.cell === b.cell || (!!a.cell && !!b.cell && a.cell[0] === b.cell[0] && a.cell[1] === b.cell[1]);
  return cells && a.limit === b.limit && a.free === b.free && a.charset === b.charset;
}
