// The side panels, in their order: Format, Characters (for a charset report), Frame, Presets, Adjust, Colors & dither, the Paint
// palette, then the Selections and the History at the foot.

import { AdjustPanel } from "./adjust_panel";
import { CharactersPanel } from "./characters_panel";
import { ColorsPanel } from "./colors_panel";
import { FormatPanel } from "./format_panel";
import { FramePanel } from "./frame_panel";
import { HistoryPanel } from "./history_panel";
import type { PanelDeps } from "./panel_deps";
import { PaintPalettePanel } from "./paint_palette_panel";
import { PresetsPanel } from "./presets_panel";
import { SelectionsPanel } from "./selections_panel";
import "./panels.css";

export function ConversionPanels({ deps }: { deps: PanelDeps }) {
  return (
    <>
      <FormatPanel deps={deps} />
      <CharactersPanel deps={deps} />
      <FramePanel deps={deps} />
      <PresetsPanel deps={deps} />
      <AdjustPanel deps={deps} />
      <ColorsPanel deps={deps} />
      <PaintPalettePanel deps={deps} />
      <SelectionsPanel deps={deps} />
      <HistoryPanel deps={deps} />
    </>
  );
}
