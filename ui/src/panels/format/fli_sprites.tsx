// The FLI-with-sprites formats' options: the sprites' two shared colours, set through the engine so
// that painted pixels follow, and the fit of the sprite colours to the painting.

import { messageOf } from "../../client/command";
import { COLOR_STATE_TEXT } from "../../tools/fli_band";
import type { FliSpriteReport } from "../../engine/shell";
import { Row } from "../../view/controls";
import { autoText, ColorSelect, pickedText } from "../color_select";
import { colorRow } from "./color_rows";
import type { FormatCtx } from "./format_ctx";

const isFliSpriteReport = (r: unknown): r is FliSpriteReport =>
  typeof r === "object" &&
  r !== null &&
  Array.isArray((r as FliSpriteReport).bands) &&
  Array.isArray((r as FliSpriteReport).owns) &&
  Array.isArray((r as FliSpriteReport).shared);

export function FliSpriteOptions(ctx: FormatCtx) {
  const { settings, pic, palette, names, deps } = ctx;
  const report = isFliSpriteReport(pic?.report) ? pic.report : null;
  const slotSelect = (n: 1 | 2) => {
    const value = n === 1 ? settings.fli.d025 : settings.fli.d026;
    const seen = report?.shared?.[n - 1] ?? null;
    const pickedColor = value === null ? (settings.fli.picked?.[n === 1 ? 36 : 37] ?? null) : null;
    return colorRow(
      ctx,
      `Sprite color ${n}`,
      `Sprite multicolor ${n} ($D02${n === 1 ? 5 : 6}), shared by all sprites. A change follows the Sprites tool’s Painted choice: the pixels painted in the old color take the new one (Follow) or stay (Keep). ${COLOR_STATE_TEXT}`,
      <ColorSelect
        value={value}
        shown={seen}
        picked={pickedColor !== null ? pickedText(pickedColor, names) : undefined}
        noneText={seen !== null && pickedColor === null ? autoText(seen, names) : "Automatic"}
        palette={palette}
        names={names}
        onChange={(v) =>
          void deps.store.apply("fli_colors", {
            owns: [],
            ...(n === 1 ? { d025: v } : { d026: v }),
            follow: deps.fliFollow(),
            label: `Sprite color ${n}`,
            size: [pic?.w ?? settings.w, pic?.h ?? settings.h],
          })
        }
      />,
    );
  };
  return (
    <>
      {slotSelect(1)}
      {slotSelect(2)}
      <Row label="">
        <button
          type="button"
          class="btn small fli-fit"
          title="Sprite colors 1 and 2 and every band’s own color picked again from the painting as it is (the colors you set stay). One undo step."
          onClick={() => void deps.store.apply("fli_fit", {}).catch((e: unknown) => deps.store.say(messageOf(e), "error"))}
        >
          Fit sprite colors to the painting
        </button>
      </Row>
    </>
  );
}
