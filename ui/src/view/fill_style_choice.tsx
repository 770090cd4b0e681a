// A tool's fill-style chooser in its option row: the kinds it lists, and beside the choice the
// primary colour's chip, the kind's editor button or the gradient's ramp strip.

import { fillChooser, chooseFillKind } from "../paint/fills/fill_chooser";
import { defaultFillStyle } from "../paint/fills/fill_style";
import { currentPalette } from "../paint/ramps/ramps";
import { rgbCss } from "../panels/color_text";
import type { ToolContext } from "../tools/tool";
import { DropDown } from "./controls";
import { FillEditorButton, GradientStripButton } from "./fill_buttons";
import { Keep } from "./option_controls";
import { useStore } from "./use_store";
import { firstTile } from "../paint/fills/pattern_from_sel";

export function FillStyleChoice({ ctx, owner, sketch, title }: { ctx: ToolContext; owner: string; sketch: boolean; title?: string }) {
  const style = useStore(ctx.tools, (s) => s.fills[owner]) ?? defaultFillStyle(owner);
  const primary = useStore(ctx.store, (s) => s.primary);
  const secondary = useStore(ctx.store, (s) => s.secondary);
  const palette = useStore(ctx.store, (s) => currentPalette(s));
  const allowed = useStore(ctx.store, (s) => s.doc?.settings.allowed);
  const chooser = fillChooser(owner, style, { sketch, colors: { paint: primary, other: secondary, palette, allowed } });
  const beside = chooser.beside;
  const colours = palette.map(rgbCss);
  return (
    <Keep title={chooser.group}>
      <span class="lbl">{chooser.label}</span>
      <DropDown
        value={chooser.value}
        title={title ?? chooser.title}
        options={chooser.choices.map((c) => ({ value: c.value, label: c.label, disabled: c.disabled }))}
        onChange={(kind: string) => void chooseFillKind(ctx.tools, owner, chooser, kind, () => firstTile(ctx))}
      />
      {beside?.kind === "chip" && <span class="sw-chip" title={beside.title} style={{ background: colours[beside.color & 15] }} />}
      {beside?.kind === "editor" && <FillEditorButton ctx={ctx} owner={owner} />}
      {beside?.kind === "strip" && <GradientStripButton ctx={ctx} owner={owner} ramp={beside.ramp} title={beside.title} />}
    </Keep>
  );
}
