/*
 * Holds the command table and turns a name into a call. dispatch_command looks the name up with
 * find_command and passes the app, arguments and body straight to the row's handler, whose reply
 * it returns unchanged. The list of names is derived from the table while compiling, and a
 * static_assert over it keeps malformed or doubled names out of a build. A new command needs a row
 * here and a higher COMMAND_COUNT.
 */
#include "api/dispatch.hpp"

#include "api/commands/charset.hpp"
#include "api/commands/clipboard.hpp"
#include "api/commands/crt.hpp"
#include "api/commands/dither.hpp"
#include "api/commands/document.hpp"
#include "api/commands/elements.hpp"
#include "api/commands/export.hpp"
#include "api/commands/fli_sprites.hpp"
#include "api/commands/open_file.hpp"
#include "api/commands/paint.hpp"
#include "api/commands/preset.hpp"
#include "api/commands/preview.hpp"
#include "api/commands/project.hpp"
#include "api/commands/recovery.hpp"
#include "api/commands/resolve.hpp"
#include "api/commands/run.hpp"
#include "api/commands/selection.hpp"
#include "api/commands/sprites.hpp"
#include "api/commands/update.hpp"
#include "api/text/text_commands.hpp"

#include <fmt/format.h>

namespace kelvorin::api {

namespace {

// Lets a row name its thread in one word; rows without it get the struct's default, the main
// thread.
constexpr CommandThread off_thread = CommandThread::off_thread;

}  // namespace

// ui/src/engine/commands.ts lists the commands in this order too.
constexpr std::array<Command, COMMAND_COUNT> COMMANDS{{
    // Conversion, history and editing.
    {"init", handle_init},
    {"state", handle_state},
    {"render", handle_render},
    {"refine", handle_refine},
    {"unrefine", handle_unrefine},
    {"set_settings", handle_set_settings},
    {"set_sheet_roles", handle_set_sheet_roles},
    {"auto_tone", handle_auto_tone},
    {"tone_histogram", handle_tone_histogram},
    {"undo", handle_undo},
    {"redo", handle_redo},
    {"goto", handle_goto},
    {"paint", handle_paint},
    {"sketch_paint", handle_sketch_paint},
    {"sketch_clear", handle_sketch_clear},
    {"clear_edits", handle_clear_edits},
    {"bake", handle_bake},
    {"trace_conversion", handle_trace_conversion},
    {"recolor_clashes", handle_recolor_clashes},
    {"set_guides", handle_set_guides},
    {"resolve", handle_resolve},
    {"resolve_preview", handle_resolve_preview},
    // Pictures, files, export and devices.
    {"new", handle_new},
    {"open_file", handle_open_file},
    {"open_file_bytes", handle_open_file_bytes},
    {"open_source", handle_open_source},
    {"open_source_bytes", handle_open_source_bytes},
    {"open_project", handle_open_project},
    {"save_project", handle_save_project},
    {"remove_source", handle_remove_source},
    {"source_preview", handle_source_preview},
    {"framed_preview", handle_framed_preview},
    {"transparent_mask", handle_transparent_mask},
    {"export_targets", handle_export_targets},
    {"export", handle_export},
    {"run_vice", handle_run_vice},
    {"vice_find", handle_vice_find},
    {"run_ultimate", handle_run_ultimate},
    {"ultimate_info", handle_ultimate_info},
    {"crt_signal", handle_crt_signal},
    {"read_clipboard", handle_read_clipboard, off_thread},
    {"check_update", handle_check_update, off_thread},
    // Presets, selections, recovery and tools.
    {"apply_preset", handle_apply_preset},
    {"save_preset", handle_save_preset},
    {"delete_preset", handle_delete_preset},
    {"preset_for_new", handle_preset_for_new},
    {"presets_set_aside", handle_presets_set_aside},
    {"save_selection", handle_save_selection},
    {"save_selections", handle_save_selections},
    {"load_selection", handle_load_selection},
    {"rename_selection", handle_rename_selection},
    {"delete_selection", handle_delete_selection},
    {"recovery", handle_recovery},
    {"recover", handle_recover},
    {"discard_recovery", handle_discard_recovery},
    {"autosave", handle_autosave},
    {"text", handle_text},
    {"fonts", handle_fonts},
    {"charset_set", handle_charset_set},
    {"charset_merge", handle_charset_merge},
    {"ks_check", handle_ks_check},
    {"ecm_snap", handle_ecm_snap},
    {"bitmap_only", handle_bitmap_only},
    {"sheet_roles", handle_sheet_roles},
    {"place_sprites", handle_place_sprites},
    {"sprites_for", handle_sprites_for},
    {"fli_for", handle_fli_for},
    {"fli_colors", handle_fli_colors},
    {"fli_fit", handle_fli_fit},
    {"dither_piece", handle_dither_piece},
}};

// Copied from the table at compile time, so names and rows can't drift apart. A constexpr variable
// would by itself be local to its file; the extern declaration in the header is what lets other
// files link to it, and the same goes for the table.
constexpr std::array<std::string_view, COMMAND_COUNT> COMMAND_NAMES = [] {
    std::array<std::string_view, COMMAND_COUNT> names{};
    for (std::size_t i = 0; i < COMMAND_COUNT; ++i) names[i] = COMMANDS[i].name;
    return names;
}();

namespace {

// Names of 3 to 17 bytes, lower-case ASCII and "_", each once.
constexpr bool names_well_formed() {
    // Also catches a table shorter than COMMAND_COUNT: the rows left over are value-initialized,
    // their names are empty, and a length of 0 fails the first test. Too many rows don't compile
    // at all.
    for (std::size_t i = 0; i < COMMAND_COUNT; ++i) {
        const std::string_view name = COMMAND_NAMES[i];
        if (name.size() < 3 || name.size() > 17) return false;
        for (const char c : name)
            if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
        // Compares with the earlier names alone, which covers each pair once: 2415 comparisons for
        // 70 names, all spent by the compiler.
        for (std::size_t j = 0; j < i; ++j)
            if (COMMAND_NAMES[j] == name) return false;
    }
    return true;
}
static_assert(names_well_formed());

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and nobody has to
// free it. As the names are unique, the first match is the sole one. An empty name finds nothing.
const Command* find_command(std::string_view name) {
    for (const Command& command : COMMANDS)
        if (command.name.size() == name.size() && command.name == name) return &command;
    return nullptr;
}

// Runs the handler on the calling thread and doesn't look at the row's `thread`; a caller that
// wants to honor it has to read it through find_command before calling.
CommandReply dispatch_command(App& app, std::string_view name, const json::Value& args,
                              std::span<const std::uint8_t> body) {
    const Command* command = find_command(name);
    if (!command) return CommandReply::fail(fmt::format("unknown command {}", name));
    // A row may carry a name without a handler. It gets a reply of its own, distinct from an
    // unknown command, and the test keeps a null function pointer from being called.
    if (!command->handler) return CommandReply::fail(not_in_this_build(command->name));
    return command->handler(app, args, body);
}

std::string not_in_this_build(std::string_view what) { return fmt::format("{} isn't available in this build yet.", what); }

}  // namespace kelvorin::api
