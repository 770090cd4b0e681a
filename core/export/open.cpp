/*
 * Works out what kind of file some bytes are and hands them to the matching reader, which fills an
 * OpenedFile. Signatures and marks in the content are tried along with the name's extension and
 * tag, in an order that puts the more specific signs before the guesses by size. Once a reader has
 * been chosen by such a sign, its failure is the answer and no later kind is tried. Standard files
 * and raw data come last; their readers can also answer that the file isn't theirs, which passes
 * it on to the next or to the closing refusal.
 */
#include "core/export/open.hpp"

#include "core/export/bin_data.hpp"
#include "core/export/elements/charsets.hpp"
#include "core/export/elements/spd.hpp"
#include "core/export/files.hpp"
#include "core/export/png/reader.hpp"
#include "core/export/source.hpp"
#include "core/fli/files.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>

namespace kelvorin::core {

namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::string_view VIEWER_SOURCE_MARK = "Kelvorin viewer source";
constexpr std::string_view DATA_SOURCE_MARK = "Kelvorin layout:";

EngineError failure(std::string text) { return EngineError::msg(std::move(text)); }

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return as_text(bytes).starts_with(prefix);
}

// `mark` lies wholly inside the first `limit` bytes.
bool marked_within(std::span<const std::uint8_t> bytes, std::string_view mark, std::size_t limit) {
    // The limit is cut to the file's length because first() must not ask for more bytes than there
    // are. A mark that begins inside the limit but ends after it isn't found.
    return as_text(bytes.first(std::min(bytes.size(), limit))).find(mark) != std::string_view::npos;
}


// The kinds listed are those this build opens: the FLI files join them with their reader.
EngineError no_match(std::size_t size) {
    return failure(fmt::format(
        "Not a picture file Kelvorin knows ({} bytes): it opens {}, SpritePad (.spd) and CharPad (.ctm) projects, "
        "sprites (.spr) and charsets (.chr), Kelvorin .bin data and assembly source, and PNGs.",
        format_thousands(size), fmt::join(standard_file_labels(), ", ")));
}

// Reads the bytes and the layout word out of the source text, then opens them as a .bin file with
// that word as its tag. Unknown data is an error here rather than an empty answer, since the
// source's mark has already settled the kind.
Result<OpenedFile> open_data_source(std::span<const std::uint8_t> bytes) {
    const auto source = read_data_source(bytes);
    if (!source) return std::unexpected(source.error());
    // Sources written before the layout word lost its file name's dot carry ".chunky160" and the like.
    std::string_view layout = source->layout;
    if (layout.starts_with('.')) layout.remove_prefix(1);
    auto opened = open_bin_data(source->data, layout);
    if (!opened) return std::unexpected(opened.error());
    if (!*opened)
        return std::unexpected(failure(fmt::format("The source's {} bytes aren't a picture's data Kelvorin knows.",
                                                   source->data.size())));
    OpenedFile file = std::move(**opened);
    // Keeps the inner reader's description in brackets, so the user sees both the source and the
    // kind of data in it.
    file.read_as = fmt::format("Kelvorin assembly source ({})", file.read_as);
    return file;
}

}  // namespace

// The folder is cut off first, so a dot in a folder's name can't pass for an extension.
// "Art/Logo.MAP.BIN" gives file "logo.map.bin", extension "bin" and tag "map"; "logo.koa" has an
// empty tag.
FileNameParts split_file_name(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    std::string file(slash == std::string_view::npos ? name : name.substr(slash + 1));
    for (char& c : file)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    FileNameParts parts;
    const auto last = file.rfind('.');
    if (last != std::string::npos) {
        parts.extension = file.substr(last + 1);
        // For a name such as ".koa" the dot is at 0, and last - 1 would wrap to the largest value.
        // The search would then find the same dot again and make "koa" the tag as well.
        const auto before = last == 0 ? std::string::npos : file.rfind('.', last - 1);
        if (before != std::string::npos) parts.tag = file.substr(before + 1, last - before - 1);
    }
    parts.file = std::move(file);
    return parts;
}

std::string name_tag(std::string_view name) { return split_file_name(name).tag; }

std::vector<std::string> standard_file_labels() {
    std::vector<std::string> labels;
    for (const StandardFile& row : standard_files())
        labels.push_back(fmt::format("{} (.{})", row.title, row.extensions.front()));
    return labels;
}

// The three outcomes are kept apart: an empty optional lets the caller try another kind, while an
// error ends the search.
Result<std::optional<OpenedFile>> open_standard_file(std::span<const std::uint8_t> bytes, std::string_view extension) {
    const StandardFile* row = match_standard_file(bytes, extension);
    if (!row) return std::nullopt;
    auto read = read_standard_file(*row, bytes);
    if (!read) return std::unexpected(read.error());
    OpenedFile file = OpenedFile(row->multicolor ? Format::koala : Format::hires, std::move(read->picture),
                                     std::string(row->title));
    file.bg = read->background;
    file.border = read->border;
    return file;
}

EngineError c64_program_error() {
    return failure(
        "This is a C64 program: Kelvorin opens picture files (Koala, Art Studio, Doodle…, .bin data, PNG), not "
        "programs. For one Kelvorin made, open the picture's project, PNG or data instead.");
}

Result<OpenedFile> open_picture_file(std::span<const std::uint8_t> bytes, std::string_view name) {
    // The signature decides whatever the name says, and the length is tested first because
    // first(8) needs eight bytes.
    if (bytes.size() >= PNG_SIGNATURE.size() && std::ranges::equal(bytes.first(PNG_SIGNATURE.size()), PNG_SIGNATURE)) {
        auto png = read_png_picture(bytes);
        if (png) png->read_as = "PNG";
        return png;
    }
    const FileNameParts parts = split_file_name(name);
    const std::string& extension = parts.extension;
    if (bytes.size() >= 3 && starts_with(bytes, "CTM")) return open_charpad(bytes);
    if (bytes.size() >= 3 && starts_with(bytes, "SPD")) return open_spritepad(bytes, parts.tag);
    // A SpritePad file without its "SPD" header: 3 colour bytes and whole sprites.
    if (extension == "spd" && bytes.size() >= 67 && bytes.size() % 64 == 3) return open_spritepad(bytes, parts.tag);
    // These two kinds are taken on the extension alone, without a look at the content.
    if (extension == "spr") return open_spr(bytes, parts.tag);
    if (extension == "chr") return open_chr(bytes);
    // Refused with a message of its own, before the search for the data source mark.
    if (marked_within(bytes, VIEWER_SOURCE_MARK, 200))
        return std::unexpected(failure(
            "This is a viewer program's source (Kelvorin's Viewer source export): open the picture's project, its PNG "
            "or its data instead."));
    if (bytes.size() >= DATA_SOURCE_MARK.size() && marked_within(bytes, DATA_SOURCE_MARK, 400))
        return open_data_source(bytes);
    // These are the names export_file_name gives the separate maps, as in "logo.map.bin". The test
    // must come before the .bin branch, which would try to open them as picture data.
    if (extension == "bin" && (parts.tag == "map" || parts.tag == "colors"))
        return std::unexpected(failure(
            fmt::format("This is a charset's {} alone: open its CharPad file (.ctm), its data (.bin) or its project "
                        "instead.",
                        parts.tag == "map" ? "screen map" : "colors")));
    // Tried before the standard files, so a file recognised here never reaches their looser match
    // by size.
    if (const FliFileKind* kind = detect_fli_file(bytes, extension)) {
        auto data = read_fli_file(*kind, bytes);
        if (!data) return std::unexpected(std::move(data.error()));
        OpenedFile file = open_fli_data(*data, std::string(kind->label));
        file.note = "The FLI bug's columns (the left 24 pixels) show as a C64 shows them, and lines 197-199 with line "
                    "196's colors.";
        return file;
    }
    // The bytes 01 08 are load address $0801, where BASIC programs start on the C64. A .prg with
    // another load address goes on, and can still match a standard picture by address and size.
    if (extension == "prg" && bytes.size() >= 3 && bytes[0] == 0x01 && bytes[1] == 0x08)
        return std::unexpected(c64_program_error());

    const auto standard = [&]() -> Result<OpenedFile> {
        auto found = open_standard_file(bytes, extension);
        if (!found) return std::unexpected(found.error());
        if (*found) return std::move(**found);
        return std::unexpected(no_match(bytes.size()));
    };
    // For .bin the tag may name the data's layout, so raw data is tried first and the standard
    // files second. Other extensions go the other way round, below.
    if (extension == "bin") {
        auto data = open_bin_data(bytes, parts.tag);
        if (!data) return std::unexpected(data.error());
        if (*data) return std::move(**data);
        return standard();
    }
    // A load address and size that fit a table row say more than a bare length, so raw data is the
    // fallback here.
    auto found = open_standard_file(bytes, extension);
    if (!found) return std::unexpected(found.error());
    if (*found) return std::move(**found);
    auto data = open_bin_data(bytes, parts.tag);
    if (!data) return std::unexpected(data.error());
    if (*data) return std::move(**data);
    return std::unexpected(no_match(bytes.size()));
}

}  // namespace kelvorin::core
