// Pictures of the source beside the conversion, as RGBA or mask bytes; none changes the document.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_source_preview(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_framed_preview(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_transparent_mask(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
