// Resolving every clashing cell at once, and the preview of what that would make of the picture.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_resolve(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_resolve_preview(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
