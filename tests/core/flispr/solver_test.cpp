/*
 * Checks the solver's cost sums against values worked out by hand or by a plainer loop. Costs lie
 * pixel after pixel, PAIRS floats for each, so pixel p and pair q meet at p * PAIRS + q, and the
 * tests write and read that layout directly. SolverInputs holds the costs and the allowed colours;
 * a test changes them first and then takes a solver from it. Sums are compared for exact equality,
 * so the order in which floats are added matters too.
 */
#include "core/flispr/solver.hpp"

#include "core/error.hpp"
#include "core/fli/cell_costs.hpp"
#include "core/flispr/pair_matrix.hpp"
#include "core/flispr/pair_sums.hpp"
#include "tests/core/flispr/solver_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace kelvorin::core {
namespace {

using testing::SolverInputs;

constexpr std::size_t PAIRS = ColorPairTable::count;

// A pair of one colour twice stands for that colour alone, so its entry holds what a pixel costs
// in colour c.
std::size_t solid(std::size_t c) { return pair_index_table()[c][c]; }

std::vector<float> random_costs(std::size_t pixels, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> cost(0, 100);
    std::vector<float> out(pixels * PAIRS);
    for (float& c : out) c = cost(random);
    return out;
}

TEST(PairIndexTable, EveryTwoColoursTheirPairsPlaceInEitherOrder) {
    const PairIndexTable& table = pair_index_table();
    const auto& pairs = ColorPairTable::pairs();
    for (std::uint8_t i = 0; i < 16; ++i)
        for (std::uint8_t j = 0; j < 16; ++j) {
            ASSERT_EQ(table[i][j], table[j][i]);
            const ColorPair& pair = pairs.at(table[i][j]);
            ASSERT_EQ(pair, (ColorPair{std::min(i, j), std::max(i, j)}));
        }
    EXPECT_EQ(table[0][0], 0u);
    EXPECT_EQ(table[15][15], 135u);
    EXPECT_EQ(&pair_index_table(), &table) << "built once";

    std::vector<float> sums(PAIRS);
    // Each pair's sum is its own index, so the expanded matrix must repeat the pair table: entries
    // 16 * a + b and 16 * b + a both name the pair of a and b.
    for (std::size_t q = 0; q < PAIRS; ++q) sums[q] = static_cast<float>(q);
    const PairCostMatrix m = expand_pair_sums(sums);
    for (std::size_t a = 0; a < 16; ++a)
        for (std::size_t b = 0; b < 16; ++b) ASSERT_EQ(m[16 * a + b], static_cast<float>(table[a][b]));
}

TEST(PixelCostInLine, AddsWhatTheCellScorerAddsWithTheLinesColour) {
    for (const FlisprKind kind : {FlisprKind::multicolor, FlisprKind::hires}) {
        SolverInputs in(kind);
        in.costs = random_costs(in.pixels(), 5);
        const FlisprSolver solver = in.solver();
        std::vector<std::uint8_t> lines(FLISPR_LINES);
        for (std::size_t y = 0; y < FLISPR_LINES; ++y) lines[y] = static_cast<std::uint8_t>((7 * y + 3) % 16);
        for (const std::size_t pixel : {std::size_t{0}, in.width() - 1, 77 * in.width() + 31, in.pixels() - 1}) {
            const std::uint8_t ram = static_cast<std::uint8_t>(pixel % 16);
            // Starting at 2 shows that the costs are added to the totals; overwriting them would
            // lose the 2.
            std::vector<float> got(PAIRS, 2.0f), want(PAIRS, 2.0f);
            pixel_cost_in_line(solver, lines, pixel, ram, got);
            add_pair_costs_with_fixed(std::span(in.costs).subspan(pixel * PAIRS, PAIRS), lines[pixel / in.width()],
                                      ram, want);
            ASSERT_EQ(got, want) << pixel;
        }
        std::vector<float> totals(PAIRS);
        EXPECT_THROW(pixel_cost_in_line(solver, lines, in.pixels(), 0, totals), Panic) << "line 200";
    }
}

TEST(CountNearestAllowed, EachPixelForItsCheapestAllowedColour) {
    SolverInputs in(FlisprKind::multicolor);
    in.costs.assign(in.pixels() * PAIRS, 50.0f);
    const auto set = [&](std::size_t pixel, std::size_t c, float v) { in.costs[pixel * PAIRS + solid(c)] = v; };
    // Pixels 0-99 cheapest in 3 and 5 alike, 100-109 in 9; 110 has a NaN for 2 (highest in the total
    // order) and 111 a negative NaN for 12 (lowest); 112 has -0 for 14 and +0 for 4.
    for (std::size_t p = 0; p < 100; ++p) set(p, 3, 1), set(p, 5, 1);
    for (std::size_t p = 100; p < 110; ++p) set(p, 9, 1);
    set(110, 2, std::numeric_limits<float>::quiet_NaN());
    set(110, 4, 1);
    set(111, 12, -std::numeric_limits<float>::quiet_NaN());
    set(112, 14, -0.0f);
    set(112, 4, 0.0f);

    const std::array<std::uint64_t, 16> counts = count_nearest_allowed(in.solver());
    // 113 pixels were set by hand: 100 + 10 + 3.
    const std::uint64_t rest = in.pixels() - 113;
    EXPECT_EQ(counts[3], 100u) << "a tie goes to the lower colour";
    EXPECT_EQ(counts[5], 0u);
    EXPECT_EQ(counts[9], 10u);
    EXPECT_EQ(counts[4], 1u) << "a NaN is the dearest cost";
    EXPECT_EQ(counts[12], 1u) << "a negative NaN the cheapest";
    EXPECT_EQ(counts[14], 1u) << "-0 below +0";
    EXPECT_EQ(counts[0], rest) << "the rest tie at every colour";
    std::uint64_t total = 0;
    for (const std::uint64_t c : counts) total += c;
    EXPECT_EQ(total, in.pixels());

    // Pixels 110-112 were set only in colours that are no longer allowed, so they cost 50 in both
    // 5 and 9 and go to 5 with the rest.
    in.allowed = static_cast<ColorMask>(color_bit(9) | color_bit(5));
    const std::array<std::uint64_t, 16> two = count_nearest_allowed(in.solver());
    EXPECT_EQ(two[9], 10u);
    EXPECT_EQ(two[5], in.pixels() - 10) << "every other pixel ties, or is cheaper in 5";
}

TEST(CountNearestAllowed, OneAllowedColourCountsEveryPixel) {
    SolverInputs in(FlisprKind::hires);
    in.costs = random_costs(in.pixels(), 11);
    in.allowed = color_bit(7);
    const std::array<std::uint64_t, 16> counts = count_nearest_allowed(in.solver());
    for (std::size_t c = 0; c < 16; ++c) EXPECT_EQ(counts[c], c == 7 ? in.pixels() : 0u) << c;
}

TEST(Sprite0PairSums, EachStripCellSumsItsPixelsOnBothLines) {
    for (const FlisprKind kind : {FlisprKind::hires, FlisprKind::multicolor}) {
        SolverInputs in(kind);
        in.costs = random_costs(in.pixels(), 2);
        const std::size_t a = kind == FlisprKind::hires ? 2 : 1;
        const std::vector<float> sums = sprite0_pair_sums(in.solver(), a);
        ASSERT_EQ(sums.size(), SPRITE0_PIXELS * PAIRS);
        for (const std::size_t i : {std::size_t{0}, std::size_t{11}, std::size_t{12 * 57 + 6}, SPRITE0_PIXELS - 1}) {
            const std::size_t r = i / 12, p = i % 12;
            for (const std::size_t q : {std::size_t{0}, std::size_t{71}, PAIRS - 1}) {
                // Adds the upper line first and goes left to right; another order could round
                // differently and fail the exact comparison.
                float want = 0;
                for (std::size_t y = 2 * r; y < 2 * r + 2; ++y)
                    for (std::size_t x = a * p; x < a * p + a; ++x) want += in.costs[(y * in.width() + x) * PAIRS + q];
                ASSERT_EQ(sums[i * PAIRS + q], want) << i << " " << q;
            }
        }
    }
}

}  // namespace
}  // namespace kelvorin::core
