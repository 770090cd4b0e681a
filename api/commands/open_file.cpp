/*
 * Turns a picture, given as a path or as bytes in the request body, into either a new document or
 * a new source for the current one, and answers with the resulting state. The two open-file
 * handlers meet in open_picture_bytes, which first separates C64 picture files from ordinary
 * pictures and then picks the replacement to make. The two open-source handlers skip that split:
 * they decode an ordinary picture and swap the source. Pictures are read and decoded before the
 * document is locked, so input that can't be read leaves the current document as it was. Recovery
 * data is discarded after a new document has been opened, not after a source swap.
 */
#include "api/commands/open_file.hpp"

#include "api/app.hpp"
#include "api/args.hpp"
#include "api/new_picture.hpp"
#include "api/recovery.hpp"
#include "api/replies.hpp"
#include "core/document/document.hpp"
#include "core/export/files.hpp"
#include "core/export/open.hpp"
#include "core/formats/table.hpp"
#include "core/source/source.hpp"
#include "platform/whole_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <variant>

namespace kelvorin::api {

namespace {

// With keep set, auto_tone has no effect: the source is swapped before the code that picks new
// settings is reached. A C64 picture file ignores auto_tone too.
struct OpenFileArgs {
    std::string path;
    bool keep = false;  // true: the picture only replaces the source
    bool auto_tone = false;
};

struct OpenFileBytesArgs {
    // The default has no dot, so a picture sent without a name is decoded with an empty extension
    // hint.
    std::string name = default_pasted_name();
    bool keep = false;
    bool unsaved = false;  // the document counts as changed once opened
    bool auto_tone = false;
};

struct OpenSourceBytesArgs {
    std::string name = default_pasted_name();
};

}  // namespace

}  // namespace kelvorin::api

namespace kelvorin::core::json {

// Ties the JSON keys to the struct's members for read_args. The path is the one required key here,
// and it is read through PathText rather than as a plain string.
template <>
struct Description<api::OpenFileArgs> {
    static constexpr std::string_view name = "OpenFileArgs";
    static constexpr std::array fields{
        field<&api::OpenFileArgs::path, api::PathText>("path", {.required = true}),
        field<&api::OpenFileArgs::keep>("keep"),
        field<&api::OpenFileArgs::auto_tone>("auto_tone"),
    };
};

template <>
struct Description<api::OpenFileBytesArgs> {
    static constexpr std::string_view name = "OpenFileBytesArgs";
    static constexpr std::array fields{
        field<&api::OpenFileBytesArgs::name>("name"),
        field<&api::OpenFileBytesArgs::keep>("keep"),
        field<&api::OpenFileBytesArgs::unsaved>("unsaved"),
        field<&api::OpenFileBytesArgs::auto_tone>("auto_tone"),
    };
};

template <>
struct Description<api::OpenSourceBytesArgs> {
    static constexpr std::string_view name = "OpenSourceBytesArgs";
    static constexpr std::array fields{field<&api::OpenSourceBytesArgs::name>("name")};
};

}  // namespace kelvorin::core::json

namespace kelvorin::api {

namespace fs = std::filesystem;

namespace {

// The C64 files besides the standard picture files, whose extensions their rows list.
constexpr std::array<std::string_view, 11> C64_EXTENSIONS{
    "s", "bin", "afl", "fli", "bml", "spd", "spr", "ctm", "chr", "asm", "prg",
};

// The chunk type and keyword of the note the exported PNG pictures carry.
constexpr std::string_view EXPORT_NOTE = "tEXtKelvorin";

// Added when replace_source returns true, on both routes that swap the source, so the wording is
// kept in one place.
constexpr std::string_view SHAPE_NOTE =
    "The new source has another shape: its free placement kept its center and height, and its width follows the "
    "new shape.";

// The last component of the path, as text; none for a path that names no file ("/", "a/..").
std::optional<std::string> file_name_part(const fs::path& path) {
    // Trailing slashes are dropped first because filename() is empty for a path that ends in one:
    // "/pics/a.png/" becomes "/pics/a.png" and gives "a.png". The size check leaves a lone "/" as
    // it is, and that gives no name.
    std::string text = path.native();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    const fs::path name = fs::path(text).filename();
    if (name.empty() || name == "." || name == ".." || name == "/") return std::nullopt;
    return utf8_lossy(name.native());
}

// Tells an unsupported picture from a damaged one by the wording of the error, so these phrases
// must stay in step with the messages the decoder gives. Errors that aren't an ImageError never
// count as unsupported.
bool is_unsupported(const core::EngineError& error) {
    const auto* image = std::get_if<core::ImageError>(&error.value());
    if (!image) return false;
    return image->text.starts_with("The image format ") || image->text.starts_with("unsupported ") ||
           image->text.ends_with("unsupported feature");
}

std::string decode_failure(const std::string& name, const core::EngineError& error) {
    if (is_unsupported(error))
        return fmt::format(
            "{} isn't a picture Kelvorin can read (PNG, JPEG, GIF, BMP, WebP, TIFF, TGA, or a C64 picture file).",
            name);
    // An error wrapped more than once can repeat this prefix, so the loop strips every leading
    // copy: with the prefix twice before "bad header", the reply for a.png is "Couldn't read
    // a.png: bad header".
    constexpr std::string_view prefix = "couldn't read the picture: ";
    const std::string text = error.display();
    // A view into text, which therefore has to outlive it.
    std::string_view rest = text;
    while (rest.starts_with(prefix)) rest.remove_prefix(prefix.size());
    return fmt::format("Couldn't read {}: {}", name, rest);
}

// The picture is moved into a shared constant object, so copies of the Source share one set of
// pixels that none of them can change.
core::Source make_source(const std::string& name, const std::optional<std::string>& path, core::SourcePicture picture) {
    return core::Source{name, path, std::make_shared<const core::SourcePicture>(std::move(picture))};
}

CommandReply replace_source_reply(App& app, core::Source source, std::string_view label) {
    bool reshaped = false;
    {
        // The inner block ends the document lock before the reply is built from app.
        auto doc = app.lock_document();
        reshaped = doc->replace_source(std::move(source), std::string(label));
    }
    return state_reply_with(app, {{"note", reshaped ? json::Value(SHAPE_NOTE) : json::Value(nullptr)}});
}

// The new document of an ordinary picture, with the settings this picture starts with.
std::optional<std::string> open_as_new_document(App& app, core::Source source, bool auto_tone, bool& to_frame) {
    auto doc = app.lock_document();
    // Chosen while the old document is still in place, since its settings are an input, and before
    // source is moved away below, since its picture is another.
    NewPictureSettings chosen = new_picture_settings(app, doc->settings, *source.picture, auto_tone);
    core::Document fresh = core::Document::blank(chosen.settings.format, app.pipeline());
    fresh.settings = chosen.settings.effective();
    // Both layers are made anew at the size of the effective settings, so fresh.settings has to be
    // set before them.
    fresh.edits = core::EditLayer(fresh.settings.w, fresh.settings.h);
    fresh.sketch = core::SketchLayer(fresh.settings.w, fresh.settings.h);
    fresh.source = std::move(source);
    *doc = std::move(fresh);
    const auto& services = doc->pipeline;
    // Auto tone runs after the new document is in place because prepared_source works on that
    // document's own source and settings. It is skipped unless all three services it relies on are
    // present.
    if (chosen.run_auto_tone && services && services->prepare && services->is_current && services->auto_tone) {
        const core::Settings copy = doc->settings;
        if (const auto prepared = doc->prepared_source())
            if (auto tone = services->auto_tone(copy, *prepared); tone && *tone != doc->settings.tone) {
                // Reached when a tone was found and it differs from the current one; otherwise
                // both the tone and the note stay as new_picture_settings left them.
                doc->settings.tone = std::move(*tone);
                chosen.note = auto_tone_note(chosen.note, chosen.preset_failed);
            }
    }
    to_frame = chosen.to_frame;
    return chosen.note;
}

// A C64 picture file as a document of its own; the carried pair is taken back into the settings the
// next picture starts from, and the pair of these settings stored.
CommandReply open_c64_file(App& app, const std::string& name, std::span<const std::uint8_t> bytes) {
    // The name is passed along with the bytes, and every refusal comes before the document is
    // locked.
    auto opened = core::open_picture_file(bytes, name);
    if (!opened) return CommandReply::fail(fmt::format("Couldn't open {}. {}", name, opened.error().display()));
    // A picture this version can't convert couldn't be shown: it is refused before the document goes.
    core::Settings implied = core::implied_settings(*opened);
    if (!core::format_code(implied.format).solve)
        return CommandReply::fail(fmt::format("Couldn't open {}. {}", name,
                                              core::not_built(core::Work::convert, implied.format).display()));
    {
        auto doc = app.lock_document();
        // Copied before the document is replaced, because both the merge and the new pair need the
        // settings of the outgoing document.
        core::Settings kept = doc->settings;
        // Taken while the document lock is held. Code that needs both locks has to take them in
        // this same order, or two threads could wait on each other for good.
        auto carried = app.lock_carried();
        // The exchange empties the slot, so a stored pair is merged once. With a pair from an
        // earlier C64 file, kept gets its settings back before the next pair is made from it.
        if (const std::optional<CarriedPair> pair = std::exchange(*carried, std::nullopt))
            merge_carried_settings(pair->kept, pair->baseline, kept);
        // The picture and read_as are still needed for the note below, so opened isn't moved from
        // here.
        core::Document fresh =
            core::Document::from_imported_file(implied, opened->picture, opened->read_as, app.pipeline());
        if (fresh.imported) fresh.imported->name = name;
        *doc = std::move(fresh);
        *carried = CarriedPair{extract_carried_settings(kept), extract_carried_settings(doc->settings)};
    }
    std::string note = fmt::format("Opened {} ({}, {} × {}).", name, opened->read_as, opened->picture.w, opened->picture.h);
    if (opened->note) note = join_sentences(note, *opened->note);
    return state_reply_with(app, {{"note", note}, {"opened_as", opened->read_as}});
}

}  // namespace

std::string default_pasted_name() { return "pasted"; }

// Gives the text after the last dot in lower case, ASCII letters only: "Photo.PNG" gives "png" and
// "a." gives an empty string. A name without a dot comes back whole, so a file named just "prg"
// counts as having that extension.
std::string name_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    std::string extension(dot == std::string_view::npos ? name : name.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool is_c64_picture_file(std::string_view name, std::span<const std::uint8_t> bytes) {
    const std::string extension = name_extension(name);
    // A standard file by its load address and size, whatever its name: a picture that reads exactly
    // is never refused for what another program called it.
    if (core::match_standard_file(bytes, extension)) return true;
    // An empty extension can match no list below, so such a file counts as a C64 picture by its
    // bytes or not at all.
    if (extension.empty()) return false;
    if (std::ranges::find(C64_EXTENSIONS, extension) != C64_EXTENSIONS.end()) return true;
    for (const core::StandardFile& row : core::standard_files())
        if (std::ranges::find(row.extensions, extension) != row.extensions.end()) return true;
    // A PNG is an ordinary picture unless it carries the export note. The note is looked for
    // anywhere in the bytes, without walking the chunks.
    if (extension != "png") return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find(EXPORT_NOTE) != std::string_view::npos;
}

// Looks at the disk again after a failed read to choose the message. A file that is still there,
// such as one over the size limit, keeps the original error text.
std::string explain_missing_picture(const fs::path& path, const std::string& error) {
    const std::string name = file_name_part(path).value_or(utf8_lossy(path.native()));
    std::error_code ec;
    // Metadata that can't be read any more means the file has gone.
    const fs::file_status status = fs::status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) return fmt::format("{} isn't there any more (moved or deleted?).", name);
    return fmt::format("Couldn't read {}: {}", name, error);
}

// Every failure here returns before the document is changed, so callers can treat a failed reply
// as nothing having happened and keep the recovery data.
CommandReply open_picture_bytes(App& app, const std::string& name, std::span<const std::uint8_t> bytes,
                                const std::optional<std::string>& path, bool keep, bool auto_tone) {
    if (is_c64_picture_file(name, bytes)) {
        if (keep)
            return CommandReply::fail(fmt::format(
                "{} is a C64 picture file: open it as a picture of its own (File ▸ Open picture), not as the source "
                "of this one.",
                name));
        return open_c64_file(app, name, bytes);
    }
    // Unlike name_extension, this hint keeps its case and is empty when there is no dot:
    // "photo.PNG" gives "PNG" and "photo" gives nothing.
    const auto dot = name.rfind('.');
    auto picture = core::SourcePicture::decode(bytes, dot == std::string::npos ? std::string_view{}
                                                                              : std::string_view(name).substr(dot + 1));
    if (!picture) return CommandReply::fail(decode_failure(name, picture.error()));
    // Read before the picture is moved into the source, because the notes below still report the
    // size.
    const std::uint32_t w = picture->w, h = picture->h;
    core::Source source = make_source(name, path, std::move(*picture));

    if (keep) {
        bool reshaped = false;
        {
            auto doc = app.lock_document();
            reshaped = doc->replace_source(std::move(source), "Replace source");
        }
        std::string note = fmt::format("Replaced the source with {} ({} × {}).", name, w, h);
        if (reshaped) note = fmt::format("{} {}", note, SHAPE_NOTE);
        return state_reply_with(app, {{"note", note}, {"to_frame", true}});
    }

    bool to_frame = true;
    const std::optional<std::string> note = open_as_new_document(app, std::move(source), auto_tone, to_frame);
    std::string opened = fmt::format("Opened {} ({} × {}).", name, w, h);
    if (note) opened = fmt::format("{} {}", opened, *note);
    return state_reply_with(app, {{"note", opened}, {"to_frame", to_frame}});
}

CommandReply handle_open_file(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<OpenFileArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    const std::string& path = read->path;
    // The size limit applies to the read itself, so a file that is too large is refused before any
    // decoding.
    const core::Result<std::string> bytes = platform::read_whole_file(path, core::MAX_SOURCE_FILE_BYTES);
    if (!bytes) return CommandReply::fail(explain_missing_picture(path, bytes.error().display()));
    const std::string name = file_name_part(path).value_or("");
    // A view of the string's bytes, not a copy: bytes has to stay alive until open_picture_bytes
    // returns.
    const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    CommandReply reply = open_picture_bytes(app, name, content, path, read->keep, read->auto_tone);
    // A swapped source leaves the same document open, so its recovery data stays.
    if (!reply.ok() || read->keep) return reply;
    discard_instance_recovery(app);
    // Only a C64 picture file's document records the path it came from: an ordinary picture's path
    // is in its source already.
    auto doc = app.lock_document();
    if (doc->imported) {
        doc->imported->path = path;
        // The reply was built before the path was recorded, so it is patched to match the
        // document.
        reply.json["imported"]["path"] = path;
    }
    return reply;
}

CommandReply handle_open_file_bytes(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto read = read_args<OpenFileBytesArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    CommandReply reply = open_picture_bytes(app, read->name, body, std::nullopt, read->keep, read->auto_tone);
    if (!reply.ok()) return reply;
    if (!read->keep) discard_instance_recovery(app);
    if (read->unsaved) {
        // Set after opening, because opening a picture as new replaces the whole document and any
        // flag set earlier would go with it. The reply already exists by then and gets the same
        // value by hand.
        app.lock_document()->dirty = true;
        reply.json["dirty"] = true;
    }
    return reply;
}

CommandReply handle_open_source(App& app, const json::Value& args, std::span<const std::uint8_t>) {
    const auto read = read_args<PathArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // Loads straight from the path with no C64 check, so settings and edits aren't reset here as
    // they are for a new document.
    auto picture = core::SourcePicture::load(read->path);
    if (!picture) return CommandReply::fail(picture.error().display());
    return replace_source_reply(app, make_source(file_name_part(read->path).value_or(""), read->path, std::move(*picture)),
                                "Open source");
}

CommandReply handle_open_source_bytes(App& app, const json::Value& args, std::span<const std::uint8_t> body) {
    const auto read = read_args<OpenSourceBytesArgs>(args);
    if (!read) return CommandReply::fail(read.error());
    // Decoded without an extension hint; the name given in the arguments just labels the source.
    auto picture = core::SourcePicture::decode(body);
    if (!picture) return CommandReply::fail(picture.error().display());
    return replace_source_reply(app, make_source(read->name, std::nullopt, std::move(*picture)), "Open source");
}

}  // namespace kelvorin::api
