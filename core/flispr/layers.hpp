// An FLI + sprites picture split into what the C64 holds: the FLI layer (the bitmap, its cells'
// colours and, in multicolour, the colour RAM) and the 36 band sprites, with what the C64 then shows
// and which of the picture's pixels it can't show. The split makes it from the current pixels; the
// owner map, the FLI layer's picture, the encoder and the colour tools read it.
#pragma once

#include "core/flispr/pixel_tables.hpp"
#include "core/image.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvorin::core {

// hiresfli: 320 x 200, cells of 8 x 2 pixels with two colours, sprites 1-6 behind the bitmap's
// 1 bits. koalafli: 160 x 200 wide pixels, cells of 4 x 2 with two colours beside the line's
// background and the 4 x 8 character cell's colour RAM, every sprite in front.
enum class FlisprKind : std::uint8_t { hires = 0, multicolor = 1 };

inline constexpr std::size_t FLISPR_LINES = 200, FLISPR_COLUMNS = 40;
inline constexpr std::size_t FLISPR_CELLS = FLISPR_ROW_PAIRS * FLISPR_COLUMNS;
inline constexpr std::size_t FLISPR_COLOR_RAM = 1'000;
// hiresfli's cell columns 0-2 (x 0-23) lie under sprite 0, columns 3-38 over the sprite pixel cells
// of sprites 1-6 (from x 24), column 39 (x 312-319) beyond every sprite; row pair 98 decides the
// cells of row pair 99 too, as lines 196-199 share them.
inline constexpr std::size_t SPRITE0_COLUMNS = 3, FREE_COLUMN = FLISPR_COLUMNS - 1, LAST_CELL_ROW = 98;
inline constexpr std::size_t SPRITE_CELLS_X = 24, FREE_COLUMN_X = 312;

// The picture's width in its own pixels: 320 or 160.
constexpr std::size_t flispr_width(FlisprKind kind) { return kind == FlisprKind::hires ? 320 : 160; }

struct FlisprLayers {
    IndexImage shown;                   // what the C64 shows; 0 on lines outside the split
    std::vector<std::uint8_t> unshown;  // a pixel each: 1 where `shown` differs from the pixel on a split line
    // A pixel each: hires 1 where it shows its cell's first colour; multicolour the bit pair (0 the
    // line's background, 1 the cell's first colour, 2 its second, 3 the colour RAM). 0 under sprite 0
    // and outside the split.
    std::vector<std::uint8_t> bitmap_bits;
    // 40 a row pair (row pair r, column c at 40 r + c): the first colour in the low byte (it goes
    // to the screen byte's upper nybble), the second in the high byte. Columns 0-2 hold 0; hires row
    // pair 99 repeats row pair 98, which lines 196-199 share.
    std::array<std::uint16_t, FLISPR_CELLS> cell_colors{};
    BandSprites band_sprites{};
    std::optional<std::array<std::uint8_t, FLISPR_COLOR_RAM>> color_ram;  // multicolour: a 4 x 8 cell each
    FlisprKind kind = FlisprKind::hires;

    friend bool operator==(const FlisprLayers&, const FlisprLayers&) = default;
};

}  // namespace kelvorin::core
