// The preset commands: saving the current settings' groups under a name, applying one as an undo
// step, deleting, choosing the preset for new pictures and setting a broken presets file aside.
//
// The document and the presets cache are never held together here: the state reply takes the
// cache while it holds the document, so holding them the other way round could deadlock.
#pragma once

#include "api/channel.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::api {

CommandReply handle_apply_preset(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_save_preset(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_delete_preset(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_preset_for_new(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_presets_set_aside(App& app, const json::Value& args, std::span<const std::uint8_t> body);

}  // namespace kelvorin::api
