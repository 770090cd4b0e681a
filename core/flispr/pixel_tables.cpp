/*
 * Works out once which band owns each sprite pixel on the picture, so that later code can look it
 * up. The builder walks the bands row by row and writes their index into the tables for sprite 0
 * or for sprites 1-6, then checks that no entry was left unset. The accessor keeps a single shared
 * copy.
 */
#include "core/flispr/pixel_tables.hpp"

#include "core/error.hpp"

#include <algorithm>

namespace kelvorin::core {
namespace {

// The rightmost sprite: the kernel sets its next band's colour before the beam has left it.
constexpr unsigned LAST_SPRITE = FLISPR_SPRITES - 1;
// Can't be mistaken for a band, as their indices end at 35.
constexpr std::uint8_t NO_BAND = 0xFF;

}  // namespace

SpritePixelTables build_sprite_pixel_tables() {
    SpritePixelTables t;
    t.band_of_cell.fill(NO_BAND);
    t.usable.fill(1);
    t.sprite0_band.fill(NO_BAND);
    for (std::size_t j = 0; j < SPRITE_BAND_COUNT; ++j) {
        const SpriteBand& band = SPRITE_BANDS[j];
        for (std::size_t row = 0; row < BAND_SPRITE_ROWS; ++row) {
            // Bands may reach above or below the picture; those rows have no cells to fill.
            const std::optional<std::size_t> pair = band_row_pair(band, row);
            if (!pair) continue;
            if (band.sprite == 0) {
                t.sprite0_band[*pair] = static_cast<std::uint8_t>(j);
                continue;
            }
            const std::size_t first = sprite_cell(*pair, band.sprite, 0);
            std::fill_n(t.band_of_cell.begin() + static_cast<std::ptrdiff_t>(first), SPRITE_PIXELS_ACROSS,
                        static_cast<std::uint8_t>(j));
            // Relies on SPRITE_BANDS listing a sprite's bands one after another.
            const bool followed = j + 1 < SPRITE_BAND_COUNT && SPRITE_BANDS[j + 1].sprite == band.sprite;
            if (band.sprite == LAST_SPRITE && followed && row + 1 == BAND_SPRITE_ROWS)
                t.usable[first + 10] = t.usable[first + 11] = 0;
        }
    }
    // A leftover 255 would later be used as an index past the band colours.
    ensure(std::ranges::find(t.band_of_cell, NO_BAND) == t.band_of_cell.end() &&
               std::ranges::find(t.sprite0_band, NO_BAND) == t.sprite0_band.end(),
           "build_sprite_pixel_tables: a row pair no band of a sprite covers");
    return t;
}

const SpritePixelTables& sprite_pixel_tables() {
    static const SpritePixelTables tables = build_sprite_pixel_tables();
    return tables;
}

}  // namespace kelvorin::core
