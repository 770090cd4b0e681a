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

/** A command's argument and reply types; nothing at run time. */
interface Command<A, R> {
  args: A;
  reply: R;
}
const command = <A, R>() => ({}) as Command<A, R>;

/** Every command of the command layer, in its order. */
export const COMMANDS = {
  // Conversion, history and editing.
  init: command<NoArgs, S.InitReply>(),
  state: command<NoArgs, S.StateReply>(),
  render: command<S.RenderArgs, S.RenderReply>(),
  refine: command<NoArgs, S.RefineReply>(),
  unrefine: command<NoArgs, S.UnrefineReply>(),
  set_settings: command<S.SetSettingsArgs, S.StateReply>(),
  set_sheet_roles: command<T.SetSheetRolesArgs, S.StateReply>(),
  auto_tone: command<NoArgs, S.StateReply>(),
  tone_histogram: command<NoArgs, D.ToneHistogramReply>(),
  undo: command<NoArgs, S.StateReply>(),
  redo: command<NoArgs, S.StateReply>(),
  goto: command<D.GotoArgs, S.StateReply>(),
  paint: command<D.PaintArgs, WithStep>(),
  sketch_paint: command<D.SketchPaintArgs, S.StateReply>(),
  sketch_clear: command<NoArgs, S.StateReply>(),
  clear_edits: command<NoArgs, S.StateReply>(),
  bake: command<NoArgs, S.StateReply>(),
  trace_conversion: command<NoArgs, S.StateReply>(),
  recolor_clashes: command<NoArgs, S.StateReply>(),
  set_guides: command<D.SetGuidesArgs, S.StateReply>(),
  resolve: command<T.ResolveArgs, S.StateReply>(),
  resolve_preview: command<T.ResolveArgs, T.ResolvePreviewReply>(),
  // Pictures, files, export and devices.
  new: command<S.NewArgs, S.StateReply>(),
  open_file: command<S.OpenFileArgs, S.StateReply>(),
  open_file_bytes: command<S.OpenFileBytesArgs, S.StateReply>(),
  open_source: command<S.OpenFileArgs, S.StateReply>(),
  open_source_bytes: command<S.OpenFileBytesArgs, S.StateReply>(),
  open_project: command<S.PathArgs, S.StateReply>(),
  save_project: command<S.PathArgs, S.StateReply>(),
  remove_source: command<D.RemoveSourceArgs, S.StateReply>(),
  source_preview: command<S.SourcePreviewArgs, S.SourcePreviewReply>(),
  framed_preview: command<NoArgs, D.FramedPreviewReply>(),
  transparent_mask: command<NoArgs, D.TransparentMaskReply>(),
  export_targets: command<NoArgs, E.ExportTargetsReply>(),
  export: command<E.ExportArgs, E.ExportReply>(),
  run_vice: command<R.RunViceArgs, R.RunViceReply>(),
  vice_find: command<R.ViceFindArgs, R.ViceFindReply>(),
  run_ultimate: command<R.HostArgs, R.RunUltimateReply>(),
  ultimate_info: command<R.HostArgs, R.UltimateInfoReply>(),
  crt_signal: command<C.CrtSignalArgs, C.CrtSignalReply>(),
  read_clipboard: command<NoArgs, S.ClipboardReply>(),
  check_update: command<NoArgs, S.UpdateReply>(),
  // Presets, selections, recovery and tools.
  apply_preset: command<D.NameArgs, S.StateReply>(),
  save_preset: command<D.SavePresetArgs, S.StateReply>(),
  delete_preset: command<D.NameArgs, S.StateReply>(),
  preset_for_new: command<D.PresetForNewArgs, S.StateReply>(),
  presets_set_aside: command<NoArgs, S.StateReply>(),
  save_selection: command<D.SelectionArgs, S.StateReply>(),
  save_selections: command<D.SaveSelectionsArgs, S.StateReply>(),
  load_selection: command<D.SelectionArgs, Empty>(),
  rename_selection: command<D.RenameSelectionArgs, S.StateReply>(),
  delete_selection: command<D.NameArgs, S.StateReply>(),
  recovery: command<NoArgs, S.RecoveryReply>(),
  recover: command<S.IdArgs, S.StateReply>(),
  discard_recovery: command<S.DiscardRecoveryArgs, Empty>(),
  autosave: command<NoArgs, S.AutosaveReply>(),
  text: command<T.TextArgs, T.TextReply>(),
  fonts: command<NoArgs, T.FontsReply>(),
  charset_set: command<T.CharsetSetArgs, S.StateReply & T.PixelsChanged>(),
  charset_merge: command<T.CharsetMergeArgs, S.StateReply & T.PixelsChanged>(),
  ks_check: command<T.KsCheckArgs, T.KsCheckReply>(),
  ecm_snap: command<T.EcmSnapArgs, T.EcmSnapCellReply | T.EcmSnapAllReply>(),
  bitmap_only: command<NoArgs, T.BitmapOnlyReply>(),
  sheet_roles: command<NoArgs, T.SheetRolesReply>(),
  place_sprites: command<T.PlaceSpritesArgs, S.StateReply & { note: string }>(),
  sprites_for: command<NoArgs, T.SpritesForReply>(),
  fli_for: command<T.FliForArgs, T.FliForReply>(),
  fli_colors: command<T.FliColorsArgs, WithStep & { moved?: number[]; colors?: string; refused?: string }>(),
  fli_fit: command<NoArgs, S.StateReply & { note: string; stopped?: number[] }>(),
  dither_piece: command<T.DitherPieceArgs, T.DitherPieceReply>(),
};

export type Commands = typeof COMMANDS;

export type CommandName = keyof Commands;
export type ArgsOf<N extends CommandName> = Commands[N]["args"];
export type ReplyOf<N extends CommandName> = Commands[N]["reply"];

/** Every command name, in the command layer's order. */
export const COMMAND_NAMES = Object.keys(COMMANDS) as readonly CommandName[];
