// The failure of an operating-system call, as the platform layer reports it. The engine turns it
// into its own error (core/error.hpp), so nothing below the engine needs the engine's types.
#pragma once

#include <expected>
#include <string>

namespace kelvorin::platform {

struct SystemError {
    int code = 0;      // the system's error number; 0 when the failure is ours, told by `text`
    std::string text;  // set only when `code` is 0
};

template <class T>
using SystemResult = std::expected<T, SystemError>;

}  // namespace kelvorin::platform

namespace kelvorin::platform {

// The system reads a path up to its first NUL byte, so a path holding one would name another file
// than the caller means: it is refused before any call.
inline SystemResult<void> refuse_cut_path(const std::string& path) {
    if (path.find('\0') != std::string::npos) return std::unexpected(SystemError{0, "the path holds a NUL character"});
    return {};
}

}  // namespace kelvorin::platform
