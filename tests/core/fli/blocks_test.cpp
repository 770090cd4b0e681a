#include "core/fli/blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvorin::core {
namespace {

constexpr std::size_t W = FLI_MC_WIDTH, LINES = 200;

// Pair costs of a picture of exact colours: a pair costs 1 where neither colour is the pixel's.
std::vector<float> exact_costs(const IndexImage& colors) {
    std::vector<float> out(W * LINES * FLI_PAIRS, 1.0f);
    const auto& pairs = ColorPairTable::pairs();
    for (std::size_t p = 0; p < W * LINES; ++p)
        for (std::size_t k = 0; k < FLI_PAIRS; ++k)
            if (pairs[k][0] == colors.data[p] || pairs[k][1] == colors.data[p]) out[p * FLI_PAIRS + k] = 0;
    return out;
}

std::vector<std::uint8_t> colors_of(std::span<const ColorRamCandidate> choices) {
    std::vector<std::uint8_t> out;
    for (const ColorRamCandidate& c : choices) out.push_back(c.color);
    return out;
}

TEST(SolveFliBlock, NeverTriesTheColourRamOfEveryLinesBackground) {
    const std::vector<float> costs = exact_costs(IndexImage(W, LINES, 0));
    std::vector<std::uint8_t> backgrounds(LINES, 0);
    const auto choices = solve_fli_block(costs, backgrounds, 3, 7);
    ASSERT_EQ(choices.size(), 15u);
    EXPECT_EQ(std::ranges::count(colors_of(choices), 0), 0);
    // One line of another background, and colour RAM 0 is tried.
    backgrounds[30] = 4;
    EXPECT_EQ(solve_fli_block(costs, backgrounds, 3, 7).size(), 16u);
    // Row 24's lines are 192-199, whose last three have no colours of their own.
    std::vector<std::uint8_t> bottom(LINES, 2);
    EXPECT_EQ(std::ranges::count(colors_of(solve_fli_block(costs, bottom, 24, 0)), 2), 0);
    bottom[198] = 5;
    EXPECT_EQ(std::ranges::count(colors_of(solve_fli_block(costs, bottom, 24, 0)), 2), 1);
}

TEST(SolveFliBlock, AllBackgroundGivesColourRamZeroAndThePairOfTheBackground) {
    // Every pixel its line's background: every choice costs 0, so the lowest colour RAM comes first
    // and every line takes the first pair.
    const std::vector<float> costs = exact_costs(IndexImage(W, LINES, 6));
    const std::vector<std::uint8_t> backgrounds(LINES, 6);
    const auto choices = solve_fli_block(costs, backgrounds, 10, 0);
    ASSERT_EQ(choices.size(), 15u);
    EXPECT_EQ(choices.front(), (ColorRamCandidate{0, 0, std::vector<std::uint8_t>(8, 0)}));
    EXPECT_EQ(colors_of(choices), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(SolveFliBlock, ChoicesAreCheapestFirstEachLineItsCheapestPair) {
    // Block (2, 4): each line's pixels hold colours 3 and 9 beside the background 0, and line 20 also
    // 12. Colour RAM 3, 9 or 12 shows everything; a line takes the first pair that shows the rest.
    IndexImage colors(W, LINES, 0);
    for (std::size_t y = 16; y < 24; ++y) colors.at(16, y) = 3, colors.at(17, y) = 9;
    colors.at(18, 20) = 12;
    const std::vector<float> costs = exact_costs(colors);
    const auto choices = solve_fli_block(costs, std::vector<std::uint8_t>(LINES, 0), 2, 4);
    ASSERT_EQ(choices.size(), 15u);
    const auto index = [](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(ColorPairTable::index(a, b));
    };
    const std::uint8_t with_nine = index(0, 9);
    EXPECT_EQ(choices[0],
              (ColorRamCandidate{
                  0, 3, {with_nine, with_nine, with_nine, with_nine, index(9, 12), with_nine, with_nine, with_nine}}));
    EXPECT_EQ(choices[1].color, 9);
    EXPECT_EQ(choices[2], (ColorRamCandidate{0, 12, std::vector<std::uint8_t>(8, index(3, 9))}));
    // The others leave one pixel of line 20 unshown, lower colours first.
    for (std::size_t n = 3; n < choices.size(); ++n) EXPECT_EQ(choices[n].cost, 1.0f);
    EXPECT_TRUE(std::is_sorted(choices.begin() + 3, choices.end(),
                               [](const auto& a, const auto& b) { return a.color < b.color; }));
}

TEST(SolveFliBlock, LineOneNinetySixStandsForTheLastFourLinesEachBesideItsBackground) {
    // Block (24, 0): lines 196-199 hold 7, 7, their own background 2 and 8; the other lines their
    // background 0. Line 196's one pair shows all four lines.
    IndexImage colors(W, LINES, 0);
    std::vector<std::uint8_t> backgrounds(LINES, 0);
    backgrounds[198] = 2;
    for (std::size_t x = 0; x < 4; ++x) {
        colors.at(x, 196) = colors.at(x, 197) = 7;
        colors.at(x, 198) = 2;
        colors.at(x, 199) = 8;
    }
    const auto choices = solve_fli_block(exact_costs(colors), backgrounds, 24, 0);
    ASSERT_EQ(fli_block_lines(24), 5u);
    EXPECT_EQ(choices.front(),
              (ColorRamCandidate{0, 0, {0, 0, 0, 0, static_cast<std::uint8_t>(ColorPairTable::index(7, 8))}}));
    EXPECT_EQ(best_color_ram_candidate(exact_costs(colors), backgrounds, 24 * FLI_CELLS_ACROSS), choices.front());
}

TEST(SolveFliBlock, ABlockOutsideThePictureIsAProgrammingError) {
    const std::vector<float> costs = exact_costs(IndexImage(W, LINES, 0));
    const std::vector<std::uint8_t> backgrounds(LINES, 0);
    EXPECT_THROW(solve_fli_block(costs, backgrounds, 25, 0), Panic);
    EXPECT_THROW(solve_fli_block(costs, backgrounds, 0, 37), Panic);
    EXPECT_THROW(best_color_ram_candidate(costs, backgrounds, FLI_BLOCKS), Panic);
    EXPECT_THROW(solve_fli_block(std::span(costs).first(100), backgrounds, 0, 0), Panic);
}

}  // namespace
}  // namespace kelvorin::core
