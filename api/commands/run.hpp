// The commands that run the picture on a C64 or ask about the machine that would run it. None of
// them touches the document.
#pragma once

#include "api/args.hpp"
#include "api/channel.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kelvorin::api {

// {"vice": the x64sc that a run would use, or null}.
CommandReply handle_vice_find(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// The Ultimate's info object with `turbo_control` added: the configuration's current value, null
// when it has none, left out when the configuration can't be read.
CommandReply handle_ultimate_info(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// In an object, its "current" value, else the first found in its member objects, depth first in
// key order; arrays and other values hold none.
std::optional<json::Value> find_current_value(const json::Value& value);

// `run_ultimate`'s `host`, exactly as typed; absent, null or only white space asks for an address.
ArgResult<std::string> read_ultimate_address(const json::Value& args);

}  // namespace kelvorin::api
