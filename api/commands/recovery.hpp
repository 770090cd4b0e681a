// The autosave copies of unsaved work and their recovery after a crash, as commands.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_recovery(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_recover(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_discard_recovery(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_autosave(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
