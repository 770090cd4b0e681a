// The five saved-selection commands; masks travel as one byte a pixel in the body and the reply.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_save_selection(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_save_selections(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_load_selection(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_rename_selection(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_delete_selection(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
