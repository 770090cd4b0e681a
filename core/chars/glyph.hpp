// The character model's cell and its drawing: one character cell of a hires, multicolour or ECM
// screen, and the pixels it shows.
//
// A glyph is a 64-bit value, one byte a cell row, row 0 in the least significant byte, so eight
// glyph bytes read little-endian are exactly the C64 charset layout. Within a row byte bit 7 is the
// leftmost pixel; in multicolour the leftmost wide pixel is the pair in bits 7-6.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvorin::core {

enum class CharMode : std::uint8_t { hires = 0, multicolor = 1, ecm = 2 };

// The character screen's set-up.
struct CharsSetup {
    bool per_char = false;  // one colour per character
    CharMode mode = CharMode::hires;
    // $D021-$D024: hires uses slot 0, multicolour slots 0-2, ECM all four; unused slots hold 0.
    std::array<std::uint8_t, 4> shared{};
    friend bool operator==(const CharsSetup&, const CharsSetup&) = default;
};

struct CharCell {
    std::uint64_t glyph = 0;
    std::uint8_t slot = 0;  // the ECM background slot 0-3; 0 in hires and multicolour
    std::uint8_t kind = 0;  // 0 no own colour, 1 own colour in `color`
    std::uint8_t color = 0;
    friend bool operator==(const CharCell&, const CharCell&) = default;
};

// Wide pixels across a cell: 4 in multicolour, else 8.
std::size_t cell_width(CharMode mode);

// Eight charset bytes, row 0 first, as a glyph.
std::uint64_t glyph_of_bytes(std::span<const std::uint8_t, 8> bytes);

// The cell's 32 (multicolour) or 64 pixel colours, row by row. The ink is the cell's colour when it
// has one, else `fallback`; multicolour ink shows as its low three bits.
std::vector<std::uint8_t> render_glyph(const CharsSetup& setup, const CharCell& cell, std::uint8_t fallback);

}  // namespace kelvorin::core
