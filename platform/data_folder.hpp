// The folder the program keeps its own files in (the presets and the recovery copies).
#pragma once

#include "platform/system_error.hpp"

#include <filesystem>
#include <string>

namespace kelvorin::platform {

// $XDG_DATA_HOME/Kelvorin when that is an absolute path, else ~/.local/share/Kelvorin, else the
// temporary folder's Kelvorin.
std::filesystem::path data_folder();

// Makes the folder and its missing parents 0700: what the program keeps there (unsaved work,
// presets) is the user's alone. A folder of this user's that was there already and lets others in
// is closed to them; anything else that exists is left as it is.
SystemResult<void> make_private_folder(const std::string& path);

}  // namespace kelvorin::platform
