// Pasting: what the system's clipboard holds, read off the window's thread.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_read_clipboard(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
