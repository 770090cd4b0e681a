// The Move tool's options: placing, stamping or putting back the floating piece, flipping and
// turning it, its angle and size, outline and shadow, what moving leaves behind, its see-through
// colour and the readout.

import { NO_FLOAT } from "../actions/menu_context";
import { SELECT_FIRST_TIP } from "../tools/transform_options";
import type { ToolContext } from "../tools/tool";
import { Icon, type IconName } from "./icons";
import { PieceDitherChoice } from "./piece_dither_choice";
import { blurAfterPointer, Keep, Separator } from "./option_controls";
import { ClearToChoice, SeeThroughChoice, SelectionHint } from "./selection_controls";
import { AngleControls, OutlineShadowControls, ScaleControl } from "./transform_controls";
import { useStore } from "./use_store";

const TURNS: { id: "flipH" | "flipV" | "rotate"; title: string }[] = [
  { id: "flipH", title: "Flip left ↔ right (Shift+H)" },
  { id: "flipV", title: "Flip top ↕ bottom (Shift+V)" },
  { id: "rotate", title: "Turn 90° clockwise (Shift+R): the format's pixels turned, exact however wide they are (Angle turns it as seen on the screen)" },
];

export function MoveOptions({ ctx }: { ctx: ToolContext }) {
  const sel = useStore(ctx.tools, (s) => s.sel);
  const floating = sel.float != null;
  const has = floating || sel.mask !== null;
  const { pieces } = ctx;
  const dither = {
    method: useStore(ctx.tools, (s) => s.pasteDither),
    amount: useStore(ctx.tools, (s) => s.pasteAmount),
    simplify: useStore(ctx.tools, (s) => s.pasteSimplify),
  };
  const pasted = floating && ctx.clipboard?.pastedPicture() === true;
  const button = (label: string, title: string, run: () => unknown) => (
    <button type="button" class="btn small" disabled={!floating} title={floating ? title : NO_FLOAT} onClick={(e) => (void run(), blurAfterPointer(e))}>
      {label}
    </button>
  );
  const turn = { flipH: () => pieces.flipPiece(true), flipV: () => pieces.flipPiece(false), rotate: () => pieces.turnPiece() };
  return (
    <>
      <Keep>
        {button("Place", "Put the floating piece down (Enter)", () => pieces.placePiece(false))}
        {button("Stamp", "Put a copy down; the piece floats on", () => pieces.placePiece(true))}
        {button("Put back", "Put the piece back where it was; a pasted one goes (Esc)", () => pieces.putBack())}
      </Keep>
      <Separator />
      <Keep>
        {TURNS.map((t) => (
          <button type="button" class="btn small icon-btn" aria-label={t.title} disabled={!has} title={has ? t.title : SELECT_FIRST_TIP} onClick={(e) => (turn[t.id](), blurAfterPointer(e))}>
            <Icon name={t.id as IconName} size={16} />
          </button>
        ))}
      </Keep>
      <AngleControls ctx={ctx} />
      <ScaleControl ctx={ctx} />
      <Separator />
      <OutlineShadowControls ctx={ctx} />
      <Separator />
      <ClearToChoice ctx={ctx} />
      <SeeThroughChoice ctx={ctx} />
      {pasted && (
        <>
          <Separator />
          <PieceDitherChoice
            value={dither}
            title="How the pasted picture's colors become the allowed ones (kept for the next paste)"
            onChange={(v) => ctx.tools.setOptions({ pasteDither: v.method, pasteAmount: v.amount, pasteSimplify: v.simplify })}
          />
        </>
      )}
      <Separator />
      <SelectionHint ctx={ctx} />
    </>
  );
}
