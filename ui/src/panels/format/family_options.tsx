// The Format panel's rows that only some formats have, one entry per family, below the border.

import type { ComponentChildren } from "preact";
import type { FormatFamily } from "../../engine/shell";
import { KsOptions } from "./bitmap_sprites";
import { CharOptions } from "./chars";
import { EcmOptions } from "./charset_logo";
import { BorderOption, MulticolorColors } from "./color_rows";
import { FliSpriteOptions } from "./fli_sprites";
import type { FormatCtx } from "./format_ctx";
import { MixedOptions } from "./mixed";
import { ScpuOptions } from "./scpu";
import { SheetOptions } from "./sprite_sheet";

const FAMILY_OPTIONS: Readonly<Record<FormatFamily, (ctx: FormatCtx) => ComponentChildren>> = {
  bitmap: (ctx) => MulticolorColors(ctx, true),
  bitmap_sprites: (ctx) => (
    <>
      {MulticolorColors(ctx, true)}
      {KsOptions(ctx)}
    </>
  ),
  fli_sprites: (ctx) => (
    <>
      {MulticolorColors(ctx, false)}
      {FliSpriteOptions(ctx)}
    </>
  ),
  fli: (ctx) => MulticolorColors(ctx, false),
  chars: CharOptions,
  charset_logo: EcmOptions,
  sprite_sheet: SheetOptions,
  color16: () => null,
  mixed: MixedOptions,
  hires240: () => null,
  scpu: ScpuOptions,
};

export function FormatOptions(ctx: FormatCtx) {
  return (
    <>
      {ctx.format.border && BorderOption(ctx)}
      {FAMILY_OPTIONS[ctx.format.family]?.(ctx)}
    </>
  );
}
