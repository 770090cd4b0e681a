/*
 * Checks the table of sprite bands against first lines written out by hand, then the raster
 * positions that follow from them. A raster position is the picture line plus 50: sprite 6 starts
 * at line -12, so at 38, and its last band at 198, so at 248.
 */
#include "core/flispr/bands.hpp"
#include "core/flispr/kernel.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kelvorin::core {
namespace {

TEST(SpriteBands, TheTableBySpriteThenBand) {
    // Bands of one sprite start 42 lines apart. Six sprites have five bands and the last has six,
    // so index 35 ends the table.
    const std::vector<std::vector<std::int32_t>> first_lines{
        {-2, 40, 82, 124, 166},    {0, 42, 84, 126, 168},    {-4, 38, 80, 122, 164},         {-6, 36, 78, 120, 162},
        {-8, 34, 76, 118, 160},    {-10, 32, 74, 116, 158},  {-12, 30, 72, 114, 156, 198}};
    std::vector<SpriteBand> want;
    for (unsigned s = 0; s < first_lines.size(); ++s)
        for (unsigned b = 0; b < first_lines[s].size(); ++b) want.push_back({s, b, first_lines[s][b]});
    EXPECT_EQ(std::vector<SpriteBand>(SPRITE_BANDS.begin(), SPRITE_BANDS.end()), want);
    EXPECT_EQ(SPRITE_BANDS[35], (SpriteBand{6, 5, 198}));
}

TEST(SpriteBands, FirstBandLinesInRasterOrderAndTheLastBandsY) {
    const FirstBandLines lines = first_band_lines();
    using Start = FirstBandLines::Start;
    EXPECT_EQ(lines.first, (std::array<Start, 7>{Start{6, 38}, Start{5, 40}, Start{4, 42}, Start{3, 44}, Start{2, 46},
                                                 Start{0, 48}, Start{1, 50}}));
    // Indexed by sprite number, whereas first is sorted by raster line.
    EXPECT_EQ(lines.last, (std::array<std::int32_t, 7>{216, 218, 214, 212, 210, 208, 248}));
}

}  // namespace
}  // namespace kelvorin::core
