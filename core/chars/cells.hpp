// A picture of colour indices read as a grid of character cells (glyph, background slot, own
// colour), the repair of a cell its mode can't show, and the drawing of cells back into pixels.
//
// Colour distances here are integer squared RGB distances between palette entries; pixel values
// count as their low four bits.
#pragma once

#include "core/chars/glyph.hpp"
#include "core/color/palette.hpp"
#include "core/image.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvorin::core {

struct CharCells {
    std::vector<CharCell> cells;         // row by row
    std::vector<std::uint8_t> repaired;  // a cell each: 1 where the mode couldn't show its pixels
    std::size_t across = 0, down = 0;
};

// The shared colours each mode uses: 1 hires, 3 multicolour, 4 ECM.
std::size_t shared_color_count(CharMode mode);

// The cells of whole cells of `picture` (multicolour in wide pixels), repaired where the mode can't
// show them; in ECM each two-colour cell then takes its more common form (as is, or inverted).
CharCells chars_of_picture(const CharsSetup& setup, const PaletteColors& palette, const IndexImage& picture);

// The cell of 32 (multicolour) or 64 pixels, or none when the mode can't show them.
std::optional<CharCell> char_cell_of_pixels(const CharsSetup& setup, std::span<const std::uint8_t> pixels);

// The pixels recoloured so the mode can show them.
std::vector<std::uint8_t> repair_char_cell(const CharsSetup& setup, const PaletteColors& palette,
                                           std::span<const std::uint8_t> pixels);

// The colour RAM colour of cells without an own colour: the commonest ink, else the first of
// 1, 0, 2, 3, … that no shared colour holds.
std::uint8_t chars_fallback_color(const CharsSetup& setup, std::span<const CharCell> cells);

// Whether the cell shows its ink: a pair 11 in multicolour, any set bit otherwise.
bool shows_ink(CharMode mode, const CharCell& cell);

// `across` x `down` cells drawn by `render_glyph`, row by row.
IndexImage render_char_cells(const CharsSetup& setup, std::span<const CharCell> cells, std::size_t across,
                             std::size_t down, std::uint8_t fallback = 0);

// Each pixel the nearest colour of `list` (the earlier on a tie).
std::vector<std::uint8_t> nearest_listed_colors(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> list,
                                                const PaletteColors& palette);

// The commonest colour not in `list` (the lowest on a tie), count 0 included; none when all 16 are listed.
std::optional<std::uint8_t> most_used_other_color(const std::array<std::uint32_t, 16>& counts,
                                                  std::span<const std::uint8_t> list);

}  // namespace kelvorin::core
