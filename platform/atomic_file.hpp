// Writing a file so that it is never left half-written: the bytes go to "{name}.tmp" beside the
// target, are flushed to the disk, and the temporary file is renamed over the target. Whatever
// happens, the target holds either its old content or the complete new one.
#pragma once

#include "platform/system_error.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::platform {

// The temporary file's path: the target's own path with ".tmp" appended.
std::string atomic_temporary_path(const std::string& target);

// Fails with the system's error; the temporary file is removed again after any failure.
// `before_rename`, when given, runs once the temporary file is complete and flushed, just before
// the rename (tests use it to stop the process there); an exception from it is let through after
// the temporary file is removed.
SystemResult<void> write_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes,
                                   const std::function<void()>& before_rename = {});
SystemResult<void> write_file_atomically(const std::string& target, std::string_view text,
                                   const std::function<void()>& before_rename = {});

}  // namespace kelvorin::platform
