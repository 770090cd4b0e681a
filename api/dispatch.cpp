#include "api/dispatch.hpp"

#include "api/app.hpp"
#include "api/clipboard.hpp"
#include "api/open_file.hpp"
#include "api/recovery.hpp"
#include "api/update.hpp"
#include "api/paint_commands.hpp"
#include "api/preset_commands.hpp"
#include "api/project_commands.hpp"
#include "api/resolve.hpp"
#include "api/text/text_commands.hpp"
#include "api/replies.hpp"

#include <fmt/format.h>

namespace kelvorin::api {

const std::array<std::string_view, 70> COMMAND_NAMES{
    "init", "state", "render", "refine", "unrefine", "set_settings", "set_sheet_roles", "auto_tone",
    "tone_histogram", "undo", "redo", "goto", "paint", "sketch_paint", "sketch_clear", "clear_edits", "bake",
    "trace_conversion", "recolor_clashes", "set_guides", "resolve", "resolve_preview",
    "new", "open_file", "open_file_bytes", "open_source", "open_source_bytes", "open_project", "save_project",
    "remove_source", "source_preview", "framed_preview", "transparent_mask", "export_targets", "export",
    "run_vice", "vice_find", "run_ultimate", "ultimate_info", "crt_signal", "read_clipboard", "check_update",
    "apply_preset", "save_preset", "delete_preset", "preset_for_new", "presets_set_aside",
    "save_selection", "save_selections", "load_selection", "rename_selection", "delete_selection",
    "recovery", "recover", "discard_recovery", "autosave",
    "text", "fonts", "charset_set", "charset_merge", "ks_check", "ecm_snap", "bitmap_only", "sheet_roles",
    "place_sprites", "sprites_for", "fli_for", "fli_colors", "fli_fit", "dither_piece",
};

namespace {

// The index of the command, or none: only names of the same length are compared.
std::optional<std::size_t> find_command(std::string_view name) {
    if (name.size() < 3 || name.size() > 17) return std::nullopt;
    for (std::size_t i = 0; i < COMMAND_NAMES.size(); ++i)
        if (COMMAND_NAMES[i].size() == name.size() && COMMAND_NAMES[i] == name) return i;
    return std::nullopt;
}

}  // namespace

CommandReply dispatch_command(App& app, std::string_view name, const json::Value& args,
                              std::span<const std::uint8_t> body) {
    const auto index = find_command(name);
    if (!index) return CommandReply::fail(fmt::format("unknown command {}", name));
    const std::string_view command = COMMAND_NAMES[*index];
    if (command == "init") return CommandReply::success(build_init_reply());
    if (command == "state") return build_state_reply(app);
    if (command == "render") return handle_render(app, args);
    if (command == "refine") return handle_refine(app);
    if (command == "unrefine") return handle_unrefine(app);
    if (command == "set_settings") return handle_set_settings(app, args);
    if (command == "auto_tone") return handle_auto_tone(app);
    if (command == "tone_histogram") return handle_tone_histogram(app);
    if (command == "undo") return handle_undo(app);
    if (command == "redo") return handle_redo(app);
    if (command == "goto") return handle_goto(app, args);
    if (command == "paint") return handle_paint(app, args, body);
    if (command == "sketch_paint") return handle_sketch_paint(app, args, body);
    if (command == "sketch_clear") return handle_sketch_clear(app);
    if (command == "clear_edits") return handle_clear_edits(app);
    if (command == "save_selection" || command == "save_selections" || command == "load_selection" ||
        command == "rename_selection" || command == "delete_selection")
        return handle_selection_commands(app, command, args, body);
    if (command == "source_preview") return handle_source_preview(app, args);
    if (command == "framed_preview") return handle_framed_preview(app);
    if (command == "transparent_mask") return handle_transparent_mask(app);
    if (command == "trace_conversion") return handle_trace_conversion(app);
    if (command == "set_guides") return handle_set_guides(app, args);
    if (command == "new") return handle_new(app, args);
    if (command == "open_file") return handle_open_file(app, args);
    if (command == "open_file_bytes") return handle_open_file_bytes(app, args, body);
    if (command == "open_source") return handle_open_source(app, args);
    if (command == "open_source_bytes") return handle_open_source_bytes(app, args, body);
    if (command == "bake") return handle_bake(app);
    if (command == "remove_source") return handle_remove_source(app, args);
    if (command == "recolor_clashes") return handle_recolor_clashes(app);
    if (command == "resolve") return handle_resolve(app, args);
    if (command == "resolve_preview") return handle_resolve_preview(app, args);
    if (command == "open_project") return handle_open_project(app, args);
    if (command == "save_project") return handle_save_project(app, args);
    if (command == "autosave" || command == "recovery" || command == "recover" || command == "discard_recovery")
        return handle_recovery_commands(app, command, args);
    if (command == "check_update") return handle_check_update();
    if (command == "read_clipboard") return handle_read_clipboard(app);
    if (command == "apply_preset" || command == "save_preset" || command == "delete_preset" ||
        command == "preset_for_new" || command == "presets_set_aside")
        return handle_preset_commands(app, command, args);
    if (command == "fonts") return handle_fonts(app, args, body);
    if (command == "text") return handle_text(app, args, body);
    // Every other command's engine part comes with a later change, each replacing its line here.
    return not_available(command);
}

}  // namespace kelvorin::api
