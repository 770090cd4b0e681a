// The commands that read or change the open document itself: the catalogue and the state, the
// picture, settings, history, guides and the layers' clearing, and a new blank picture.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

// Declares seventeen handlers that share one signature: the app, the command's JSON arguments and
// the raw bytes that came with it, answered by a CommandReply. The sharing means a caller can hold
// and call them alike, so a handler that has no use for the arguments or the body still takes
// them. The body is a span, which owns nothing: the bytes must stay alive for the whole call, and
// a handler that wants them later has to copy them. App, CommandReply and json::Value aren't
// declared here, so they have to come in through api/channel.hpp.
CommandReply handle_init(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_state(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_render(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_refine(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_unrefine(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_set_settings(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_set_sheet_roles(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_auto_tone(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_tone_histogram(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_undo(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_redo(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_goto(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_sketch_clear(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_clear_edits(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_trace_conversion(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_set_guides(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_new(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
