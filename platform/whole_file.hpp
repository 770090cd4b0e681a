// Reading a whole file into memory in one piece, for the readers of the program's own JSON files.
#pragma once

#include "core/error.hpp"

#include <string>

namespace kelvorin::core {

// Fails with the system's file error.
Result<std::string> read_whole_file(const std::string& path);

}  // namespace kelvorin::core
