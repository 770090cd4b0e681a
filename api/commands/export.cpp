/*
 * Turns the converted picture, with the hand edits over it, into export files, and either writes
 * them to disk or sends back their bytes. The handlers lock the document, get its conversion, lay
 * the edits over it and pass the result to the core exporter, which makes both the data and the
 * file's name. Paths are checked before anything is built, and the writing goes through one
 * function that replaces the file atomically. The last two functions serve callers that need the
 * program itself or the format's group.
 */
#include "api/commands/export.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/commands/project.hpp"
#include "core/catalogue/catalogue.hpp"
#include "core/formats/painted.hpp"
#include "core/export/mod.hpp"
#include "core/export/targets.hpp"
#include "platform/atomic_file.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace kelvorin::api {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view DEFAULT_STEM = "picture";

// The picture as the C64 shows it with the hand edits laid over it, and its clashing cells.
core::PictureView shown_view(const core::Document& doc, const core::Conversion& conversion) {
    // The edit layer is passed only when something in it is painted; a null tells the core that
    // there is nothing to lay over.
    return core::resolve_painted_pixels(conversion, doc.edits.any_edited() ? &doc.edits : nullptr);
}

// The bitmaps with sprite overlays name their raw data by its sprite count: the name needs the data.
bool name_needs_data(core::Format format, std::string_view target) {
    return target == "bin" && core::describe_format(format).family == core::FormatFamily::bitmap_sprites;
}

// Exporting over the picture's own source or project would destroy what the picture is made from.
std::optional<std::string> refuse_own_files(const core::Document& doc, const std::string& path) {
    // A source may have no path, and then there is no file to protect: both optionals are tested
    // before the comparison.
    if (doc.source && doc.source->path && same_file(path, *doc.source->path))
        return fmt::format("{} is the source picture this one is converted from: export under another name.",
                           shown_name(path));
    if (doc.path && same_file(path, *doc.path))
        return fmt::format("{} is this picture's project file: export under another name.", shown_name(path));
    return std::nullopt;
}

// A path that names no file would have the temporary file written into the folder before the
// rename onto the folder failed: it is refused before anything is written.
std::optional<std::string> refuse_folder_path(const std::string& path) {
    if (path.empty()) return "No file was named to export to: choose a file name.";
    const fs::path named(path);
    // The last part of "out/" is empty and that of "out/.." is "..", so both are caught without a
    // look at the disk. A folder named plainly needs is_directory. With the error code it answers
    // false where it can't look, and the write then reports what is wrong.
    const fs::path last = named.filename();
    std::error_code ec;
    if (last.empty() || last == "." || last == ".." || fs::is_directory(named, ec))
        return fmt::format("{} is a folder: choose a file name to export to.", utf8_lossy(path));
    return std::nullopt;
}

}  // namespace

CommandReply handle_export_targets(App& app, const json::Value&, std::span<const std::uint8_t>) {
    auto doc = app.lock_document();
    auto conversion = doc->conversion();
    if (!conversion) return CommandReply::fail(conversion.error().display());
    const core::Conversion& c = **conversion;
    // The targets are listed for the pixels with the edits in them, since what can be exported is
    // judged from the conversion and the pixels together.
    const core::IndexImage pixels = doc->edits.any_edited() ? doc->edits.overlay(c.pixels) : c.pixels;
    return CommandReply::success(
        json::Value{{"targets", core::export_targets_to_json(core::list_export_targets(c, pixels))}});
}

CommandReply handle_export(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    auto target = arg_string(args, "target");
    if (!target) return CommandReply::fail(std::move(target.error()));
    auto options = arg_export_options(args);
    if (!options) return CommandReply::fail(std::move(options.error()));
    auto path = arg_opt_path(args, "path");
    if (!path) return CommandReply::fail(std::move(path.error()));
    auto stem_arg = arg_opt_string(args, "stem");
    if (!stem_arg) return CommandReply::fail(std::move(stem_arg.error()));
    auto name_only = arg_opt_bool(args, "name_only");
    if (!name_only) return CommandReply::fail(std::move(name_only.error()));
    const std::string stem = stem_arg->value_or(std::string(DEFAULT_STEM));
    // Asking for a name writes nothing, so the folder check is skipped then. The check against the
    // picture's own files below is made in both cases.
    if (*path && !name_only->value_or(false))
        if (auto refused = refuse_folder_path(**path)) return CommandReply::fail(std::move(*refused));

    // Held to the end, the file's write included.
    auto doc = app.lock_document();
    if (*path)
        if (auto refused = refuse_own_files(*doc, **path)) return CommandReply::fail(std::move(*refused));
    auto conversion = doc->conversion();
    if (!conversion) return CommandReply::fail(conversion.error().display());
    const core::Conversion& c = **conversion;
    const core::PictureView view = shown_view(*doc, c);
    const std::size_t clash = view.cells.size();

    // Most names are worked out with empty data, which saves building the export. When the name
    // does depend on it, the whole export is made here and then dropped, so this branch can fail
    // like a real one.
    if (name_only->value_or(false)) {
        std::vector<std::uint8_t> data;
        if (name_needs_data(c.settings.format, *target)) {
            auto made = core::export_picture(c, view.shown, *target, *options);
            if (!made) return CommandReply::fail(made.error().display());
            data = std::move(*made);
        }
        return CommandReply::success(
            json::Value{{"clash", clash}, {"name", core::export_file_name(c, view.shown, *target, stem, data)}});
    }

    // This target is told the name of the file it will go into, so the name must be set before
    // export_picture runs. It is the path's last part when there is a path, else the default name,
    // which is made without data because the data doesn't exist yet.
    if (*target == "viewer-asm") {
        const fs::path file = *path ? fs::path(**path).filename() : fs::path();
        options->file = file.empty() ? default_export_name(c, view.shown, *target, *stem_arg)
                                     : utf8_lossy(file.native());
    }
    auto data = core::export_picture(c, view.shown, *target, *options);
    if (!data) return CommandReply::fail(data.error().display());
    std::string name = core::export_file_name(c, view.shown, *target, stem, *data);
    // Kept apart because the last return moves the bytes into the reply.
    const std::size_t size = data->size();
    if (*path) {
        // With a path the reply repeats it and carries no bytes; the file is already in place when
        // the reply is made.
        if (auto written = write_export(**path, *data); !written) return CommandReply::fail(std::move(written.error()));
        return CommandReply::success(
            json::Value{{"clash", clash}, {"name", std::move(name)}, {"path", **path}, {"size", size}});
    }
    return CommandReply::success(json::Value{{"clash", clash}, {"name", std::move(name)}, {"size", size}},
                                 std::move(*data));
}

std::string default_export_name(const core::Conversion& conversion, const core::IndexImage& shown,
                                std::string_view target, const std::optional<std::string>& stem) {
    return core::export_file_name(conversion, shown, target, stem ? std::string_view(*stem) : DEFAULT_STEM);
}

std::expected<void, std::string> write_export(const std::string& path, std::span<const std::uint8_t> data,
                                              const std::function<void()>& before_rename) {
    // The writer gives a bare system error. It is wrapped with the action and the path, so that
    // the message tells which file couldn't be written.
    if (auto written = platform::write_file_atomically(path, data, platform::FileAccess::user, before_rename); !written)
        return std::unexpected(
            core::EngineError(core::IoError::from_system(written.error()).on_path(core::FileAction::write, path)).display());
    return {};
}

// The caller gets bytes of its own, so it can start the program without holding the document.
std::expected<std::vector<std::uint8_t>, std::string> build_run_program(App& app) {
    auto doc = app.lock_document();
    auto conversion = doc->conversion();
    if (!conversion) return std::unexpected(conversion.error().display());
    const core::PictureView view = shown_view(*doc, **conversion);
    auto prg = core::export_picture(**conversion, view.shown, "prg", core::ExportOptions{});
    if (!prg) return std::unexpected(prg.error().display());
    return std::move(*prg);
}

bool is_supercpu_picture(App& app) {
    // The lock is a temporary that ends with this statement. Only the format is copied out, and no
    // conversion is asked for, so this stays quick and can't fail on a picture that won't convert.
    const core::Format format = app.lock_document()->settings.format;
    return core::describe_format(format).group == core::FormatGroup::supercpu;
}

}  // namespace kelvorin::api
