// The colour rows several families share: the border, the picture's background and the shared colour.

import type { ComponentChildren } from "preact";
import { isMulticolor } from "../../engine/format_family";
import { Row } from "../../view/controls";
import { autoText, ColorSelect, pickedText } from "../color_select";
import type { FormatCtx } from "./format_ctx";

export function colorRow(ctx: FormatCtx, label: string, title: string, select: ComponentChildren) {
  return (
    <Row label={label} title={title}>
      {select}
    </Row>
  );
}

/** `more` follows the title, for a place that says more about the border. */
export function BorderOption(ctx: FormatCtx, more = "") {
  const { settings, pic, palette, names, edit } = ctx;
  const n = settings.border === null && typeof pic?.border === "number" ? ` (${pic.border})` : "";
  return colorRow(
    ctx,
    "Border",
    `The border around the picture ($D020), as its program sets it: the format’s own (a Koala’s its background, the others black) or a color of its own. Lines can set their own (the Line colors tool).${more}`,
    <ColorSelect
      value={settings.border}
      noneText={`The format’s own${n}`}
      palette={palette}
      names={names}
      onChange={(v) => edit((s) => void (s.border = v), v === null ? "Border: the format’s own" : `Border ${v}`)}
    />,
  );
}

export function BackgroundOption(ctx: FormatCtx) {
  const { settings, format, pic, palette, names, edit } = ctx;
  const picked = format.family === "fli_sprites" && settings.cells.bg === null && settings.fli.bg !== null ? pickedText(settings.fli.bg, names) : undefined;
  const rendered = pic?.bg ?? null;
  const none = rendered !== null && settings.cells.bg === null && picked === undefined ? autoText(rendered, names) : "Automatic";
  return colorRow(
    ctx,
    "Background",
    format.line_bg
      ? "The picture's background ($D021), the color every cell shares. Lines can set their own with the Line colors tool; this one is for the lines that set none."
      : "The one color every cell shares ($D021)",
    <ColorSelect
      value={settings.cells.bg}
      shown={rendered}
      picked={picked}
      noneText={none}
      palette={palette}
      names={names}
      onChange={(v) =>
        edit((s) => {
          s.cells.bg = v;
          if (v === null) s.fli.bg = null;
        }, "Background color")
      }
    />,
  );
}

export function SharedOption(ctx: FormatCtx, title: string) {
  const { settings, palette, names, edit } = ctx;
  return colorRow(
    ctx,
    "Shared color",
    title,
    <ColorSelect value={settings.cells.reserve} noneText="None" palette={palette} names={names} onChange={(v) => edit((s) => void (s.cells.reserve = v), "Shared color")} />,
  );
}

const SHARED_TITLE =
  "A third color every cell has (the color RAM filled with one color): each cell then picks only two of its own. Some demos need this; usually leave it off.";

/** A multicolour picture's background ($D021), and for the bitmaps the colour every cell shares. */
export function MulticolorColors(ctx: FormatCtx, withShared: boolean) {
  if (!isMulticolor(ctx.format)) return null;
  return (
    <>
      {BackgroundOption(ctx)}
      {withShared && SharedOption(ctx, SHARED_TITLE)}
    </>
  );
}
