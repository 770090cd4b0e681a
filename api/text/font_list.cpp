/*
 * Gathers font file paths from the system's and the user's folders, has their faces read, sorts
 * them by lower-case name and drops repeated names behind the two built-in fonts. The result is
 * built by the first caller and shared by later ones. Search order matters, since the sort is
 * stable and the first face found under a name is the one kept.
 */
#include "api/text/font_list.hpp"

#include "core/text/unicode.hpp"

#include <algorithm>
#include <mutex>
#include <string>

namespace kelvorin::api::text {
namespace {

namespace fs = std::filesystem;

// A leading dot starts no extension, so ".ttf" is refused while "a.TTF" passes. A name that
// utf8_lossy would alter is refused too.
bool is_font_file_name(const fs::path& name) {
    const std::string& text = name.native();
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    if (core::text::utf8_lossy(text) != text) return false;
    std::string extension = text.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return extension == "ttf" || extension == "otf" || extension == "ttc" || extension == "otc";
}

}  // namespace

void collect_font_files(const fs::path& folder, int depth, std::vector<fs::path>& paths) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that can't be opened gives no paths, and an error while stepping ends that folder
    // but keeps what was found.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code kind_error;
        // The depth limit also ends a walk through a link that leads back to a parent folder.
        if (entry.is_directory(kind_error)) {
            if (depth > 0) collect_font_files(entry.path(), depth - 1, paths);
            continue;
        }
        if (is_font_file_name(entry.path().filename())) paths.push_back(entry.path());
    }
}

std::vector<FontEntry> list_fonts() {
    std::vector<fs::path> paths;
    for (const fs::path& folder : font_folders()) {
        std::error_code ec;
        if (fs::is_directory(folder, ec)) collect_font_files(folder, 4, paths);
    }
    struct Keyed {
        std::u32string key;
        FontEntry entry;
    };
    std::vector<Keyed> faces;
    // The key must come first: braces evaluate left to right, so the name is read before the entry
    // is moved away.
    for (FontEntry& entry : read_font_faces(paths))
        faces.push_back({core::text::to_lower(core::text::decode_utf8(entry.name)), std::move(entry)});
    std::ranges::stable_sort(faces, {}, &Keyed::key);

    std::vector<FontEntry> list{{std::string(BUILTIN_8X8), "8 \u00D7 8 C64 style (built in)"},
                                {std::string(BUILTIN_3X5), "3 \u00D7 5 pixels (built in)"}};
    // Equal names sort next to each other among the names equal but for case; of those the first
    // found stays, even when a name differing in case lies between them.
    std::size_t run_start = list.size();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (i > 0 && faces[i].key != faces[i - 1].key) run_start = list.size();
        const auto same_name = [&](const FontEntry& kept) { return kept.name == faces[i].entry.name; };
        // The range starts past the built-ins, so they suppress no face. With "Arial", "ARIAL",
        // "Arial" in one run, the third is dropped by the first.
        if (std::any_of(list.begin() + static_cast<std::ptrdiff_t>(run_start), list.end(), same_name)) continue;
        list.push_back(std::move(faces[i].entry));
    }
    return list;
}

const std::vector<FontEntry>& cached_font_list() {
    static std::once_flag built;
    static std::vector<FontEntry> list;
    // Callers arriving during the build wait for it; if it throws, the next call tries again.
    std::call_once(built, [] { list = list_fonts(); });
    return list;
}

}  // namespace kelvorin::api::text
