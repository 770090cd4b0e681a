// An encoded AFLI or multicolour FLI picture, and the one layout it has in C64 memory.
//
// FLI gives every raster line a screen of its own: eight 1 KB screens in VIC bank 1, switched line
// by line, so each 8 x 1 (hires) or 4 x 1 wide-pixel (multicolour) cell of every line has its own
// two colours. The data covers the full rows, the FLI-bug band of the leftmost three character
// columns included; lines 197-199 have no screen of their own and repeat line 196's colours.
#pragma once

#include "core/color/quantize.hpp"
#include "core/settings/lines.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvorin::core {

inline constexpr std::size_t FLI_LINES = 200, FLI_COLUMNS = 40;
inline constexpr std::size_t FLI_SCREEN_PAIRS = FLI_LINES * FLI_COLUMNS;
// The memory image: multicolour $3B00-$7F3F, hires $4000-$7FFE.
inline constexpr std::size_t FLI_MEMORY_MC = 17'472, FLI_MEMORY_HIRES = 16'383;
// Where the eight screens and the bitmap lie in the image.
inline constexpr std::size_t FLI_SCREENS_MC = 1'280, FLI_SCREENS_HIRES = 0, FLI_SCREENS_BYTES = 8'192;
inline constexpr std::size_t FLI_COLOR_RAM_AT = 256, FLI_COLOR_RAM_BYTES = 1'000, FLI_BITMAP_BYTES = 8'000;

struct FliData {
    // One value a pixel of the full rows, row by row: 320 x 200 hires (1: the pair's first colour,
    // 0: its second), 160 x 200 multicolour (0 the line's background, 1 and 2 the pair's colours,
    // 3 the cell's colour RAM).
    std::vector<std::uint8_t> bitmap;
    // One pair a raster line and character column (line × 40 + column): the first colour in the
    // screen byte's upper nybble.
    std::vector<ColorPair> screen;
    std::optional<std::vector<std::uint8_t>> color_ram;  // 1,000 colours, one a character cell (multicolour)
    std::optional<LineList> line_backgrounds;            // one colour a raster line
    std::optional<LineList> line_borders;                // one colour a raster line
    std::optional<std::uint8_t> background;              // of the lines the list doesn't cover
    bool mc = false;
};

// The FLI memory image of the data: multicolour 17,472 bytes (200 line backgrounds, the colour
// RAM at 256, the screens at 1,280, the bitmap at 9,472), hires 16,383 (the screens at 0, the
// bitmap at 8,192). Bytes no part covers are 0. Data of the wrong size is a programming error.
std::vector<std::uint8_t> build_fli_memory(const FliData& data);

}  // namespace kelvorin::core
