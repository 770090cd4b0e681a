// The text tool's two commands. Neither reads nor locks the document.
//   fonts: {fonts: [{id, name}, …]}, the font list in order.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_fonts(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
