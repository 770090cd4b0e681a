// A tool's fill-style chooser in its option row: the kinds as a list, and beside it the primary's
// chip, the kind's editor button, or the gradient's ramp strip.

import { chooseFillKind, type FillBeside, type FillChooser } from "../paint/fills/fill_chooser";
import { currentPalette } from "../paint/ramps/ramps";
import { rgbCss } from "../panels/color_text";
import type { ToolContext } from "../tools/tool";
import { DropDown } from "./controls";
import { FillEditorButton, GradientStripButton } from "./fill_buttons";
import { Keep } from "./option_controls";
import { useStore } from "./use_store";
import { firstTile } from "../paint/fills/pattern_from_sel";

function Beside({ beside, palette, ctx, owner }: { beside: FillBeside; palette: string[]; ctx: ToolContext; owner: string }) {
  if (!beside) return null;
  if (beside.kind === "chip") return <span class="fill-chip" title={beside.title} style={{ background: palette[beside.color] }} />;
  if (beside.kind === "strip") return <GradientStripButton ctx={ctx} owner={owner} ramp={beside.ramp} title={beside.title} />;
  return <FillEditorButton ctx={ctx} owner={owner} />;
}

export function FillChooserView({ owner, chooser, ctx }: { owner: string; chooser: FillChooser; ctx: ToolContext }) {
  const palette = useStore(ctx.store, (s) => currentPalette(s)).map(rgbCss);
  return (
    <Keep title={chooser.group}>
      <span class="lbl">{chooser.label}</span>
      <DropDown
        value={chooser.value}
        options={chooser.choices.map((c) => ({ value: c.value, label: c.label, disabled: c.disabled }))}
        title={chooser.title}
        onChange={(kind: string) => void chooseFillKind(ctx.tools, owner, chooser, kind, () => firstTile(ctx))}
      />
      <Beside beside={chooser.beside} palette={palette} ctx={ctx} owner={owner} />
    </Keep>
  );
}
