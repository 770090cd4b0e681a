#include "core/cells/pairs.hpp"

#include "core/cells/solve.hpp"
#include "core/dither/linear_light.hpp"

#include "tests/core/cells/photo.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <random>
#include <utility>
#include <vector>

namespace kelvorin::core {
namespace {

const LabPalette& palette() { return test_palette_lab(); }

TEST(SegmentCost, HalfwayPaysTheFullPenaltyAndBeyondTheEndNone) {
    const Lab a{20, 10, -5}, b{60, -10, 15};
    const Lab half{40, 0, 5};
    const float length = squared_distance(a, b);
    EXPECT_NEAR(segment_cost(half, a, b, 0.5f), 0.5f * length / 4, 1e-3);
    const Lab beyond{80, -20, 25};
    EXPECT_FLOAT_EQ(segment_cost(beyond, a, b, 0.5f), squared_distance(beyond, b));
    EXPECT_FLOAT_EQ(segment_cost(beyond, a, a, 0.5f), squared_distance(beyond, a));
}

TEST(MixPlan, PairCostRulesOfEachPlan) {
    const Lab p{45, 12, -20};
    const std::size_t k = ColorPairTable::index(3, 9);
    const float near = std::min(squared_distance(p, palette()[3]), squared_distance(p, palette()[9]));
    // None: a pair of one colour twice costs what that colour alone costs.
    EXPECT_FLOAT_EQ(MixPlan::none().pair_cost(p, palette(), ColorPairTable::index(5, 5), 5, 5, 0.15f),
                    squared_distance(p, palette()[5]));
    EXPECT_FLOAT_EQ(MixPlan::none().pair_cost(p, palette(), k, 3, 9, 0.15f), near);
    // FlatOnly: exactly a thousandth of the segment cost above the nearer colour.
    EXPECT_FLOAT_EQ(MixPlan::flat_only().pair_cost(p, palette(), k, 9, 3, 0.15f),
                    near + 0.001f * segment_cost(p, palette()[3], palette()[9], 0.15f));
    EXPECT_FLOAT_EQ(MixPlan::segment().pair_cost(p, palette(), k, 3, 9, 0.15f),
                    segment_cost(p, palette()[3], palette()[9], 0.15f));
}

TEST(MixPlan, PairLevelsPayLOverLTimesOneMinusRaisedOnWidePixels) {
    // The quarter level's f(1 − f) is 0.1875; a wide factor of 0.3 raises it by 0.3 × (0.5 / 0.25 − 1).
    for (const auto& [factor, level_penalty] : {std::pair{0.0f, 0.1875f}, std::pair{0.3f, 0.1875f * 1.3f}}) {
        const PairMixTable table = build_pair_mix_table(palette(), 4, factor);
        const MixPlan plan = MixPlan::pair(table);
        const std::size_t k = ColorPairTable::index(0, 1);
        // A pixel exactly on the quarter mix: its cost is that level's penalty alone, nearer than either end.
        const Lab p = table.mix(k, 1);
        const float penalty = level_penalty * 0.2f * table.distances[k];
        ASSERT_LT(penalty, std::min(squared_distance(p, palette()[0]), squared_distance(p, palette()[1])));
        EXPECT_FLOAT_EQ(plan.pair_cost(p, palette(), k, 0, 1, 0.2f), penalty) << factor;
    }
}

TEST(MixPlan, HandThresholdAndDistantColours) {
    const std::size_t k = ColorPairTable::index(0, 1);  // black and white, far more than 40 apart
    const PairMixTable table = build_pair_mix_table(palette(), 4, 0.0f);
    const Lab grey = table.mix(k, 2);
    auto e = [](const Lab& x, const Lab& y) {
        const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
        return 2 * (da * da + db * db) + dl * dl;
    };
    const float pure = std::min(e(grey, palette()[0]), e(grey, palette()[1]));
    // Strength 0: the threshold is infinite and the pure cost stands.
    const MixPlan never = MixPlan::hand(table, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(never.pair_cost(grey, palette(), k, 0, 1, 0.15f), pure);
    // Only the half-and-half mix is tried: a pixel on the quarter level still pays the middle's distance.
    const MixPlan eager = MixPlan::hand(table, -1e9f);
    const Lab quarter = table.mix(k, 1);
    const float middle = e(quarter, table.mix(k, 2)) + 0.15f * table.distances[k] * 0.25f;
    EXPECT_FLOAT_EQ(eager.pair_cost(quarter, palette(), k, 0, 1, 0.15f), middle);
    EXPECT_FLOAT_EQ(eager.pair_cost(grey, palette(), k, 0, 1, 0.15f), 0.15f * table.distances[k] * 0.25f);
}

TEST(MixPlan, ForMethodKinds) {
    EXPECT_EQ(MixPlan::for_method(palette(), DitherMethod::none, 1, 1, WidePixels::diagonal).kind(), MixPlan::Kind::none);
    EXPECT_EQ(MixPlan::for_method(palette(), DitherMethod::bayer4, 2, 1, WidePixels::diagonal).kind(),
              MixPlan::Kind::segment);
    EXPECT_EQ(MixPlan::for_method(palette(), DitherMethod::floyd, 2, 1, WidePixels::diagonal).kind(),
              MixPlan::Kind::segment);
    const MixPlan pair = MixPlan::for_method(palette(), DitherMethod::pair2, 2, 1, WidePixels::diagonal);
    EXPECT_EQ(pair.kind(), MixPlan::Kind::pair);
    EXPECT_FLOAT_EQ(pair.table().wide_factor, 0.3f);
    const MixPlan hand = MixPlan::for_method(palette(), DitherMethod::hand4, 1, 1, WidePixels::diagonal);
    EXPECT_EQ(hand.kind(), MixPlan::Kind::hand);
    EXPECT_EQ(hand.table().levels, 4u);
    EXPECT_FLOAT_EQ(hand.table().wide_factor, 0.0f);
    EXPECT_FLOAT_EQ(hand.gain_threshold(), 6.0f);
}

TEST(MixPlan, ForWindowFlatnessAndItsWindow) {
    const MixPlan flat = MixPlan::flat_only();
    std::vector<Lab> uniform(16 * 16, Lab{50, 5, 5});
    EXPECT_EQ(flat.for_window(uniform, 16, 4, 4, 4, 4).kind(), MixPlan::Kind::flat_only);
    EXPECT_EQ(MixPlan::segment().for_window(uniform, 16, 4, 4, 4, 4).kind(), MixPlan::Kind::segment);

    // Half the window d above and half d below: variance d², flat only below 2.25.
    for (const auto& [d, kind] : {std::pair{1.5f, MixPlan::Kind::none}, std::pair{1.49f, MixPlan::Kind::flat_only}}) {
        std::vector<Lab> split(16 * 16, Lab{50, 0, 0});
        for (std::size_t y = 0; y < 16; ++y)
            for (std::size_t x = 0; x < 16; ++x) split[y * 16 + x].l = x % 2 ? 50 + d : 50 - d;
        EXPECT_EQ(flat.for_window(split, 16, 4, 4, 4, 4).kind(), kind) << d;
    }

    // The top-left cell's window is 2 x 2 cells: a busy pixel just outside it changes nothing.
    std::vector<Lab> busy(uniform);
    busy[8 * 16 + 8] = Lab{100, 80, 80};
    EXPECT_EQ(flat.for_window(busy, 16, 0, 0, 4, 4).kind(), MixPlan::Kind::flat_only);
    busy[7 * 16 + 7] = Lab{100, 80, 80};
    EXPECT_EQ(flat.for_window(busy, 16, 0, 0, 4, 4).kind(), MixPlan::Kind::none);
}

TEST(PairCosts, LayoutsOfBothBulkRoutines) {
    const RgbImage photo = photo_like(10, 10);
    std::vector<Lab> lab;
    for (const Rgb& c : photo.data) lab.push_back(rgb_to_lab(c));

    const std::vector<float> plain = compute_pair_costs(lab, palette(), false, 0.15f);
    ASSERT_EQ(plain.size(), 100u * 136u);
    EXPECT_FLOAT_EQ(plain[17 * 136 + ColorPairTable::index(6, 6)], squared_distance(lab[17], palette()[6]));
    const std::vector<float> mixed = compute_pair_costs(lab, palette(), true, 0.15f);
    EXPECT_FLOAT_EQ(mixed[17 * 136 + ColorPairTable::index(2, 6)], segment_cost(lab[17], palette()[2], palette()[6], 0.15f));

    const MixPlan plan = MixPlan::segment();
    const std::vector<float> cells = compute_cell_pair_costs(lab, 10, 10, palette(), 4, 8, plan, 0.15f);
    ASSERT_EQ(cells.size(), 8u * 8u * 136u);
    // Cell 1's pixel (1, 2) of the cell is picture pixel (5, 2).
    const std::size_t k = ColorPairTable::index(4, 11);
    EXPECT_FLOAT_EQ(cells[(32 + 2 * 4 + 1) * 136 + k], plan.pair_cost(lab[2 * 10 + 5], palette(), k, 4, 11, 0.15f));
}


// A flat area's pixels repeat, and a cell's costs of a pixel of the very bits of the one costed
// before it are that one's; each pixel still has its own: one that differs only in L*, a* or b*, a
// repeat after a pixel that doesn't count (whose costs are 0), and a run across the cell's rows.
TEST(PairCosts, ACellsRepeatedPixelsCostWhatEachPixelCosts) {
    const Lab grey{50, 0, 0}, blue{35, 20, -60};
    const std::vector<Lab> cell{
        grey, grey, grey, Lab{50.0001f, 0, 0},
        grey, Lab{50, 0.0001f, 0}, Lab{50, 0, 0.0001f}, grey,
        blue, blue, grey, blue,
        blue, blue, blue, blue,
        grey, grey, grey, grey,
        grey, blue, blue, blue,
        blue, blue, blue, blue,
        blue, grey, grey, grey};
    std::vector<std::uint8_t> counted(cell.size(), 1);
    counted[10] = 0;
    counted[17] = 0;
    const PairMixTable table = build_pair_mix_table(palette(), 4, 0.3f);
    const MixPlan plans[] = {MixPlan::none(), MixPlan::segment(), MixPlan::segment().drawn_in_linear_light(palette()),
                             MixPlan::pair(table), MixPlan::hand(table, 6.0f)};
    for (const MixPlan& plan : plans)
        for (const bool with_counted : {false, true}) {
            const std::optional<std::span<const std::uint8_t>> which =
                with_counted ? std::optional<std::span<const std::uint8_t>>(counted) : std::nullopt;
            const std::vector<float> costs = compute_cell_pair_costs(cell, 4, 8, palette(), 4, 8, plan, 0.15f, which);
            for (std::size_t i = 0; i < cell.size(); ++i) {
                std::array<float, ColorPairTable::count> own{};
                if (!with_counted || counted[i] != 0) plan.costs(cell[i], palette(), 0.15f, own.data());
                for (std::size_t k = 0; k < own.size(); ++k)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(costs[i * ColorPairTable::count + k]),
                              std::bit_cast<std::uint32_t>(own[k]))
                        << "plan " << static_cast<int>(plan.kind()) << " pixel " << i << " pair " << k
                        << (with_counted ? " counted" : "");
            }
        }
}

// The dithers of the generic road mix a pair in linear light: the colour drawn for a share t of
// the second colour lies on a curve in Lab, and a pair costs the worse of that and its straight
// segment.
TEST(MixPlan, DrawnInLinearLightCostsTheWorseOfTheSegmentAndTheDrawnMix) {
    const MixPlan drawn = MixPlan::segment().drawn_in_linear_light(palette());
    ASSERT_NE(drawn.drawn(), nullptr);
    EXPECT_EQ(MixPlan::none().drawn_in_linear_light(palette()).drawn(), nullptr);
    const LinearPalette linear = linear_palette(palette());

    // Half of blue's light and half of light blue's, as the dither draws it: on the drawn curve,
    // so it pays the drawn mix's penalty for an even share, or the segment's cost where that is more.
    for (const auto& [a, b] : {std::pair{6, 14}, std::pair{0, 1}}) {
        const std::size_t k = ColorPairTable::index(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
        LinearRgb half{};
        for (std::size_t c = 0; c < 3; ++c) half[c] = (linear[a][c] + linear[b][c]) / 2;
        const Lab p = linear_to_lab(half);
        const float penalty = 0.15f * squared_distance(palette()[a], palette()[b]) / 4;
        const float segment = segment_cost(p, palette()[a], palette()[b], 0.15f);
        EXPECT_NEAR(drawn.drawn()->cost(p, half, k, 0.15f), std::max(segment, penalty), 0.01f) << a << " " << b;
        EXPECT_NEAR(drawn.pair_cost(p, palette(), k, a, b, 0.15f), drawn.drawn()->cost(p, half, k, 0.15f), 0.01f);
    }
    // Black and white mixed half and half in light is a grey of L* 76, three quarters along their
    // segment: the segment charges less penalty there than the drawn even mix does.
    LinearRgb grey{0.5f, 0.5f, 0.5f};
    const Lab g = linear_to_lab(grey);
    EXPECT_NEAR(g.l, 76.07f, 0.01f);
    EXPECT_LT(segment_cost(g, palette()[0], palette()[1], 0.15f), 0.15f * 10000.0f / 4);
    EXPECT_NEAR(drawn.drawn()->cost(g, grey, ColorPairTable::index(0, 1), 0.15f), 0.15f * 10000.0f / 4, 0.01f);
    // A pair of one colour is that colour's distance under both.
    const Lab q{40, 10, -30};
    const std::size_t kk = ColorPairTable::index(11, 11);
    EXPECT_FLOAT_EQ(drawn.pair_cost(q, palette(), kk, 11, 11, 0.15f), squared_distance(q, palette()[11]));

    // The bulk routine gives what the plan gives, and refuses a plan drawn for another palette.
    const Lab p = rgb_to_lab(Rgb{75, 90, 190});
    const std::size_t k = ColorPairTable::index(6, 14);
    const std::vector<Lab> pixels(4 * 8, p);
    const std::vector<float> costs = compute_cell_pair_costs(pixels, 4, 8, palette(), 4, 8, drawn, 0.15f);
    EXPECT_FLOAT_EQ(costs[5 * 136 + k], drawn.pair_cost(p, palette(), k, 6, 14, 0.15f));
    LabPalette other = palette();
    other[14].l += 1;
    EXPECT_THROW(compute_cell_pair_costs(pixels, 4, 8, other, 4, 8, drawn, 0.15f), Panic);
}

// A saturated blue between blue and light blue: on the straight Lab segments dark grey and light
// blue seem the better pair (most of light blue, a little dark grey), but a linear-light dither
// draws that pair as a greyed blue, lighter or duller than the pixel; blue and light blue draw it.
TEST(MixPlan, TheDrawnMixChoosesThePairTheDitherCanShow) {
    const std::vector<Lab> cell(8 * 8, rgb_to_lab(Rgb{75, 90, 190}));
    const auto first = [&](const MixPlan& plan) {
        return rank_cell_pairs(cell, 8, 8, palette(), 0xFFFF, plan, 0.15f, 8, 8, 1).front().front();
    };
    EXPECT_EQ(first(MixPlan::segment()), (ColorPair{11, 14}));
    EXPECT_EQ(first(MixPlan::segment().drawn_in_linear_light(palette())), (ColorPair{6, 14}));
}

// All pairs at once give each pair's own cost to the bit, in AVX2 (where the processor has it)
// and in SSE: pixels in and out of the gamut, on a palette colour, and shares below 0 and above 1;
// a palette whose pairs repeat a colour (a segment of no length) too.
TEST(DrawnPairs, AllPairsAtOnceAreEachPairsCost) {
    LabPalette repeated = palette();
    repeated[9] = repeated[2];
    std::mt19937 random(5);
    std::uniform_real_distribution<float> l(-10, 110), ab(-130, 130);
    for (const LabPalette& colors : {palette(), repeated}) {
        const DrawnPairs drawn(colors);
        std::vector<Lab> pixels{colors[0], colors[1], colors[9], Lab{50, 0, 0}, Lab{0, 0, 0}, Lab{100, 0, 0}};
        for (int i = 0; i < 200; ++i) pixels.push_back(Lab{l(random), ab(random), ab(random)});
        for (const Lab& p : pixels)
            for (const float w : {0.0f, 0.15f, 4.0f}) {
                const LinearRgb linear = lab_to_linear(p);
                for (const bool sse_only : {false, true}) {
                    std::array<float, ColorPairTable::count> all{};
                    drawn.costs(p, linear, w, all.data(), sse_only);
                    for (std::size_t k = 0; k < all.size(); ++k)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(all[k]),
                                  std::bit_cast<std::uint32_t>(drawn.cost(p, linear, k, w)))
                            << "pair " << k << " at " << p.l << " " << p.a << " " << p.b << " w " << w
                            << (sse_only ? " in SSE" : "");
                }
            }
    }
}

// Every plan's costs all at once are pair_cost's of each pair to the bit, the pair and hand plans'
// in AVX2 (where the processor has it) and in SSE: levels 1 to 8, square and wide pixels, hand
// thresholds that keep mixes, drop them and never matter, pixels in and out of the gamut and on a
// palette colour, and a palette whose pairs repeat a colour.
TEST(MixPlan, EveryPairAtOnceIsEachPairsCost) {
    LabPalette repeated = palette();
    repeated[9] = repeated[2];
    std::mt19937 random(7);
    std::uniform_real_distribution<float> l(-10, 110), ab(-130, 130);
    const auto& pairs = ColorPairTable::pairs();
    for (const LabPalette& colors : {palette(), repeated}) {
        std::vector<Lab> pixels{colors[0], colors[9], Lab{50, 0, 0}, Lab{0, 0, 0}, Lab{100, 0, 0}};
        for (int i = 0; i < 100; ++i) pixels.push_back(Lab{l(random), ab(random), ab(random)});
        std::vector<MixPlan> plans{MixPlan::none(), MixPlan::segment(), MixPlan::flat_only(),
                                   MixPlan::segment().drawn_in_linear_light(colors)};
        for (const std::size_t levels : {1, 2, 3, 4, 8})
            for (const float factor : {0.0f, 0.3f}) {
                const PairMixTable table = build_pair_mix_table(colors, levels, factor);
                plans.push_back(MixPlan::pair(table));
                for (const float threshold : {0.0f, 6.0f, std::numeric_limits<float>::infinity()})
                    plans.push_back(MixPlan::hand(table, threshold));
            }
        for (const MixPlan& plan : plans)
            for (const Lab& p : pixels)
                for (const float w : {0.0f, 0.15f, 4.0f}) {
                    std::array<float, ColorPairTable::count> all{};
                    plan.costs(p, colors, w, all.data());
                    std::vector<std::array<float, ColorPairTable::count>> tried{all};
                    if (plan.kind() == MixPlan::Kind::pair || plan.kind() == MixPlan::Kind::hand) {
                        const PairMixColumns columns(plan.table());
                        for (const bool sse_only : {false, true}) {
                            if (plan.kind() == MixPlan::Kind::pair) columns.pair_costs(p, w, all.data(), sse_only);
                            else columns.hand_costs(p, w, plan.gain_threshold(), all.data(), sse_only);
                            tried.push_back(all);
                        }
                    }
                    for (const auto& costs : tried)
                        for (std::size_t k = 0; k < costs.size(); ++k)
                            ASSERT_EQ(std::bit_cast<std::uint32_t>(costs[k]),
                                      std::bit_cast<std::uint32_t>(
                                          plan.pair_cost(p, colors, k, pairs[k][0], pairs[k][1], w)))
                                << "plan " << static_cast<int>(plan.kind()) << " levels " << plan.table().levels
                                << " pair " << k << " at " << p.l << " " << p.a << " " << p.b << " w " << w;
                }
    }
}

}  // namespace
}  // namespace kelvorin::core
