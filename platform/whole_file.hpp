// Reading a whole file into memory in one piece, for the readers of the program's own JSON files.
#pragma once

#include "platform/system_error.hpp"

#include <string>

namespace kelvorin::platform {

// Fails with the system's error.
SystemResult<std::string> read_whole_file(const std::string& path);

}  // namespace kelvorin::platform
