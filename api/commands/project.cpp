/*
 * Opens and saves projects, freezes the conversion into edits, removes the source and recolours
 * clashing cells. Work on the document is done under its lock, and the state reply is built after
 * that lock is released. Freezing also records the user's own settings in the carried pair, which
 * opening a project clears. Opening and saving both discard this instance's recovery data, but
 * only once they have succeeded.
 */
#include "api/commands/project.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/clash_services.hpp"
#include "api/recovery.hpp"
#include "api/replies.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/clash/recolor.hpp"
#include "core/convert/conversion.hpp"
#include "core/export/mod.hpp"
#include "core/project/project.hpp"

#include <fmt/format.h>


namespace kelvorin::api {

namespace {

struct RemoveSourceArgs {
    bool freeze = false;  // freeze the conversion into edits first
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

template <>
struct Description<api::RemoveSourceArgs> {
    static constexpr std::string_view name = "RemoveSourceArgs";
    static constexpr std::array fields{field<&api::RemoveSourceArgs::freeze>("freeze")};
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view RECOLOR_LABEL = "Recolor clashing cells";

// Whether the file's metadata can be read, following a symbolic link to its target.
bool metadata_readable(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status);
}

}  // namespace

// A path without a last part, such as a root or one ending in a separator, is shown whole, so the
// message never has an empty name.
std::string shown_name(const fs::path& path) {
    return utf8_lossy(path.has_filename() ? path.filename().native() : path.native());
}

// Resolving a path needs the file to exist, so a save under a new name compares as different.
// Equal resolved paths settle links and relative spellings; the `equivalent` check then catches
// one file reached by two names, such as hard links. Any error counts as different.
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const fs::path ca = fs::canonical(a, ec);
    if (ec) return false;
    const fs::path cb = fs::canonical(b, ec);
    if (ec) return false;
    if (ca == cb) return true;
    const bool equivalent = fs::equivalent(ca, cb, ec);
    return !ec && equivalent;
}

std::string explain_file_error(const fs::path& path, const core::EngineError& error) {
    std::string reason;
    // Null when the error isn't about input or output, so each branch below tests it before
    // looking inside.
    const auto* io = std::get_if<core::IoError>(&error.value());
    if (io && io->kind == core::IoErrorKind::permission_denied) {
        reason = "the file is read-only or in use (access denied)";
    } else if (io && io->kind == core::IoErrorKind::not_found) {
        // Writing creates the file, so "not found" here speaks of the folder and not of the file.
        reason = "its folder isn't there any more";
    } else if (io && io->os_code != 0) {
        reason = io->reason(core::FileAction::write);  // in the words every write on a path uses
    } else {
        // The sentence below ends with its own full stop, so the reason's are taken off first.
        reason = error.display();
        while (!reason.empty() && reason.back() == '.') reason.pop_back();
    }
    return fmt::format("Couldn't save {}: {}.", shown_name(path), reason);
}

// Looks at the path again itself, so a file that came back since the caller's check gets the
// second wording.
std::string explain_missing_file(const fs::path& path) {
    if (!metadata_readable(path)) return fmt::format("{} isn't there any more (moved or deleted?).", shown_name(path));
    return fmt::format("Couldn't read {}: {}", shown_name(path), "not found");
}

CommandReply handle_bake(App& app, const json::Value&, std::span<const std::uint8_t>) {
    std::optional<std::string> note;
    {
        // The document is locked before the carried pair, and both are held to the end of the
        // block, so the settings and the pair are read and changed together. Code that needs both
        // at once should keep this order.
        auto doc = app.lock_document();
        auto carried = app.lock_carried();
        // The settings as the user chose them, before any picture adjusted them by itself.
        core::Settings chosen = doc->settings;
        // Merges an earlier pair into the copy only. The document's settings stay as they are for
        // the freeze below, which may change them; that is why the copy is made first.
        if (*carried) merge_carried_settings((*carried)->kept, (*carried)->baseline, chosen);
        auto frozen = core::freeze_conversion(*doc, conversion_freeze_services());
        // Nothing has been stored in the carried pair yet, so a failed freeze leaves it as it was.
        if (!frozen) return CommandReply::fail(frozen.error().display());
        note = std::move(*frozen);
        // The choices the freeze fixed stay this picture's: the next new picture takes back the
        // user's own wherever the settings still hold the frozen ones.
        CarriedSettings kept = extract_carried_settings(chosen);
        CarriedSettings baseline = extract_carried_settings(doc->settings);
        // Equal pairs would give the next picture nothing to take back, so a pair is stored only
        // when they differ.
        if (kept != baseline) *carried = CarriedPair{std::move(kept), std::move(baseline)};
    }
    return state_reply_with(app, {{"note", optional_text(note)}});
}

CommandReply handle_remove_source(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<RemoveSourceArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // `made` before the freeze, to tell afterwards whether the freeze recorded a step. The lock is
    // only a temporary, because the bake below takes it itself.
    const std::uint64_t m0 = app.lock_document()->made;
    if (read->freeze) {
        // The freeze's own note isn't shown: the removal is what the user asked for.
        const CommandReply baked = handle_bake(app, json::Value(), {});
        // A failed freeze stops here, with the source still in place.
        if (!baked.ok()) return baked;
    }
    const std::uint64_t m1 = app.lock_document()->made;
    {
        auto doc = app.lock_document();
        doc->replace_source(std::nullopt, "Remove source");
        // If the freeze took `made` from 7 to 8, its step and the removal become one, so a single
        // undo brings back both. Without a freeze step the removal keeps its own label.
        if (m0 < m1) doc->merge_last_steps("Freeze and remove source");
    }
    return build_state_reply(app);
}

CommandReply handle_recolor_clashes(App& app, const json::Value&, std::span<const std::uint8_t>) {
    std::string note;
    {
        auto doc = app.lock_document();
        const auto counts = core::recolor_clashing_cells(*doc, conversion_clash_services(), std::string(RECOLOR_LABEL));
        if (!counts) return CommandReply::fail(counts.error().display());
        const bool sprite_sheet = core::describe_format(doc->settings.format).family == core::FormatFamily::sprite_sheet;
        // Asked for after the recolouring, so the note is worded from the picture as it now is.
        const auto conversion = doc->conversion();
        if (!conversion) return CommandReply::fail(conversion.error().display());
        // The plain formats' picture object only holds their pixels: their data is made from them.
        const bool own_data = (*conversion)->picture && !core::exports_from_pixels(doc->settings.format);
        note = core::recolor_note(*counts, sprite_sheet, own_data);
    }
    return state_reply_with(app, {{"note", note}});
}

CommandReply handle_open_project(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<PathArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    const std::string& path = read->path;
    if (!metadata_readable(path)) return CommandReply::fail(explain_missing_file(path));
    auto project = core::read_project(path, app.pipeline());
    // The project is read in full before the document is locked or replaced, so a file that fails
    // to open leaves the current document untouched.
    if (!project) return CommandReply::fail(wrap_project_open_error(path, project.error()));
    *app.lock_document() = std::move(project->document);
    // Reached only once the new document is in place. The carried settings go next, since they
    // belonged to the picture that was replaced.
    discard_instance_recovery(app);
    *app.lock_carried() = std::nullopt;
    // Only the project's document was moved out above, so its other members can still be read
    // here.
    return state_reply_with(app, {{"missing_source", optional_text(project->missing_source)}, {"note", optional_text(project->note)}});
}

CommandReply handle_save_project(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<PathArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    const std::string& path = read->path;
    {
        // Held through both the check and the writing, so the document that is saved is the one
        // whose origins were checked.
        auto doc = app.lock_document();
        const auto comes_from = [&](const std::optional<std::string>& origin) {
            return origin && same_file(path, *origin);
        };
        // Saving over the source or the imported picture would destroy the file the project was
        // made from. A document without one of them, or one whose picture has no path, passes that
        // half of the check.
        if (comes_from(doc->source ? doc->source->path : std::nullopt) ||
            comes_from(doc->imported ? doc->imported->path : std::nullopt))
            return CommandReply::fail(fmt::format(
                "{} is the picture this project comes from: save the project under another name.", shown_name(path)));
        if (auto saved = core::save_project(*doc, path); !saved)
            return CommandReply::fail(explain_file_error(path, saved.error()));
    }
    // Left until the save has succeeded: a refused or failed one returns earlier and keeps the
    // recovery data.
    discard_instance_recovery(app);
    return build_state_reply(app);
}

}  // namespace kelvorin::api
