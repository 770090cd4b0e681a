// Where a project's source picture lies, as the two stored texts `source` (relative to the
// project's folder where that reads well, else under "~/", else absolute) and `source_abs`, and the
// way back from a stored text to a path. Paths split and join on "/" only: a backslash is an
// ordinary file-name character here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::core {

// "." dropped, ".." taken back against an ordinary name before it; never touches the disk.
std::string normalize_path(std::string_view path);

// The path made absolute against the current folder and normalised; none when the current folder
// is unknown.
std::optional<std::string> absolute_path(std::string_view path);

// The folder part of a path ("" when it has none).
std::string folder_of(std::string_view path);
// The last component ("" when the path ends in "/").
std::string file_name_of(std::string_view path);
// "a" and "b" joined with one "/"; an absolute `b` stands for itself.
std::string join_path(std::string_view a, std::string_view b);

// The user's home folder ($HOME, else the account's), absolute and normalised; none when unknown.
std::optional<std::string> home_folder();

// "~/rest" when the path lies under the home folder, else the path unchanged.
std::string home_relative_path(const std::optional<std::string>& home, std::string_view path);

struct SourcePathContext {
    bool recovery = false;              // an autosave copy keeps plain absolute paths
    std::string project_folder;         // absolute and normalised
    std::optional<std::string> home;    // absolute and normalised
};

// The project's folder as the source paths compare against it.
std::string project_folder_for(std::string_view project_path);

struct SourcePathTexts {
    std::string source;
    std::string source_abs;
};

SourcePathTexts project_source_paths(const SourcePathContext& context, std::string_view source,
                                     const std::optional<std::string>& second = std::nullopt);

// A stored text back to a path: "~/" under the home folder, anything else against the project's
// folder (an absolute text stands for itself).
std::string resolve_stored_path(std::string_view text, std::string_view folder,
                                const std::optional<std::string>& home);

}  // namespace kelvorin::core
