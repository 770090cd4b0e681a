// The charset logo's character edits: redrawing characters wherever they show, and merging several
// into one so that the charset needs fewer. Both become hand edits in one undo step.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_charset_set(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_charset_merge(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
