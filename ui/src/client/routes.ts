// Which commands go through the chain (`runInTurn`) and which are sent directly. What reads or
// changes the document and whose reply is installed goes through the chain; cheap queries whose
// replies are only looked at, and the start-up pair, go straight to `sendCommand`. A command
// sent from inside a chain job is in the chain already and is sent directly by that job.

import type { CommandName } from "../engine/commands";

export interface CommandRoute {
  command: CommandName;
  /** Who sends it this way. */
  sender: string;
  chain: boolean;
}

const APPLIED: CommandName[] = [
  "new", "open_file", "open_file_bytes", "open_project", "save_project", "remove_source", "undo", "redo", "goto",
  "clear_edits", "bake", "trace_conversion", "recolor_clashes", "resolve", "sketch_paint", "sketch_clear",
  "set_guides", "auto_tone", "apply_preset", "save_preset", "delete_preset", "preset_for_new",
  "presets_set_aside", "save_selection", "save_selections", "rename_selection", "delete_selection",
  "place_sprites", "set_sheet_roles", "charset_set", "charset_merge", "recover", "fli_colors", "fli_fit",
];

const CHAINED_QUERIES: [CommandName, string][] = [
  ["render", "the store's render"],
  ["refine", "the automatic refine"],
  ["source_preview", "the source preview"],
  ["state", "the settings drain, after a failed edit"],
  ["unrefine", "the quality control, set to Fast"],
  ["tone_histogram", "the Adjust panel"],
  ["transparent_mask", "the selection tools"],
  ["load_selection", "the Selections panel"],
  ["export", "the export dialog, for the name and the file"],
  ["run_vice", "running on a C64"],
  ["run_ultimate", "running on a C64"],
];

const DIRECT: [CommandName, string][] = [
  ["init", "start-up"],
  ["state", "start-up, and the preview window"],
  ["render", "the preview window, and the FLI-with-sprites tools' own checks"],
  ["paint", "the store's paintIn (sprite and FLI painting, inside its own chain job)"],
  ["export_targets", "the export dialog"],
  ["vice_find", "the run preferences"],
  ["ultimate_info", "the run preferences"],
  ["check_update", "the update check"],
  ["read_clipboard", "pasting"],
  ["recovery", "the recovery offer"],
  ["discard_recovery", "the recovery offer and closing"],
  ["autosave", "the autosave timer"],
  ["framed_preview", "the compare view and the colour-aware selection"],
  ["sheet_roles", "the paint palette"],
  ["sprites_for", "the sprite commit"],
  ["fli_for", "the sprite commit"],
  ["fli_colors", "the Sprites tool's colour pass"],
  ["dither_piece", "the piece ditherer"],
  ["ecm_snap", "the snap tool"],
  ["ks_check", "the Sprites tool"],
  ["bitmap_only", "the Sprites tool"],
  ["resolve_preview", "the clash resolver"],
  ["crt_signal", "the television view"],
  ["fonts", "the Text tool"],
  ["text", "the Text tool"],
];

export const COMMAND_ROUTES: readonly CommandRoute[] = [
  ...APPLIED.map((command) => ({ command, sender: "the store's apply", chain: true })),
  { command: "set_settings", sender: "the settings drain", chain: true },
  { command: "paint", sender: "the store's paint", chain: true },
  ...CHAINED_QUERIES.map(([command, sender]) => ({ command, sender, chain: true })),
  ...DIRECT.map(([command, sender]) => ({ command, sender, chain: false })),
];

/** Whether any sender sends the command through the chain. */
export function goesThroughChain(command: CommandName): boolean {
  return COMMAND_ROUTES.some((r) => r.command === command && r.chain);
}
