// Resolving every clashing cell at once, and the preview of what that would make of the picture.
#pragma once

#include "api/channel.hpp"

namespace kelvorin::api {

CommandReply handle_resolve_preview(App& app, const json::Value& args);
CommandReply handle_resolve(App& app, const json::Value& args);

}  // namespace kelvorin::api
