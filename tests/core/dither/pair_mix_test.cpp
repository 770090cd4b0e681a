/*
 * Checks the dither that shows each pixel as one of two palette colours. build_pair_mix_table
 * works out each pair's mixes, distance and penalties beforehand, pick_pair_mix searches them for
 * the cheapest pair and level that a mask allows, and shows_second turns the level and a threshold
 * into one of the two colours. dither_pair_mix applies this to a picture. The search is held
 * against a plain sweep of the whole table, and the table against a build on one worker.
 */
#include "core/dither/pair_mix.hpp"

#include "core/parallel.hpp"
#include "tests/core/dither/colodore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace kelvorin::core {
namespace {

TEST(PairMixTable, EndsArePaletteColoursAndMixesLieBetween) {
    const PairMixTable table = build_pair_mix_table(colodore_lab(), 4, 0.0f);
    // 16 colours give 16 * 17 / 2 = 136 pairs, a colour with itself included, and 4 levels have 5
    // entries, from 0 to 4.
    ASSERT_EQ(table.mixes.size(), 136u * 5);
    ASSERT_EQ(table.distances.size(), 136u);
    for (const auto& [a, b] : ColorPairTable::pairs()) {
        const std::size_t p = ColorPairTable::index(a, b);
        // Exact, so the ends must carry the palette's own Lab values. A rounding error here would
        // give a palette colour a cost above zero.
        EXPECT_EQ(table.mix(p, 0), colodore_lab()[a]);
        EXPECT_EQ(table.mix(p, 4), colodore_lab()[b]);
        const float dl = colodore_lab()[a].l - colodore_lab()[b].l, da = colodore_lab()[a].a - colodore_lab()[b].a,
                    db = colodore_lab()[a].b - colodore_lab()[b].b;
        // The table holds squared distances, so no root is taken before they are compared or
        // multiplied by the spread.
        EXPECT_EQ(table.distances[p], dl * dl + da * da + db * db);
    }
    // Black and white half and half in linear light: sRGB 188, L* about 76.
    const Lab half = table.mix(ColorPairTable::index(0, 1), 2);
    EXPECT_NEAR(half.l, 76.07f, 0.05f);
    EXPECT_NEAR(half.a, 0.0f, 0.01f);
}

// A single colour comes back as a pair with itself at level 0. An empty mask gives colour 0 with
// an infinite error, by which a caller can tell that nothing was found.
TEST(PickPairMix, MasksAndExactColours) {
    const PairMixTable table = build_pair_mix_table(colodore_lab(), 4, 0.0f);
    const Lab orange = rgb_to_lab({255, 128, 0});
    const PairMixPick single = pick_pair_mix(table, orange, 1 << 6, 0.15f);
    EXPECT_EQ(single.first, 6);
    EXPECT_EQ(single.second, 6);
    EXPECT_EQ(single.level, 0u);
    const PairMixPick none = pick_pair_mix(table, orange, 0, 0.15f);
    EXPECT_EQ(none.first, 0);
    EXPECT_EQ(none.second, 0);
    EXPECT_TRUE(std::isinf(none.error));
    for (std::uint8_t c = 0; c < 16; ++c) {
        const PairMixPick exact = pick_pair_mix(table, colodore_lab()[c], ALL_COLORS, 0.15f);
        EXPECT_EQ(exact.error, 0.0f);
        // A palette colour can be an end of several pairs, so the test asks which colour is shown
        // and not which pair was picked.
        for (float t : {0.03f, 0.5f, 0.97f}) EXPECT_EQ(shows_second(exact, table.levels, t) ? exact.second : exact.first, c);
    }
}

// Every pair (a, b), a <= b, in the table's order and every level of it, each allowed by the mask; the
// first of least cost wins.
PairMixPick swept_pick(const PairMixTable& table, const Lab& target, ColorMask mask, float spread) {
    // This start is also the result for an empty mask, since then no pair replaces it.
    PairMixPick best{0, 0, 0, std::numeric_limits<float>::infinity()};
    const std::size_t n = table.levels;
    for (const auto& [a, b] : ColorPairTable::pairs()) {
        if (!(mask >> a & 1) || !(mask >> b & 1)) continue;
        const std::size_t p = ColorPairTable::index(a, b);
        // The levels of a colour with itself are all the same colour, so only level 0 is tried.
        for (std::size_t l = 0; l <= (a == b ? 0 : n); ++l) {
            const float f = static_cast<float>(l) / static_cast<float>(n);
            // The grouping matters: the distance is multiplied by the spread first and then by the
            // penalty. Another order could round differently, and the errors are compared bit by
            // bit.
            const float cost = squared_distance(target, table.mix(p, l)) +
                               pair_mix_level_penalty(f, table.wide_factor) * (table.distances[p] * spread);
            // Strictly less, so of equal costs the earliest pair and level stays. The search under
            // test must settle ties the same way.
            if (cost < best.error) best = {l, a, b, cost};
        }
    }
    return best;
}

// pick_pair_mix may take short cuts but must return exactly what the full sweep finds. 236
// targets, 46 masks and 5 tables make 54280 comparisons.
TEST(PickPairMix, TheFirstOfLeastCostOverEveryAllowedPairAndLevel) {
    std::mt19937 random(23);
    std::vector<Lab> targets;
    // Palette colours and a pair's own mixes tie exactly with other pairs' ends and mixes.
    for (const Lab& c : colodore_lab()) targets.push_back(c);
    const PairMixTable square = build_pair_mix_table(colodore_lab(), 4, 0.0f);
    // Steps through the pairs by 7, which adds 20 targets that are exactly level 1 of some pair.
    for (std::size_t p = 0; p < ColorPairTable::count; p += 7) targets.push_back(square.mix(p, 1));
    // L* runs from 0 to 100, a and b from -80 to 80. The generator's numbers are unsigned, so they
    // are cast to int before 80 is taken off; otherwise small ones would wrap to huge values.
    for (int i = 0; i < 200; ++i)
        targets.push_back({static_cast<float>(random() % 101), static_cast<float>(static_cast<int>(random() % 161) - 80),
                           static_cast<float>(static_cast<int>(random() % 161) - 80)});
    // No colour, the first and the last alone, a pair in the middle, the two ends together, and
    // the whole palette.
    std::vector<ColorMask> masks{0, 1, 1 << 15, 1 << 3 | 1 << 9, 0x8001, ALL_COLORS};
    for (int i = 0; i < 40; ++i) masks.push_back(static_cast<ColorMask>(random()));
    struct Case {
        std::size_t levels;
        float factor, spread;
    };
    // Covers tables with and without the wide factor, many levels, a single level where only pure
    // colours exist, and a spread of 0, where pairs cost nothing extra.
    for (const Case c : {Case{4, 0.0f, 0.15f}, Case{4, 0.3f, 0.15f}, Case{16, 0.3f, 0.5f}, Case{1, 0.0f, 1.0f},
                         Case{4, 0.3f, 0.0f}}) {
        const PairMixTable table = build_pair_mix_table(colodore_lab(), c.levels, c.factor);
        for (const Lab& target : targets)
            for (const ColorMask mask : masks) {
                const PairMixPick got = pick_pair_mix(table, target, mask, c.spread);
                const PairMixPick want = swept_pick(table, target, mask, c.spread);
                // Comparing bits is stricter than ==, as it also tells 0 from -0. The colours are
                // printed as int because a uint8_t would come out as a character.
                ASSERT_TRUE(got.level == want.level && got.first == want.first && got.second == want.second &&
                            std::bit_cast<std::uint32_t>(got.error) == std::bit_cast<std::uint32_t>(want.error))
                    << "levels " << c.levels << " factor " << c.factor << " mask " << mask << ": got "
                    << got.level << " of " << int(got.first) << "-" << int(got.second) << ", want " << want.level
                    << " of " << int(want.first) << "-" << int(want.second);
            }
    }
}

TEST(PairMixTable, TheSameBitsWithOneWorkerOrMany) {
    // Flattens the float values of the table into one list of bit patterns, so that a single
    // comparison covers mixes, distances and penalties.
    const auto bits = [](const PairMixTable& t) {
        std::vector<std::uint32_t> out;
        for (const Lab& m : t.mixes)
            for (float v : {m.l, m.a, m.b}) out.push_back(std::bit_cast<std::uint32_t>(v));
        for (float v : t.distances) out.push_back(std::bit_cast<std::uint32_t>(v));
        for (float v : t.penalties) out.push_back(std::bit_cast<std::uint32_t>(v));
        return out;
    };
    const PairMixTable many = build_pair_mix_table(colodore_lab(), 16, 0.3f);
    std::vector<std::uint32_t> one;
    {
        // The cap ends with this block. The other table is built before it, with the usual number
        // of workers.
        const ThreadCap cap(1);
        one = bits(build_pair_mix_table(colodore_lab(), 16, 0.3f));
    }
    EXPECT_EQ(bits(many), one);
    // One penalty per level from 0 to 16, shared by the pairs, since it depends only on the level
    // and the wide factor.
    ASSERT_EQ(many.penalties.size(), 17u);
    for (std::size_t l = 0; l <= 16; ++l)
        EXPECT_EQ(many.penalties[l], pair_mix_level_penalty(static_cast<float>(l) / 16.0f, 0.3f)) << l;
}

TEST(PickPairMix, SpreadChargesFarPairs) {
    const PairMixTable table = build_pair_mix_table(colodore_lab(), 4, 0.0f);
    const Lab grey188 = table.mix(ColorPairTable::index(0, 1), 2);
    const PairMixPick free = pick_pair_mix(table, grey188, ALL_COLORS, 0.0f);
    EXPECT_EQ(free.error, 0.0f);  // spread 0: the nearest mix, however far apart its colours
    // At spread 1 the half mix of black and white costs 0.25 * 100 * 100 = 2500, while plain
    // white, about 24 L* away, costs under 600. The exact match has to lose.
    const PairMixPick charged = pick_pair_mix(table, grey188, ALL_COLORS, 1.0f);
    EXPECT_FALSE(charged.first == 0 && charged.second == 1 && charged.level == 2);
}

TEST(PairMixLevelPenalty, FTimesOneMinusFRaisedByTheWideFactorForUnevenMixes) {
    struct Case {
        float f, factor, penalty;
    };
    // f * (1 - f) is 0.1875 at a quarter. The wide factor of 0.3 adds nothing at a half, once 0.3
    // at a quarter and three times 0.3 at an eighth, the same on both sides of the middle. At 0
    // and 1 the result must be 0, so pure colours are never charged.
    for (const Case c : {Case{0.25f, 0.0f, 0.1875f}, Case{0.25f, 0.3f, 0.1875f * 1.3f}, Case{0.75f, 0.3f, 0.1875f * 1.3f},
                         Case{0.125f, 0.3f, 0.109375f * 1.9f}, Case{0.5f, 0.3f, 0.25f}, Case{0.0f, 0.3f, 0.0f},
                         Case{1.0f, 0.3f, 0.0f}})
        EXPECT_FLOAT_EQ(pair_mix_level_penalty(c.f, c.factor), c.penalty) << c.f << " " << c.factor;
}

TEST(PickPairMix, WidePixelsChargeUnevenMixes) {
    const PairMixTable square = build_pair_mix_table(colodore_lab(), 8, 0.0f);
    const PairMixTable wide = build_pair_mix_table(colodore_lab(), 8, 0.3f);
    const std::size_t p = ColorPairTable::index(11, 12);
    // The target is itself level 1 of 8, so its distance is 0 and the error on square pixels is
    // the charge alone: 1/8 * 7/8 = 7/64.
    const Lab eighth = square.mix(p, 1);
    const ColorMask mask = 1 << 11 | 1 << 12;
    const PairMixPick on_square = pick_pair_mix(square, eighth, mask, 0.15f);
    const PairMixPick on_wide = pick_pair_mix(wide, eighth, mask, 0.15f);
    // u = 7/64, times 1.9 on wide pixels.
    EXPECT_NEAR(on_square.error, square.distances[p] * 0.15f * 7.0f / 64.0f, 1e-3f);
    // On wide pixels the pick may keep this level at 1.9 times the charge or move to another one.
    // Either way it ends up dearer, so only the direction is checked.
    EXPECT_GT(on_wide.error, on_square.error);
}

// The share of a mix has to survive into the picture: level 5 of 16 must light exactly 5 of the 16
// cells of a 4 x 4 matrix.
TEST(DitherPairMix, LevelsShowOnTheirShareOfThresholdsAndEdgesStayPlain) {
    const ThresholdMatrix matrix = bayer_matrix(4);
    const PairMixTable table = build_pair_mix_table(colodore_lab(), 16, 0.0f);
    const std::size_t p = ColorPairTable::index(11, 12);
    // One colour over exactly one tile of the matrix, so each threshold is met once and the count
    // below is exact.
    RgbImage picture(4, 4, lab_to_rgb(table.mix(p, 5)));
    const std::vector<ColorMask> masks(16, 1 << 11 | 1 << 12);
    const auto out = dither_pair_mix(picture, colodore_lab(), masks, std::nullopt, matrix, 0.15f, 1, 1);
    EXPECT_EQ(std::ranges::count(out, 12), 5);
    // With each pixel marked as an edge no mix is made. The picture has one colour and one mask,
    // so the nearest colour of its first pixel stands for them all.
    std::vector<std::uint8_t> edges(16, 1);
    for (std::uint8_t c : dither_pair_mix(picture, colodore_lab(), masks, edges, matrix, 0.15f, 1, 1))
        EXPECT_EQ(c, nearest_allowed_color(rgb_to_lab(picture.data[0]), masks[0], colodore_lab()));
}

}  // namespace
}  // namespace kelvorin::core
