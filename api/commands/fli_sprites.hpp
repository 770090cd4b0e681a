// The sprite colour tools of the FLI + sprites formats (hiresfli, koalafli): which band and shared
// colours would let a stroke show as painted.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_fli_for(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
