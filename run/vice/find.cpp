/*
 * Looks for the emulator's program file in a chain of places and stops at the first that gives
 * one. find_vice runs the chain; locate_vice turns its result into a launch record or, on a miss,
 * goes back to the user's path to learn whether a file there was passed over. Whatever the place,
 * a file is accepted through program_file, so the same owner, mode and execute checks hold for all
 * of them. The state kept between calls is the ViceCandidateWalk, which find_vice fills with roots
 * and next_vice_candidate advances.
 */
#include "run/vice/find.hpp"

#include "run/number.hpp"
#include "core/text/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin::run {
namespace fs = std::filesystem;
namespace {

// Nobody but this user and the system can have put it there or change it.
bool trusted(const struct stat& info) {
    return (info.st_uid == ::geteuid() || info.st_uid == 0) && (info.st_mode & S_IWOTH) == 0;
}

bool is_program_file(const fs::path& path) {
    // stat follows symbolic links, so a link is judged by the type, owner and mode of the file it
    // leads to.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return trusted(info) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> program_file(const fs::path& path) {
    if (is_program_file(path)) return path;
    return std::nullopt;
}

// Asks for a regular file without looking at its owner or mode, so that exe_in_folder can tell a
// path to a file from a path to a folder before the stricter checks run.
bool is_file(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // Folds A to Z alone, whatever the locale; the bytes of other UTF-8 characters must match
    // exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    return std::ranges::equal(a, b, {}, lower, lower);
}

// An unset variable gives none, a set but empty one gives an empty string, so callers test for
// emptiness themselves.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// A user's path or KELVORIN_VICE: empty is no path, so the current folder is never searched.
std::optional<fs::path> in_setting(bool scpu, const std::optional<std::string>& setting) {
    if (!setting || setting->empty()) return std::nullopt;
    // For the SuperCPU the file name must match, so a setting of /opt/vice/bin/x64sc leads to
    // /opt/vice/bin/xscpu64. Without it, a file of another name is taken as it stands.
    return exe_in_folder(scpu, vice_program_file(scpu), *setting);
}

std::optional<fs::path> on_path(std::string_view program, std::string_view path) {
    while (true) {
        const std::size_t colon = path.find(':');
        const std::string_view folder = path.substr(0, colon);
        // An empty piece would make the path relative and search the current folder.
        // "/usr/bin::/opt/bin" therefore tries two folders, not three.
        if (!folder.empty())
            if (auto found = program_file(fs::path(folder) / program)) return found;
        if (colon == std::string_view::npos) return std::nullopt;
        path.remove_prefix(colon + 1);
    }
}

// Why the program file the user's path leads to was passed over, when it leads to one at all.
std::optional<std::string> passed_over(bool scpu, const fs::path& setting) {
    const std::string_view program = vice_program_file(scpu);
    // These candidates have to mirror the choice and order in exe_in_folder; otherwise the message
    // could blame a file that the search never tried.
    std::vector<fs::path> candidates{setting / program, setting / "bin" / program};
    if (is_file(setting))
        candidates = {!scpu || equal_ignoring_ascii_case(setting.filename().native(), program)
                          ? setting
                          : setting.parent_path() / program};
    for (const fs::path& candidate : candidates) {
        struct stat info {};
        // A candidate that doesn't exist has no reason to report, so the next one is asked.
        if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const std::string shown = core::text::utf8_lossy(candidate.native());
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            return fmt::format("{} belongs to another user, who could change it", shown);
        if ((info.st_mode & S_IWOTH) != 0)
            return fmt::format("any user may change {} (it is world-writable)", shown);
        if (::access(candidate.c_str(), X_OK) != 0) return fmt::format("{} isn't executable", shown);
    }
    // No reason found means the path led to no program file, and locate_vice falls back to its
    // "wasn't found" message.
    return std::nullopt;
}

}  // namespace

std::string_view vice_program_file(bool scpu) { return scpu ? "xscpu64" : "x64sc"; }
std::string_view vice_machine_name(bool scpu) { return scpu ? "VICE's SuperCPU emulator (xscpu64)" : "VICE (x64sc)"; }

VicePlaces VicePlaces::from_environment() {
    VicePlaces places{environment("KELVORIN_VICE"), environment("PATH"), {"/usr/local", "/opt"}};
    // With an empty HOME the last two roots would become the relative "Programs" and ".local",
    // looked up in the current folder.
    if (const auto home = environment("HOME"); home && !home->empty()) {
        places.roots.emplace_back(*home);
        places.roots.push_back(fs::path(*home) / "Programs");
        places.roots.push_back(fs::path(*home) / ".local");
    }
    return places;
}

std::optional<fs::path> exe_in_folder(bool match_name, std::string_view program, const fs::path& path) {
    if (is_file(path)) {
        if (!match_name) return program_file(path);
        if (equal_ignoring_ascii_case(path.filename().native(), program)) return program_file(path);
        // The setting named some other file, so its folder is what counts: the wanted program is
        // looked for beside it.
        return program_file(path.parent_path() / program);
    }
    if (auto found = program_file(path / program)) return found;
    return program_file(path / "bin" / program);
}

std::vector<fs::path> list_vice_folders(const fs::path& root) {
    std::vector<fs::path> folders;
    // With an error code the iterator doesn't throw: a root that is missing or unreadable gives an
    // empty list and the search goes on.
    std::error_code error;
    // A listing that fails half-way keeps what it gave so far.
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path& folder = it->path();
        if (core::text::to_lower_utf8(folder.filename().native()).find("vice") == std::string::npos) continue;
        struct stat info {};
        // The folder's own owner and mode count too, since whoever can write to a folder can
        // replace the files in it.
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !trusted(info)) continue;
        folders.push_back(folder);
    }
    return folders;
}

std::optional<fs::path> next_vice_candidate(ViceCandidateWalk& walk) {
    // This is a loop because a root may list no candidates at all; it moves on until a root gives
    // some or the roots run out. A fresh walk, with nothing listed, enters it at once.
    while (walk.next_listed >= walk.listed.size()) {
        if (walk.next_root >= walk.roots.size()) return std::nullopt;
        walk.listed = list_vice_folders(walk.roots[walk.next_root++]);
        walk.next_listed = 0;
    }
    return walk.listed[walk.next_listed++];
}

std::vector<std::uint32_t> parse_version_parts(std::string_view run) {
    std::vector<std::uint32_t> parts;
    while (true) {
        const std::size_t dot = run.find('.');
        if (const auto n = parse_unsigned(run.substr(0, dot), UINT32_MAX))
            parts.push_back(static_cast<std::uint32_t>(*n));
        if (dot == std::string_view::npos) return parts;
        run.remove_prefix(dot + 1);
    }
}

std::vector<std::uint32_t> vice_folder_version(std::string_view name) {
    const std::string lowered = core::text::to_lower_utf8(name);
    std::string_view rest = lowered;
    // Digits before "vice" belong to the name: in "GTK3VICE-3.8-win64" the search starts at
    // "-3.8-win64", so the run found is "3.8" and the 3 of GTK3 is left out.
    if (const std::size_t vice = rest.find("vice"); vice != std::string_view::npos) rest.remove_prefix(vice + 4);
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto first = std::ranges::find_if(rest, is_digit);
    const auto end = std::find_if(first, rest.end(), [&](char c) { return !is_digit(c) && c != '.'; });
    // Without a digit both iterators stand at the end, and the empty run gives an empty list.
    return parse_version_parts(std::string_view(first, end));
}

// Parts compare as numbers, not text: "vice-3.10" gives 3, 10 and is tried before "vice-3.9" with
// 3, 9.
bool compare_vice_candidates(const fs::path& a, const fs::path& b) {
    // Lexicographic order puts a longer list after its prefix, so newer-first is "greater first".
    return vice_folder_version(a.filename().native()) > vice_folder_version(b.filename().native());
}

std::optional<fs::path> find_vice(bool scpu, const std::optional<std::string>& path, const VicePlaces& places) {
    const std::string_view program = vice_program_file(scpu);
    if (auto found = in_setting(scpu, path)) return found;
    if (auto found = in_setting(scpu, places.kelvorin_vice)) return found;
    if (places.path)
        if (auto found = on_path(program, *places.path)) return found;
    // The roots are all listed before one candidate is tried, because the newest version may lie
    // in the last root.
    ViceCandidateWalk walk;
    walk.roots = places.roots;
    std::vector<fs::path> candidates;
    while (auto candidate = next_vice_candidate(walk)) candidates.push_back(std::move(*candidate));
    // The stable sort keeps folders of equal version in root order, then in listing order.
    std::ranges::stable_sort(candidates, compare_vice_candidates);
    for (const fs::path& candidate : candidates)
        if (auto found = exe_in_folder(scpu, program, candidate)) return found;
    return std::nullopt;
}

RunResult<ViceLaunch> locate_vice(bool scpu, const std::optional<std::string>& path, const VicePlaces& places) {
    // A user's path that is refused is no failure by itself: when a later place gives a program,
    // that one is launched and no reason is reported.
    auto found = find_vice(scpu, path, places);
    // The user's own path that leads to a program all the same gets the real reason it can't be used.
    if (!found && path && !path->empty())
        if (const auto reason = passed_over(scpu, *path))
            return run_failure(fmt::format("{} can't be started: {}", vice_machine_name(scpu), *reason));
    if (!found)
        return run_failure(fmt::format("{} wasn't found: set VICE's path in the settings, or put {} on the PATH",
                                       vice_machine_name(scpu), vice_program_file(scpu)));
    return ViceLaunch{std::move(*found), static_cast<std::uint16_t>(VICE_MONITOR_PORT + (scpu ? 1 : 0)), false, scpu};
}

}  // namespace kelvorin::run
