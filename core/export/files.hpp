// The standard picture files of other C64 programs: Koala Painter, Advanced Art Studio, Interpaint
// (multicolour and hires), Art Studio, Doodle! and Hi-Eddi.
//
// Each is a memory image of a hires or multicolour bitmap with its colours behind a two-byte load
// address, and one row of `standard_files()` says where everything lies, so the writers, the reader
// and the matcher work from a row alone and a new kind of file is a new row. Offsets count from the
// file's first byte (the load address is offsets 0 and 1); bytes a layout doesn't use are 0.
#pragma once

#include "core/error.hpp"
#include "core/image.hpp"
#include "core/settings/fields.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvorin::core {

struct StandardFile {
    std::string_view id;     // the export target's id
    std::string_view title;  // the kind's name for the user
    std::span<const std::string_view> extensions;  // lower case, without the dot; the first the export's
    std::string_view description;
    std::size_t size = 0;  // exact, load address included
    std::uint16_t load_address = 0;
    bool multicolor = false;  // 160 x 200 multicolour, else 320 x 200 hires
    std::size_t bitmap = 0;   // 8,000 bytes
    std::size_t screen = 0;   // 1,000 bytes
    std::optional<std::size_t> color_ram;   // 1,000 bytes
    std::optional<std::size_t> background;  // one byte
    std::optional<std::size_t> border;      // one byte

    // The row of an export target's id, or null.
    static const StandardFile* by_id(std::string_view id);
    // The bytes the row's layout reaches: the largest end of its pieces.
    std::size_t extent() const;
    // The bytes a file of the kind must hold: the end of its pieces but the border byte, which many
    // programs leave off where it comes last (Art Studio files of 9,002 bytes), as they leave off
    // the zero bytes after the last piece.
    std::size_t shortest() const;
};

// The seven rows in their fixed order: koala, ocp, ipt, art, doodle, hed, iph.
std::span<const StandardFile> standard_files();

// `size` zero bytes, the load address in the first two (low byte first).
std::vector<std::uint8_t> standard_file_buffer(std::size_t size, std::uint16_t load_address);

// The file of 9,000 bytes of hires data (bitmap, screen), the border's low four bits where the row
// has one. Panic on other data sizes or a multicolour row.
std::vector<std::uint8_t> write_hires_standard_file(const StandardFile& row, std::span<const std::uint8_t> data,
                                                    std::uint8_t border);
// The file of 10,001 bytes of multicolour data (bitmap, screen, colour RAM, background).
std::vector<std::uint8_t> write_multicolor_standard_file(const StandardFile& row, std::span<const std::uint8_t> data,
                                                         std::uint8_t border);

// A standard file decoded: the background and border only where the row stores them.
struct StandardPicture {
    IndexImage picture;  // 160 x 200 or 320 x 200
    OptionalColor background;
    OptionalColor border;
};

// The picture of a file of `row`'s kind. Any bytes decode; a file that ends before the row's
// border byte has no border, and one shorter than `shortest` fails with a sentence saying so.
Result<StandardPicture> read_standard_file(const StandardFile& row, std::span<const std::uint8_t> bytes);

// The row a file is, by its load address and size (the row's own or its shortest; and, where
// those leave a choice or are a few bytes off, the extension: the text after the name's last ".",
// lower case), or null.
const StandardFile* match_standard_file(std::span<const std::uint8_t> bytes, std::string_view extension);

}  // namespace kelvorin::core
