// Autosave copies of unsaved work and their recovery after a crash.
//
// Every instance owns the files named after its instance id in the shared recovery folder and
// marks itself alive by holding the exclusive lock on "{id}.lock"; no instance lists, restores or
// deletes a copy whose owner can't be told dead that way.
#pragma once

#include "api/channel.hpp"
#include "core/document/document.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::api {

// The work of `autosave`, `recovery`, `recover` and `discard_recovery`.
CommandReply autosave_now(App& app);
CommandReply list_recovery_copies(App& app);
CommandReply recover_copy(App& app, std::string_view id);
// Without an id, this instance's own copy.
CommandReply discard_recovery_copy(App& app, const std::optional<std::string>& id);

std::filesystem::path recovery_project_path(const App& app);
std::filesystem::path recovery_png_path(const std::filesystem::path& folder, std::string_view id);
std::filesystem::path recovery_lock_path(const std::filesystem::path& folder, std::string_view id);

// Makes sure this instance holds its lock, creating the folder and the lock file as needed.
std::expected<void, core::IoError> lock_instance_file(App& app);
// True when the copy's owner still runs; the instance's own id counts as alive.
bool is_copy_alive(App& app, std::string_view id);
// The path of a dead instance's copy, or "That unsaved work isn't there any more.".
std::expected<std::filesystem::path, std::string> load_recovery_copy(App& app, std::string_view id);
// Deletes "{id}.png" (failure ignored) and then "{id}.kelvorin", whose failure is returned.
std::expected<void, core::IoError> delete_recovery_files(App& app, std::string_view id);
// Deletes this instance's own copy and PNG, failures ignored; the lock stays held.
void discard_instance_recovery(App& app);
// Writes a source that exists only in memory as "{id}.png" unless that very picture is already
// there; the PNG's path, or nothing when the document's source has a file of its own.
std::expected<std::optional<std::string>, core::IoError> save_recovery_source(App& app, const core::Document& document);
// The note stored in a copy: `edits`, `imported`, `path`, `source`, and with a path that names a
// file, that file's identity as `file` ({`device`, `inode`}).
json::Value build_recovery_meta(const core::Document& document);
// The file name of the `source` of the next readable "*.kelvorin" copy in the listing.
std::optional<std::string> next_recovery_copy(std::filesystem::directory_iterator& entries);

// "Couldn't open {what}: {reason}." for a project file that couldn't be read.
std::string explain_project_read_error(const std::filesystem::path& path, std::string_view what,
                                       const core::EngineError& failure);
// The same with the file's name as `what`.
std::string wrap_project_open_error(const std::filesystem::path& path, const core::EngineError& failure);

}  // namespace kelvorin::api
