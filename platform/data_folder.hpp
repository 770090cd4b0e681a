// The folder the program keeps its own files in (the presets and the recovery copies).
#pragma once

#include <filesystem>

namespace kelvorin::platform {

// $XDG_DATA_HOME/Kelvorin when that is an absolute path, else ~/.local/share/Kelvorin, else the
// temporary folder's Kelvorin.
std::filesystem::path data_folder();

}  // namespace kelvorin::platform
