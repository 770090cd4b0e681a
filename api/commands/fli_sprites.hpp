// The sprite colour tools of the FLI + sprites formats (hiresfli, koalafli): which band and shared
// colours would let a stroke show as painted, and setting them.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_fli_for(App& app, const json::Value& args, std::span<const std::uint8_t> body);
// Sets band colours, $D025 and $D026 to colours or Automatic, with an optional stroke, as one undo
// step; the other colours are settled so the change doesn't move them.
CommandReply handle_fli_colors(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
