// Freezing the conversion into edits, removing the source, recolouring clashing edits, and
// opening and saving project files.
#pragma once

#include "api/channel.hpp"
#include "core/error.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::api {

CommandReply handle_bake(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_remove_source(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_recolor_clashes(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_open_project(App& app, const json::Value& args, std::span<const std::uint8_t> body);
CommandReply handle_save_project(App& app, const json::Value& args, std::span<const std::uint8_t> body);

// The path's last component as text, or the whole path when it has none.
std::string shown_name(const std::filesystem::path& path);

// Whether both paths lead to one file: equal once resolved, or the same file under two names (a
// hard link); false when either can't be resolved.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// "Couldn't save {name}: {reason}." for a failed save, the system's reasons in the words every
// write on a path uses.
std::string explain_file_error(const std::filesystem::path& path, const core::EngineError& error);

// Why a file that couldn't be read isn't there, looking at it once more.
std::string explain_missing_file(const std::filesystem::path& path);

}  // namespace kelvorin::api
