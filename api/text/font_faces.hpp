// The faces of a TrueType or OpenType file or collection and their names, read by our own code.
//
// Only the structures that name the faces are read, by seeking: the collection header, each face's
// table directory and its naming table. Font files come from anywhere, so every count, offset and
// length is checked against the file and the table before anything is read; a face whose
// structures don't fit has no name (and no entry) but keeps its number.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::api::text {

// One font the text tool can use: the id the interface sends back, and the label it shows.
struct FontEntry {
    std::string id;
    std::string name;
    friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

inline constexpr std::size_t MAX_COLLECTION_FACES = 64;
inline constexpr std::size_t MAX_TABLE_RECORDS = 256;
inline constexpr std::size_t MAX_NAMING_TABLE = 1 << 20;

// The entries of the named faces, file by file in the given order, each file's faces in its order.
std::vector<FontEntry> read_font_faces(std::span<const std::filesystem::path> paths);

// The name with this id in a naming table: of the Macintosh (language 0), Windows and Windows US
// English records the best-ranked and first, stripped of white space; none when that is blank.
std::optional<std::string> lookup_font_name(std::span<const std::uint8_t> table, std::uint16_t name_id);

// The path text alone for a file of one face, else "{path}#{face}".
std::string font_face_label(std::string_view path, std::size_t faces, std::size_t face);

}  // namespace kelvorin::api::text
