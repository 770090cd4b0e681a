// Where the sprite bands' pixels fall on an FLI + sprites picture, and which band each belongs to.
//
// The sprites are double height, so the unit down the picture is the row pair: lines 2r and 2r + 1
// (r = 0-99), one sprite row. Across, sprites 1-6 are 72 sprite pixel cells a row pair: cell column
// c is pixel c mod 12 of sprite 1 + c div 12 and covers hires x 24 + 4c to 27 + 4c (wide pixels
// 12 + 2c and 13 + 2c); cell k = 72 r + c. Sprite 0, not widened, is 12 pixels a row pair over the
// FLI bug: pixel p covers hires x 2p and 2p + 1 (wide pixel p); sprite 0 pixel 12 r + p.
#pragma once

#include "core/flispr/bands.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvorin::core {

inline constexpr std::size_t FLISPR_ROW_PAIRS = 100;
inline constexpr std::size_t SPRITE_CELL_COLUMNS = 72;
inline constexpr std::size_t SPRITE_CELLS = FLISPR_ROW_PAIRS * SPRITE_CELL_COLUMNS;
inline constexpr std::size_t SPRITE_PIXELS_ACROSS = 12;  // a sprite row's multicolour pixels
inline constexpr std::size_t SPRITE0_PIXELS = FLISPR_ROW_PAIRS * SPRITE_PIXELS_ACROSS;
inline constexpr std::size_t BAND_SPRITE_ROWS = 21;

// One band's sprite as the layers hold it: 21 rows of 12 multicolour bit pairs, row by row: 0
// transparent, 1 $D025, 2 the band's own colour, 3 $D026. Rows above line 0 or below line 199 are 0.
using BandSprite = std::array<std::uint8_t, BAND_SPRITE_ROWS * SPRITE_PIXELS_ACROSS>;
using BandSprites = std::array<BandSprite, SPRITE_BAND_COUNT>;

// The colour slots of the sprites: 0-35 the band colours, then the two shared colours. The owner
// map, the fli settings' colour lists and the colour tools count in them.
inline constexpr std::uint8_t SLOT_D025 = 36, SLOT_D026 = 37;

// The row pair that sprite row `row` (0-20) of a band covers, when it lies on the picture.
constexpr std::optional<std::size_t> band_row_pair(const SpriteBand& band, std::size_t row) {
    const std::int32_t r = band.first_line / 2 + static_cast<std::int32_t>(row);
    if (row >= BAND_SPRITE_ROWS || r < 0 || r >= static_cast<std::int32_t>(FLISPR_ROW_PAIRS)) return std::nullopt;
    return static_cast<std::size_t>(r);
}

// The sprite pixel cell of pixel `pixel` (0-11) of sprite `sprite` (1-6) on row pair `row_pair`.
constexpr std::size_t sprite_cell(std::size_t row_pair, unsigned sprite, std::size_t pixel) {
    return row_pair * SPRITE_CELL_COLUMNS + (sprite - 1) * SPRITE_PIXELS_ACROSS + pixel;
}

struct SpritePixelTables {
    // The band of each sprite pixel cell of sprites 1-6.
    std::array<std::uint8_t, SPRITE_CELLS> band_of_cell{};
    // 1 where the cell may show its band's own colour. Sprite 6's last two pixels may not on the
    // last row of a band that another of its bands follows: the next band's colour is written
    // while the beam is still over them. They may still be transparent or show $D025 or $D026.
    std::array<std::uint8_t, SPRITE_CELLS> usable{};
    // Sprite 0's band over each row pair.
    std::array<std::uint8_t, FLISPR_ROW_PAIRS> sprite0_band{};
};

// Made from SPRITE_BANDS.
SpritePixelTables build_sprite_pixel_tables();
// The tables, built once on first use and read-only afterwards.
const SpritePixelTables& sprite_pixel_tables();

}  // namespace kelvorin::core
