// Reading a whole file into memory in one piece, for the readers of outside files.
#pragma once

#include "platform/system_error.hpp"

#include <cstdint>
#include <string>

namespace kelvorin::platform {

// Reads a regular file of at most `limit` bytes. Anything else fails at once, without waiting for a
// writer or reading on: a folder (the system's "is a directory"), a pipe, a device or a socket
// ("it isn't a regular file"), and a file larger than the limit ("it is larger than {N} MiB, more
// than is read from such a file") before any byte is read. Other failures are the system's.
SystemResult<std::string> read_whole_file(const std::string& path, std::uint64_t limit);

}  // namespace kelvorin::platform
