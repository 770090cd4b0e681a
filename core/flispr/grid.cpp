/*
 * Sums or looks up picture data for the sprite pixel cells, so that later steps work on one entry
 * a cell. The two summing functions check their input's reach once, then walk the pixel indices
 * that one shared function gives for a cell. The band lookup needs no pixels, only the
 * cell-to-band table.
 */
#include "core/flispr/grid.hpp"

#include "core/error.hpp"
#include "core/flispr/pixel_tables.hpp"

namespace kelvorin::core {
namespace {

// The first wide pixel of the cells.
constexpr std::size_t GRID_X = 12;

// The last cell's bottom right pixel has the highest index, so testing it covers the other cells:
// at width 160 it is 31,995, and 31,996 values are enough. The width test keeps a row of cells
// from running into the next line.
void check_covers(std::size_t count, std::size_t width, const char* message) {
    ensure(width >= GRID_X + 2 * SPRITE_CELL_COLUMNS && grid_cell_pixels(SPRITE_CELLS - 1, width)[3] < count, message);
}

}  // namespace

// Cell 73 at width 160 is row 1, column 1: its top left is 2 * 160 + 12 + 2 = 334, giving 334,
// 335, 494 and 495.
std::array<std::size_t, 4> grid_cell_pixels(std::size_t k, std::size_t width) {
    const std::size_t top = 2 * (k / SPRITE_CELL_COLUMNS) * width + GRID_X + 2 * (k % SPRITE_CELL_COLUMNS);
    return {top, top + 1, top + width, top + width + 1};
}

std::vector<std::array<float, 16>> grid_color_costs(std::span<const std::array<float, 16>> rows, std::size_t width) {
    check_covers(rows.size(), width, "grid_color_costs: the cells reach past the pixels");
    std::vector<std::array<float, 16>> out(SPRITE_CELLS);
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k)
        for (const std::size_t p : grid_cell_pixels(k, width))
            for (std::size_t c = 0; c < 16; ++c) out[k][c] += rows[p][c];
    return out;
}

std::vector<float> grid_value_sums(std::span<const float> values, std::size_t width) {
    check_covers(values.size(), width, "grid_value_sums: the cells reach past the pixels");
    std::vector<float> out(SPRITE_CELLS);
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k)
        for (const std::size_t p : grid_cell_pixels(k, width)) out[k] += values[p];
    return out;
}

std::vector<std::uint8_t> grid_band_colors(const FlisprBandColors& band_colors) {
    const SpritePixelTables& tables = sprite_pixel_tables();
    std::vector<std::uint8_t> out(SPRITE_CELLS);
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k) {
        const std::uint8_t band = tables.band_of_cell[k];
        // Checked before the lookup, since a band number past the end would read outside the
        // colours.
        ensure(band < SPRITE_BAND_COUNT, "grid_band_colors: a cell's band outside the 36");
        out[k] = band_colors[band];
    }
    return out;
}

}  // namespace kelvorin::core
