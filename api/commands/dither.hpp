// The dither tool's command: a pasted or stamped piece dithered to the palette while the user
// moves it. It reads no document and changes nothing; the reply is {ms} and one byte a pixel.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_dither_piece(App&, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
