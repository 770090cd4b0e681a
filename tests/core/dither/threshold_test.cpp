/*
 * Checks how threshold matrices for ordered dithering are built, chosen and tiled. A matrix stores
 * (level + 0.5) / levels in each cell, and levels_of turns that back into whole levels so that
 * results can be compared with plain integer tables. build_dither_matrix picks the matrix from the
 * method, the pixel shape and the mode for wide pixels. The blue noise tables are shared objects,
 * so they are compared both by address and with freshly built copies.
 */
#include "core/dither/threshold.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace kelvorin::core {
namespace {

std::vector<std::uint64_t> levels_of(const ThresholdMatrix& m) {
    std::vector<std::uint64_t> out;
    for (float v : m.values) out.push_back(static_cast<std::uint64_t>(v * static_cast<float>(m.levels)));
    return out;
}

// Sorts a copy and expects cell i to hold i, so a duplicate, a gap or a value out of range shows
// up as a mismatch. The size is compared first because the loop indexes up to cells.
template <class Ranks>
bool is_permutation_of_cells(const Ranks& ranks, std::size_t cells) {
    std::vector<std::uint64_t> sorted(ranks.begin(), ranks.end());
    std::ranges::sort(sorted);
    if (sorted.size() != cells) return false;
    for (std::size_t i = 0; i < cells; ++i)
        if (sorted[i] != i) return false;
    return true;
}

TEST(BayerMatrix, StandardIndexMatrices) {
    const ThresholdMatrix two = build_dither_matrix(DitherMethod::bayer2, 1, 1, WidePixels::diagonal);
    EXPECT_EQ(two.values, (std::vector<float>{0.125f, 0.625f, 0.875f, 0.375f}));
    EXPECT_EQ(two.levels, 4u);
    EXPECT_EQ(levels_of(bayer_matrix(4)),
              (std::vector<std::uint64_t>{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5}));
    const ThresholdMatrix three = bayer_matrix(3);  // the next power of two
    EXPECT_EQ(three.width, 4u);
    EXPECT_EQ(three.levels, 16u);
    const ThresholdMatrix eight = bayer_matrix(8);
    EXPECT_EQ(eight.levels, 64u);
    EXPECT_TRUE(is_permutation_of_cells(levels_of(eight), 64));
}

TEST(ThresholdMatrix, TilesFromTheTopLeft) {
    const ThresholdMatrix m = bayer_matrix(4);
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 4; ++x) EXPECT_EQ(m.threshold(x, y), m.threshold(x + 4, y + 4));
    // Cell (1, 0) holds level 8 of 16, the second entry of the table above, which also pins down
    // that x runs along a row.
    EXPECT_EQ(m.threshold(1, 0), (8 + 0.5f) / 16);
}

TEST(MatrixFromRanks, LevelsFromRanks) {
    const std::vector<std::uint64_t> ranks{0, 1, 2, 3, 4, 5, 6, 7};
    // Eight ranks are squeezed into two levels by rank * 2 / 8: ranks 0 to 3 become level 0 with
    // threshold 0.5 / 2 = 0.25, and ranks 4 to 7 become level 1 with 1.5 / 2 = 0.75.
    const ThresholdMatrix m = matrix_from_ranks(4, 2, ranks, 2);
    EXPECT_EQ(m.values, (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.75f}));
}

// A rank is the bit-reversed row times the width, plus the bit-reversed column. In the 4 x 4 case
// row 1 reverses to 2, so it starts at 2 * 4 = 8, and its column 1 adds 2 to give 10. In the 8 x 8
// case row 1 reverses to 4 and starts at 32.
TEST(RowRanks, BitReversedRows) {
    EXPECT_EQ(row_ranks(1, 4), (std::vector<std::uint64_t>{0, 2, 1, 3}));
    EXPECT_EQ(row_ranks(2, 4), (std::vector<std::uint64_t>{0, 1, 4, 5, 2, 3, 6, 7}));
    EXPECT_EQ(row_ranks(4, 4), (std::vector<std::uint64_t>{0, 2, 1, 3, 8, 10, 9, 11, 4, 6, 5, 7, 12, 14, 13, 15}));
    const auto eight = row_ranks(8, 8);
    EXPECT_EQ(std::vector<std::uint64_t>(eight.begin(), eight.begin() + 16),
              (std::vector<std::uint64_t>{0, 4, 2, 6, 1, 5, 3, 7, 32, 36, 34, 38, 33, 37, 35, 39}));
}

TEST(BuildDitherMatrix, ChoiceByKindShapeAndMode) {
    // The number of levels can be smaller than the number of cells: bayer2 on 2 x 1 pixels in
    // diagonal mode has 16 cells but 4 levels, so levels repeat within the tile. That is why
    // width, height and levels are listed separately.
    struct Case {
        std::uint8_t kind;
        std::size_t pw, ph;
        WidePixels wide;
        std::size_t width, height, levels;
    };
    const Case cases[] = {
        {DitherMethod::bayer2, 1, 1, WidePixels::rows, 2, 2, 4},
        {DitherMethod::bayer2, 1, 2, WidePixels::diagonal, 2, 2, 4},  // tall pixels: the square column
        {DitherMethod::bayer2, 2, 1, WidePixels::diagonal, 4, 4, 4},
        {DitherMethod::bayer2, 2, 1, WidePixels::classic, 2, 2, 4},
        {DitherMethod::bayer2, 2, 1, WidePixels::rows, 1, 4, 4},
        {DitherMethod::bayer4, 1, 1, WidePixels::diagonal, 4, 4, 16},
        {DitherMethod::bayer4, 2, 1, WidePixels::diagonal, 4, 4, 16},
        {DitherMethod::bayer4, 2, 1, WidePixels::rows, 4, 4, 16},
        {DitherMethod::bayer8, 1, 1, WidePixels::diagonal, 8, 8, 64},
        {DitherMethod::bayer8, 2, 1, WidePixels::diagonal, 8, 8, 64},
        {DitherMethod::bayer8, 2, 1, WidePixels::rows, 8, 8, 64},
        {DitherMethod::blue, 1, 1, WidePixels::diagonal, 64, 64, 4096},
        {DitherMethod::pair2, 1, 1, WidePixels::diagonal, 2, 2, 4},
        {DitherMethod::pair2, 2, 1, WidePixels::rows, 2, 4, 8},
        {DitherMethod::pair2, 2, 1, WidePixels::diagonal, 8, 8, 8},
        {DitherMethod::pair2, 2, 1, WidePixels::classic, 2, 2, 4},
        {DitherMethod::pair4, 2, 1, WidePixels::diagonal, 8, 8, 16},
        {DitherMethod::pair4, 2, 1, WidePixels::rows, 4, 4, 16},
        {DitherMethod::floyd, 2, 1, WidePixels::rows, 4, 4, 16},  // other kinds: bayer4's choice
        {DitherMethod::none, 1, 1, WidePixels::diagonal, 4, 4, 16},
    };
    for (const Case& c : cases) {
        const ThresholdMatrix m = build_dither_matrix(c.kind, c.pw, c.ph, c.wide);
        // The kind is a std::uint8_t, which a stream would print as a character, hence the cast to
        // int.
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " " << c.pw << "x" << c.ph << " " << c.wide.name());
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
        EXPECT_EQ(m.levels, c.levels);
        EXPECT_EQ(m.values.size(), c.width * c.height);
        // The half step keeps thresholds strictly inside the range: with 4 levels they run from
        // 0.125 to 0.875, never reaching 0 or 1.
        for (float v : m.values) EXPECT_TRUE(v > 0 && v < 1);
    }
}

TEST(BuildDitherMatrix, FixedDiagonalAndRowTables) {
    // In this 4 x 4 table each of the four levels appears once in every row and every column. The
    // bayer4 table below uses all 16 levels once, and the last one is the single column that
    // row_ranks(1, 4) gives.
    EXPECT_EQ(levels_of(build_dither_matrix(DitherMethod::bayer2, 2, 1, WidePixels::diagonal)),
              (std::vector<std::uint64_t>{0, 2, 1, 3, 2, 0, 3, 1, 1, 3, 0, 2, 3, 1, 2, 0}));
    EXPECT_EQ(levels_of(build_dither_matrix(DitherMethod::bayer4, 2, 1, WidePixels::diagonal)),
              (std::vector<std::uint64_t>{0, 8, 6, 12, 10, 2, 14, 4, 7, 13, 1, 9, 15, 5, 11, 3}));
    EXPECT_EQ(levels_of(build_dither_matrix(DitherMethod::bayer2, 2, 1, WidePixels::rows)),
              (std::vector<std::uint64_t>{0, 2, 1, 3}));
}

TEST(BuildDitherMatrix, DiagonalLevelsComeFromTheRankTable) {
    const auto& ranks = diagonal_rank_table();
    ASSERT_TRUE(is_permutation_of_cells(ranks, 64));
    // The ranking every picture drawn with it depends on, to the cell.
    EXPECT_EQ(ranks, (std::vector<std::uint64_t>{0,  32, 16, 50, 6,  36, 20, 54, 62, 28, 42, 9,  57, 25, 44, 12,
                                                 22, 52, 2,  34, 19, 49, 5,  38, 46, 10, 59, 27, 41, 14, 61, 30,
                                                 7,  37, 21, 55, 1,  33, 17, 51, 56, 24, 45, 13, 63, 29, 43, 8,
                                                 18, 48, 4,  39, 23, 53, 3,  35, 40, 15, 60, 31, 47, 11, 58, 26}));
    const struct {
        std::uint8_t kind;
        std::size_t levels, per_level;
    } cases[] = {{DitherMethod::bayer8, 64, 1}, {DitherMethod::pair2, 8, 8}, {DitherMethod::pair4, 16, 4}};
    for (const auto& c : cases) {
        const ThresholdMatrix m = build_dither_matrix(c.kind, 2, 1, WidePixels::diagonal);
        std::vector<std::size_t> counts(c.levels, 0);
        for (std::size_t i = 0; i < 64; ++i) {
            // Integer division groups neighbouring ranks into one level. With 8 levels, ranks 32
            // to 39 all give level 4 and the threshold 4.5 / 8 = 0.5625; with 64 levels the level
            // is the rank itself.
            const std::uint64_t level = ranks[i] * c.levels / 64;
            EXPECT_EQ(m.values[i], (static_cast<float>(level) + 0.5f) / static_cast<float>(c.levels));
            ++counts[level];
        }
        // Equal shares matter because each level must cover the same part of the tile: 64 cells
        // over 8 levels is 8 cells each.
        for (std::size_t n : counts) EXPECT_EQ(n, c.per_level);
    }
}

TEST(BlueNoise, TablesByPixelShape) {
    const auto& square = blue_noise_square_table();
    const auto& wide = blue_noise_wide_table();
    EXPECT_EQ(build_dither_matrix(DitherMethod::blue, 1, 1, WidePixels::diagonal).values, square.values);
    EXPECT_EQ(build_dither_matrix(DitherMethod::blue, 1, 2, WidePixels::rows).values, square.values);
    // For wide pixels the mode makes no difference to blue noise, and 4 x 1 pixels share the table
    // of 2 x 1 pixels.
    for (WidePixels mode : {WidePixels::diagonal, WidePixels::classic, WidePixels::rows}) {
        EXPECT_EQ(build_dither_matrix(DitherMethod::blue, 2, 1, mode).values, wide.values);
        EXPECT_EQ(build_dither_matrix(DitherMethod::blue, 4, 1, mode).values, wide.values);
    }
    EXPECT_NE(square.values, wide.values);
    for (const ThresholdMatrix* table : {&square, &wide}) {
        EXPECT_EQ(table->levels, 4096u);
        EXPECT_TRUE(is_permutation_of_cells(levels_of(*table), 4096));
    }
}

// Both threads ask for the shared table and also build one of their own. Equal addresses show that
// there is a single shared table, and equal values show that the build gives the same result each
// time. Each thread writes only its own array slots, and these are read after both joins.
TEST(BlueNoise, BuiltOnceAndTheSameFromTwoThreads) {
    const ThresholdMatrix* seen[2] = {nullptr, nullptr};
    ThresholdMatrix built[2];
    std::thread first([&] {
        seen[0] = &blue_noise_wide_table();
        built[0] = build_blue_noise(2.0f);
    });
    std::thread second([&] {
        seen[1] = &blue_noise_wide_table();
        built[1] = build_blue_noise(2.0f);
    });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(built[0].values, built[1].values);
    EXPECT_EQ(built[0].values, seen[0]->values);
}

TEST(BlueNoise, EnergyWrapsAroundTheTorus) {
    std::vector<float> energy(64 * 64, 0.0f);
    // Both taps step off the grid from cell 0 at (0, 0). One column left wraps to column 63, index
    // 63, and gets 0.5 * 2 = 1. One row up wraps to row 63, index 63 * 64, and gets 0.25 * 2 =
    // 0.5.
    const std::vector<EnergyTap> taps{{-1, 0, 0.5f}, {0, -1, 0.25f}};
    add_energy(energy, taps, 0, 2.0f);
    EXPECT_EQ(energy[63], 1.0f);
    EXPECT_EQ(energy[63 * 64], 0.5f);
}

}  // namespace
}  // namespace kelvorin::core
