#include "core/chars/colors.hpp"

#include "core/chars/cells.hpp"
#include "core/parallel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

namespace kelvorin::core {
namespace {

constexpr std::size_t PAIRS = ColorPairTable::count;

// Pair costs of `cells` cells of `per_cell` pixels: small whole numbers, so equal totals happen.
std::vector<float> random_costs(std::size_t cells, std::size_t per_cell, std::uint32_t seed, std::uint32_t range = 4) {
    std::vector<float> costs(cells * per_cell * PAIRS);
    for (float& c : costs) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<float>((seed >> 16) % range);
    }
    return costs;
}

std::array<std::uint32_t, 16> random_histogram(std::uint32_t seed) {
    std::array<std::uint32_t, 16> h{};
    for (auto& n : h) {
        seed = seed * 1103515245u + 12345u;
        n = (seed >> 16) % 5;  // few values: equal counts
    }
    return h;
}

std::vector<std::uint8_t> all_colors() { return allowed_color_list(0xFFFF); }

// The cost of pair (a, b) at pixel p of a cost list.
float at(std::span<const float> costs, std::size_t p, std::uint8_t a, std::uint8_t b) {
    return costs[p * PAIRS + ColorPairTable::index(a, b)];
}

TEST(CharColors, TheAllowedListOfAMask) {
    EXPECT_EQ(allowed_color_list(0), std::vector<std::uint8_t>{0});
    EXPECT_EQ(allowed_color_list(0b1000'0000'0010'0100), (std::vector<std::uint8_t>{2, 5, 15}));
    EXPECT_EQ(allowed_color_list(0xFFFF).size(), 16u);
}

// A pixel never counts more than either colour of the pair alone would cost.
TEST(CharColors, ACellsPairCostTakesEachPixelsCheapestOfThePairAndItsColours) {
    const std::vector<float> costs = random_costs(3, 64, 7, 100);
    const std::vector<float> sums = sum_cell_pair_costs(costs, 64);
    ASSERT_EQ(sums.size(), 3 * PAIRS);
    for (std::size_t c = 0; c < 3; ++c)
        for (const std::uint8_t a : {0, 3, 9})
            for (const std::uint8_t b : {3, 9, 15}) {
                float want = 0;
                for (std::size_t p = c * 64; p < c * 64 + 64; ++p)
                    want += std::min({at(costs, p, a, b), at(costs, p, a, a), at(costs, p, b, b)});
                EXPECT_EQ(sums[c * PAIRS + ColorPairTable::index(a, b)], want);
            }
}

// The oracle: every combination's total worked out on its own, the earliest of the lowest kept.
TEST(CharColors, TheBestEcmBackgroundsAreTheExhaustiveBestOfEveryFourColours) {
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        const std::size_t cells = 3 + seed;
        std::array<std::vector<float>, 16> lists;
        std::uint32_t s = seed;
        for (auto& list : lists)
            for (std::size_t c = 0; c < cells; ++c) {
                s = s * 1103515245u + 12345u;
                list.push_back(static_cast<float>((s >> 16) % 3));
            }
        lists[9] = lists[4];  // two backgrounds alike: whole families of equal totals
        std::vector<std::uint32_t> combinations;
        for (std::uint8_t a = 0; a < 16; ++a)
            for (std::uint8_t b = a + 1; b < 16; ++b)
                for (std::uint8_t c = b + 1; c < 16; ++c)
                    for (std::uint8_t d = c + 1; d < 16; ++d) combinations.push_back(pack_backgrounds({a, b, c, d}));
        ASSERT_EQ(combinations.size(), 1820u);
        std::size_t best = 0;
        float best_total = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < combinations.size(); ++i) {
            float total = 0;
            for (std::size_t c = 0; c < cells; ++c) {
                float least = std::numeric_limits<float>::infinity();
                for (std::size_t k = 0; k < 4; ++k) least = std::min(least, lists[(combinations[i] >> (8 * k)) & 15][c]);
                total += least;
            }
            if (total < best_total) best = i, best_total = total;
        }
        EXPECT_EQ(best_ecm_backgrounds(combinations, lists), combinations[best]);
    }
    EXPECT_EQ(best_ecm_backgrounds({}, {}), std::nullopt);
}

// The cost of a triple worked out the plain way: each cell with no own colour or its best one,
// every pixel taking its cheapest pair of the cell's colours.
float triple_cost(std::span<const float> costs, const std::array<std::uint8_t, 3>& triple,
                  std::span<const std::uint8_t> allowed) {
    const std::size_t cells = costs.size() / (32 * PAIRS);
    float total = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        std::vector<std::uint8_t> owns{99};
        for (const std::uint8_t u : allowed)
            if (u < 8 && std::ranges::find(triple, u) == triple.end()) owns.push_back(u);
        float best = std::numeric_limits<float>::infinity();
        for (const std::uint8_t u : owns) {
            std::vector<std::uint8_t> colours(triple.begin(), triple.end());
            if (u != 99) colours.push_back(u);
            float sum = 0;
            for (std::size_t p = c * 32; p < c * 32 + 32; ++p) {
                float least = std::numeric_limits<float>::infinity();
                for (const std::uint8_t x : colours)
                    for (const std::uint8_t y : colours) least = std::min(least, at(costs, p, x, y));
                sum += least;
            }
            best = std::min(best, sum);
        }
        total += best;
    }
    return total;
}

TEST(CharColors, TheMulticolourCombinationsAreTheExhaustiveBestOfTheTopEightsTriples) {
    for (const std::uint32_t seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(seed);
        const std::vector<float> costs = random_costs(5, 32, seed);
        const std::array<std::uint32_t, 16> histogram = random_histogram(seed);
        const std::vector<std::uint8_t> allowed = all_colors();
        std::vector<std::uint8_t> top = allowed;
        std::ranges::stable_sort(top, [&](std::uint8_t a, std::uint8_t b) { return histogram[a] > histogram[b]; });
        top.resize(8);
        std::array<std::uint8_t, 3> best{};
        float best_cost = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < 8; ++i)
            for (std::size_t j = i + 1; j < 8; ++j)
                for (std::size_t k = j + 1; k < 8; ++k) {
                    const std::array<std::uint8_t, 3> triple{top[i], top[j], top[k]};
                    const float cost = triple_cost(costs, triple, allowed);
                    if (cost < best_cost) best = triple, best_cost = cost;
                }
        const ScoredTriple found = best_multicolor_combination({}, allowed, costs, histogram);
        EXPECT_EQ(found.triple, best);
        EXPECT_EQ(found.score, best_cost);
        EXPECT_EQ(shared_colors_cost(costs, best, allowed), best_cost);
    }
}

// The own colour stops its sum early once it can't win, and that never changes the answer.
TEST(CharColors, ACellsBestOwnColourIsTheFirstThatLowersItsCost) {
    std::vector<float> cell(32 * PAIRS, 50.0f);
    for (std::size_t p = 0; p < 32; ++p) {
        cell[p * PAIRS + ColorPairTable::index(0, 0)] = 10;
        cell[p * PAIRS + ColorPairTable::index(5, 5)] = p < 4 ? 1.0f : 50.0f;  // colour 5 helps four pixels
        cell[p * PAIRS + ColorPairTable::index(6, 6)] = p < 4 ? 1.0f : 50.0f;  // and so does 6, no more
    }
    const std::array<std::uint8_t, 3> triple{0, 11, 12};
    const CellColor best = best_cell_color(cell, triple, std::vector<std::uint8_t>{3, 5, 6});
    EXPECT_EQ(best.color, std::optional<std::uint8_t>{5});
    EXPECT_EQ(best.cost, 4 * 1.0f + 28 * 10.0f);
    const CellColor none = best_cell_color(cell, triple, std::vector<std::uint8_t>{3});
    EXPECT_EQ(none.color, std::nullopt);
    EXPECT_EQ(none.cost, 320.0f);
    EXPECT_EQ(cell_color_candidates(all_colors(), triple), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(cell_color_candidates(std::vector<std::uint8_t>{2, 9, 11}, {2, 3, 4}), std::vector<std::uint8_t>{});
}

TEST(CharColors, OneAllowedColourAndNothingFixedIsEverySharedColourAndMask) {
    for (const CharMode mode : {CharMode::hires, CharMode::multicolor, CharMode::ecm}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const std::size_t per_cell = cell_width(mode) * 8;
        const CharColors out =
            choose_char_colors(mode, {}, std::vector<std::uint8_t>{6}, random_costs(4, per_cell, 3), random_histogram(3));
        std::array<std::uint8_t, 4> want{};
        for (std::size_t k = 0; k < shared_color_count(mode); ++k) want[k] = 6;
        EXPECT_EQ(out.shared, want);
        EXPECT_EQ(out.masks, std::vector<ColorMask>(4, ColorMask{1 << 6}));
    }
}

// With nothing fixed the most frequent colour takes slot 0; equal counts go by the colour's number.
TEST(CharColors, TheChosenColoursTakeTheSlotsByTheirCounts) {
    for (const std::uint32_t seed : {21u, 22u, 23u}) {
        const std::array<std::uint32_t, 16> histogram = random_histogram(seed);
        const CharColors mc = choose_char_colors(CharMode::multicolor, {}, all_colors(), random_costs(6, 32, seed), histogram);
        const CharColors ecm = choose_char_colors(CharMode::ecm, {}, all_colors(), random_costs(6, 64, seed), histogram);
        const auto in_order = [&](std::span<const std::uint8_t> slots) {
            for (std::size_t k = 1; k < slots.size(); ++k) {
                const std::uint8_t a = slots[k - 1], b = slots[k];
                if (histogram[a] < histogram[b] || (histogram[a] == histogram[b] && a > b)) return false;
            }
            return true;
        };
        EXPECT_TRUE(in_order(std::span(mc.shared).first(3))) << seed;
        EXPECT_TRUE(in_order(std::span(ecm.shared))) << seed;
        EXPECT_EQ(mc.shared[3], 0);
    }
    // Every count equal: the chosen colours stand in ascending order.
    const CharColors flat = choose_char_colors(CharMode::multicolor, {}, all_colors(), random_costs(6, 32, 5), {});
    EXPECT_TRUE(flat.shared[0] < flat.shared[1] && flat.shared[1] < flat.shared[2]);
}

// A cell of pixels that cost nothing in colour `c` alone and much in anything else.
std::vector<float> solid_cells(std::span<const std::uint8_t> colours, std::size_t per_cell) {
    std::vector<float> costs(colours.size() * per_cell * PAIRS, 100.0f);
    for (std::size_t c = 0; c < colours.size(); ++c)
        for (std::size_t p = 0; p < per_cell; ++p)
            costs[(c * per_cell + p) * PAIRS + ColorPairTable::index(colours[c], colours[c])] = 0;
    return costs;
}

// A cell's pair cost never exceeds its background's alone, so a hires cell always takes a partner:
// the first allowed one where none pairs better.
// Cells whose first half costs nothing in one colour and the second half in another.
std::vector<float> two_colour_cells(std::span<const std::pair<std::uint8_t, std::uint8_t>> colours,
                                    std::size_t per_cell) {
    std::vector<float> costs(colours.size() * per_cell * PAIRS, 100.0f);
    for (std::size_t c = 0; c < colours.size(); ++c)
        for (std::size_t p = 0; p < per_cell; ++p) {
            const std::uint8_t x = p < per_cell / 2 ? colours[c].first : colours[c].second;
            costs[(c * per_cell + p) * PAIRS + ColorPairTable::index(x, x)] = 0;
        }
    return costs;
}

TEST(CharColors, AFixedColourThatIsNotAllowedIsStillTheBackground) {
    const std::vector<std::uint8_t> colours{5, 1};
    const CharColors out = choose_char_colors(CharMode::hires, {5}, std::vector<std::uint8_t>{0, 1},
                                              solid_cells(colours, 64), {});
    EXPECT_EQ(out.shared, (std::array<std::uint8_t, 4>{5, 0, 0, 0}));
    EXPECT_EQ(out.masks, (std::vector<ColorMask>{(1 << 5) | (1 << 0), (1 << 5) | (1 << 1)}));
}

// Three fixed colours are kept where they are, even against the counts, and each cell still
// chooses its own colour.
TEST(CharColors, ThreeFixedMulticolourColoursAreKeptAndTheCellsChooseTheirOwn) {
    const std::vector<std::uint8_t> colours{3, 14, 6};
    std::array<std::uint32_t, 16> histogram{};
    histogram[11] = 1, histogram[9] = 50;
    const CharColors out =
        choose_char_colors(CharMode::multicolor, {11, 9, 14}, all_colors(), solid_cells(colours, 32), histogram);
    EXPECT_EQ(out.shared, (std::array<std::uint8_t, 4>{11, 9, 14, 0}));
    const auto shared = static_cast<ColorMask>((1 << 11) | (1 << 9) | (1 << 14));
    EXPECT_EQ(out.masks, (std::vector<ColorMask>{static_cast<ColorMask>(shared | 1 << 3), shared,
                                                 static_cast<ColorMask>(shared | 1 << 6)}));
}

TEST(CharColors, EcmWithFewerCandidatesThanFreeSlotsRepeatsTheFirstAllowedColour) {
    const std::vector<std::uint8_t> colours{3, 9, 9};
    std::array<std::uint32_t, 16> histogram{};
    histogram[9] = 20, histogram[3] = 5;
    const CharColors out =
        choose_char_colors(CharMode::ecm, {}, std::vector<std::uint8_t>{3, 9}, solid_cells(colours, 64), histogram);
    // 3 and 9 fill two slots and the first allowed colour the other two; the most frequent leads.
    EXPECT_EQ(out.shared, (std::array<std::uint8_t, 4>{9, 3, 3, 3}));
    // A fixed slot keeps its colour; the free ones share the two candidates and the first allowed.
    const CharColors fixed =
        choose_char_colors(CharMode::ecm, {std::nullopt, 0}, std::vector<std::uint8_t>{3, 9}, solid_cells(colours, 64),
                           histogram);
    EXPECT_EQ(fixed.shared, (std::array<std::uint8_t, 4>{9, 0, 3, 3}));
}

// Each cell takes the background that costs it least, the lower slot of equal ones, and that
// background's ink.
TEST(CharColors, EachEcmCellTakesItsCheapestBackground) {
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> cells{{2, 2}, {6, 13}, {13, 13}, {2, 9}};
    const CharColors out = choose_char_colors(CharMode::ecm, {2, 6, 4, 13}, all_colors(), two_colour_cells(cells, 64), {});
    EXPECT_EQ(out.shared, (std::array<std::uint8_t, 4>{2, 6, 4, 13}));
    EXPECT_EQ(out.masks, (std::vector<ColorMask>{(1 << 2) | (1 << 0), (1 << 6) | (1 << 13), (1 << 2) | (1 << 13),
                                                 (1 << 2) | (1 << 9)}));
}

// The hires background is the one whose cells cost least, every cell with its best partner.
TEST(CharColors, TheHiresBackgroundCostsTheCellsLeast) {
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> cells{{7, 2}, {4, 7}, {7, 7}, {7, 13}};
    const std::vector<float> costs = two_colour_cells(cells, 64);
    const CharColors out = choose_char_colors(CharMode::hires, {}, all_colors(), costs, {});
    EXPECT_EQ(out.shared, (std::array<std::uint8_t, 4>{7, 0, 0, 0}));
    EXPECT_EQ(out.masks, (std::vector<ColorMask>{(1 << 7) | (1 << 2), (1 << 7) | (1 << 4), (1 << 7) | (1 << 0),
                                                 (1 << 7) | (1 << 13)}));
    const std::vector<float> sums = sum_cell_pair_costs(costs, 64);
    EXPECT_EQ(hires_cell_costs(sums, 7, all_colors()), std::vector<float>(4, 0.0f));
    EXPECT_EQ(hires_cell_costs(sums, 2, all_colors()), (std::vector<float>{0, 3200, 0, 3200}));
}

// One worker or eight, the same colours.
TEST(CharColors, TheSameColoursWhateverTheWorkers) {
    const std::vector<float> mc = random_costs(40, 32, 77, 1000), hires = random_costs(40, 64, 78, 1000);
    const std::array<std::uint32_t, 16> histogram = random_histogram(79);
    const auto run = [&] {
        std::vector<CharColors> out;
        out.push_back(choose_char_colors(CharMode::hires, {}, all_colors(), hires, histogram));
        out.push_back(choose_char_colors(CharMode::multicolor, {}, all_colors(), mc, histogram));
        out.push_back(choose_char_colors(CharMode::ecm, {}, all_colors(), hires, histogram));
        return out;
    };
    std::vector<CharColors> one;
    {
        const ThreadCap cap(1);
        one = run();
    }
    const std::vector<CharColors> many = run();
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].shared, many[i].shared);
        EXPECT_EQ(one[i].masks, many[i].masks);
    }
}

}  // namespace
}  // namespace kelvorin::core
