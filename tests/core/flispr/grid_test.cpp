#include "core/flispr/grid.hpp"

#include "core/error.hpp"
#include "core/flispr/pixel_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace kelvorin::core {
namespace {

constexpr std::size_t W = 160, PIXELS = W * 200;

TEST(SpriteGridSums, OnlyTheCellsOwnPixelsCount) {
    // Wide pixels 12-13 of lines 0-1 make cell 0; the FLI bug's 12 and the last 4 belong to none.
    std::vector<float> values(PIXELS, 0.0f);
    std::vector<std::array<float, 16>> rows(PIXELS);
    for (const auto& [x, y, v] : std::vector<std::tuple<std::size_t, std::size_t, float>>{
             {12, 0, 1}, {13, 0, 2}, {12, 1, 4}, {13, 1, 8}, {0, 0, 100}, {11, 5, 100}, {156, 7, 100}, {159, 199, 100}}) {
        values[y * W + x] = v;
        rows[y * W + x].fill(v);
        rows[y * W + x][3] = 2 * v;
    }
    const std::vector<float> sums = grid_value_sums(values, W);
    const std::vector<std::array<float, 16>> costs = grid_color_costs(rows, W);
    ASSERT_EQ(sums.size(), SPRITE_CELLS);
    ASSERT_EQ(costs.size(), SPRITE_CELLS);
    EXPECT_EQ(sums[0], 15.0f);
    EXPECT_EQ(costs[0][0], 15.0f);
    EXPECT_EQ(costs[0][3], 30.0f);
    for (std::size_t k = 1; k < SPRITE_CELLS; ++k) {
        ASSERT_EQ(sums[k], 0.0f) << k;
        ASSERT_TRUE(std::ranges::all_of(costs[k], [](float c) { return c == 0.0f; })) << k;
    }
    // The last cell: wide pixels 154-155 of lines 198-199.
    values[199 * W + 155] = 5;
    EXPECT_EQ(grid_value_sums(values, W)[SPRITE_CELLS - 1], 5.0f);
}

TEST(SpriteGridSums, PixelsPastTheCellsAreAProgrammingError) {
    // The last cell's last pixel is wide pixel 155 of line 199.
    EXPECT_THROW(grid_value_sums(std::vector<float>(199 * W + 155), W), Panic);
    EXPECT_EQ(grid_value_sums(std::vector<float>(199 * W + 156), W).size(), SPRITE_CELLS);
    EXPECT_THROW(grid_color_costs(std::vector<std::array<float, 16>>(PIXELS), 148), Panic);
}

TEST(SpriteGridSums, BandColoursOfEveryCell) {
    FlisprBandColors bands{};
    for (std::size_t b = 0; b < bands.size(); ++b) bands[b] = static_cast<std::uint8_t>(b % 16);
    const std::vector<std::uint8_t> own = grid_band_colors(bands);
    const SpritePixelTables& t = sprite_pixel_tables();
    for (std::size_t k = 0; k < SPRITE_CELLS; ++k) ASSERT_EQ(own[k], bands[t.band_of_cell[k]]) << k;
    // Sprite 6's last two pixels keep their band's colour where they may not show it.
    EXPECT_EQ(own[14 * SPRITE_CELL_COLUMNS + 71], bands[30]);
    EXPECT_EQ(own[15 * SPRITE_CELL_COLUMNS + 71], bands[31]);
}

}  // namespace
}  // namespace kelvorin::core
