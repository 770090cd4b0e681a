// Every command of the command layer with the arguments it reads and the JSON it replies; bulk data
// travels beside, as the body and the reply's bytes.

import type * as D from "./document";
import type * as E from "./export";
import type * as C from "./crt";
import type * as R from "./run";
import type * as S from "./shell";
import type * as T from "./tools";

type NoArgs = Record<string, never>;
type Empty = Record<string, never>;
type WithStep = S.StateReply & { step: number | null };

export interface Commands {
  init: { args: NoArgs; reply: S.InitReply };
  state: { args: NoArgs; reply: S.StateReply };
  render: { args: S.RenderArgs; reply: S.RenderReply };
  refine: { args: NoArgs; reply: S.RefineReply };
  unrefine: { args: NoArgs; reply: S.UnrefineReply };
  set_settings: { args: S.SetSettingsArgs; reply: S.StateReply };
  new: { args: S.NewArgs; reply: S.StateReply };
  open_file: { args: S.OpenFileArgs; reply: S.StateReply };
  open_file_bytes: { args: S.OpenFileBytesArgs; reply: S.StateReply };
  open_source: { args: S.OpenFileArgs; reply: S.StateReply };
  open_source_bytes: { args: S.OpenFileBytesArgs; reply: S.StateReply };
  open_project: { args: S.PathArgs; reply: S.StateReply };
  save_project: { args: S.PathArgs; reply: S.StateReply };
  remove_source: { args: D.RemoveSourceArgs; reply: S.StateReply };
  undo: { args: NoArgs; reply: S.StateReply };
  redo: { args: NoArgs; reply: S.StateReply };
  goto: { args: D.GotoArgs; reply: S.StateReply };
  paint: { args: D.PaintArgs; reply: WithStep };
  sketch_paint: { args: D.SketchPaintArgs; reply: S.StateReply };
  sketch_clear: { args: NoArgs; reply: S.StateReply };
  clear_edits: { args: NoArgs; reply: S.StateReply };
  bake: { args: NoArgs; reply: S.StateReply };
  trace_conversion: { args: NoArgs; reply: S.StateReply };
  recolor_clashes: { args: NoArgs; reply: S.StateReply };
  resolve: { args: T.ResolveArgs; reply: S.StateReply };
  resolve_preview: { args: T.ResolveArgs; reply: T.ResolvePreviewReply };
  set_guides: { args: D.SetGuidesArgs; reply: S.StateReply };
  source_preview: { args: S.SourcePreviewArgs; reply: S.SourcePreviewReply };
  framed_preview: { args: NoArgs; reply: D.FramedPreviewReply };
  transparent_mask: { args: NoArgs; reply: D.TransparentMaskReply };
  auto_tone: { args: NoArgs; reply: S.StateReply };
  tone_histogram: { args: NoArgs; reply: D.ToneHistogramReply };
  apply_preset: { args: D.NameArgs; reply: S.StateReply };
  save_preset: { args: D.SavePresetArgs; reply: S.StateReply };
  delete_preset: { args: D.NameArgs; reply: S.StateReply };
  preset_for_new: { args: D.PresetForNewArgs; reply: S.StateReply };
  presets_set_aside: { args: NoArgs; reply: S.StateReply };
  save_selection: { args: D.SelectionArgs; reply: S.StateReply };
  save_selections: { args: D.SaveSelectionsArgs; reply: S.StateReply };
  load_selection: { args: D.SelectionArgs; reply: Empty };
  rename_selection: { args: D.RenameSelectionArgs; reply: S.StateReply };
  delete_selection: { args: D.NameArgs; reply: S.StateReply };
  export_targets: { args: NoArgs; reply: E.ExportTargetsReply };
  export: { args: E.ExportArgs; reply: E.ExportReply };
  run_vice: { args: R.RunViceArgs; reply: R.RunViceReply };
  vice_find: { args: R.ViceFindArgs; reply: R.ViceFindReply };
  run_ultimate: { args: R.HostArgs; reply: R.RunUltimateReply };
  ultimate_info: { args: R.HostArgs; reply: R.UltimateInfoReply };
  crt_signal: { args: C.CrtSignalArgs; reply: C.CrtSignalReply };
  charset_set: { args: T.CharsetSetArgs; reply: S.StateReply & T.PixelsChanged };
  charset_merge: { args: T.CharsetMergeArgs; reply: S.StateReply & T.PixelsChanged };
  dither_piece: { args: T.DitherPieceArgs; reply: T.DitherPieceReply };
  ecm_snap: { args: T.EcmSnapArgs; reply: T.EcmSnapCellReply | T.EcmSnapAllReply };
  ks_check: { args: T.KsCheckArgs; reply: T.KsCheckReply };
  bitmap_only: { args: NoArgs; reply: Empty };
  sheet_roles: { args: NoArgs; reply: T.SheetRolesReply };
  set_sheet_roles: { args: T.SetSheetRolesArgs; reply: S.StateReply };
  place_sprites: { args: T.PlaceSpritesArgs; reply: S.StateReply };
  sprites_for: { args: NoArgs; reply: T.SpritesForReply };
  fli_for: { args: T.FliForArgs; reply: T.FliForReply };
  fli_colors: {
    args: T.FliColorsArgs;
    reply: WithStep & { moved?: number; colors?: string; refused?: string };
  };
  fli_fit: { args: NoArgs; reply: S.StateReply & { stopped?: number } };
  text: { args: T.TextArgs; reply: T.TextReply };
  fonts: { args: NoArgs; reply: T.FontsReply };
  recovery: { args: NoArgs; reply: S.RecoveryReply };
  recover: { args: S.IdArgs; reply: S.StateReply };
  discard_recovery: { args: S.DiscardRecoveryArgs; reply: Empty };
  autosave: { args: NoArgs; reply: S.AutosaveReply };
  read_clipboard: { args: NoArgs; reply: S.ClipboardReply };
  check_update: { args: NoArgs; reply: S.UpdateReply };
}

export type CommandName = keyof Commands;
export type ArgsOf<N extends CommandName> = Commands[N]["args"];
export type ReplyOf<N extends CommandName> = Commands[N]["reply"];

/** Every command name, in the command layer's order. */
export const COMMAND_NAMES = [
  "init", "state", "render", "refine", "unrefine", "set_settings", "new", "open_file", "open_file_bytes",
  "open_source", "open_source_bytes", "open_project", "save_project", "remove_source", "undo", "redo", "goto",
  "paint", "sketch_paint", "sketch_clear", "clear_edits", "bake", "trace_conversion", "recolor_clashes",
  "resolve", "resolve_preview", "set_guides", "source_preview", "framed_preview", "transparent_mask",
  "auto_tone", "tone_histogram", "apply_preset", "save_preset", "delete_preset", "preset_for_new",
  "presets_set_aside", "save_selection", "save_selections", "load_selection", "rename_selection",
  "delete_selection", "export_targets", "export", "run_vice", "vice_find", "run_ultimate", "ultimate_info",
  "crt_signal", "charset_set", "charset_merge", "dither_piece", "ecm_snap", "ks_check", "bitmap_only",
  "sheet_roles", "set_sheet_roles", "place_sprites", "sprites_for", "fli_for", "fli_colors", "fli_fit", "text",
  "fonts", "recovery", "recover", "discard_recovery", "autosave", "read_clipboard", "check_update",
] as const satisfies readonly CommandName[];

// Fails to compile when a command of the map is missing from the list.
type Missing = Exclude<CommandName, (typeof COMMAND_NAMES)[number]>;
const everyCommandListed: Missing extends never ? true : Missing = true;
void everyCommandListed;
