#include "core/koalaspr/hires_cells.hpp"

#include "core/catalogue/catalogue.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kelvorin::core {
namespace {

const CanvasGeometry PLAIN = canvas_geometry(Format::hiresspr);
const CanvasGeometry BDR = canvas_geometry(Format::hiresbdr);
const CanvasGeometry FULL = canvas_geometry(Format::hiresfull);
constexpr float INF = std::numeric_limits<float>::infinity();

ColorMask mask_of(std::initializer_list<std::uint8_t> colors) {
    ColorMask m = 0;
    for (const std::uint8_t c : colors) m = static_cast<ColorMask>(m | 1u << c);
    return m;
}

BorderStats stats_of(std::initializer_list<std::tuple<std::uint8_t, std::int32_t, float>> rows) {
    BorderStats s;
    for (const auto& [color, count, sum] : rows) {
        s.nearest_counts[color] = count;
        s.distance_sums[color] = sum;
    }
    return s;
}

std::array<float, 16> distances(std::initializer_list<std::pair<std::uint8_t, float>> set, float rest = 50.0f) {
    std::array<float, 16> d{};
    d.fill(rest);
    for (const auto& [c, v] : set) d[c] = v;
    return d;
}

TEST(BorderStats, ASpriteLowersWhatItBeats) {
    struct Case {
        const char* name;
        float sprite;
        std::int32_t count_after;  // of colour 1, the first of the nearest
        std::array<float, 3> sums_after;  // of colours 0, 1, 3
    };
    // Colours 1 and 2 are the nearest at 3; colour 0 is 5 away, colour 3 is 9.
    const Case cases[]{
        {"the sprite is farther than the nearest", 4.0f, 2, {99.0f, 100.0f, 95.0f}},
        {"the sprite is as near as the nearest", 3.0f, 1, {98.0f, 100.0f, 94.0f}},
        {"the sprite is nearer than everything", 1.0f, 1, {96.0f, 98.0f, 92.0f}},
        {"the sprite is far off", 60.0f, 2, {100.0f, 100.0f, 100.0f}},
    };
    for (const Case& c : cases) {
        BorderStats stats = stats_of({{0, 1, 100.0f}, {1, 2, 100.0f}, {3, 1, 100.0f}});
        const std::array<float, 16> d = distances({{0, 5.0f}, {1, 3.0f}, {2, 3.0f}, {3, 9.0f}});
        update_border_stats(stats, d, c.sprite);
        EXPECT_EQ(stats.nearest_counts[1], c.count_after) << c.name;
        EXPECT_EQ(stats.nearest_counts[2], 0) << c.name;
        EXPECT_EQ(stats.distance_sums[0], c.sums_after[0]) << c.name;
        EXPECT_EQ(stats.distance_sums[1], c.sums_after[1]) << c.name;
        EXPECT_EQ(stats.distance_sums[3], c.sums_after[2]) << c.name;
    }
}

TEST(BorderStats, TheBorderColourIsTheNearerOfTheTwoCommonest) {
    struct Case {
        const char* name;
        BorderStats stats;
        std::optional<std::uint8_t> color;
    };
    const Case cases[]{
        {"no border pixels", BorderStats{}, std::nullopt},
        {"counts used up by sprites", stats_of({{4, 0, 10.0f}, {5, -1, 1.0f}}), std::nullopt},
        {"one colour", stats_of({{9, 3, 500.0f}}), 9},
        {"the second commonest is nearer", stats_of({{3, 5, 100.0f}, {7, 3, 50.0f}}), 7},
        {"the commonest is nearer", stats_of({{3, 5, 40.0f}, {7, 3, 50.0f}}), 3},
        {"equal counts: the smaller sum first", stats_of({{3, 5, 80.0f}, {7, 5, 60.0f}}), 7},
        {"equal counts and sums: the lower colour", stats_of({{7, 5, 60.0f}, {3, 5, 60.0f}}), 3},
        {"the second commonest nearer, equal sums", stats_of({{3, 5, 60.0f}, {7, 3, 60.0f}}), 3},
        {"a third colour doesn't compete", stats_of({{1, 4, 30.0f}, {2, 4, 40.0f}, {5, 1, 1.0f}}), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(best_border_color(c.stats), c.color) << c.name;
}

// Sums that favour pair (1, 2), then (2, 5), everything else far.
PairSums favouring() {
    PairSums sums{};
    sums.fill(1000.0);
    sums[ColorPairTable::index(1, 2)] = 10.0;
    sums[ColorPairTable::index(2, 5)] = 20.0;
    sums[ColorPairTable::index(5, 9)] = 20.0;
    return sums;
}

TEST(PickCellPair, TheRulesOfTheHiresCells) {
    const AllowedPairs all = allowed_pairs_of(0);
    const std::size_t inside = 5 * 40 + 7;  // a plain canvas's cell
    EXPECT_EQ(pick_cell_pair(inside, favouring(), all, BorderStats{}, PLAIN), mask_of({1, 2}));

    // Outside the window: colour 0 alone, whatever the sums.
    EXPECT_EQ(pick_cell_pair(3, favouring(), all, BorderStats{}, BDR), mask_of({0}));               // the top border
    EXPECT_EQ(pick_cell_pair(29 * 40 + 3, favouring(), all, BorderStats{}, BDR), mask_of({0}));     // the bottom
    EXPECT_EQ(pick_cell_pair(10 * 48 + 2, favouring(), all, BorderStats{}, FULL), mask_of({0}));    // the left
    EXPECT_EQ(pick_cell_pair(10 * 48 + 4, favouring(), all, BorderStats{}, FULL), mask_of({1, 2})); // the window

    // The border's colour forces its pairs: of those holding 5, (2, 5) comes first in the table.
    const BorderStats wants_five = stats_of({{5, 4, 10.0f}});
    EXPECT_EQ(pick_cell_pair(10 * 48 + 43, favouring(), all, wants_five, FULL), mask_of({2, 5}));

    // A pair that isn't allowed doesn't compete; nothing qualifying gives (0, 0).
    const AllowedPairs no_one = allowed_pairs_of(mask_of({2, 5, 9}));
    EXPECT_EQ(pick_cell_pair(inside, favouring(), no_one, BorderStats{}, PLAIN), mask_of({2, 5}));
    PairSums infinite{};
    infinite.fill(INF);
    EXPECT_EQ(pick_cell_pair(inside, infinite, all, BorderStats{}, PLAIN), mask_of({0}));
    EXPECT_EQ(pick_cell_pair(inside, favouring(), allowed_pairs_of(mask_of({1, 2})), wants_five, PLAIN), mask_of({0}));
    // A pair of one colour gives one bit.
    PairSums single = favouring();
    single[ColorPairTable::index(6, 6)] = 1.0;
    EXPECT_EQ(pick_cell_pair(inside, single, all, BorderStats{}, PLAIN), mask_of({6}));
}

TEST(PickCellBackgrounds, BorderThenPreviousThenLowest) {
    const std::vector<ColorMask> masks{mask_of({2, 5}), mask_of({2, 5}), mask_of({2, 5}), mask_of({2, 5}),
                                       mask_of({2, 5}), mask_of({7})};
    const std::vector<BorderStats> stats{
        stats_of({{5, 3, 10.0f}}),                   // the border wants 5, which the pair holds
        stats_of({{9, 3, 10.0f}, {2, 0, 80.0f}, {5, 0, 70.0f}}),  // it wants 9: 5 is the nearer of the pair
        stats_of({{9, 3, 10.0f}, {2, 0, 70.0f}, {5, 0, 70.0f}}),  // equally near: the lower
        BorderStats{},                               // no border: the previous colour stays
        BorderStats{},                               // ... unless the pair lost it
        BorderStats{},
    };
    const std::vector<std::uint8_t> previous{2, 2, 5, 5, 9, 7};
    EXPECT_EQ(pick_cell_backgrounds(masks, stats, std::span<const std::uint8_t>(previous)),
              (std::vector<std::uint8_t>{5, 5, 2, 5, 2, 7}));
    EXPECT_EQ(pick_cell_backgrounds(masks, stats, std::nullopt), (std::vector<std::uint8_t>{5, 5, 2, 2, 2, 7}));
}

TEST(BitmapColorMask, TheWindowTheSideBordersAndBlack) {
    std::vector<ColorMask> masks(48 * 33, mask_of({3, 4}));
    std::vector<std::uint8_t> backgrounds(48 * 33, 11);
    const std::size_t last = 4 + 39;
    backgrounds[9 * 48 + last] = 6;  // lines 72-79's last window cell
    backgrounds[8 * 48 + last] = 8;  // lines 64-71's
    masks[9 * 48 + 10] = mask_of({1, 2});
    EXPECT_EQ(bitmap_color_mask_at(FULL, masks, backgrounds, 85, 75), mask_of({1, 2}));
    EXPECT_EQ(bitmap_color_mask_at(FULL, masks, backgrounds, 360, 75), mask_of({6}));  // right of the window
    EXPECT_EQ(bitmap_color_mask_at(FULL, masks, backgrounds, 10, 73), mask_of({6}));   // left: the line before's
    EXPECT_EQ(bitmap_color_mask_at(FULL, masks, backgrounds, 10, 72), mask_of({8}));
    EXPECT_EQ(bitmap_color_mask_at(FULL, masks, backgrounds, 10, 32), mask_of({0}));   // the window's first line
    EXPECT_EQ(bitmap_color_mask_at(FULL, masks, backgrounds, 10, 232), mask_of({11})); // after its last
    EXPECT_EQ(bitmap_color_mask_at(FULL, masks, backgrounds, 360, 232), mask_of({0}));
    EXPECT_EQ(bitmap_color_mask_at(FULL, masks, backgrounds, 100, 10), mask_of({0}));  // the top border
    std::vector<ColorMask> plain(40 * 33, mask_of({3, 4}));
    EXPECT_EQ(bitmap_color_mask_at(BDR, plain, std::vector<std::uint8_t>(40 * 33, 6), 100, 10), mask_of({0}));
    EXPECT_EQ(bitmap_color_mask_at(BDR, plain, std::vector<std::uint8_t>(40 * 33, 6), 100, 40), mask_of({3, 4}));
}

TEST(BorderPixels, OnlyTheFullScreensHaveThem) {
    for (const CanvasGeometry& canvas : {PLAIN, BDR})
        for (const auto& list : border_pixel_lists(canvas)) EXPECT_TRUE(list.empty());
    const auto lists = border_pixel_lists(FULL);
    std::size_t total = 0;
    for (const auto& list : lists) total += list.size();
    // 32 pixels right of the window on each of its 200 lines and 32 left of it on the 200 after
    // its first.
    EXPECT_EQ(total, 2u * 32 * 200);
    EXPECT_EQ(lists[4 * 48 + 43].size(), 2u * 32 * 8);
    EXPECT_EQ(lists[4 * 48 + 43].front(), 32u * 384 + 352);
    EXPECT_TRUE(lists[4 * 48 + 42].empty());

    // Counted by nearest colour (the first of equal distances), distances summed.
    std::vector<float> d(16 * 384 * 264, 50.0f);
    for (const std::uint32_t p : lists[4 * 48 + 43]) d[16 * p + 3] = d[16 * p + 5] = 1.0f;
    const std::vector<BorderStats> stats = border_stats_of(lists, d);
    EXPECT_EQ(stats[4 * 48 + 43].nearest_counts[3], 512);
    EXPECT_EQ(stats[4 * 48 + 43].nearest_counts[5], 0);
    EXPECT_EQ(stats[4 * 48 + 43].distance_sums[5], 512.0f);
    EXPECT_EQ(stats[4 * 48 + 43].distance_sums[0], 512.0f * 50.0f);
    EXPECT_EQ(stats[0], BorderStats{});
}

}  // namespace
}  // namespace kelvorin::core
