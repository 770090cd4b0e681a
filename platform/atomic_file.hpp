// Writing a file so that it is never left half-written: the bytes go to a temporary file beside the
// target, are flushed to the disk, and the temporary file is renamed over the target. Whatever
// happens, the target holds either its old content or the complete new one.
//
// The temporary file is "{name}.kelvorin-tmp-XXXXXX" with six random letters and digits, created
// exclusively and never through a link, so neither a link planted under that name nor another
// writer of the same target (another instance of the program) can be written through. The writer
// holds a lock on it until the rename; one left by a writer that died (unlocked, and older than a
// minute) is removed by the next write of the same target. The marker in the name keeps a user's
// own "{name}.tmp-backup" out of that: nothing else in the folder is touched.
#pragma once

#include "platform/system_error.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::platform {

// Who may read the written file: `user` files (the user's own projects and pictures) keep the
// permission bits of the file they replace, and a new one takes the mode the user's umask leaves
// of 0666; `owner` files (the program's own: presets, recovery copies) are 0600 whatever the umask.
enum class FileAccess : std::uint8_t { user, owner };

// What follows the target's name in its temporary file's name, before the six random characters.
inline constexpr std::string_view ATOMIC_TEMPORARY_INFIX = ".kelvorin-tmp-";

// Whether `name` (a file name, no folder) is the form of a temporary file of the target named `target_name`.
bool is_atomic_temporary_name(std::string_view target_name, std::string_view name);

// Fails with the system's error; the temporary file is removed again after any failure.
// `before_rename`, when given, runs once the temporary file is complete and flushed, just before
// the rename (tests use it to stop the process there); an exception from it is let through after
// the temporary file is removed.
SystemResult<void> write_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes,
                                         FileAccess access = FileAccess::user,
                                         const std::function<void()>& before_rename = {});
SystemResult<void> write_file_atomically(const std::string& target, std::string_view text,
                                         FileAccess access = FileAccess::user,
                                         const std::function<void()>& before_rename = {});

}  // namespace kelvorin::platform
