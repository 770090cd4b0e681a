// Writing a project file, and saving one with a source that exists only in memory.
#include "platform/atomic_file.hpp"
#include "core/json/writer.hpp"
#include "core/project/paths.hpp"
#include "core/project/project.hpp"
#include "core/project/project_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace kelvorin::core {

namespace {

struct SourceChoice {
    std::string path;
    std::optional<std::string> second;
};

// Which path the writer stores: the source's file, the caller's stand-in for an in-memory source,
// or where a lost source was looked for, so a project saved again keeps pointing at the same file.
std::optional<SourceChoice> source_to_store(const Document& d, const std::optional<std::string>& memory_path) {
    if (d.source) {
        if (d.source->path) return SourceChoice{*d.source->path, std::nullopt};
        if (memory_path) return SourceChoice{*memory_path, std::nullopt};
        return std::nullopt;
    }
    if (d.lost_source && !d.lost_source->candidates.empty()) {
        // read_project leaves the normalised forms of `source` and `source_abs` here, in that
        // order.
        const auto& c = d.lost_source->candidates;
        return SourceChoice{c[0], c.size() > 1 ? std::optional<std::string>(c[1]) : std::nullopt};
    }
    return std::nullopt;
}

// The key is written even without a text, as null, whereas the sketch and the entries after it are
// left out entirely when there is nothing to store.
void optional_text(json::TextWriter& w, std::string_view key, const std::optional<std::string>& text) {
    w.key(key);
    if (text) w.string(*text);
    else w.null();
}

// lstat doesn't follow links, so a symbolic link whose target is gone still counts as a taken
// name.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A folder holding this many pictures of one stem is no place to look further.
constexpr std::uint64_t MAX_SOURCE_PICTURE_NAMES = 10'000;

// "{stem}-source.png", else "{stem}-source-2.png" and on: the first name nothing answers to.
Result<std::string> free_source_picture_path(const std::string& project_path) {
    const std::string folder = folder_of(project_path).empty() ? "." : folder_of(project_path);
    std::string stem = file_name_of(project_path);
    // "art.v2.kelvorin" gives "art.v2". A name whose only dot comes first, such as ".kelvorin",
    // stays whole, since cutting there would leave an empty stem.
    if (stem.empty()) stem = "picture";
    else if (const auto dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    std::string candidate = join_path(folder, stem + "-source.png");
    // The plain name and the numbers 2 to 10,000 make 10,000 names; the error comes when n reaches
    // 10,001 with the last of them taken.
    for (std::uint64_t n = 2; exists(candidate); ++n) {
        if (n > MAX_SOURCE_PICTURE_NAMES)
            return std::unexpected(EngineError::msg("There's no free name for the source picture beside " +
                                                    file_name_of(project_path) + ": " + stem +
                                                    "-source.png and the next 9,999 are all taken."));
        candidate = join_path(folder, stem + "-source-" + std::to_string(n) + ".png");
    }
    return candidate;
}

// The picture is recognised by its address, not its contents, and a source that already has a path
// keeps it.
void name_saved_picture(std::optional<Source>& source, const SourcePicture* picture, const std::string& path) {
    if (source && !source->path && source->picture.get() == picture) {
        source->path = path;
        source->name = file_name_of(path);
    }
}

// The picture can sit on either side of a source change, so both are named. Otherwise an undo
// could bring back a source without a path, and the next save would write the same picture a
// second time.
void name_saved_picture(UndoStep& step, const SourcePicture* picture, const std::string& path) {
    if (!step.source) return;
    name_saved_picture(step.source->before, picture, path);
    name_saved_picture(step.source->after, picture, path);
}

}  // namespace

Result<std::string> project_text(const Document& d, const std::string& path, const std::optional<json::Value>& recovery,
                                 const std::optional<std::string>& memory_source_path) {
    SourcePathContext context{recovery.has_value(), project_folder_for(path), home_folder()};
    std::optional<SourcePathTexts> paths;
    if (const auto choice = source_to_store(d, memory_source_path))
        paths = project_source_paths(context, choice->path, choice->second);

    json::TextWriter w(json::Layout::indented);
    w.begin_object();
    w.key("kelvorin");
    w.unsigned_integer(PROJECT_FORMAT_VERSION);
    d.settings.to_json(w);  // the whole "settings" entry
    optional_text(w, "source", paths ? std::optional(paths->source) : std::nullopt);
    optional_text(w, "source_abs", paths ? std::optional(paths->source_abs) : std::nullopt);
    optional_text(w, "edits", d.edits.any_edited() ? std::optional(d.edits.to_text()) : std::nullopt);
    if (d.sketch.any_visible()) {
        w.key("sketch");
        w.string(d.sketch.to_text());
    }
    if (d.imported) {
        ensure(d.imported->picture != nullptr, "an opened file keeps its picture");
        json::write_entry(w, "imported",
                          ImportFileRecord{d.imported->name, d.imported->read_as, d.imported->settings,
                                           d.imported->picture->to_text()});
    }
    // The reader takes the file's settings as the painted ones, so the key may appear only while
    // the two agree apart from the border. Without edits there is nothing for it to describe.
    if (d.painted_settings && equal_border_aside(*d.painted_settings, d.settings) && d.edits.any_edited()) {
        w.key("painted");
        w.string(d.painted_best ? "best" : "fast");
    }
    if (!d.selections.empty()) json::write_entry(w, "selections", selection_files(d.selections));
    if (!d.guides.empty()) json::write_entry(w, "guides", d.guides);
    if (recovery) {
        w.key("recovery");
        w.value(*recovery);
    }
    w.end_object();
    return w.take();
}

Result<void> write_project(const Document& d, const std::string& path, const std::optional<json::Value>& recovery,
                           const std::optional<std::string>& memory_source_path,
                           const std::function<void()>& before_rename) {
    auto text = project_text(d, path, recovery, memory_source_path);
    if (!text) return std::unexpected(std::move(text.error()));
    // An autosave copy is unsaved work, for no one else's eyes; a project the user saves is theirs.
    const auto access = recovery ? platform::FileAccess::owner : platform::FileAccess::user;
    return platform::write_file_atomically(path, *text, access, before_rename);
}

Result<void> save_project(Document& d, const std::string& path) {
    // Checked before anything is written, so a refused path leaves no picture behind.
    if (auto checked = platform::refuse_cut_path(path); !checked) return std::unexpected(EngineError(checked.error()));
    std::optional<std::string> saved_picture;
    if (d.source && !d.source->path) {
        ensure(d.source->picture != nullptr, "a source holds its picture");
        auto png = d.source->picture->encode_png();
        if (!png) return std::unexpected(std::move(png.error()));
        auto picture_path = free_source_picture_path(path);
        if (!picture_path) return std::unexpected(std::move(picture_path.error()));
        // The picture goes to disk before the project because the project text stores its path.
        // The free name is looked for only once the encoding has worked.
        if (auto written = platform::write_file_atomically(*picture_path, *png); !written) return written;
        saved_picture = std::move(*picture_path);
    }
    if (auto written = write_project(d, path, std::nullopt, saved_picture); !written) {
        // Only a picture written by this call is removed; a source that came with its own file is
        // left alone.
        if (saved_picture) ::unlink(saved_picture->c_str());
        return written;
    }
    if (saved_picture) {
        // The address serves as the key for the document and both histories. Naming changes just
        // path and name, so it stays good throughout.
        const SourcePicture* picture = d.source->picture.get();
        name_saved_picture(d.source, picture, *saved_picture);
        for (auto& step : d.undo) name_saved_picture(step, picture, *saved_picture);
        for (auto& step : d.redo) name_saved_picture(step, picture, *saved_picture);
    }
    // Reached only once the writing has succeeded, so an earlier return leaves the former path and
    // the dirty flag as they were.
    d.path = path;
    d.dirty = false;
    return {};
}

}  // namespace kelvorin::core
