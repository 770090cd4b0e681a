// What each family's options are drawn from: the panel's deps, the document's settings, the format's
// catalogue row, the rendered picture and the palette, and the one road for a settings edit.

import type { Pic } from "../../client/picture";
import type { Rgb, Settings } from "../../engine/settings";
import type { FormatInfo, InitReply, StateReply } from "../../engine/shell";
import type { PanelDeps } from "../panel_deps";

export interface FormatCtx {
  deps: PanelDeps;
  settings: Settings;
  format: FormatInfo;
  init: InitReply;
  pic: Pic | null;
  doc: StateReply;
  palette: readonly Rgb[];
  names: readonly string[];
  edit(change: (s: Settings) => void, label: string, merge?: boolean, settle?: boolean): void;
}
