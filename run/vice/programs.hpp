// The programs a run hands to VICE, as files VICE can load: "show-{pid}-{sequence}.prg" in a
// private folder of this process, "kelvorin-run-XXXXXX" made by mkdtemp (mode 0700) under
// $XDG_RUNTIME_DIR when that is set and absolute, else under the temporary folder, so that no other
// user can plant or swap a file there. A process keeps its last three programs; anything else in
// the folder stays. The folder holds the marker file ".kelvorin-run", which tells it from anyone
// else's of a like name; it is removed when the program ends normally, and a folder left by a
// program that didn't (unused for a day) is removed at the next start.
#pragma once

#include "run/error.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace kelvorin::run {

// Where this process's folder is made.
std::filesystem::path program_folder_parent();
// A new private folder under `parent` (made with any missing parents), with its marker.
RunResult<std::filesystem::path> make_program_folder(const std::filesystem::path& parent);
// Removes the marker and the programs, then the folder, which stays when anything else is in it.
void remove_program_folder(const std::filesystem::path& folder);
// Removes the folders under `parent` that this program left: named "kelvorin-run-XXXXXX", this
// user's and private, holding the marker, and unchanged for a day.
void remove_stale_program_folders(const std::filesystem::path& parent = program_folder_parent());
// This process's folder, made on first use; made afresh when the parent changed or it vanished.
RunResult<std::filesystem::path> program_folder();

// A process's runs in order, from 0.
std::uint32_t next_program_sequence();
// "show-{pid}-": its end keeps process 12 off the files of process 123.
std::string program_prefix(std::uint32_t pid);
// Deletes the process's programs older than the two before `sequence` (n + 2 < sequence); names
// whose sequence isn't a number, other processes' files and anything that can't be deleted stay.
void clean_up_programs(const std::filesystem::path& folder, std::uint32_t pid, std::uint32_t sequence);
// Writes the program's bytes as they are, creating or truncating the file but never following a
// link; gives its path.
RunResult<std::filesystem::path> write_program(const std::filesystem::path& folder, std::uint32_t pid,
                                               std::uint32_t sequence, std::span<const std::uint8_t> prg);

}  // namespace kelvorin::run
