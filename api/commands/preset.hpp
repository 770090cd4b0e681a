// The preset commands: saving the current settings' groups under a name, applying one as an undo
// step, deleting, choosing the preset for new pictures and setting a broken presets file aside.
//
// The document and the presets cache are never held together here: the state reply takes the
// cache while it holds the document, so holding them the other way round could deadlock.
#pragma once

#include "api/channel.hpp"

#include <string_view>

namespace kelvorin::api {

// apply_preset, save_preset, delete_preset, preset_for_new and presets_set_aside.
CommandReply handle_preset_commands(App& app, std::string_view command, const json::Value& args);

}  // namespace kelvorin::api
