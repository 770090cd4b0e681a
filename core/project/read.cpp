// Reading a project file back into a document, each damaged part left out with its sentence.
#include "core/json/reader.hpp"
#include "core/project/paths.hpp"
#include "core/project/project.hpp"
#include "core/project/project_file.hpp"
#include "platform/whole_file.hpp"

#include <sys/stat.h>

namespace kelvorin::core {

namespace {

constexpr std::string_view SETTINGS_NOTE = "The settings couldn't be read, so the default settings are used.";
constexpr std::string_view EDITS_NOTE = "The hand edits couldn't be read and were left out.";
constexpr std::string_view SKETCH_NOTE = "The sketch couldn't be read and was left out.";
constexpr std::string_view IMPORTED_NOTE =
    "The opened file's own picture couldn't be read and was left out: every pixel counts as a hand edit.";
constexpr std::string_view ONE_SELECTION_NOTE = "A saved selection couldn't be read and was left out.";
constexpr std::string_view SOME_SELECTIONS_NOTE = "Some saved selections couldn't be read and were left out.";
constexpr std::string_view GUIDES_NOTE = "Some guides couldn't be read and were left out.";

// stat follows symbolic links, so a link whose target is gone counts as nothing there. A folder
// does count: the question is whether the path leads anywhere, not whether it holds a picture.
bool anything_at(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The reason ends up after "couldn't be read: " in read_project's sentence, where the prefix would
// say the same thing twice. The loop also strips a prefix that was put on more than once.
std::string without_picture_prefix(std::string reason) {
    constexpr std::string_view prefix = "couldn't read the picture: ";
    while (reason.starts_with(prefix)) reason.erase(0, prefix.size());
    return reason;
}

// An unreadable source picture goes straight into `sentences`, past `lost`, so it is reported
// without marking the document dirty.
struct Notes {
    std::vector<std::string> sentences;
    bool damaged = false;  // a part of the project itself was lost, not just its source

    void lost(std::string_view sentence) {
        sentences.emplace_back(sentence);
        damaged = true;
    }
    std::optional<std::string> joined() const {
        if (sentences.empty()) return std::nullopt;
        std::string out;
        for (const auto& s : sentences) {
            if (!out.empty()) out += ' ';
            out += s;
        }
        return out;
    }
};

// Each entry read alone, so a malformed one costs only itself.
std::vector<SavedSelection> read_selections(const json::Value& stored, Notes& notes) {
    std::size_t malformed = 0;
    std::vector<SelectionFile> files;
    if (stored.is_array()) {
        for (const auto& entry : stored) {
            auto file = json::from_value<SelectionFile>(entry);
            if (file) files.push_back(std::move(*file));
            else ++malformed;
        }
    }
    auto read = read_selection_files(files);
    // Adds the files that gave no selection to the malformed entries. Of five entries with one
    // malformed and three accepted, 4 - 3 + 1 = 2 are lost, which picks the plural sentence.
    const std::size_t lost = files.size() - read.selections.size() + malformed;
    // A stored value that isn't an array leaves both counts at zero, so it has to be tested by
    // itself.
    if (!stored.is_array() || lost > 1) notes.lost(SOME_SELECTIONS_NOTE);
    else if (lost == 1) notes.lost(ONE_SELECTION_NOTE);
    return std::move(read.selections);
}

std::vector<Guide> read_guides(const json::Value& stored, Notes& notes) {
    std::vector<Guide> guides;
    bool malformed = !stored.is_array();
    if (stored.is_array()) {
        for (const auto& entry : stored) {
            auto guide = json::from_value<Guide>(entry);
            if (guide) guides.push_back(*guide);
            else malformed = true;
        }
    }
    if (malformed) notes.lost(GUIDES_NOTE);
    // Positions out of range and repeats are dropped without a word, as when they are set.
    return clean_guides(guides);
}

struct Info {
    std::optional<json::Value> recovery;
};

}  // namespace

namespace json {
template <>
struct Description<Info> {
    static constexpr std::string_view name = "Info";
    static constexpr std::array fields{field<&Info::recovery>("recovery")};
};
}  // namespace json

// Three things stop the opening: a file that can't be read, a text that doesn't fit ProjectFile,
// and a version above PROJECT_FORMAT_VERSION. After that a failure costs a part and the document
// still opens.
Result<ProjectRead> read_project(const std::string& path, std::shared_ptr<const ConversionPipeline> pipeline) {
    Result<std::string> text = platform::read_whole_file(path, MAX_PROJECT_FILE_BYTES);
    if (!text) return std::unexpected(std::move(text.error()));
    auto file = json::from_text<ProjectFile>(*text);
    if (!file) return std::unexpected(EngineError(std::move(file.error())));
    if (file->kelvorin > PROJECT_FORMAT_VERSION) return std::unexpected(EngineError::msg(std::string(NEWER_PROJECT_TEXT)));

    Notes notes;
    ProjectRead out;
    Document& d = out.document;
    d.pipeline = std::move(pipeline);

    auto settings = Settings::from_json_value(file->settings);
    const bool settings_lost = !settings;
    // Has to be settled before the layers, since w and h size both the edit and the sketch text.
    // When the settings are lost, those texts are read against the default size.
    d.settings = (settings ? *settings : Settings()).effective();
    const std::size_t w = d.settings.w;
    const std::size_t h = d.settings.h;

    if (file->source) {
        // A project given as a bare file name has no folder part; "." makes its relative texts
        // resolve against the current folder.
        const std::string folder = folder_of(path).empty() ? "." : folder_of(path);
        const auto home = home_folder();
        // `source` goes before `source_abs`, so a picture moved along with its project is found
        // beside it before the old absolute place is tried.
        std::vector<std::string> candidates{resolve_stored_path(*file->source, folder, home)};
        if (file->source_abs) candidates.push_back(resolve_stored_path(*file->source_abs, folder, home));
        // These tidied copies are for LostSource, from which source_to_store takes them when the
        // project is saved again. Loading uses the candidates as resolved.
        std::vector<std::string> normalized;
        for (const auto& c : candidates) normalized.push_back(normalize_path(c));

        const auto found = std::ranges::find_if(candidates, anything_at);
        if (found == candidates.end()) {
            d.lost_source = LostSource{*file->source, normalized, std::nullopt};
            out.missing_source = *file->source;
        } else if (auto picture = SourcePicture::load(*found)) {
            d.source = Source{file_name_of(*found), *found, std::make_shared<const SourcePicture>(std::move(*picture))};
        } else {
            const std::string why = without_picture_prefix(picture.error().display());
            d.lost_source = LostSource{*file->source, normalized, why};
            notes.sentences.push_back("The source picture " + *file->source + " couldn't be read: " + why + ".");
        }
    }
    if (settings_lost) notes.lost(SETTINGS_NOTE);

    // The empty layer goes in first, so a project whose edits are absent or unreadable still has a
    // layer of the right size.
    d.edits = EditLayer(w, h);
    if (file->edits) {
        if (auto layer = EditLayer::from_text(w, h, *file->edits)) d.edits = std::move(*layer);
        else notes.lost(EDITS_NOTE);
    }
    d.sketch = SketchLayer(w, h);
    if (file->sketch) {
        if (auto layer = SketchLayer::from_text(w, h, *file->sketch)) d.sketch = std::move(*layer);
        else notes.lost(SKETCH_NOTE);
    }
    if (file->imported) {
        // This picture is measured by the settings stored with it, which may give another size
        // than the document's own.
        const Settings implied = file->imported->settings.effective();
        if (auto picture = EditLayer::from_text(implied.w, implied.h, file->imported->picture)) {
            d.imported = ImportFile{file->imported->name, file->imported->read_as, implied,
                                    std::make_shared<const EditLayer>(std::move(*picture)), std::nullopt};
        } else {
            notes.lost(IMPORTED_NOTE);
        }
    }
    if (file->selections) d.selections = read_selections(*file->selections, notes);
    // The file keeps just the quality. project_text writes it while the painted settings match the
    // current ones apart from the border, so the file's settings can stand for them.
    if (file->painted) {
        d.painted_settings = d.settings;
        d.painted_best = *file->painted == PaintedQuality::best;
    }
    if (file->guides) d.guides = read_guides(*file->guides, notes);

    d.path = path;
    // Losing a part makes the open document differ from its file, so it starts out as unsaved.
    d.dirty = notes.damaged;
    out.note = notes.joined();
    return out;
}

// An unreadable file and a text that doesn't parse give the same empty answer as a project without
// the key, so a caller can't tell them apart.
std::optional<json::Value> read_recovery_info(const std::string& path) {
    Result<std::string> text = platform::read_whole_file(path, MAX_PROJECT_FILE_BYTES);
    if (!text) return std::nullopt;
    auto info = json::from_text<Info>(*text);
    if (!info) return std::nullopt;
    return std::move(info->recovery);
}

}  // namespace kelvorin::core
