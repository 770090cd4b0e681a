// The questions the editing tools ask about the picture's elements: may a sprite sit at a spot,
// which character should a charset logo's lone cell take, the bitmap under the sprites, and what
// each colour shows as in a sprite sheet's columns. None changes the document.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_ks_check(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_ecm_snap(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_bitmap_only(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_sheet_roles(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
