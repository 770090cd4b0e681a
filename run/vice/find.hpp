// Finding VICE: the emulator's program file for a picture (x64sc, or xscpu64 for a picture that
// needs a SuperCPU), from the user's setting down to the usual installation folders, newest
// version first.
//
// The order: the user's path; KELVORIN_VICE; the folders of PATH (the program directly in them);
// then every folder whose name contains "vice" in /usr/local, /opt, $HOME, $HOME/Programs and
// $HOME/.local, newest version first, each looked into and into its "bin". No other user chooses
// the program: a candidate folder or program file owned by someone else (root aside), or writable
// by others, is passed over, and so is a program file that can't be run.
#pragma once

#include "run/error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::run {

// What starts or reaches VICE for one picture.
struct ViceLaunch {
    std::filesystem::path exe;
    std::uint16_t port = 6564;  // the binary monitor's
    bool ntsc = false;          // set by the run command
    bool scpu = false;          // the SuperCPU emulator
};

// VICE's monitor port for x64sc; xscpu64's is the next one.
inline constexpr std::uint16_t VICE_MONITOR_PORT = 6564;

// The program file name ("x64sc", "xscpu64"), which is also its stem, and its name in messages.
std::string_view vice_program_file(bool scpu);
std::string_view vice_machine_name(bool scpu);

// The places besides the user's path; the real program takes them from the environment.
struct VicePlaces {
    std::optional<std::string> kelvorin_vice;   // KELVORIN_VICE
    std::optional<std::string> path;            // PATH
    std::vector<std::filesystem::path> roots;   // the installation search's, in order

    static VicePlaces from_environment();
};

// The program file, or none. An empty `path` counts as no path.
std::optional<std::filesystem::path> find_vice(bool scpu, const std::optional<std::string>& path,
                                               const VicePlaces& places = VicePlaces::from_environment());
// The launch record, or "{machine} wasn't found: set VICE's path in the settings, or put {stem} on the
// PATH"; when the user's path leads to a program file passed over, "{machine} can't be started:
// {file} isn't executable" (or "any user may change {file} (it is world-writable)", "{file}
// belongs to another user, who could change it").
RunResult<ViceLaunch> locate_vice(bool scpu, const std::optional<std::string>& path,
                                  const VicePlaces& places = VicePlaces::from_environment());

// The program under `path`: with `match_name`, a file of another name leads to `program` beside it.
std::optional<std::filesystem::path> exe_in_folder(bool match_name, std::string_view program,
                                                   const std::filesystem::path& path);

// The sub-folders of `root` that can hold VICE, in listing order.
std::vector<std::filesystem::path> list_vice_folders(const std::filesystem::path& root);
// The roots' candidates one after another, root by root.
struct ViceCandidateWalk {
    std::vector<std::filesystem::path> roots;
    std::size_t next_root = 0;
    std::vector<std::filesystem::path> listed;
    std::size_t next_listed = 0;
};
std::optional<std::filesystem::path> next_vice_candidate(ViceCandidateWalk& walk);

// A folder name's version: "GTK3VICE-3.8-win64" is 3, 8; no digits is the empty (oldest) version.
std::vector<std::uint32_t> vice_folder_version(std::string_view name);
// "3.7.1" is 3, 7, 1; empty pieces and pieces beyond 32 bits are skipped.
std::vector<std::uint32_t> parse_version_parts(std::string_view run);
// Whether `a` is tried before `b`: the newer version first, a longer version before its prefix.
bool compare_vice_candidates(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace kelvorin::run
