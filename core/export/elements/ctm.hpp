// CharPad project files (".ctm"): a charset, one attribute byte a character, optional tiles and a
// map of character numbers. Written as version 7, read in versions 5 to 7 (CharPad 2.0 on).
//
// Numbers are little-endian; a glyph is 8 bytes, the top row first, bit 7 the leftmost pixel. A
// block mark is $DA followed by a byte $B0-$BF. The version 7 file both writers make:
//   "CTM", 7, four colours (background, $D022-$D024), the character colour, the colour method
//   (0 one colour, 2 one a character), the mode (0 hires, 1 multicolour, 2 ECM), flags 0 (no tiles),
//   $DA $B0, n - 1, the n glyphs, $DA $B1, n attributes, $DA $B2, width, height, the map in words.
#pragma once

#include "core/error.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

using Glyph = std::array<std::uint8_t, 8>;

// A CharPad file as read, tiles expanded. Only a map that fits a screen (at most 40 x 25 cells after
// the expansion) is expanded: a larger one keeps its size with no cells, so a small hostile file
// can't make a large map; every opener refuses such a size anyway.
struct CharPadFile {
    std::vector<std::uint8_t> cell_colors;  // one colour 0-15 a cell, row by row
    std::vector<Glyph> glyphs;              // the charset as stored
    std::vector<std::uint16_t> cells;       // one character number a cell, row by row; may be n or more
    std::size_t width = 0;                  // in cells, after the tile expansion
    std::size_t height = 0;
    std::uint8_t mode = 0;  // 0 hires, 1 multicolour, 2 ECM
    std::uint8_t version = 0;
    std::array<std::uint8_t, 4> colors{};  // the header's colour bytes as stored
    std::uint8_t char_color = 0;
    std::uint8_t color_method = 0;  // 0 one colour, 1 per tile, 2 per character; other values count as 0

    friend bool operator==(const CharPadFile&, const CharPadFile&) = default;
};

// The largest map the reader expands: a screen.
inline constexpr std::size_t ctm_max_width = 40;
inline constexpr std::size_t ctm_max_height = 25;

// A read position over a CharPad file's bytes. Every read past the end fails with "This CharPad
// file ends too soon." and leaves the position where it was.
class CtmReader {
public:
    explicit CtmReader(std::span<const std::uint8_t> bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}

    Result<std::uint8_t> byte();
    Result<std::uint16_t> word();
    // $DA then a byte $Bx (the block's number x isn't looked at), else "This CharPad file's blocks
    // aren't where its version puts them."
    Result<void> block_mark();
    Result<std::span<const std::uint8_t>> take(std::size_t count);
    Result<std::vector<Glyph>> glyphs(std::size_t count);
    std::size_t left() const { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The 16-bit little-endian values of an even run of bytes.
std::vector<std::uint16_t> words_le(std::span<const std::uint8_t> bytes);

// The colour of every cell: method 2 its character's attribute (the character colour for a number
// past the charset), method 1 its tile's colour (the character colour for a cell without a tile or
// a tile the file has no colour for), any other method the character colour; all & 15. `tiles`
// holds each cell's tile number, or is empty when the map has no tiles.
std::vector<std::uint8_t> ctm_cell_colors(std::span<const std::uint16_t> cells, std::span<const std::int32_t> tiles,
                                          std::span<const std::uint8_t> attributes,
                                          std::span<const std::uint8_t> tile_colors, std::uint8_t char_color,
                                          std::uint8_t color_method);

// A character picture as version 7 with one colour a character: `n` glyphs (1-256; glyphs the
// charset doesn't hold whole are 0), `map` one byte a cell, `width` cells across, at least `n`
// character colours. Else "the characters and map don't fit together".
Result<std::vector<std::uint8_t>> write_ctm(std::uint8_t mode, std::span<const std::uint8_t> charset, std::size_t n,
                                            std::span<const std::uint8_t> map, std::size_t width,
                                            std::span<const std::uint8_t> char_colors,
                                            std::array<std::uint8_t, 4> colors);

// A charset logo as version 7 with the fixed header the opener knows it by (colours 1, 1, 1, 1,
// character colour 0, method 0, mode 0 when `plain` else 2): every whole glyph of `charset`, the map.
// Else "the charset and map don't fit together".
Result<std::vector<std::uint8_t>> write_logo_ctm(std::span<const std::uint8_t> charset,
                                                 std::span<const std::uint8_t> map, std::size_t width, bool plain);

Result<CharPadFile> read_ctm(std::span<const std::uint8_t> bytes);

}  // namespace kelvorin::core
