// Charsets, alone or with a map of character cells, opened as pictures: a .chr charset and the
// charset logo's own data as a charset logo (format ecm), a CharPad project as a charset logo when
// its header is the logo export's and as a character picture otherwise, and the character formats'
// own data as a character picture.
//
// A charset logo's picture is a 0/1 mask of whole 8 x 8 cells: 1 marks a letter pixel (a 0 bit of
// the glyph), 0 an ink pixel (a 1 bit).
#pragma once

#include "core/chars/glyph.hpp"
#include "core/error.hpp"
#include "core/export/elements/ctm.hpp"
#include "core/export/opened_file.hpp"
#include "core/image.hpp"

#include <cstdint>
#include <span>

namespace kelvorin::core {

// True when two glyphs that aren't blank (all 0) are equal.
bool has_duplicate_glyph(std::span<const Glyph> glyphs);

Result<OpenedFile> open_chr(std::span<const std::uint8_t> bytes);
Result<OpenedFile> open_charpad(std::span<const std::uint8_t> bytes);
Result<OpenedFile> charpad_characters(const CharPadFile& file);
// The charset logo's data (charset of 64 or 256 glyphs, then the map) of the map its file name gives.
Result<OpenedFile> open_logo_data(std::span<const std::uint8_t> bytes, std::uint64_t across, std::uint64_t down);
// The character formats' data (charset, screen codes, colour map, four colours); `mode` 0 hires,
// 1 multicolour, 2 ECM.
Result<OpenedFile> open_chars_data(std::span<const std::uint8_t> bytes, std::uint8_t mode, std::uint64_t across,
                                   std::uint64_t down);

}  // namespace kelvorin::core
