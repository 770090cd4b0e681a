/*
 * Lists the faces in font files by reading only the headers and naming tables, not whole files.
 * read_font_faces finds where each face's table directory starts, face_label fetches the naming
 * table through FontFile, and lookup_font_name picks the best record and decodes it to UTF-8.
 * Files that can't be read and faces without a label are left out, and the rest go on.
 */
#include "api/text/font_faces.hpp"

#include "core/text/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace kelvorin::api::text {
namespace {

namespace unicode = core::text;

constexpr std::uint16_t TYPOGRAPHIC_FAMILY = 16, FAMILY = 1, TYPOGRAPHIC_SUBFAMILY = 17, SUBFAMILY = 2;

// Font files store numbers high byte first. Neither reader checks bounds, so callers must make
// sure that the bytes at `at` exist.
std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Reads pieces of one font file at their offsets; a piece that does not lie wholly in the file is
// never read.
class FontFile {
public:
    explicit FontFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        if (!in_) return;
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        size_ = end < 0 ? 0 : static_cast<std::uint64_t>(end);
    }

    std::optional<std::vector<std::uint8_t>> read(std::uint64_t offset, std::uint64_t length) {
        // Subtracting from the size, after the offset is known to be within it, avoids the
        // overflow that offset + length could have.
        if (!in_ || offset > size_ || length > size_ - offset) return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
        if (static_cast<std::uint64_t>(in_.gcount()) != length) {
            // A short read sets the stream's fail state, which would make every later read of this
            // file fail as well.
            in_.clear();
            return std::nullopt;
        }
        return bytes;
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// The naming table of the face whose table directory starts at `offset`, capped at its limit.
std::optional<std::vector<std::uint8_t>> naming_table(FontFile& file, std::uint32_t offset) {
    const auto header = file.read(offset, 12);
    if (!header) return std::nullopt;
    const std::size_t count = std::min<std::size_t>(u16_at(*header, 4), MAX_TABLE_RECORDS);
    // A table directory has a 12-byte header and then 16 bytes for each table: tag, checksum,
    // offset and length.
    const auto records = file.read(std::uint64_t{offset} + 12, count * 16);
    if (!records) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> record = std::span(*records).subspan(i * 16, 16);
        if (!std::ranges::equal(record.first(4), std::string_view("name"))) continue;
        const std::uint32_t length = std::min<std::uint32_t>(u32_at(record, 12), MAX_NAMING_TABLE);
        // Table offsets count from the start of the file, not of the face, so `offset` isn't
        // added, even in a collection.
        return file.read(u32_at(record, 8), length);
    }
    return std::nullopt;
}

bool is_regular(std::string_view style) {
    constexpr std::string_view regular = "regular";
    if (style.size() != regular.size()) return false;
    for (std::size_t i = 0; i < style.size(); ++i) {
        const char c = style[i] >= 'A' && style[i] <= 'Z' ? static_cast<char>(style[i] + 32) : style[i];
        if (c != regular[i]) return false;
    }
    return true;
}

// Family, and style unless there is none or it is "regular" in any ASCII case; empty when the
// face has no usable naming table.
std::string face_label(FontFile& file, std::uint32_t offset) {
    const auto table = naming_table(file, offset);
    if (!table || table->size() < 6) return {};
    // The typographic names come first because the older family and subfamily names may split a
    // large family into several small ones.
    const std::string family = lookup_font_name(*table, TYPOGRAPHIC_FAMILY)
                                   .or_else([&] { return lookup_font_name(*table, FAMILY); })
                                   .value_or("");
    const auto style = lookup_font_name(*table, TYPOGRAPHIC_SUBFAMILY).or_else([&] {
        return lookup_font_name(*table, SUBFAMILY);
    });
    if (!style || is_regular(*style)) return family;
    return family + " " + *style;
}

std::u32string mac_roman_as_ascii(std::span<const std::uint8_t> bytes) {
    std::u32string out;
    for (const std::uint8_t b : bytes) out += b < 0x80 ? char32_t{b} : U'?';
    return out;
}

std::u32string utf16_big_endian(std::span<const std::uint8_t> bytes) {
    std::u32string out;
    // Needs two whole bytes each time, so an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = u16_at(bytes, i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = u16_at(bytes, i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // extra step of i passes over the low half.
                out += 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner becomes the replacement character, since it can't be
        // encoded in UTF-8.
        out += (unit >= 0xD800 && unit <= 0xDFFF) ? char32_t{0xFFFD} : unit;
    }
    return out;
}

}  // namespace

std::optional<std::string> lookup_font_name(std::span<const std::uint8_t> table, std::uint16_t name_id) {
    if (table.size() < 6) return std::nullopt;
    const std::size_t count = u16_at(table, 2);
    const std::size_t storage = u16_at(table, 4);
    int best_rank = 0;
    std::span<const std::uint8_t> best;
    bool best_is_mac = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + i * 12;
        // Records lie one after another, so once one runs past the table's end the later ones do
        // too.
        if (at + 12 > table.size()) break;
        const std::span<const std::uint8_t> record = table.subspan(at, 12);
        if (u16_at(record, 6) != name_id) continue;
        const std::size_t start = storage + u16_at(record, 10), length = u16_at(record, 8);
        // A record whose text lies outside the table is passed over, and a lower-ranked one can
        // still supply the name.
        if (start + length > table.size()) continue;
        const std::uint16_t platform = u16_at(record, 0), language = u16_at(record, 4);
        // US English for Windows ranks 3, other Windows languages 2 and Macintosh English 1. Other
        // records stay at 0 and are never chosen; among equals the first wins.
        int rank = 0;
        if (platform == 1 && language == 0) rank = 1;
        if (platform == 3) rank = language == 0x0409 ? 3 : 2;
        if (rank <= best_rank) continue;
        best_rank = rank;
        best = table.subspan(start, length);
        best_is_mac = platform == 1;
    }
    if (best_rank == 0) return std::nullopt;
    const std::u32string name = best_is_mac ? mac_roman_as_ascii(best) : utf16_big_endian(best);
    const std::u32string_view trimmed = unicode::trim_white_space(name);
    // A blank name counts as missing, which lets face_label go on to the older name id.
    if (trimmed.empty()) return std::nullopt;
    return unicode::encode_utf8(trimmed);
}

std::string font_face_label(std::string_view path, std::size_t faces, std::size_t face) {
    // A lone face has the bare path as its id, which split_font_id reads as face 0 unless the path
    // itself ends in "#" and a number.
    if (faces == 1) return std::string(path);
    return fmt::format("{}#{}", path, face);
}

std::vector<FontEntry> read_font_faces(std::span<const std::filesystem::path> paths) {
    std::vector<FontEntry> entries;
    for (const std::filesystem::path& path : paths) {
        const std::string path_text = unicode::utf8_lossy(path.native());
        FontFile file(path);
        const auto header = file.read(0, 12);
        if (!header) continue;
        // A plain font file has one table directory, at its start; a collection replaces this
        // entry with its own offsets.
        std::vector<std::uint32_t> offsets{0};
        if (std::ranges::equal(std::span(*header).first(4), std::string_view("ttcf"))) {
            const std::size_t count = std::min<std::size_t>(u32_at(*header, 8), MAX_COLLECTION_FACES);
            const auto table = file.read(12, count * 4);
            if (count == 0 || !table) continue;
            offsets.clear();
            for (std::size_t k = 0; k < count; ++k) offsets.push_back(u32_at(*table, k * 4));
        }
        std::vector<std::string> labels;
        for (const std::uint32_t offset : offsets) labels.push_back(face_label(file, offset));
        // Numbered by position in the file, with unlabelled faces counted: if the first of two has
        // no label, the other is still "#1", the index open_text_font needs.
        for (std::size_t k = 0; k < labels.size(); ++k)
            if (!labels[k].empty()) entries.push_back({font_face_label(path_text, labels.size(), k), labels[k]});
    }
    return entries;
}

}  // namespace kelvorin::api::text
