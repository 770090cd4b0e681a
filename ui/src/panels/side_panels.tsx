// The conversion panels of the side panel, in their order: Format, Frame, Adjust, Colors & dither.

import { AdjustPanel } from "./adjust_panel";
import { ColorsPanel } from "./colors_panel";
import { FormatPanel } from "./format_panel";
import { FramePanel } from "./frame_panel";
import type { PanelDeps } from "./panel_deps";
import "./panels.css";

export function ConversionPanels({ deps }: { deps: PanelDeps }) {
  return (
    <>
      <FormatPanel deps={deps} />
      <FramePanel deps={deps} />
      <AdjustPanel deps={deps} />
      <ColorsPanel deps={deps} />
    </>
  );
}
