#include "core/fli/cell_costs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kelvorin::core {
namespace {

// Pair costs as a mix plan gives them: a pair costs no more than either of its colours alone.
std::vector<float> mixed_costs(std::mt19937& random) {
    std::uniform_real_distribution<float> cost(0, 100);
    std::array<float, 16> alone{};
    for (float& c : alone) c = cost(random);
    std::vector<float> out(FLI_PAIRS);
    for (std::uint8_t i = 0; i < 16; ++i)
        for (std::uint8_t j = i; j < 16; ++j)
            out[ColorPairTable::index(i, j)] = i == j ? alone[i] : std::min(alone[i], alone[j]) * cost(random) / 100;
    return out;
}

// The cheapest pair of the colours, by trying every one.
float cheapest_of(std::span<const float> pixel, std::initializer_list<std::uint8_t> colors) {
    float best = std::numeric_limits<float>::infinity();
    for (const std::uint8_t x : colors)
        for (const std::uint8_t y : colors) best = std::min(best, pixel[ColorPairTable::index(x, y)]);
    return best;
}

TEST(AddPairCostsWithFixed, AddsTheCheapestPairOfTheFourColours) {
    std::mt19937 random(3);
    for (int trial = 0; trial < 40; ++trial) {
        const std::vector<float> pixel = mixed_costs(random);
        const auto a = static_cast<std::uint8_t>(random() % 16);
        // Every fifth trial a = b: the cheapest pair of the three colours a, i and j.
        const auto b = trial % 5 == 0 ? a : static_cast<std::uint8_t>(random() % 16);
        std::vector<float> totals(FLI_PAIRS, 1.0f);
        add_pair_costs_with_fixed(pixel, a, b, totals);
        const auto& pairs = ColorPairTable::pairs();
        for (std::size_t k = 0; k < FLI_PAIRS; ++k)
            ASSERT_EQ(totals[k], 1.0f + cheapest_of(pixel, {a, b, pairs[k][0], pairs[k][1]})) << trial << " " << k;
    }
}

TEST(AddPairCostsWithFixed, WantsTotalsOf136AndColoursBelow16) {
    const std::vector<float> pixel(FLI_PAIRS, 1.0f);
    std::vector<float> short_totals(135), totals(FLI_PAIRS);
    EXPECT_THROW(add_pair_costs_with_fixed(pixel, 0, 1, short_totals), Panic);
    EXPECT_THROW(add_pair_costs_with_fixed(pixel, 16, 1, totals), Panic);
}

// An evaluator that favours one pair at each pixel: pair 10 + the pixel's picture line pair.
ColorRamSearch search(std::span<const std::uint8_t> lines, std::size_t row, std::span<const std::uint8_t> mask) {
    return {lines, row, 5, mask, [](std::size_t pixel, std::uint8_t, std::span<float> totals) {
                const std::size_t favoured = 10 + pixel / 160 / 2;
                for (std::size_t k = 0; k < totals.size(); ++k)
                    if (k != favoured) totals[k] += 1;
            }};
}

TEST(NextColorRamPairs, ScoresEachLinePairAndLines198And199WithLines196And197) {
    const std::vector<std::uint8_t> lines(200, 0);
    const std::vector<std::uint8_t> every(160 * 200, 1);
    ColorRamSearch top = search(lines, 0, every);
    top.next = 3;
    const auto first = next_color_ram_pairs(top);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (ColorRamCandidate{0, 3, {10, 11, 12, 13}}));

    // Row 24: lines 198-199 count in the third line pair, where they favour another pair than lines
    // 196-197 (a tie, so the first); the fourth stays empty.
    ColorRamSearch last = search(lines, 24, every);
    last.next = 1;
    EXPECT_EQ(next_color_ram_pairs(last), (ColorRamCandidate{8, 1, {106, 107, 108, 0}}));
}

TEST(NextColorRamPairs, ACellOfUncountedPixelsGivesTheFirstPairs) {
    const std::vector<std::uint8_t> lines(200, 0);
    const std::vector<std::uint8_t> none(160 * 200, 0);
    for (const std::size_t row : {std::size_t{0}, std::size_t{24}}) {
        ColorRamSearch s = search(lines, row, none);
        s.next = 1;
        for (std::uint8_t c = 1; c < 16; ++c)
            EXPECT_EQ(next_color_ram_pairs(s), (ColorRamCandidate{0, c, {0, 0, 0, 0}}));
        EXPECT_FALSE(next_color_ram_pairs(s));
    }
}

TEST(NextColorRamPairs, NeverOffersTheColourOfEveryLineOfTheRow) {
    std::vector<std::uint8_t> lines(200, 0);
    std::fill(lines.begin() + 8, lines.begin() + 16, 5);
    const std::vector<std::uint8_t> every(160 * 200, 1);
    ColorRamSearch s = search(lines, 1, every);
    std::vector<std::uint8_t> offered;
    while (const auto choice = next_color_ram_pairs(s)) offered.push_back(choice->color);
    EXPECT_EQ(offered, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // One line of another colour, and 5 is offered.
    lines[15] = 6;
    ColorRamSearch again = search(lines, 1, every);
    again.next = 5;
    EXPECT_EQ(next_color_ram_pairs(again)->color, 5);
}

TEST(SpareAllowedColors, AreHeldAllowedAndUnused) {
    std::array<std::uint64_t, 16> counts{};
    for (const std::uint8_t c : {1, 2, 3, 7, 9, 15}) counts[c] = 4;
    const std::array<std::uint8_t, 1> used{3};
    const ColorMask allowed = 0xFFFF & ~(1u << 9);
    EXPECT_EQ(spare_allowed_colors(counts, allowed, used), (std::vector<std::uint8_t>{1, 2, 7, 15}));
    EXPECT_EQ(spare_allowed_colors(counts, allowed, used, 2, 15), (std::vector<std::uint8_t>{2, 7}));
    EXPECT_TRUE(spare_allowed_colors(counts, 0, {}).empty());
}

TEST(MaskColors, AreTheSetBitsFromStartToEnd) {
    EXPECT_EQ(mask_colors(0, 16, 0b1000'0000'0010'0101), (std::vector<std::size_t>{0, 2, 5, 15}));
    EXPECT_EQ(mask_colors(3, 6, 0xFFFF), (std::vector<std::size_t>{3, 4, 5}));
    // Past 15 the bits repeat.
    EXPECT_EQ(mask_colors(14, 18, 0b0110'0000'0000'0001), (std::vector<std::size_t>{14, 16}));
    EXPECT_TRUE(mask_colors(0, 16, 0).empty());
}

}  // namespace
}  // namespace kelvorin::core
