// The commands that run the picture on a C64 or ask about the machine that would run it. None of
// them touches the document.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

// {"vice": the x64sc that a run would use, or null}.
CommandReply handle_vice_find(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
