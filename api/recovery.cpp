/*
 * Keeps a copy of unsaved work on disk and brings it back in a later run. An instance's files
 * share its id as their name: the project, a PNG for a picture without a file of its own, and a
 * lock file whose held lock marks the copy as in use. Autosaving takes the lock, writes the PNG
 * and then the project that names it; recovering renames a dead instance's project to this
 * instance's name before cleaning up the rest. The RecoverySlots hold the lock and remember which
 * picture the PNG was made from, each under its own mutex.
 */
#include "api/recovery.hpp"

#include "api/app.hpp"
#include "api/commands/project.hpp"
#include "api/new_picture.hpp"
#include "api/replies.hpp"
#include "core/json/reader.hpp"
#include "core/project/project.hpp"
#include "core/project/project_file.hpp"
#include "platform/atomic_file.hpp"
#include "platform/data_folder.hpp"
#include "platform/whole_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/stat.h>

namespace kelvorin::api {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view GONE = "That unsaved work isn't there any more.";

// Ids become file names, and digits and dashes can't spell a slash or "..", so a name built from
// one stays in the recovery folder.
bool is_copy_id(std::string_view id) {
    return !id.empty() && std::ranges::all_of(id, [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

core::IoError io_error(const std::error_code& ec) { return core::IoError::from_errno(ec.value()); }

// For clean-up where a failure shouldn't stop the command. A .png or .lock left behind gets
// another chance in list_recovery_copies.
void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Both made absolute and resolved; either failing means they differ.
bool same_resolved_path(const fs::path& a, const fs::path& b) {
    std::error_code ea, eb;
    const fs::path ra = fs::canonical(a, ea);
    const fs::path rb = fs::canonical(b, eb);
    return !ea && !eb && ra == rb;
}

std::string file_name_text(const fs::path& path) { return utf8_lossy(path.filename().native()); }

// The file a path names itself (not through a link), as the system tells one file from another.
std::optional<json::Value> file_identity(const std::string& path) {
    struct stat info {};
    // c_str() ends at an embedded NUL, so lstat would look at a shorter path than the one given;
    // such a path is refused first. lstat reports a link itself, which then fails the regular-file
    // test.
    if (path.find('\0') != std::string::npos || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return json::Value{{"device", static_cast<std::uint64_t>(info.st_dev)},
                       {"inode", static_cast<std::uint64_t>(info.st_ino)}};
}

// Whether a copy's project path may stay the document's, so that the next Save writes there: only
// an absolute path to the very file the copy was made from, by the identity the copy recorded. A
// copy can be planted, and a Save must never write over another file, a folder, a device or
// through a link.
bool is_project_path_to_keep(const std::string& path, const json::Value& note) {
    if (!fs::path(path).is_absolute()) return false;
    // A copy that recorded no "file" is refused, as is a path with no regular file at it now. The
    // same name with another inode isn't enough.
    const auto recorded = note.find("file");
    const auto now = file_identity(path);
    return recorded != note.end() && now && *recorded == *now;
}

}  // namespace

CommandReply autosave_now(App& app) {
    // Held to the end, so the PNG, the project and its meta all describe the same state of the
    // document.
    auto doc = app.lock_document();
    if (!doc->dirty) return CommandReply::success({{"saved", false}});
    // Must come before anything is written: a copy on disk without a held lock looks dead, and
    // another instance could recover or discard it.
    if (auto locked = lock_instance_file(app); !locked) return CommandReply::fail(locked.error().text);
    // Written before the project because the project names it. An empty value inside the result is
    // no failure; it means the picture needs no PNG.
    const auto png = save_recovery_source(app, *doc);
    if (!png) return CommandReply::fail(png.error().text);
    const auto written = core::write_project(*doc, recovery_project_path(app).string(), build_recovery_meta(*doc), *png);
    if (!written) return CommandReply::fail(written.error().display());
    return CommandReply::success({{"saved", true}});
}

CommandReply list_recovery_copies(App& app) {
    const fs::path& folder = app.recovery_dir();
    std::error_code ec;
    fs::directory_iterator listing(folder, ec);
    // A folder that can't be listed, such as one not created yet, counts as having no copies.
    if (ec) return CommandReply::success({{"copies", json::Value::array()}});
    // Collected first because files are removed below, and whether a running directory listing
    // notices that is unspecified.
    std::vector<fs::directory_entry> entries;
    for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(ec)) {
        if (ec) break;
        entries.push_back(*it);
    }
    // File names of the sources that copies still name. A copy recovered without its PNG being
    // rewritten goes on naming the dead instance's PNG, and only this list keeps that file from
    // the sweep below.
    std::vector<std::string> keep;
    {
        fs::directory_iterator again(folder, ec);
        if (!ec)
            while (auto name = next_recovery_copy(again)) keep.push_back(std::move(*name));
    }

    struct Found {
        fs::file_time_type time;
        json::Value copy;
    };
    std::vector<Found> found;
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().native();
        // A name that isn't valid UTF-8 comes out changed, so it is skipped: it couldn't go into
        // the reply and come back as the same id.
        if (utf8_lossy(name) != name) continue;
        const auto ends_with = [&](std::string_view tail) { return name.size() >= tail.size() && name.ends_with(tail); };
        if (ends_with(".lock") || ends_with(".png")) {
            // Cuts the ending, 5 characters for ".lock" and 4 for ".png": "12-3.lock" gives
            // "12-3".
            const std::string stem = name.substr(0, name.size() - (ends_with(".lock") ? 5 : 4));
            std::error_code exists_ec;
            // A side file goes only when its instance is dead, its project is gone and no copy
            // names it as a source.
            if (!is_copy_alive(app, stem) && !fs::exists(folder / (stem + ".kelvorin"), exists_ec) &&
                std::ranges::find(keep, name) == keep.end())
                remove_quietly(entry.path());
        } else if (name.size() > 9 && ends_with(".kelvorin")) {
            // The length test above leaves at least one character before the 9 of ".kelvorin".
            const std::string stem = name.substr(0, name.size() - 9);
            if (!is_copy_id(stem) || is_copy_alive(app, stem)) continue;
            std::error_code time_ec;
            const auto time = entry.last_write_time(time_ec);
            // Stays null when the time can't be read or lies in the future, as after a clock
            // change. Otherwise whole minutes, rounded down: 150 seconds give 2.
            json::Value minutes = nullptr;
            if (!time_ec && time <= now)
                minutes = std::chrono::duration_cast<std::chrono::seconds>(now - time).count() / 60;
            auto meta = core::read_recovery_info(entry.path().string());
            // A copy with an unreadable time or meta is still listed, as it may be recoverable;
            // without a time it sorts last.
            found.push_back({time_ec ? fs::file_time_type::min() : time,
                             {{"id", stem}, {"meta", meta ? std::move(*meta) : json::Value()}, {"minutes_ago", minutes}}});
        }
    }
    std::ranges::stable_sort(found, [](const Found& a, const Found& b) { return a.time > b.time; });
    json::Value copies = json::Value::array();
    for (auto& f : found) copies.push_back(std::move(f.copy));
    return CommandReply::success({{"copies", std::move(copies)}});
}

CommandReply recover_copy(App& app, std::string_view id) {
    // Up to the rename below, a failure leaves both the open document and the dead instance's copy
    // as they were.
    const auto copy = load_recovery_copy(app, id);
    if (!copy) return CommandReply::fail(copy.error());
    auto read = core::read_project(copy->string(), app.pipeline());
    if (!read) return CommandReply::fail(explain_project_read_error(*copy, "the unsaved work", read.error()));
    core::Document& restored = read->document;

    const auto note = core::read_recovery_info(copy->string());
    // Cleared first and set again only after the identity check, so a missing or refused path
    // leaves the document Untitled.
    restored.path.reset();
    std::optional<std::string> read_note = read->note;
    if (note && note->is_object() && note->contains("path") && (*note)["path"].is_string()) {
        std::string path = (*note)["path"].get<std::string>();
        if (is_project_path_to_keep(path, *note))
            restored.path = std::move(path);
        else
            read_note = join_sentences(read_note, fmt::format("The unsaved work is recovered as Untitled: the file it "
                                                              "came from, {}, isn't one it can safely be saved to.",
                                                              shown_name(fs::path(path))));
    }
    // The recovered work exists only in the recovery copy, so it must count as unsaved;
    // autosave_now would otherwise skip it.
    restored.dirty = true;

    const fs::path dead_png = recovery_png_path(app.recovery_dir(), id);
    // A source path that leads to the dead instance's PNG isn't a file of the user's but a picture
    // that lived in memory. Dropping the path makes it one again, which sends it through the PNG
    // step after the rename.
    if (restored.source && restored.source->path && same_resolved_path(*restored.source->path, dead_png)) {
        restored.source->path.reset();
        const bool named = note && note->is_object() && note->contains("source") && (*note)["source"].is_string();
        restored.source->name = named ? (*note)["source"].get<std::string>() : "pasted.png";
    }

    // Taken before the rename, so the copy is under a held lock from the moment it carries this
    // instance's name.
    if (auto locked = lock_instance_file(app); !locked) return CommandReply::fail(locked.error().text);
    std::error_code ec;
    // Replaces any copy this instance had saved for its current document.
    fs::rename(*copy, recovery_project_path(app), ec);
    if (ec) return CommandReply::fail(io_error(ec).text);

    if (restored.source && !restored.source->path) {
        // A restored in-memory picture gets this instance's PNG; the dead one's goes once the copy
        // names the new one. Nothing here may fail the recovery: the copy is already ours.
        const auto png = save_recovery_source(app, restored);
        // Two tests: the first for a failed write, the second for no PNG being needed.
        if (png && *png) {
            const auto rewritten = core::write_project(restored, recovery_project_path(app).string(),
                                                       build_recovery_meta(restored), *png);
            // Only now does no project name the old PNG. If the rewrite failed, the copy still
            // points to it and it must stay.
            if (rewritten) remove_quietly(dead_png);
        }
    }

    std::optional<std::string> missing = read->missing_source;
    *app.lock_document() = std::move(restored);
    // Last, once nothing more is needed under the old id.
    remove_quietly(recovery_lock_path(app.recovery_dir(), id));

    return state_reply_with(app, {{"missing_source", optional_text(missing)}, {"note", optional_text(read_note)}});
}

CommandReply discard_recovery_copy(App& app, const std::optional<std::string>& id) {
    // Without an id, this instance's own copy is meant, which load_recovery_copy would refuse as
    // alive.
    if (!id) {
        discard_instance_recovery(app);
        return CommandReply::success(json::Value::object());
    }
    // Refuses ids of running instances, so the deletion below can't take their files;
    // delete_recovery_files itself doesn't check.
    if (const auto copy = load_recovery_copy(app, *id); !copy) return CommandReply::fail(copy.error());
    if (const auto deleted = delete_recovery_files(app, *id); !deleted) return CommandReply::fail(deleted.error().text);
    remove_quietly(recovery_lock_path(app.recovery_dir(), *id));
    return CommandReply::success(json::Value::object());
}

fs::path recovery_project_path(const App& app) {
    return app.recovery_dir() / fmt::format("{}.kelvorin", app.instance_id());
}
fs::path recovery_png_path(const fs::path& folder, std::string_view id) { return folder / fmt::format("{}.png", id); }
fs::path recovery_lock_path(const fs::path& folder, std::string_view id) { return folder / fmt::format("{}.lock", id); }

std::expected<void, core::IoError> lock_instance_file(App& app) {
    RecoverySlots& slots = app.recovery_slots();
    std::lock_guard guard(slots.lock_mutex);
    // Later calls end here, so each autosave can ask for the lock without taking it twice.
    if (slots.instance_lock) return {};
    // The lock file is created inside this folder, so the folder has to exist first.
    if (auto made = platform::make_private_folder(app.recovery_dir().string()); !made)
        return std::unexpected(core::IoError::from_system(made.error()));
    auto locked = platform::lock_file_exclusively(recovery_lock_path(app.recovery_dir(), app.instance_id()).string());
    if (!locked) return std::unexpected(core::IoError::from_system(locked.error()));
    // Kept in the slots so that the lock outlasts this call; is_copy_alive in other instances
    // looks for it.
    slots.instance_lock.emplace(std::move(*locked));
    return {};
}

bool is_copy_alive(App& app, std::string_view id) {
    // Answered without the lock file, because this instance may not have taken its lock yet and
    // would then look dead to itself.
    if (id == app.instance_id()) return true;
    return platform::is_file_lock_held(recovery_lock_path(app.recovery_dir(), id).string());
}

std::expected<fs::path, std::string> load_recovery_copy(App& app, std::string_view id) {
    // A malformed id, a copy in use and a missing file all get the same text. The id is checked
    // first, before it is used in any path.
    if (!is_copy_id(id) || is_copy_alive(app, id)) return std::unexpected(std::string(GONE));
    const fs::path copy = app.recovery_dir() / fmt::format("{}.kelvorin", id);
    std::error_code ec;
    if (!fs::exists(copy, ec)) return std::unexpected(std::string(GONE));
    return copy;
}

std::expected<void, core::IoError> delete_recovery_files(App& app, std::string_view id) {
    // Many copies have no PNG, so its removal may fail quietly; the project's removal alone
    // decides the result.
    remove_quietly(recovery_png_path(app.recovery_dir(), id));
    std::error_code ec;
    const fs::path copy = app.recovery_dir() / fmt::format("{}.kelvorin", id);
    // fs::remove returns false without an error for a missing file. That is turned into one here,
    // so a copy that vanished in the meantime isn't reported as deleted.
    if (!fs::remove(copy, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    if (ec) return std::unexpected(io_error(ec));
    return {};
}

void discard_instance_recovery(App& app) {
    remove_quietly(recovery_png_path(app.recovery_dir(), app.instance_id()));
    remove_quietly(recovery_project_path(app));
    RecoverySlots& slots = app.recovery_slots();
    std::lock_guard guard(slots.source_mutex);
    // Forgets the picture whose PNG was just removed. The instance lock stays held, ready for the
    // next autosave.
    slots.recovery_source.reset();
}

std::expected<std::optional<std::string>, core::IoError> save_recovery_source(App& app, const core::Document& document) {
    // Empty when there is no picture to store or it has a file of its own that the project can
    // name.
    if (!document.source || document.source->path || !document.source->picture) return std::nullopt;
    const std::shared_ptr<const core::SourcePicture>& picture = document.source->picture;
    const fs::path png = recovery_png_path(app.recovery_dir(), app.instance_id());
    RecoverySlots& slots = app.recovery_slots();
    std::lock_guard guard(slots.source_mutex);
    std::error_code ec;
    // The same picture object with its PNG still on disk isn't encoded again. The remembered
    // pointer is weak and gives null once that picture is gone, which never equals the non-null
    // one here.
    if (slots.recovery_source.lock() == picture && fs::exists(png, ec)) return png.string();
    const auto bytes = picture->encode_png();
    if (!bytes) return std::unexpected(core::IoError::wrap(bytes.error()));
    if (const auto written = platform::write_file_atomically(png.string(), *bytes, platform::FileAccess::owner);
        !written)
        return std::unexpected(core::IoError::from_system(written.error()));
    // Set only after the write succeeded, so a failed one is tried again at the next autosave.
    slots.recovery_source = picture;
    return png.string();
}

json::Value build_recovery_meta(const core::Document& document) {
    std::uint64_t edits = 0;
    // An imported layer is compared byte by byte with the original. Otherwise 0xFF counts as
    // unedited, so FF 03 FF 05 makes 2 edits.
    const auto original = document.imported ? document.imported_layer() : std::nullopt;
    if (original) {
        // The shorter length bounds the loop should the two layers differ in size; bytes beyond it
        // aren't counted.
        const std::size_t n = std::min(original->data.size(), document.edits.data.size());
        for (std::size_t i = 0; i < n; ++i) edits += original->data[i] != document.edits.data[i];
    } else {
        for (const std::uint8_t byte : document.edits.data) edits += byte != 0xFF;
    }
    json::Value source;
    if (document.source) source = document.source->name;
    else if (document.lost_source) source = document.lost_source->name;
    json::Value meta{
        {"edits", edits},
        {"imported", document.imported ? json::Value(document.imported->name) : json::Value()},
        {"path", document.path ? json::Value(*document.path) : json::Value()},
        {"source", std::move(source)},
    };
    // The file the path names, so that a recovery keeps the path only for that file.
    if (document.path)
        if (auto identity = file_identity(*document.path)) meta["file"] = std::move(*identity);
    return meta;
}

// Returns the file name of the source a copy names, not of the copy itself, and moves the caller's
// iterator on. Copies that can't be read or parsed, or name no source, are passed over; an empty
// result means the listing is over.
std::optional<std::string> next_recovery_copy(fs::directory_iterator& entries) {
    std::error_code ec;
    for (; entries != fs::end(entries); entries.increment(ec)) {
        if (ec) return std::nullopt;
        const fs::path path = entries->path();
        if (path.extension() != ".kelvorin") continue;
        const auto text = platform::read_whole_file(path.string(), core::MAX_PROJECT_FILE_BYTES);
        if (!text) continue;
        const auto tree = core::json::parse(*text);
        if (!tree || !tree->is_object() || !tree->contains("source") || !(*tree)["source"].is_string()) continue;
        // Only the last part is kept, since the caller compares it with names in the folder:
        // "/a/12-3.png" gives "12-3.png".
        std::string name = file_name_text(fs::path((*tree)["source"].get<std::string>()));
        // Moves past this entry before returning; otherwise the next call would find the same copy
        // again.
        entries.increment(ec);
        return name;
    }
    return std::nullopt;
}

std::string explain_project_read_error(const fs::path& path, std::string_view what, const core::EngineError& failure) {
    std::string reason;
    if (const auto* io = std::get_if<core::IoError>(&failure.value());
        io && io->kind == core::IoErrorKind::permission_denied) {
        reason = "it is in use or can't be read (access denied)";
    } else if (const auto* bad = std::get_if<core::JsonError>(&failure.value())) {
        const std::string text = failure.display();
        bool ours = false;
        // Reads the file again to tell two JSON failures apart: an object with a "kelvorin" key is
        // a project of another version, anything else is foreign or damaged. If this read fails
        // too, the second wording is used.
        if (const auto again = platform::read_whole_file(path.string(), core::MAX_PROJECT_FILE_BYTES))
            if (const auto tree = core::json::parse(*again)) ours = tree->is_object() && tree->contains("kelvorin");
        (void)bad;
        reason = ours ? fmt::format("it was saved by an older or different version of Kelvorin ({})", text)
                      : fmt::format("it isn't a Kelvorin project, or it is damaged ({})", text);
    } else {
        reason = failure.display();
    }
    while (!reason.empty() && reason.back() == '.') reason.pop_back();
    // The reason's own final periods are gone by now, so the sentence ends in exactly one.
    return fmt::format("Couldn't open {}: {}.", what, reason);
}

std::string wrap_project_open_error(const fs::path& path, const core::EngineError& failure) {
    return explain_project_read_error(path, shown_name(path), failure);
}

}  // namespace kelvorin::api
