// The dispatcher: the one place where a command name becomes work.
//
// Names are matched byte for byte against the commands of the same length (3 to 17 bytes), so no
// case folding, trimming or prefix ever selects a command. Each handler reads all its arguments
// first, holds the document lock only around its document work and builds the state reply after
// releasing it.
#pragma once

#include "api/channel.hpp"

#include <array>
#include <span>
#include <string_view>

namespace kelvorin::api {

CommandReply dispatch_command(App& app, std::string_view name, const json::Value& args,
                              std::span<const std::uint8_t> body);

// The names of all 70 commands.
extern const std::array<std::string_view, 70> COMMAND_NAMES;

// The document commands.
CommandReply handle_new(App& app, const json::Value& args);
CommandReply handle_undo(App& app);
CommandReply handle_redo(App& app);
CommandReply handle_goto(App& app, const json::Value& args);
CommandReply handle_clear_edits(App& app);
CommandReply handle_sketch_clear(App& app);
CommandReply handle_set_settings(App& app, const json::Value& args);
CommandReply handle_set_guides(App& app, const json::Value& args);
CommandReply handle_auto_tone(App& app);
CommandReply handle_tone_histogram(App& app);
CommandReply handle_trace_conversion(App& app);
CommandReply handle_refine(App& app);
CommandReply handle_unrefine(App& app);
CommandReply handle_render(App& app, const json::Value& args);

// The five saved-selection commands; masks travel as one byte a pixel in the body and the reply.
CommandReply handle_selection_commands(App& app, std::string_view command, const json::Value& args,
                                       std::span<const std::uint8_t> body);

// Pictures of the source beside the conversion, as RGBA or mask bytes; none changes the document.
CommandReply handle_source_preview(App& app, const json::Value& args);
CommandReply handle_framed_preview(App& app);
CommandReply handle_transparent_mask(App& app);

// The failure of a command whose engine part this build doesn't have yet.
CommandReply not_available(std::string_view name);

}  // namespace kelvorin::api
